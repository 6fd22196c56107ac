#pragma once
// "Appointments for <date>": the day view. The appointments of one date, one
// row each, marked across 48 half-hour columns, under a bar of the day's
// night, dawn, day and dusk. It runs on a context of its own, one window per
// date; it can follow the main window's date, and its buttons act on the
// selected entry.
#include "core/registry/context.h"
#include "core/registry/registry.h"
#include "core/registry/ui/registeredwidget.h"
#include "dates/dayview.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class QToolButton;

namespace kn {

class DayLightBar;
class Program;

// What the day view reaches beyond itself; an empty entry point leaves its
// button disabled.
struct DayViewServices {
    // FRM:MyNotes on the day view's context (request in ctx.request), the date as its drawer-or-date.
    std::function<void(Context&, QWidget* parent, int32_t date, std::function<void(int response)> done)> entryForm;
    std::function<void(Context&, const QString& target, bool isFolder)> openDocument;
    // SendTheEMail (drawer in "N2", recipient) or Win:GetMailSubject (recipient).
    std::function<void(Context&, QWidget* parent, const QString& drawer, const QString& recipient)> sendEmail;
    std::function<void(Context&, QWidget* parent, const QString& recipient)> mailSubject;
    // Viewers of the entry started from the day view (image view, desktop note).
    std::function<void(Context&, const NotesRecord& entry)> imageView, postIt;
    // Frm:LogFile with request 1 for the context's current entry.
    std::function<void(Context&, QWidget* parent, std::function<void(int)> done)> logForm;
    // Win:MultiTag for the context's current entry.
    std::function<void(Context&, QWidget* parent, std::function<void(int)> done)> moveEntry;
    // The desktop notes and image views started from the day view follow it
    // (codes 10 to 13): a follower announcing or releasing itself, the
    // selected entry sent to the followers that need it, and their release
    // when the day view closes.
    std::function<void(Context&, int code, int senderThread, int32_t parameter)> followerNotify;
    std::function<void(Context&, const NotesRecord& selected)> leadFollowers;
    std::function<void(Context&)> releaseFollowers;
};
DayViewServices& dayViewServices();

class DayViewWindow final : public RegisteredWidget, public NotifyTarget {
    Q_OBJECT
public:
    DayViewWindow(Context& ctx, int32_t date, int32_t callerThread);

    int32_t workingDate() const { return m_date; }
    const std::vector<DayViewRow>& rows() const { return m_rows; }
    // How many times the window has read its day so far.
    int readings() const { return m_readings; }
    QTableWidget* list() const { return m_list; }
    QWidget* control(const QString& name) const;
    Context& context() { return m_ctx; }
    // Moves to a date (the date field, the calendar, a follow).
    void setWorkingDate(int32_t date);
    void selectRow(int row);
    const NotesRecord* selected() const;
    // The list's insert, change and delete (requests 1, 2, 3).
    void callUpdate(int request);
    void setFollowing(bool on);
    void refresh();
    // Registers the window, reads the day and shows it.
    void open();

    void notify(int code, int senderThread, int32_t parameter) override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void build();
    void fill();
    // fill() and refresh() for a refresh notification, once for those that come close together.
    void refillSoon();
    void newSelection();
    void leadFollowers();
    void adjustAppointment();
    void openLink(const QString& target, bool isFolder);
    QPushButton* button(const char* name, const QString& text, const QString& tip);

    int32_t m_date = 0;
    int32_t m_caller = 0;
    int32_t m_following = 0;
    DayViewFilter m_filter;
    std::vector<DayViewRow> m_rows;
    bool m_busy = false;
    QTimer* m_refill = nullptr;   // made at the first refresh notice, kept
    QElapsedTimer m_lastFill;
    int m_readings = 0;
    QLabel* m_dayName = nullptr;
    QLineEdit* m_dateEdit = nullptr;
    QToolButton* m_sun = nullptr;
    QLabel* m_appTime = nullptr;
    QLabel* m_filterDesc = nullptr;
    DayLightBar* m_bar = nullptr;
    QTableWidget* m_list = nullptr;
    QCheckBox* m_sync = nullptr;
};

// MainWindow:StartDayView: the day view of a date on a new context, or the
// one already open for that date brought to the front. Returns the window
// (null when an open one was restored).
DayViewWindow* startDayView(Program& program, int32_t date, int32_t callerThread);

} // namespace kn
