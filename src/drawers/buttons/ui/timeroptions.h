#pragma once
// "Timer options": sets the timer of a quick note or desktop note. Opening it
// holds the timer (the button stops ticking, the window shows where it
// stands); OK applies the chosen timer and resumes it; closing the window
// otherwise leaves the timer as it was. Window-modal to the note, on the
// note's context.
//
//   kn::openNoteTimerOptions(ctx, noteWindow, [] {});   // the timer button
//   kn::wireNoteTimers(playSound);                        // at start-up
#include "drawers/buttons/notetimer.h"

#include <QDialog>

#include <array>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kn {

class Context;

class TimerOptionsWindow final : public QDialog {
    Q_OBJECT
public:
    // `ok` gets the window's timer when OK is pressed with valid values.
    TimerOptionsWindow(Context& ctx, const TimerGroup& group, QWidget* parent,
                       std::function<void(const TimerOptions&)> ok);

    const TimerOptions& options() const { return m_options; }
    QLabel* messageLine() const { return m_message; }
    QLabel* limitLine() const { return m_limit; }
    QRadioButton* radio(int tMethod) const { return m_radios[size_t(tMethod)]; }
    QLineEdit* field(TimerField f) const { return m_fields[size_t(f)]; }
    QLineEdit* endTimeEdit() const { return m_endTime; }
    QPushButton* okButton() const { return m_ok; }

    // OK ("?CANCEL", captioned "&OK").
    void pressOk();

private:
    void build();
    void choose(int tMethod);
    void showMethod();
    void readFields();
    // The End Time's text read; false when it is no time of day. Text left as
    // it was shown keeps the time it showed, seconds included.
    bool readEndTime();
    bool refuse(const QString& message, QLineEdit* field);

    Context& m_ctx;
    TimerOptions m_options;
    std::function<void(const TimerOptions&)> m_okDone;
    bool m_refusing = false;

    QLabel* m_message = nullptr;
    QGroupBox* m_method = nullptr;
    std::array<QRadioButton*, 4> m_radios{};
    QLabel* m_limit = nullptr;
    QLabel* m_endTimePrompt = nullptr;
    QLineEdit* m_endTime = nullptr;
    QString m_endTimeShown;   // the End Time's text while it holds m_options.endTime
    std::array<QLabel*, 3> m_prompts{};
    std::array<QLineEdit*, 3> m_fields{};
    QPushButton* m_ok = nullptr;
};

// Win:TimerOptions on the timer of `noteWindow`: holds it, opens the window,
// and when the window closes ticks the timer (resumed, changed, or as it
// was) and calls `done`. A window without a timer only calls `done`.
TimerOptionsWindow* openNoteTimerOptions(Context& ctx, QWidget* noteWindow, std::function<void()> done);

// Fills the quick note's and the desktop note's timerOptions entry points and
// the alarm's sound.
void wireNoteTimers(std::function<void(const QString& soundFile)> playSound);

} // namespace kn
