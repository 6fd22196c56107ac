#pragma once
// The log form's work without its window: reading the request, the one-copy
// edit lock of a changed log, a new log's defaults (date, owner, drawer, time
// on the time step, the default description, the latest reading), the
// expense button and the write through the LogFile file manager.
#include "core/dictionary/records.h"
#include "core/settings/settings.h"

#include <QString>

namespace kn {

class Context;

class LogFormSession {
public:
    // Reads the context's request (and clears request and response).
    explicit LogFormSession(Context& ctx);

    uint8_t request() const { return m_request; }
    bool viewOnly() const;
    bool isNew() const { return m_new; }

    // A change or delete of a log that a change form holds already: shows the
    // message and answers false; the form must not open.
    bool lockFree() const;
    // Loads the log (change, delete, view) or primes a new one of the entry in
    // the context's Notes buffer.
    void prepare();

    LogFileRecord& log() { return m_log; }
    const DrawerSettings& drawer() const { return m_ns; }
    // "View Log", "Log Will Be Added", "Log Will Be Changed"; blank for a delete.
    QString caption() const;
    // The drawer's latest reading as "date - value", blank when none.
    QString displayHigh() const { return m_displayHigh; }
    // The owning entry's name and category (blank and 0 when it is gone).
    QString entryName() const { return m_entryName; }
    int32_t entryCategory() const { return m_entryCategory; }

    // Ticking billable on a new log with rate 0 takes the drawer's rate.
    void billableTicked(bool ticked);
    // Expense := amount × rate; false (and the expense unchanged) when the
    // product does not fit the expense field.
    bool computeExpense();

    // Writes the log; false when the write failed (the file manager told the user).
    bool accept();
    // Abandons a new log.
    void cancel();
    int response() const { return m_response; }

private:
    void findLatestReading();

    Context& m_ctx;
    uint8_t m_request = 0;
    bool m_new = false;
    int m_response = 2;
    LogFileRecord m_log;
    DrawerSettings m_ns;
    QString m_displayHigh;
    QString m_entryName;
    int32_t m_entryCategory = 0;
};

} // namespace kn
