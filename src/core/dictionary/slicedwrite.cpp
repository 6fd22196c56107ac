#include "core/dictionary/slicedwrite.h"

#include <QTimer>

namespace kn {

SlicedWrite::SlicedWrite(Storage& storage, QString heldText) : m_state(std::make_shared<State>())
{
    m_state->storage = &storage;
    m_state->heldText = std::move(heldText);
}

SlicedWrite::~SlicedWrite()
{
    // The slice's work holds on to what its owner keeps (a file, a run):
    // it ends before they go.
    m_state->stop = true;
    m_state->running = false;
    if (m_state->away && m_state->storage->writeAwayRunning())
        m_state->storage->waitForWriteAway();
}

void SlicedWrite::start(Slice slice, AfterSlice afterSlice, Ended ended)
{
    State& s = *m_state;
    s.slice = std::move(slice);
    s.afterSlice = std::move(afterSlice);
    s.ended = std::move(ended);
    s.stop = false;
    s.running = true;
    s.more = true;
    s.notOpened.clear();
    next(m_state);
}

void SlicedWrite::next(const std::shared_ptr<State>& s)
{
    if (!s->running || s->away)
        return;
    if (s->stop || !s->more || !s->notOpened.isEmpty())
        return end(s);
    const std::weak_ptr<State> weak = s;
    const auto tryAgain = [weak] {
        QTimer::singleShot(kRetryMs, [weak] {
            if (const auto state = weak.lock())
                next(state);
        });
    };
    // The first write waits for the opening's look at the files: here
    // without holding the window's thread, until the look has answered.
    if (s->storage->startCheckRunning())
        return tryAgain();
    // The work keeps the state (and its slice) alive while it runs; what it
    // sets is read on the storage's thread only after the writer has ended.
    const bool handed = s->storage->writeAway(
        [s](SqlDatabase& db, const QString& notOpened) {
            if (!notOpened.isEmpty())
                s->notOpened = notOpened;
            else
                s->more = s->slice(db);
            // No slice follows: the connection and its cache go here, on
            // the writer's thread.
            if (!s->more || s->stop || !s->notOpened.isEmpty())
                db.close();
        },
        [weak] {
            const auto state = weak.lock();
            if (!state)
                return;
            state->away = false;
            if (!state->running)
                return;
            if (state->afterSlice)
                state->afterSlice();
            next(state);
        },
        s->heldText, s->db);
    if (handed) {
        s->away = true;
        return;
    }
    if (!s->storage->isOpen()) {
        s->notOpened = s->storage->db().errorText();
        if (s->notOpened.isEmpty())
            s->notOpened = QStringLiteral("the stored tables are closed");
        return end(s);
    }
    // Another write is away (a delete asked from another window): this one
    // waits its turn.
    tryAgain();
}

void SlicedWrite::end(const std::shared_ptr<State>& s)
{
    s->running = false;
    // A stop asked after the last slice had looked: its connection goes now.
    s->db->close();
    const Ended ended = std::move(s->ended);
    s->ended = nullptr;
    s->afterSlice = nullptr;
    if (ended)
        ended(s->notOpened);
}

void SlicedWrite::runToEnd()
{
    Storage& storage = *m_state->storage;
    while (m_state->running) {
        if (!m_state->away && storage.startCheckRunning())
            storage.finishStartCheck();
        next(m_state);
        if (m_state->away || storage.writeAwayRunning())
            storage.waitForWriteAway();
    }
}

} // namespace kn
