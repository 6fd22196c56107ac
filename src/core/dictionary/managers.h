#pragma once
// A window context's file and relation managers, built when the context starts
// (dictionaryInit) and freed when it ends (dictionaryKill).
//
// Later code reaches them through the context:
//
//   Managers& m = kn::managers(ctx);
//   m.notes.primeRecord();                 // numbered and added as pending
//   m.notes.rec().nName = u"Call Bob"_s;
//   if (m.notes.insert() != DbOk) ...      // completes it (record rules, notifications)
//   m.notes.rec().sysId = id; m.notes.tryFetch(SysIdKey);
//   m.notes.rec().time = 360000; m.notes.update();
//   m.relations.deleteEntry();             // with its logs
//   m.notes.cancelAutoInc();               // abandons a primed entry (and its logs)
//   m.primeLogFor(entryId); ... m.logFile.insert();
//
// Writes made on the context's cursors directly (ctx.cursors().notes.put())
// pass no hook: write Notes, LogFile and Categories through these managers.
#include "core/dictionary/filemanager.h"
#include "core/dictionary/recordrules.h"
#include "core/dictionary/relations.h"

#include <memory>

namespace kn {

class ContextManager;

struct Managers {
    explicit Managers(Context& context);
    Managers(const Managers&) = delete;
    Managers& operator=(const Managers&) = delete;

    Context& ctx;
    Cursor<CategoryRecord> categoriesDiskCursor;
    RemindRecord remindBuffer;
    WeekendRecord weekendBuffer;

    FileManager<NotesRecord> notes, notes2, notes3, notes4;
    FileManager<LogFileRecord> logFile, logFile2;
    FileManager<CategoryRecord> categoriesDisk;
    FileManager<CalcTokenRecord> calcTokens;
    FileManager<TagSetRecord> tagSet;
    FileManager<TagFileRecord> tagFile;
    FileManager<TagFilePosRecord> tagFilePos;
    MemoryFileManager<CategoryRecord> categories;   // buffer: ctx.cat
    MemoryFileManager<RemindRecord> remind;
    MemoryFileManager<WeekendRecord> weekends;
    RelationManager relations;

    // Primes a new log of the given entry (its LOG:MYNSYSID), whatever the
    // Notes buffer holds.
    int primeLogFor(int32_t entrySysId);
    int32_t newLogEntry = 0;   // read by the LogFile defaults while priming
};

// The context's managers, built on first use when dictionaryInit has not run.
Managers& managers(Context& ctx);
void dictionaryInit(Context& ctx);
void dictionaryKill(Context& ctx);
// Builds every new context's managers at its start and frees them at its end.
void installDictionary(ContextManager& contexts);

} // namespace kn
