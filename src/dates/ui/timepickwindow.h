#pragma once
// "Select a data and time range": an appointment's date and its begin and end
// times, typed, set by buttons, or pressed and dragged on a 24-hour bar that
// shows the day's night, dawn, day and dusk. OK hands the values back; any
// other way out changes nothing.
//
//   openTimePick(ctx, parent, entry.nDate, entry.time, entry.timeUntil, entry.nName,
//                [](bool ok, TimePickValues v) { ... });
#include "core/registry/context.h"
#include "dates/suntimes.h"
#include "dates/timerange.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kn {

class TimeBar;

struct TimePickValues {
    int32_t date = 0;
    int32_t begin = 0;
    int32_t end = 0;
};

class TimePickWindow final : public QDialog {
    Q_OBJECT
public:
    TimePickWindow(Context& ctx, QWidget* parent, TimePickValues values, const QString& caption);

    TimeRange& range() { return m_range; }
    const SunTimesGroup& sun() const { return m_sun; }
    // The values OK would hand back: a date of 0 keeps the entry's old date;
    // after Clear the entry becomes all-day (times 0).
    TimePickValues result() const;
    QLineEdit* dateEdit() const { return m_date; }
    QLineEdit* beginEdit() const { return m_begin; }
    QLineEdit* endEdit() const { return m_end; }
    QLabel* helpLine() const { return m_help; }
    QLabel* dayText() const { return m_dayName; }
    TimeBar* bar() const { return m_bar; }
    void pressOk();
    void pressClear();
    void refresh();

signals:
    void accepted(const TimePickValues& values);

private:
    void showTimes();
    int32_t shownDate() const;

    Context& m_ctx;
    TimePickValues m_original;
    TimeRange m_range;
    SunTimesGroup m_sun;
    QLabel* m_help = nullptr;
    QToolButton* m_sunButton = nullptr;
    QLineEdit* m_date = nullptr;
    QLabel* m_dayName = nullptr;
    QLineEdit* m_begin = nullptr;
    QLineEdit* m_end = nullptr;
    QLabel* m_duration = nullptr;
    TimeBar* m_bar = nullptr;
};

// Opens the picker window-modal to parent; done(true, values) on OK,
// done(false, the values given) otherwise.
void openTimePick(Context& ctx, QWidget* parent, TimePickValues values, const QString& caption,
                  std::function<void(bool ok, TimePickValues values)> done);

// A day-phase bar: night, dawn, day and dusk laid out from the sun times, and
// optionally a range box. Shared by the picker and the day view.
class DayLightBar : public QWidget {
public:
    explicit DayLightBar(QWidget* parent = nullptr);
    void setSun(const SunTimesGroup& g, bool dated);
    // Bar units (0..360) from a widget x.
    double unitAt(int x) const;
    int xAt(double unit) const;

protected:
    void paintEvent(QPaintEvent*) override;
    virtual void paintOver(class QPainter&) {}

private:
    SunTimesGroup m_sunGroup;
    bool m_dated = false;
};

} // namespace kn
