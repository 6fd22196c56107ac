// "Browse Appointments" offscreen on real SQLite files: the year's range and
// its pages, the base-only check box, a base entry deleted through the entry
// form with its series kept, and the purge from its question to its progress.
#include "../appointmentsfixture.h"

#include "core/look/message.h"
#include "dates/appointments/ui/appointmentsbrowse.h"
#include "notes/ui/noteform.h"
#include "platform/picture.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QEventLoop>
#include <QTimer>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableView>

namespace ktest {
namespace {

// Opens the browse window on the fixture's database, works it through its named controls and
// compares the model's rows, the range, the messages and the stored entries. Each test stores its
// entries before calling open(), since SetUp does not open the window. A hook stands in for the
// message boxes: it records what was said and replies with the current answer. Work the window
// puts off is let through by settle(), or by wait(), which runs an event loop instead of sleeping
// so that a purge can go on meanwhile.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class AppointmentsBrowseTest : public AppointmentsFixture {
protected:
    void SetUp() override
    {
        AppointmentsFixture::SetUp();
        // A drawer other than the appointments' 8, so that a test can tell the window restores it
        // on closing.
        ctx->currentDrawer = 3;
        // The services are shared by the whole program, so TearDown puts them back to their
        // defaults.
        appointmentsServices().entryForm = [](Context& c, QWidget* p, int date, std::function<void(int)> done) {
            openNoteForm(c, p, QString(), date, 0, std::move(done));
        };
        // The hook captures this fixture and must be gone before it is destroyed. It reads answer
        // at each call, so a test can change its reply halfway.
        setMessageHook([this](const MessageRequest& r) {
            messages << r.caption + QLatin1Char('|') + r.text;
            return answer;
        });
    }
    void TearDown() override
    {
        // The window closes and its pending events run while the hook, the services and the
        // database still exist; the base class is torn down last.
        if (browse)
            browse->close();
        settle();
        setMessageHook({});
        appointmentsServices() = AppointmentsServices{};
        AppointmentsFixture::TearDown();
    }
    AppointmentsBrowse* open()
    {
        browse = openAppointmentsBrowse(*ctx, nullptr, [this] { closed = true; });
        settle();
        return browse;
    }
    // Null when the named control is not a push button; the callers use the result unchecked.
    QPushButton* button(const char* name) { return qobject_cast<QPushButton*>(browse->control(QString::fromLatin1(name))); }
    // Counts the rows fetched so far, not the entries in the range: the model loads page by page.
    int rows() { return browse->model().rowCount(); }

    // Goes null by itself once the window is destroyed, so TearDown can ask whether a test has
    // left it open.
    QPointer<AppointmentsBrowse> browse;
    QStringList messages;
    int answer = MessageButton::Yes;
    bool closed = false;
};

TEST_F(AppointmentsBrowseTest, YearRangeInPagesAndRangeCorrections)
{
    {
        SqlTransaction tx(program.storage().db());
        // 2024 has 366 days, so the entries from 366 on wrap round to 1 January again: all 450
        // stay inside the year, and 84 days hold two.
        for (int i = 0; i < 450; ++i)
            addEntry(dn({2024, 1, 1}) + i % 366, QStringLiteral("Entry %1").arg(i));
        addEntry(dn({2025, 1, 1}), QStringLiteral("Next year"));
        addEntry(8, QStringLiteral("Undated"));
        ASSERT_TRUE(tx.commit());
    }
    open();
    EXPECT_EQ(ctx->currentDrawer, 8);
    EXPECT_EQ(browse->range(), (AppointmentsRange{dn({2024, 1, 1}), dn({2024, 12, 31}), false}));
    EXPECT_EQ(rows(), AppointmentsModel::kPage);
    while (browse->model().canFetchMore({}))
        browse->model().fetchMore({});
    EXPECT_EQ(rows(), 450);

    // A begin date after the end date takes the end date with it.
    browse->setBeginDate(dn({2025, 1, 1}));
    EXPECT_EQ(browse->range().end, dn({2025, 1, 1}));
    EXPECT_EQ(rows(), 1);
    // The end is now before the begin of 1 January 2025 and pulls it back to the same June day,
    // which has no entries.
    browse->setEndDate(dn({2023, 6, 1}));
    EXPECT_EQ(browse->range().begin, dn({2023, 6, 1}));
    EXPECT_EQ(rows(), 0);
    // With no row to act on, the row buttons are hidden. Visibility is asked relative to the
    // browse, so the window's own state does not matter.
    EXPECT_FALSE(button("DELETE")->isVisibleTo(browse));
    EXPECT_FALSE(button("CHANGE")->isVisibleTo(browse));

    browse->close();
    settle();
    EXPECT_TRUE(closed);
    EXPECT_EQ(ctx->currentDrawer, 3);   // the caller's drawer again
}

TEST_F(AppointmentsBrowseTest, BaseOnlyAndDeleteOfABaseKeepsTheSeries)
{
    // Sundays 3, 10 and 17 March: with the plain entry, four rows.
    const int32_t id = addSeries(rule({2024, 3, 3}, {2024, 3, 17}, RepeatEveryDay, "1", 1 /* Sunday */));
    addEntry(dn({2024, 3, 5}), QStringLiteral("Plain"));
    open();
    EXPECT_EQ(rows(), 4);
    qobject_cast<QCheckBox*>(browse->control(QStringLiteral("ROOTDATES")))->click();
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(browse->model().row(0)->sysId, id);

    browse->list()->selectRow(0);
    button("DELETE")->click();
    settle();
    // 10 March is the series' base now; 17 March points to it.
    ASSERT_EQ(rows(), 1);
    const int32_t newBase = browse->model().row(0)->sysId;
    EXPECT_EQ(browse->model().row(0)->nDate, dn({2024, 3, 10}));
    EXPECT_TRUE(browse->model().row(0)->isBase());
    // seriesDates gives the generated dates without the base itself, so 17 March stands alone here
    // and the result is empty once that date is deleted.
    EXPECT_EQ(seriesDates(newBase), dns({{2024, 3, 17}}));
    expectSeriesConsistent();

    // Deleting a generated date touches nothing else.
    qobject_cast<QCheckBox*>(browse->control(QStringLiteral("ROOTDATES")))->click();
    ASSERT_EQ(rows(), 3);
    // The row is looked up by its date, because the full list mixes the plain entry with the
    // series.
    const int row = [&] {
        for (int i = 0; i < rows(); ++i)
            if (browse->model().row(i)->nDate == dn({2024, 3, 17}))
                return i;
        return -1;
    }();
    browse->list()->selectRow(row);
    button("DELETE")->click();
    settle();
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(browse->model().row(0)->nDate, dn({2024, 3, 5}));
    // The base stays a stored entry even with no generated date left.
    EXPECT_EQ(browse->model().row(1)->sysId, newBase);
    EXPECT_TRUE(seriesDates(newBase).empty());
}

TEST_F(AppointmentsBrowseTest, EnterOnARowChangesItAndPressesNoOtherButton)
{
    addEntry(dn({2024, 3, 5}), QStringLiteral("Dentist"));
    open();
    ASSERT_EQ(rows(), 1);
    browse->list()->selectRow(0);
    // Enter would press a default button: there is none (not the calendars, not the purge).
    for (QPushButton* b : browse->findChildren<QPushButton*>())
        EXPECT_FALSE(b->autoDefault() || b->isDefault()) << b->objectName().toStdString();
    // The shortcut is found by its key and its widget context, then fired directly, so the test
    // does not depend on the list having the focus offscreen.
    QShortcut* enter = nullptr;
    for (QShortcut* sc : browse->list()->findChildren<QShortcut*>())
        if (sc->key() == QKeySequence(Qt::Key_Return) && sc->context() == Qt::WidgetShortcut)
            enter = sc;
    ASSERT_NE(enter, nullptr);
    emit enter->activated();
    settle();
    auto* form = browse->findChild<NoteForm*>();
    ASSERT_NE(form, nullptr);
    // The title tells a form opened on the stored entry from one opened to add a new one.
    EXPECT_EQ(form->windowTitle().left(6), QStringLiteral("Change"));
    form->close();
    settle();
}

// A date typed into Begin or End is read as typed through the date picture
// when it is left; a text that is no date stays with its message, and the
// range keeps its date.
TEST_F(AppointmentsBrowseTest, TypedDatesAreTakenAsTypedAndNoDateIsSaid)
{
    open();
    browse->activateWindow();
    const auto type = [](QWidget* field, const QString& text) {
        field->setFocus(Qt::TabFocusReason);
        // Called by name, as the field is known here just as a QWidget. Selecting the old text
        // makes the typed one replace it, a refused one included.
        QMetaObject::invokeMethod(field, "selectAll");
        for (const QChar c : text) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &key);
        }
        // Tab leaves the field, and leaving is what has the text read.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(field, &tab);

        settle();
    };
    const struct {
        const char* field;
        // A pointer to the member lets one loop check both ends. The two dates typed keep begin
        // before end, so neither pulls the other along.
        int AppointmentsRange::*date;
        const char* typed;
        int day;
    } takes[] = {
        {"MINDATE", &AppointmentsRange::begin, "2/15/2024", dn({2024, 2, 15})},
        {"HIGHDATE", &AppointmentsRange::end, "11/20/2024", dn({2024, 11, 20})},
    };
    for (const auto& t : takes) {
        SCOPED_TRACE(t.field);
        QWidget* field = browse->control(QString::fromLatin1(t.field));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->property("text").toString(), formatDate(browse->range().*t.date, u"D17")) << "as the window opened";
        messages.clear();
        type(field, QString::fromLatin1(t.typed));
        EXPECT_EQ(browse->range().*t.date, t.day);
        EXPECT_TRUE(messages.isEmpty());
        // A day February lacks, no numbers at all, and a month 13.
        for (const char* wrong : {"2/30/2024", "abc", "13/13/2024"}) {
            SCOPED_TRACE(wrong);
            messages.clear();
            type(field, QString::fromLatin1(wrong));
            EXPECT_EQ(browse->range().*t.date, t.day);
            ASSERT_EQ(messages.size(), 1) << messages.join(QStringLiteral(" / ")).toStdString();
            EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Invalid data|\"") + QString::fromLatin1(wrong) + QStringLiteral("\" is not a date.")))
                << messages[0].toStdString();
            EXPECT_EQ(field->property("text").toString(), QString::fromLatin1(wrong));
        }
        // The refused text is replaced by the date taken; left in Begin, it would be refused again
        // as the focus moves to End.
        QMetaObject::invokeMethod(field, "setText", Q_ARG(QString, formatDate(t.day, u"D17")));
    }
}

TEST_F(AppointmentsBrowseTest, PurgeAskedAndRunWithProgress)
{
    // Ten days back from the fixture's today, 13 March 2024, is 3 March, the date the question
    // names.
    ctx->settings.registry.daysToPurge = 10;
    {
        SqlTransaction tx(program.storage().db());
        // Sixty days from 1 January end on 29 February, so all 700 are old enough to go.
        for (int i = 0; i < 700; ++i)
            addEntry(dn({2024, 1, 1}) + i % 60, QStringLiteral("Old %1").arg(i));
        ASSERT_TRUE(tx.commit());
    }
    addEntry(dn({2024, 3, 12}), QStringLiteral("Yesterday"));
    // Mondays 26 February to 25 March are five dates, one of them before the cut-off. With the 700
    // and yesterday's entry that makes 706.
    const int32_t series = addSeries(rule({2024, 2, 26}, {2024, 3, 25}, RepeatEveryDay, "1", 2 /* Monday */));
    open();

    answer = MessageButton::No;
    button("OLDNOTES")->click();
    // After a No there are two messages: the question, then the notice that nothing was purged.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].toStdString(), "Are You Sure?|Delete dates older than: " + formatDate(dn({2024, 3, 3}), u"D4").toStdString() + " days?||PURGED DATES MAY NOT BE RECOVERED!!");
    EXPECT_EQ(messages[1].toStdString(), "Purge aborted|No dates were purged!");
    EXPECT_EQ(all().size(), 706u);

    // 0 days would reach today: refused before the question.
    messages.clear();
    qobject_cast<QSpinBox*>(browse->control(QStringLiteral("DAYSTOPURGE")))->setValue(0);
    // The spin box writes through to the setting at once, before any purge is asked for.
    EXPECT_EQ(ctx->settings.registry.daysToPurge, 0);
    button("OLDNOTES")->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Warning|")));
    EXPECT_EQ(all().size(), 706u);

    qobject_cast<QSpinBox*>(browse->control(QStringLiteral("DAYSTOPURGE")))->setValue(10);
    messages.clear();
    answer = MessageButton::Yes;
    button("OLDNOTES")->click();
    // The click returns with the progress window still up; the purge goes on from the event loop.
    ASSERT_TRUE(browse->purgeWindow());
    EXPECT_EQ(browse->purgeWindow()->windowTitle(), QStringLiteral("Processing Records"));
    // Waits at most 200 times 20 ms, about four seconds, so a purge that never ends fails the test
    // instead of hanging it.
    for (int i = 0; i < 200 && browse->purgeWindow(); ++i)
        wait(20);
    ASSERT_FALSE(browse->purgeWindow());
    EXPECT_EQ(messages.size(), 1);   // the question alone
    // Left: yesterday, and the series from 4 March (its new base) on.
    EXPECT_EQ(rows(), 5);
    EXPECT_EQ(browse->model().row(0)->nDate, dn({2024, 3, 4}));
    EXPECT_TRUE(browse->model().row(0)->isBase());
    // The old base of 26 February was purged, so the series is now headed by another entry's id.
    EXPECT_NE(browse->model().row(0)->sysId, series);
    expectSeriesConsistent();
}

} // namespace
} // namespace ktest
