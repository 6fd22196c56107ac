#pragma once
// "Browse Appointments": the dated entries between a begin and an end date,
// optionally the base entries of repeating dates alone, changed and deleted
// through the entry form with their series kept, and the purge of old dates
// with its progress window. It runs on its caller's context, window-modal to
// the caller, and tells its end through a callback.
//
//   kn::openAppointmentsBrowse(ctx, optionsWindow, [] { /* refresh the page */ });
#include "core/registry/context.h"
#include "dates/appointments/appointmentslist.h"
#include "dates/appointments/purge.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;

namespace kn {

// What the browse reaches beyond the dates area. A button whose entry point is
// empty is shown disabled.
struct AppointmentsServices {
    // The entry form on the caller's context (request in ctx.request, the entry
    // in ctx.cursors().notes), for the drawer-8 date given; done(response).
    std::function<void(Context&, QWidget* parent, int date, std::function<void(int response)> done)> entryForm;
    // The calendar on a date; done with the chosen date, or 0.
    std::function<void(Context&, QWidget* parent, int date, std::function<void(int chosen)> done)> calendar;
};
AppointmentsServices& appointmentsServices();

// "Manage all dates": the options window's entry point.
class AppointmentsBrowse;
AppointmentsBrowse* openAppointmentsBrowse(Context& ctx, QWidget* parent, std::function<void()> done = {});

// The list's rows, read a page at a time.
class AppointmentsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPage = 200;
    explicit AppointmentsModel(Context& ctx, QObject* parent = nullptr);
    void setRange(const AppointmentsRange& r);
    void setOrder(AppointmentsOrder o);
    void refill();
    const AppointmentRow* row(int i) const;
    int rowOfSysId(int32_t id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order) override;

private:
    Context& m_ctx;
    AppointmentsRange m_range;
    AppointmentsOrder m_order = AppointmentsOrder::Date;
    std::vector<AppointmentRow> m_rows;
    bool m_more = false;
};

// "Processing Records": the purge's progress, one batch per timer tick, with Cancel.
class PurgeProgress final : public QDialog {
    Q_OBJECT
public:
    PurgeProgress(Context& ctx, int days, QWidget* parent, std::function<void()> done);
    OldDatesPurge& purge() { return m_purge; }
    void cancel();

protected:
    void reject() override { cancel(); }

private:
    void step();
    void finish();
    OldDatesPurge m_purge;
    std::function<void()> m_done;
    QProgressBar* m_bar = nullptr;
    QLabel* m_pct = nullptr;
    QTimer* m_timer = nullptr;
    bool m_finished = false;
};

class AppointmentsBrowse final : public QDialog {
    Q_OBJECT
public:
    AppointmentsBrowse(Context& ctx, QWidget* parent, std::function<void()> done);
    ~AppointmentsBrowse() override;

    AppointmentsModel& model() { return *m_model; }
    QTableView* list() const { return m_list; }
    QWidget* control(const QString& name) const;
    const AppointmentsRange& range() const { return m_range; }
    void setBeginDate(int date);
    void setEndDate(int date);
    void setBaseOnly(bool on);
    // Insert, change or delete through the entry form; the purge question.
    void runUpdate(int request);
    void askPurge();
    PurgeProgress* purgeWindow() const { return m_progress; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;
    void changeEvent(QEvent* e) override;

private:
    void build();
    void applyRange();
    void refresh();
    void callCalendar(bool begin);
    Context& m_ctx;
    std::function<void()> m_done;
    int m_savedDrawer = 0;
    AppointmentsRange m_range;
    AppointmentsModel* m_model = nullptr;
    QTableView* m_list = nullptr;
    QCheckBox* m_rootDates = nullptr;
    QLineEdit* m_minDate = nullptr;
    QLineEdit* m_highDate = nullptr;
    QSpinBox* m_daysToPurge = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_delete = nullptr;
    QPointer<PurgeProgress> m_progress;
    bool m_busy = false;
    bool m_closed = false;
};

} // namespace kn
