#pragma once
// What the whole process shares: the paths, the stored tables, the in-memory
// tables, the clock and the window contexts. One Program object lives from the
// start-up checks to the end of the run; tests make their own.
#include "core/dictionary/memorytables.h"
#include "core/dictionary/storage.h"
#include "core/registry/context.h"
#include "core/startup/paths.h"
#include "platform/clock.h"

#include <functional>
#include <memory>

namespace kn {

class Program {
public:
    explicit Program(const Clock* clock = nullptr);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Opens the stored tables in dataDir (creating them) and removes what a
    // crash left half made. A data folder that cannot be written is said
    // first (quit, or go on and save nothing). A damaged, unreadable or
    // read-only table file, or a missing entries file, is asked about (quit,
    // or start with that table empty). False when the program must end: storageError() then says why,
    // or is empty when the user chose to quit and has been told everything.
    // An opening with long steps ahead (an older log file brought up to
    // date, or one whose upgrade a crash cut off) runs through `longOpening`,
    // which runs the opening it is given while the user sees its progress
    // and may cancel it (a cancel is said, ends the program, and the next
    // start goes on from the last whole step); without one it runs here.
    using LongOpening = std::function<bool(const std::function<bool()>& open)>;
    bool openData(const QString& dataDir, const LongOpening& longOpening = {});
    QString storageError() const { return m_openError; }

    Storage& storage() { return m_storage; }
    MemoryTables& tables() { return m_tables; }
    ContextManager& contexts() { return *m_contexts; }
    const Clock& clock() const { return *m_clock; }
    void setClock(const Clock* clock) { m_clock = clock ? clock : &m_systemClock; }

    // The process-wide values of the window registry.
    int32_t mainThread = 0;
    int32_t watcherThread = 0;

    // The 16 custom colours shared by every colour dialog of the run.
    int32_t customColors[16];

private:
    SystemClock m_systemClock;
    const Clock* m_clock;
    Storage m_storage;
    QString m_openError;
    MemoryTables m_tables;
    std::unique_ptr<ContextManager> m_contexts;
};

} // namespace kn
