#pragma once
// The one clock the program reads, and the timers that run on its time. Tests
// put a manual clock in its place and move time forward by hand; its timers
// fire as the time passes them.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

namespace kn {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
    // Runs `fn` once, `ms` milliseconds of this clock's time from now, unless
    // `receiver` is gone by then.
    virtual void singleShot(int ms, const QObject* receiver, std::function<void()> fn) const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    // On the event loop of the receiver's thread.
    void singleShot(int ms, const QObject* receiver, std::function<void()> fn) const override
    {
        QTimer::singleShot(ms, receiver, std::move(fn));
    }
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start) : m_now(std::move(start)) {}
    QDateTime now() const override { return m_now; }
    void singleShot(int ms, const QObject* receiver, std::function<void()> fn) const override
    {
        m_timers.push_back({m_now.addMSecs(ms), m_nextTimer++, QPointer<const QObject>(receiver), std::move(fn)});
    }

    // Moves the clock to `t`. Going forward, every timer due on the way runs,
    // in order of its moment and with the clock standing at it, so timers
    // they start run too when they fall due before `t`.
    void set(const QDateTime& t)
    {
        for (;;) {
            auto due = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
                if (it->at <= t && (due == m_timers.end() || it->at < due->at || (it->at == due->at && it->order < due->order)))
                    due = it;
            if (due == m_timers.end())
                break;
            Timer timer = std::move(*due);
            m_timers.erase(due);
            if (timer.at > m_now)
                m_now = timer.at;
            if (timer.receiver)
                timer.fn();
        }
        m_now = t;
    }
    void advanceMs(qint64 ms) { set(m_now.addMSecs(ms)); }
    void advanceSeconds(qint64 s) { set(m_now.addSecs(s)); }
    // Timers not yet run.
    int pendingTimers() const { return int(m_timers.size()); }

private:
    struct Timer {
        QDateTime at;
        quint64 order;
        QPointer<const QObject> receiver;
        std::function<void()> fn;
    };
    QDateTime m_now;
    mutable std::vector<Timer> m_timers;
    mutable quint64 m_nextTimer = 0;
};

} // namespace kn
