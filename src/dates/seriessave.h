#pragma once
// An appointment saved with its repeated dates, off the window's thread: the
// old dates removed, the new ones generated and the entry's own row written,
// all in one transaction on a connection of the storage's own. Until its
// commit no other reader sees any of it; Cancel, a failure or a kill before it
// leaves the files as they were before OK (SQLite's journal undoes the rest,
// at the next opening after a kill). The window's thread only starts it,
// shows how far it has come and meets its end.
//
//   SeriesSave save(storage, {entry, completesPrimed, action, today, remindedIds(ctx)});
//   save.start([&] { if (save.outcome() == SeriesSave::Outcome::Saved) ... });
//   progress: save.done() of save.total(); Cancel: save.stop()
//
// Why one transaction and not slices of their own, each committed with its
// dates marked not yet live: every reader takes only the entries whose
// pending mark is 0, so making such dates live at the end rewrites each of
// them and its keys again in one last commit, which took longer than writing
// them at all (a daily series from 1801 to 9999 beside 100,000 entries: 54 s
// against 27 s), and that last commit would hold the files as long. Dates
// written in one transaction are seen by none but it until it commits; the
// connection lets its changed pages out to the file as its cache fills, so
// its memory stays small however long the series. From its first page let
// out to its commit, a read of the entries' file on another connection waits
// for it (a long series' progress window is modal to every window for that
// reason); the journal kept beside the file is what undoes it after a kill.
#include "core/dictionary/slicedwrite.h"
#include "dates/repeatrule.h"

#include <functional>
#include <memory>

namespace kn {

struct SeriesSaveInput {
    // The entry as it is to be stored: the record rules applied, its parent
    // id and last generation day set for the series' action.
    NotesRecord entry;
    // A new entry numbered when the form opened: its write completes it.
    bool completesPrimed = false;
    RepeatAction action = RepeatAction::None;
    int today = 0;                     // a day number
    std::vector<int32_t> remindIds;    // the entries that have a Remind row now
};

class SeriesSave {
public:
    enum class Outcome {
        Running,
        Saved,       // committed
        EntryGone,   // the entry was deleted meanwhile: nothing was written
        Stopped,     // Cancel: nothing was written
        Failed,      // nothing was written; errorText() says why
    };

    SeriesSave(Storage& storage, SeriesSaveInput in);
    // Stops a run still going and waits for its end (nothing of it stays).
    ~SeriesSave();
    SeriesSave(const SeriesSave&) = delete;
    SeriesSave& operator=(const SeriesSave&) = delete;

    // Starts the run; ended() is called on the storage's thread once it is over.
    void start(std::function<void()> ended);
    // The whole run without an event loop (a test, a bench, a caller that waits).
    void runToEnd();
    // Cancel: the run ends at its next step and its transaction is rolled back.
    void stop();

    // How far the run has come: steps done of total (each date removed and
    // each candidate day walked); total is 0 until the run has counted.
    int64_t done() const;
    int64_t total() const;

    Outcome outcome() const;
    QString errorText() const;
    // What the run did, for the window's thread to finish (finishRepeatRun).
    DateRunResult& result();
    const SeriesSaveInput& input() const;

    // The text a write of the window's thread meets while the run goes on.
    static QString heldText();

private:
    struct Run;
    std::shared_ptr<Run> m_run;
    std::unique_ptr<SlicedWrite> m_slices;
};

// The entry's own row rewritten from the record on db, inside the caller's
// transaction, as the entries' file manager writes it (its name and category
// left out when they stay, so that what hangs on them is not written again).
// completes: a pending entry becomes a completed one. DbNotFound when the
// entry is not stored (deleted meanwhile); DbFailed with the connection's error.
int writeEntryRow(SqlDatabase& db, const NotesRecord& entry, bool completes);

} // namespace kn
