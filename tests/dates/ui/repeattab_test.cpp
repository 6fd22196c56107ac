// A repeating appointment made, changed, switched off and its base deleted,
// all through the main window's Dates drawer and the entry form's repeat tab:
// real SQLite files, the message log and offscreen widgets.
#include "dates/ui/repeattab.h"

#include "core/look/message.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "dates/repeatdates.h"
#include "drawers/categories/ui/categorieswiring.h"
#include "drawers/list/monthgrid.h"
#include "drawers/ui/mainwindow.h"
#include "notes/ui/noteform.h"
#include "platform/daynumber.h"
#include "support/testsupport.h"
#include "support/userinput.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace kn;
using ktest::clickOn;
using ktest::settle;
using ktest::typeInto;

namespace {

using ktest::q;
// Drives a repeating appointment through the real main window, from the buttons of the Dates
// drawer to the entry form's repeat tab, and reads the result back from the drawer's list. Every
// test starts with an empty data folder and a clock fixed on Friday 1 March 2024, so the expected
// dates can be written out. The usual path is INSERT or CHANGE, openTab, clicks on the boxes,
// pressOk, and then settle or a loop that lets pending events run before anything is checked. A
// widget pointer taken from a form is good only until that form has closed.
int day(int y, int m, int d) { return dayNumberFromDate(QDate(y, m, d)); }

// Holds a whole running program for each test, together with the helpers that press its controls
// and read its entries.
class RepeatTabUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A hook left over from another test would swallow the messages that these tests look for
        // in the log.
        setMessageHook({});
        // The paths are set before the data is opened and the settings are loaded, so that both
        // work in the temporary folder.
        appPaths().dataPath = dir.path();
        appPaths().iniPath = dir.file(QStringLiteral("Kestrelon.ini"));
        ASSERT_TRUE(program.openData(dir.path()));
        ctx = program.contexts().start();
        loadSettings(*ctx);
        MainWindowServices services;
        // The services are filled in completely before they are moved into the window. Without
        // resetGenerated the last part of the weekly test would have nothing to carry the series
        // on after DELETE.
        wireEntryForms(services);
        services.resetGenerated = resetGeneratedService();
        main = std::make_unique<MainWindow>(*ctx, std::move(services));
        main->start();
        settle();
        main->selectDrawer(8);
        settle();
        // Messages from the start are dropped, so a test that expects an empty log sees what its
        // own steps caused.
        log.clear();
    }
    void TearDown() override
    {
        // A test that stopped at a failed ASSERT may leave its form open; it is closed and its
        // events are run before the window is destroyed.
        for (NoteForm* f : main->findChildren<NoteForm*>())
            f->pressClose();
        settle();
        main.reset();
    }

    // Returns the form in view, or null. A closed form can remain a child of the window until its
    // deletion has been processed, hence the test for visibility.
    NoteForm* form() const
    {
        for (NoteForm* f : main->findChildren<NoteForm*>())
            if (f->isVisible())
                return f;
        return nullptr;
    }
    // Clicks a main window control by its name and lets the events it causes run, so a form it
    // opens can be found by form() on return.
    void press(const char* name)
    {
        auto* b = qobject_cast<QAbstractButton*>(main->control(QString::fromLatin1(name)));
        ASSERT_NE(b, nullptr) << name;
        b->click();
        settle();
    }
    // Brings the repeat tab to the front as a user would before clicking in it. Gives null when no
    // form is open, which callers check first.
    RepeatTab* openTab()
    {
        NoteForm* f = form();
        if (!f)
            return nullptr;
        f->tabs()->setCurrentWidget(f->repeatTab());
        return f->repeatTab();
    }
    void setUntil(RepeatTab* t, const char* text)
    {
        // setText does not emit editingFinished, so the signal is sent by hand; without it the tab
        // would not learn of the new date.
        t->untilEdit()->setText(q(text));
        emit t->untilEdit()->editingFinished();
    }
    // The listed entries of the Dates drawer with this name, whole (the list
    // keeps only its own columns).
    std::vector<NotesRecord> listed(const char* name)
    {
        // The list is filled again first, since a save may have changed the entries after it was
        // last read. It holds the drawer's date range and nothing beyond it, so a long series
        // comes back cut to that range.
        main->logic().refill();
        std::vector<NotesRecord> out;
        auto& model = main->logic().model();
        EntryReader whole(program.storage());
        whole.setQuery(model.query());
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.entryAt(r).nName == q(name))
                for (const NotesRecord& e : whole.byId(model.entryAt(r).sysId))
                    out.push_back(e);
        // Sorted by date, so that front() is the base as long as the base has the earliest date.
        std::sort(out.begin(), out.end(), [](const NotesRecord& a, const NotesRecord& b) { return a.nDate < b.nDate; });
        return out;
    }
    std::vector<int> listedDates(const char* name)
    {
        std::vector<int> out;
        for (const NotesRecord& r : listed(name))
            out.push_back(r.nDate);
        return out;
    }
    void select(int32_t id)
    {
        const int row = main->logic().model().rowOfSysId(id);
        // A negative row means the entry is not in the list, and selecting it would leave CHANGE
        // or DELETE to act on something else.
        ASSERT_GE(row, 0);
        main->selectRow(row);
        settle();
    }
    // Keeps a picture of the widget for a person to look at; no check depends on it.
    void shoot(QWidget* w, const char* file)
    {
        QDir().mkpath(QStringLiteral("/tmp/shots"));
        w->grab().save(QStringLiteral("/tmp/shots/") + QString::fromLatin1(file));
    }

    // The order of these members matters: the log file lies in dir, and the program is given the
    // address of clock. Members are destroyed in reverse, so the folder and the clock outlive what
    // uses them.
    ktest::TempDataDir dir;
    ktest::MessageLogFile log{dir.file(QStringLiteral("messages.log"))};
    ManualClock clock{QDateTime(QDate(2024, 3, 1), QTime(9, 0))};   // a Friday
    Program program{&clock};
    Context* ctx = nullptr;
    std::unique_ptr<MainWindow> main;
};

TEST_F(RepeatTabUiTest, AWeeklyAppointmentThroughTheFormAndTheDatesDrawer)
{
    // A new appointment on Friday 1 March, every Friday to 22 March.
    press("INSERT");
    ASSERT_NE(form(), nullptr);
    form()->field(NoteField::Name)->setText(q("Choir practice"));
    // The name is set by code too and needs its signal, as in setUntil.
    emit form()->field(NoteField::Name)->editingFinished();
    RepeatTab* t = openTab();
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->untilEdit()->isEnabled());
    t->repeatBox()->click();
    // Ticking the rule ticks every box and proposes the date plus the future days.
    EXPECT_TRUE(t->dayBox(-1)->isChecked());
    EXPECT_TRUE(t->weekBox(-1)->isChecked());
    EXPECT_TRUE(t->monthBox(-1)->isChecked());
    EXPECT_FALSE(t->untilEdit()->text().isEmpty());
    EXPECT_FALSE(t->calendarButton()->isEnabled());   // the calendar comes later
    EXPECT_FALSE(t->weekendList()->isEnabled());      // kind 1 takes no weekend rule
    // Box -1 stands for all days. Clicking it while ticked clears the days, so that Friday, box 5
    // counted from Sunday as 0, is the one day left.
    t->dayBox(-1)->click();
    t->dayBox(5)->click();   // Friday
    EXPECT_FALSE(t->dayBox(-1)->isChecked());
    setUntil(t, "3/22/2024");
    shoot(form(), "dates-repeattab.png");
    form()->pressOk();
    settle();
    EXPECT_EQ(form(), nullptr);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(listedDates("Choir practice"), (std::vector<int>{day(2024, 3, 1), day(2024, 3, 8), day(2024, 3, 15), day(2024, 3, 22)}));
    // The first entry is the base, and it is its own parent once the series has been generated.
    const int32_t baseId = listed("Choir practice").front().sysId;
    EXPECT_EQ(listed("Choir practice").front().parentSysId, baseId);

    // Tuesdays too: asked, answered Yes, regenerated.
    select(baseId);
    press("CHANGE");
    t = openTab();
    ASSERT_NE(t, nullptr);
    // The force box can be used now because dates have been generated for this entry.
    EXPECT_TRUE(t->forceBox()->isEnabled());
    t->dayBox(2)->click();   // Tuesday
    form()->pressOk();
    settle();
    EXPECT_EQ(form(), nullptr);
    EXPECT_TRUE(log.messages().contains(q("Generate New Dates?/Repeating Date criteria has been modified. Would you like to "
                                          "regenerate all the future dates?")));
    // The old Fridays are replaced and not doubled: 8, 15 and 22 March appear once, beside the
    // Tuesdays 5, 12 and 19 March.
    EXPECT_EQ(listedDates("Choir practice"),
              (std::vector<int>{day(2024, 3, 1), day(2024, 3, 5), day(2024, 3, 8), day(2024, 3, 12), day(2024, 3, 15),
                                day(2024, 3, 19), day(2024, 3, 22)}));

    // Switching the repetition off removes the dates.
    select(baseId);
    press("CHANGE");
    t = openTab();
    ASSERT_NE(t, nullptr);
    t->repeatBox()->click();
    EXPECT_FALSE(t->untilEdit()->isEnabled());
    form()->pressOk();
    settle();
    EXPECT_EQ(listedDates("Choir practice"), (std::vector<int>{day(2024, 3, 1)}));
    // With the rule off, the entry is a plain one again and its parent id goes back to 0.
    EXPECT_EQ(listed("Choir practice").front().parentSysId, 0);

    // Repeating again, on the 1st of each month with the weekend rule: then
    // the base is deleted and 1 April carries the series on.
    select(baseId);
    press("CHANGE");
    t = openTab();
    ASSERT_NE(t, nullptr);
    t->repeatBox()->click();
    // This kind goes by months, so the day boxes are cleared and disabled while the month boxes
    // and the weekend list can be used.
    t->kindRadio(RepeatFirstOfMonth)->click();
    EXPECT_TRUE(t->weekendList()->isEnabled());
    EXPECT_FALSE(t->dayBox(0)->isEnabled());
    EXPECT_FALSE(t->dayBox(0)->isChecked());
    EXPECT_TRUE(t->monthBox(0)->isEnabled());
    // The entry is found by its stored value and not by its place in the list. setCurrentIndex
    // does not emit activated, which Qt sends for a user's choice, so it is emitted here.
    t->weekendList()->setCurrentIndex(t->weekendList()->findData(q("4")));
    emit t->weekendList()->activated(t->weekendList()->currentIndex());
    setUntil(t, "7/31/2024");
    form()->pressOk();
    settle();
    // The range is widened to the year so that the dates up to July are listed.
    main->logic().setDateRangeChoice(RangeYear);
    settle();
    // 1 June 2024 is a Saturday: moved to Monday 3 June.
    EXPECT_EQ(listedDates("Choir practice"), (std::vector<int>{day(2024, 3, 1), day(2024, 4, 1), day(2024, 5, 1),
                                                               day(2024, 6, 3), day(2024, 7, 1)}));
    select(baseId);
    log.clear();
    press("DELETE");
    settle();
    const std::vector<NotesRecord> left = listed("Choir practice");
    // Of the five entries the base of 1 March is gone. The size is an ASSERT because front() on an
    // empty list is undefined.
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(left.front().nDate, day(2024, 4, 1));
    // The loop takes in the first entry too: 1 April must be its own parent, and the other three
    // must point to it.
    for (const NotesRecord& r : left)
        EXPECT_EQ(r.parentSysId, left.front().sysId);
}

TEST_F(RepeatTabUiTest, ALongSeriesShowsItsProgress)
{
    press("INSERT");
    ASSERT_NE(form(), nullptr);
    form()->field(NoteField::Name)->setText(q("Daily walk"));
    emit form()->field(NoteField::Name)->editingFinished();
    RepeatTab* t = openTab();
    ASSERT_NE(t, nullptr);
    t->setProgressFrom(0);
    t->repeatBox()->click();
    setUntil(t, "2/28/2027");
    form()->pressOk();
    // Read straight after OK and before settle, as the tab is deleted together with its form.
    EXPECT_EQ(t->progressShownCount(), 1);   // before the closed form goes
    settle();
    EXPECT_EQ(form(), nullptr);
    main->logic().setDateRangeChoice(RangeYear);
    // The series runs on to 28 February 2027, but the year range lists the 306 days left in 2024,
    // the base included.
    EXPECT_EQ(listed("Daily walk").size(), 306u);   // 1 March to 31 December 2024
}

// OK on a long series: the form waits, the progress window is up over every
// window; its Cancel brings the form back with all that was typed, and
// nothing was stored. OK again saves.
TEST_F(RepeatTabUiTest, CancelOfALongSeriesGoesBackToTheFormWithWhatWasTyped)
{
    press("INSERT");
    ASSERT_NE(form(), nullptr);
    form()->field(NoteField::Name)->setText(q("Daily walk"));
    emit form()->field(NoteField::Name)->editingFinished();
    form()->noteText()->setPlainText(q("Bring water"));
    RepeatTab* t = openTab();
    ASSERT_NE(t, nullptr);
    t->setProgressFrom(0);
    t->repeatBox()->click();
    // More than 36,000 dates keep the save busy long enough for Cancel to reach it while it is
    // running.
    setUntil(t, "12/31/2124");   // a hundred years of days
    form()->pressOk();
    // No settle comes between OK and this check, because the save goes on in the background and
    // running events could let it get further.
    ASSERT_TRUE(form()->session().saveUnderWay());
    EXPECT_FALSE(form()->isEnabled());
    ProgressWindow* progress = t->progressWindow();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->windowModality(), Qt::ApplicationModal);
    // The click merely asks the save to stop. The form comes back when the save has ended, which
    // is why events are run below until then.
    progress->cancelButton()->click();
    QElapsedTimer waited;
    waited.start();
    // form() is asked first in each round, since it gives null if the form closes after all. The
    // limit of 60 seconds keeps a save that never ends from hanging the test.
    while (form() && form()->session().saveUnderWay() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    settle();
    ASSERT_NE(form(), nullptr) << "the form closed: the series was saved";
    EXPECT_TRUE(form()->isEnabled());
    EXPECT_FALSE(t->progressWindow());
    EXPECT_EQ(form()->field(NoteField::Name)->text(), q("Daily walk"));
    EXPECT_EQ(form()->noteText()->toPlainText(), q("Bring water"));
    EXPECT_TRUE(t->repeatBox()->isChecked());
    EXPECT_EQ(t->untilEdit()->text(), q("12/31/2124"));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(QLatin1Char('\n')).toStdString();
    // The table is asked directly, because the drawer's list would miss dates that were stored
    // outside its range.
    SqlStatement* stored = program.storage().db().prepare(q("SELECT count(*) FROM notes.Notes WHERE NName = 'Daily walk' AND Pending = 0"));
    stored->bind({});
    ASSERT_EQ(stored->step(), 1);
    EXPECT_EQ(stored->columnInt(0), 0);
    // The statement is reset so that its read does not stay open on the connection when the next
    // save starts.
    stored->reset();

    // The same form is used again with a shorter rule, which shows that a cancelled save leaves it
    // fit for another OK.
    setUntil(t, "3/31/2024");
    form()->pressOk();
    waited.restart();
    while (form() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(listed("Daily walk").size(), 31u);   // 1 March and its 30 dates
}

TEST_F(RepeatTabUiTest, ATypedUntilDateIsKeptWhenABoxIsClickedAndSavedOnOk)
{
    press("INSERT");
    ASSERT_NE(form(), nullptr);
    form()->field(NoteField::Name)->setText(q("Swim"));
    emit form()->field(NoteField::Name)->editingFinished();
    RepeatTab* t = openTab();
    ASSERT_NE(t, nullptr);
    t->repeatBox()->click();
    t->dayBox(-1)->click();   // no day: the clicks below choose them
    // typeInto leaves the cursor in the field, so the text is still unfinished when the box is
    // clicked. The click has to take the typed date over first, or refreshing the tab would put
    // the old one back.
    typeInto(t->untilEdit(), q("Mar 15 2024"));
    clickOn(t->dayBox(1));    // Monday, the field still being typed in
    settle();
    // The typed form of the date was accepted and is shown again in the field's own format.
    EXPECT_EQ(t->untilEdit()->text(), q("3/15/2024"));
    typeInto(t->untilEdit(), q("3/20/2024"));
    clickOn(t->dayBox(3));    // Wednesday
    settle();
    EXPECT_EQ(t->untilEdit()->text(), q("3/20/2024"));
    // Typed again and saved without leaving the field.
    typeInto(t->untilEdit(), q("3/27/2024"));
    // No click elsewhere ends the typing this time, so OK itself must take over 27 March in place
    // of the 20 March accepted before.
    form()->pressOk();
    settle();
    EXPECT_EQ(form(), nullptr);
    const std::vector<NotesRecord> made = listed("Swim");
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.front().repeatUntil, day(2024, 3, 27));
    // The base on Friday 1 March stays although Friday is not a chosen day; after it come the
    // Mondays and Wednesdays, with 27 March, the until date, included.
    EXPECT_EQ(listedDates("Swim"), (std::vector<int>{day(2024, 3, 1), day(2024, 3, 4), day(2024, 3, 6), day(2024, 3, 11),
                                                     day(2024, 3, 13), day(2024, 3, 18), day(2024, 3, 20), day(2024, 3, 25),
                                                     day(2024, 3, 27)}));
}

} // namespace
