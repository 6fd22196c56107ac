// The drawer's note fonts where an entry's text shows: the main window's
// text and the entry form's, after a change of the drawer's font and after
// the settings are read again; the fixed-pitch font for an entry that asks
// for it. Real SQLite files and settings file, offscreen widgets.
#include "drawers/drawerfixture.h"

#include "core/look/message.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "core/util/storedtext.h"
#include "dates/repeatdates.h"
#include "dates/ui/datetoolswiring.h"
#include "dates/ui/repeattab.h"
#include "dates/ui/timepickwindow.h"
#include "drawers/categories/ui/categorieswiring.h"
#include "drawers/ui/mainwindow.h"
#include "notes/ui/noteform.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include "drawers/list/ui/entrylistview.h"
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kn;

namespace {

// Counts from one: the entries carry this number in nDate as it is, while the settings array is
// read at kDrawer - 1, so slot 6 for drawer 7.
constexpr int kDrawer = 7;

// What a font comparison looks at. The defaulted equality takes in every field, so two fonts that
// differ only in slant are unequal.
struct Shown {
    QString family;
    int size = 0;
    int weight = 0;
    bool italic = false;
    bool operator==(const Shown&) const = default;
};
// GoogleTest prints a failed comparison through this operator, so the message names both fonts
// instead of dumping bytes.
std::ostream& operator<<(std::ostream& o, const Shown& s)
{
    return o << s.family.toStdString() << ' ' << s.size << ' ' << s.weight << (s.italic ? " italic" : "");
}
Shown shown(const QWidget* w)
{
    // The family comes from QFontInfo, which names the font really used, while size, weight and
    // slant are those asked for. If a font is not installed and another stands in for it, the
    // comparison fails.
    const QFont f = w->font();
    return {QFontInfo(f).family(), f.pointSize(), int(f.weight()), f.italic()};
}

// Gives drawer 7 a bold serif font and a monospaced one, saves them and files one entry for each.
// The tests then open a main window on that context and read the fonts back from its widgets.
class NoteFontTest : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        setMessageHook({});
        // The base set-up has to come first, because the lines after it work on ctx and the
        // storage.
        DrawerFixture::SetUp();
        DrawerSettings& d = ctx->settings.drawers[kDrawer - 1];
        d.fontName = QStringLiteral("DejaVu Serif");
        d.fontSize = 14;
        d.fontStyle = 700;   // Bold 14
        d.fFontName = QStringLiteral("DejaVu Sans Mono");
        d.fFontSize = 12;
        d.fFontStyle = 400;
        // Saved to the settings file as well as held in memory, so that a test can start a new
        // context and load the fonts again.
        ASSERT_EQ(saveSettings(*ctx).ok, true);
        plain = addEntry(QStringLiteral("Plain"), false);
        fixed = addEntry(QStringLiteral("Typed"), true);
    }
    void TearDown() override
    {
        // The window is null if a test ended before open(). The forms are found as its children,
        // so they are closed and their events handled while it still exists. The window goes
        // before the base tear-down, since it was built on *ctx.
        if (main)
            for (NoteForm* f : main->findChildren<NoteForm*>())
                f->pressClose();
        ktest::settle();
        main.reset();
        DrawerFixture::TearDown();
    }

    int32_t addEntry(const QString& name, bool fixedFont)
    {
        // One record buffer serves the whole call: the fields are filled in, add() writes them,
        // and sysId is read from the same buffer afterwards.
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        c.rec().nDate = kDrawer;
        c.rec().nName = name;
        c.rec().fixedFont = fixedFont ? 1 : 0;
        c.rec().nNote = encodeStoredText(QStringLiteral("The text of ") + name);
        EXPECT_EQ(c.add(), DbOk);
        return c.rec().sysId;
    }

    void open(std::function<void(Context&, QWidget*, Done)> options = {})
    {
        MainWindowServices services;
        wireEntryForms(services);
        // Set after the wiring, so the caller's handler is the one that stays. Without an argument
        // it is an empty function.
        services.options = std::move(options);
        main = std::make_unique<MainWindow>(*ctx, std::move(services));
        main->start();
        main->selectDrawer(kDrawer);
        ktest::settle();
    }
    void select(const QString& name)
    {
        // Names are compared trimmed, as the stored name may carry padding. The loop does not stop
        // at a match, so of two equal names the later row ends up selected; with no match the
        // selection stays as it was.
        auto& m = main->logic().model();
        for (int r = 0; r < m.rowCount(); ++r)
            if (m.entryAt(r).nName.trimmed() == name)
                main->selectRow(r);
        ktest::settle();
    }
    NoteForm* insertForm(int drawer)
    {
        main->selectDrawer(drawer);
        ktest::settle();
        return formOf("INSERT");
    }
    QWidget* mainText() const { return main->control(QStringLiteral("MYN:NNOTE")); }
    // The entry form that the main window's button opens.
    NoteForm* formOf(const char* button)
    {
        qobject_cast<QAbstractButton*>(main->control(QLatin1String(button)))->click();
        ktest::settle();
        // Forms that are still children but no longer visible are passed over. The result is null
        // when no form came up, which is why the tests assert on it before using it.
        for (NoteForm* f : main->findChildren<NoteForm*>())
            if (f->isVisible())
                return f;
        return nullptr;
    }
    NoteForm* changeForm() { return formOf("CHANGE"); }

    std::unique_ptr<MainWindow> main;
    int32_t plain = 0, fixed = 0;
};

// These repeat the values that SetUp stores, so a change there has to be made here too.
const Shown kBold14{QStringLiteral("DejaVu Serif"), 14, 700, false};
const Shown kMono12{QStringLiteral("DejaVu Sans Mono"), 12, 400, false};

} // namespace

TEST_F(NoteFontTest, TheMainWindowAndTheFormShowTheDrawersNoteFonts)
{
    open();
    select(QStringLiteral("Plain"));
    ASSERT_NE(mainText(), nullptr);
    EXPECT_EQ(shown(mainText()), kBold14);
    select(QStringLiteral("Typed"));
    EXPECT_EQ(shown(mainText()), kMono12);

    NoteForm* form = changeForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(shown(form->noteText()), kMono12);
    // The form was opened on the entry filed with fixedFont 1, so this one click clears the box,
    // and the text must fall back to the drawer's ordinary font.
    auto* box = form->findChild<QCheckBox*>(QStringLiteral("MYN:FIXEDFONT"));
    ASSERT_NE(box, nullptr);
    box->click();
    ktest::settle();
    EXPECT_EQ(shown(form->noteText()), kBold14);
}

TEST_F(NoteFontTest, AChangedFontShowsAtOnceAndAfterTheSettingsAreReadAgain)
{
    // The options window changes the drawer's font to italic 11 and saves it.
    open([](Context& c, QWidget*, Done done) {
        DrawerSettings& d = c.settings.drawers[kDrawer - 1];
        d.fontSize = 11;
        // The weight and the slant share one number: 400 + 0x1000 is expected back below as weight
        // 400 with italic on.
        d.fontStyle = 400 + 0x1000;
        saveSettings(c);
        done(RequestCompleted);
    });
    // The handler passed to open() runs only on the CONFIG click, so the font from SetUp must
    // still show here.
    select(QStringLiteral("Plain"));
    EXPECT_EQ(shown(mainText()), kBold14);
    qobject_cast<QAbstractButton*>(main->control(QStringLiteral("CONFIG")))->click();
    ktest::settle();
    select(QStringLiteral("Plain"));
    const Shown italic11{QStringLiteral("DejaVu Serif"), 11, 400, true};
    EXPECT_EQ(shown(mainText()), italic11);
    NoteForm* form = changeForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(shown(form->noteText()), italic11);
    form->pressClose();
    ktest::settle();

    // A new start reads the settings file.
    main.reset();
    // The window is already gone when the context it was built on ends. The new context takes over
    // ctx, which open() uses, and gets its settings from the file rather than from memory.
    program.contexts().end(ctx);
    ctx = program.contexts().start();
    loadSettings(*ctx);
    open();
    select(QStringLiteral("Plain"));
    EXPECT_EQ(shown(mainText()), italic11);
}

TEST_F(NoteFontTest, TheEntryFormsSmallerControlsLookAsTheyShould)
{
    // noteFormServices() gives a reference to shared services, so a copy is kept here and put back
    // at the end of the test.
    const NoteFormServices saved = noteFormServices();
    noteFormServices().timePick = [](Context& c, QWidget* parent, NotesRecord& entry, FormDone done) {
        pickEntryTimes(c, parent, entry, std::move(done));
    };
    open();
    NoteForm* form = insertForm(8);
    ASSERT_NE(form, nullptr);
    // At the smallest size the layout has the least room to give, which makes the column width
    // check further down a strict one.
    form->resize(form->minimumSizeHint());
    ktest::settle();

    // The time picker is titled with the form's caption.
    qobject_cast<QAbstractButton*>(form->findChild<QWidget*>(QStringLiteral("CALLCALENDAR")))->click();
    ktest::settle();
    auto* pick = form->findChild<TimePickWindow*>();
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->windowTitle(), form->windowTitle());
    pick->reject();
    ktest::settle();

    // The flat buttons answer the mouse and the focus; help has its icon.
    for (const char* name : {"SKYPEOUT", "ADDRESSBLOCK:BUTTON", "MAPQUEST:BUTTON", "EMAIL:BUTTON", "HELP"}) {
        auto* b = form->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_TRUE(b->isFlat()) << name;
        EXPECT_TRUE(b->testAttribute(Qt::WA_Hover)) << name;
        EXPECT_TRUE(b->style()->inherits("QProxyStyle")) << name;
    }
    EXPECT_FALSE(form->findChild<QPushButton*>(QStringLiteral("HELP"))->icon().isNull());

    // The log list leaves room for its last column's values; its totals
    // say which logs they count.
    auto* logList = form->findChild<QTreeWidget*>();
    ASSERT_NE(logList, nullptr);
    int fixedColumns = 0;
    // Stops before the last column. What the viewport has left over is that column's room: 400
    // pixels with 300 taken would leave 100.
    for (int i = 0; i + 1 < logList->columnCount(); ++i)
        fixedColumns += logList->columnWidth(i);
    const int expenseRoom = logList->viewport()->width() - fixedColumns;
    EXPECT_GE(expenseRoom, logList->fontMetrics().horizontalAdvance(QStringLiteral("-9,999,999.99")));
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("TOTALDOLLARS"))->toolTip().contains(QStringLiteral("billable")));

    // An annual rule greys the weekday, week and month boxes, and their
    // labels look greyed.
    auto* repeat = form->findChild<RepeatTab*>();
    ASSERT_NE(repeat, nullptr);
    // The repeat box is switched on before the kind is chosen, and only then are the day, week and
    // month boxes looked at.
    repeat->repeatBox()->click();
    repeat->kindRadio(RepeatAnnual)->click();
    ktest::settle();
    // Every weekday box has the same look.
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(repeat->dayBox(i)->property("kn_Icon"), repeat->dayBox(0)->property("kn_Icon")) << i;
    // One box of each group stands for its group. The colour is read from the palette's Disabled
    // group, so it must differ both from the active colour and from plain black.
    for (QCheckBox* b : {repeat->dayBox(1), repeat->weekBox(0), repeat->monthBox(3)}) {
        ASSERT_FALSE(b->isEnabled());
        const QPalette p = b->palette();
        EXPECT_NE(p.color(QPalette::Disabled, QPalette::WindowText), p.color(QPalette::Active, QPalette::WindowText));
        EXPECT_NE(p.color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::black));
    }
    form->pressClose();
    ktest::settle();
    noteFormServices() = saved;
}

