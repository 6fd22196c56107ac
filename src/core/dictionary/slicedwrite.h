#pragma once
// A long write in slices (the contact import; a purge or a tag list's save
// could go the same way), each slice one transaction on the connection that
// Storage::writeAway gives it, so that neither its statements nor its commit
// run on the window's thread. The slices share one connection: the next
// slice finds the pages the last one read still in its cache. Between two
// slices the window's thread meets what the slice did; a stop asked
// meanwhile lets the running slice end at its next step, and no slice starts
// after it.
#include "core/dictionary/storage.h"

#include <atomic>
#include <functional>
#include <memory>

namespace kn {

class SlicedWrite {
public:
    // One slice on db, in a transaction of its own, on the writer's thread;
    // true while slices remain. It looks at stopAsked() between its steps.
    using Slice = std::function<bool(SqlDatabase& db)>;
    // On the storage's thread after each slice.
    using AfterSlice = std::function<void()>;
    // On the storage's thread once no slice is left to run: notOpened is
    // empty, or why a slice's connection could not be opened (that slice
    // then did nothing).
    using Ended = std::function<void(const QString& notOpened)>;

    SlicedWrite(Storage& storage, QString heldText);
    // Waits for a slice still away (its answer is then dropped).
    ~SlicedWrite();
    SlicedWrite(const SlicedWrite&) = delete;
    SlicedWrite& operator=(const SlicedWrite&) = delete;

    // Starts the first slice; the next one starts as soon as the window's
    // thread has met the last. A slice that cannot be handed over at once
    // (another write is away, or the opening's look at the files has not
    // answered yet) is tried again a moment later.
    void start(Slice slice, AfterSlice afterSlice, Ended ended);
    // No slice starts after the one running, which ends early (see Slice).
    void stop() { m_state->stop = true; }
    bool stopAsked() const { return m_state->stop; }
    bool running() const { return m_state->running; }
    // Runs every slice to the end without an event loop (a bench, a test,
    // or a window that cannot wait).
    void runToEnd();

    // How long the window's thread waits before trying again to hand over a slice.
    static constexpr int kRetryMs = 20;

private:
    struct State {
        Storage* storage = nullptr;
        QString heldText;
        Slice slice;
        AfterSlice afterSlice;
        Ended ended;
        std::atomic<bool> stop = false;
        bool running = false;
        bool away = false;          // a slice is on the writer's thread
        bool more = true;           // what the last slice answered
        QString notOpened;
        // The slices' connection, kept from one slice to the next (with its
        // cache of pages) and closed by the last slice.
        std::shared_ptr<SqlDatabase> db = std::make_shared<SqlDatabase>();
    };
    static void next(const std::shared_ptr<State>& s);
    static void end(const std::shared_ptr<State>& s);

    std::shared_ptr<State> m_state;
};

} // namespace kn
