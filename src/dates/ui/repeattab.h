#pragma once
// The entry form's "Repeat Date" tab of an appointment: the repeat kind, the
// weekday, week and month boxes, the weekend rule, the until date and "Force
// repeat all dates". It edits the rule in the form's record as the user goes;
// on OK save() generates, regenerates or removes the entry's dates.
//
//   auto* tab = new RepeatTab(ctx, record);       // the form's record buffer
//   tab->load(request, viewOnly);                 // once the record is in place
//   session.repeatOnOk = [tab](auto& s) { return tab->prepareSave(s.request()); };
//   session.repeatSaved = [tab](auto&) { tab->saveDone(); };
//   tab->showProgress([&] { return session.seriesSave(); }, [&] { session.stopSave(); });
#include "core/dictionary/records.h"
#include "core/registry/context.h"
#include "dates/repeatrule.h"
#include "core/look/ui/progresswindow.h"
#include "dates/seriessave.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace kn {

struct RepeatTabServices {
    // MH::calendar on a date; done with the chosen date, or 0. Empty: the
    // until date's calendar button is disabled.
    std::function<void(Context&, QWidget* parent, int date, std::function<void(int chosen)> done)> calendar;
};
RepeatTabServices& repeatTabServices();

class RepeatTab final : public QWidget {
    Q_OBJECT
public:
    RepeatTab(Context& ctx, NotesRecord& rec, QWidget* parent = nullptr);

    // Shows the record's rule; keeps the rule of a base entry opened for
    // change to compare on OK.
    void load(int request, bool viewOnly);
    // The save step on OK (drawer 8): the questions, then what to write. The
    // form writes the plan with the entry in one transaction, then calls
    // saveDone().
    RepeatSavePlan prepareSave(int request);
    void saveDone();

    // While the form's save runs off the window's thread: the shared progress
    // window, modal to the program (the other windows' reads would wait for
    // the save's commit), at once for a series of many candidate days and
    // after a moment for any other save still running; its Cancel calls
    // cancel. save() gives the save while it runs, null once it has ended;
    // saveDone() closes the window.
    void showProgress(std::function<const SeriesSave*()> save, std::function<void()> cancel);
    void endProgress();
    ProgressWindow* progressWindow() const { return m_progress; }

    // From how many candidate days on a save shows its progress at once (tests set 0).
    void setProgressFrom(int days) { m_progressFromDays = days; }
    // How many saves have shown their progress so far.
    int progressShownCount() const { return m_progressShown; }

    QCheckBox* repeatBox() const { return m_repeat; }
    QCheckBox* forceBox() const { return m_force; }
    QLineEdit* untilEdit() const { return m_until; }
    QComboBox* weekendList() const { return m_weekends; }
    QPushButton* calendarButton() const { return m_calendar; }
    QRadioButton* kindRadio(int kind) const;
    // Box of a group: days 0..6 (Sunday first), weeks 0..4, months 0..11; index -1 is "All".
    QCheckBox* dayBox(int i) const;
    QCheckBox* weekBox(int i) const;
    QCheckBox* monthBox(int i) const;

private:
    void build();
    void showRule();
    void ruleChanged();
    void readUntil();
    void setGroup(const QList<QCheckBox*>& boxes, int bits);
    int groupBits(const QList<QCheckBox*>& boxes) const;
    void openProgress(std::function<const SeriesSave*()> save, std::function<void()> cancel);

    Context& m_ctx;
    NotesRecord& m_rec;
    NotesRecord m_saved;
    bool m_viewOnly = false;
    bool m_loading = false;
    bool m_okPressed = false;
    bool m_forceAnswer = false;
    int m_progressFromDays = 1500;   // about four years of days
    int m_progressShown = 0;
    QPointer<ProgressWindow> m_progress;
    QPointer<QTimer> m_progressLater;

    QCheckBox* m_repeat = nullptr;
    QLineEdit* m_until = nullptr;
    QPushButton* m_calendar = nullptr;
    QComboBox* m_weekends = nullptr;
    QGroupBox* m_kindBox = nullptr;
    QList<QRadioButton*> m_kinds;     // in window order
    QGroupBox* m_dayGroup = nullptr;
    QGroupBox* m_weekGroup = nullptr;
    QGroupBox* m_monthGroup = nullptr;
    QList<QCheckBox*> m_days, m_weeks, m_months;
    QCheckBox* m_allDays = nullptr;
    QCheckBox* m_allWeeks = nullptr;
    QCheckBox* m_allMonths = nullptr;
    QLineEdit* m_lastGenerate = nullptr;
    QCheckBox* m_force = nullptr;
};

} // namespace kn
