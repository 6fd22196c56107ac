// The options window's Notes and Log tabs offscreen: every drawer setting
// goes through OK into the settings file and comes back on the page; the
// a number outside a spin's range stays with its message; the picture type and time-unit messages; Cancel
// forgets; the colour window hands back one page.
#include "drawers/drawerfixture.h"

#include "core/registry/context.h"
#include "core/util/ui/typedfield.h"
#include "core/settings/drawerlook.h"
#include "exchange/options/drawerpagerules.h"
#include "platform/colour.h"
#include "exchange/options/ui/drawerpages.h"
#include "exchange/options/ui/optionswindows.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QKeyEvent>

namespace {

// Types the text key by key, as the user would.
void typeInto(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        // For digits, Qt's key codes equal the character codes, so the cast gives the right key;
        // the text passed along is what the editor inserts.
        QKeyEvent press(QEvent::KeyPress, Qt::Key(c.unicode()), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key(c.unicode()), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &release);
    }
}

// Runs the options window on a temporary data folder with the file, folder and font dialogs
// replaced by functions that return nextFile, nextFolder and nextFont. A test sets the answer
// first and then presses the button. What was saved is read back from the settings file through
// stored(), apart from the window's own state.
class DrawerPages : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        kn::appPaths().themePath = dir.file(QStringLiteral("Themes"));
        // These functions capture the fixture and are kept in a shared place that outlives it, so
        // TearDown has to remove them.
        kn::drawerPageDialogs().file = [this](QWidget*, const QString&, const QString&, const QString&) {
            return nextFile;
        };
        kn::drawerPageDialogs().folder = [this](QWidget*, const QString&, const QString&) { return nextFolder; };
        // The font comes back through the reference, and the return value says whether one was
        // chosen.
        kn::drawerPageDialogs().font = [this](QWidget*, const QString&, QFont& f) {
            if (nextFont.family().isEmpty())
                return false;
            f = nextFont;
            return true;
        };
    }
    void TearDown() override
    {
        // Drops the functions that point to this fixture before the base class takes its part
        // down.
        kn::drawerPageDialogs() = {};
        DrawerFixture::TearDown();
    }

    kn::OptionsWindow* open(int drawer)
    {
        // Brings the drawer's record into ctx->settings.ns, the working copy that the pages edit,
        // before the window is built.
        kn::getNSettings(ctx->settings, drawer);
        // Cleared on each opening because one test may open several windows and they share this
        // flag.
        closed = false;
        return static_cast<kn::OptionsWindow*>(kn::openOptionsWindow(*ctx, nullptr, 0, [this] { closed = true; }));
    }
    // Finds a control by its object name. A missing one is reported by name, but the null pointer
    // is still returned, as a function with a result cannot use the assertions that stop a test.
    template <class T>
    T* child(kn::OptionsWindow* w, const char* name)
    {
        T* c = w->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    void press(kn::OptionsWindow* w, const char* button)
    {
        child<QPushButton>(w, button)->click();
        // Lets the events caused by the click run before the test looks at the result.
        ktest::settle();
    }
    // The drawer's record as the settings file holds it.
    kn::DrawerSettings stored(int drawer)
    {
        // A new Settings object loaded from disk, so the result shows what was written and not
        // what ctx still has in memory.
        kn::Settings s;
        kn::regValuesLoad(s, 0, kn::settingsEnvironment());
        // Drawer numbers start at 1; at() throws for a number without a record where plain
        // indexing would not.
        return s.drawers.at(size_t(drawer - 1));
    }
    QByteArray settingsFile()
    {
        QFile f(kn::appPaths().dataPath + u'/' + kn::settingsFileName());
        // A file that cannot be opened gives an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString makeFile(const QString& name)
    {
        QFile f(dir.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BM picture");
        // The name is a full path in the temporary folder, and the file is closed when f goes out
        // of scope on return.
        return f.fileName();
    }

    ktest::MessageLogFile log{dir.file(QStringLiteral("messages.log"))};
    QString nextFile, nextFolder;
    QFont nextFont;
    bool closed = false;
};

} // namespace

TEST_F(DrawerPages, EverySettingGoesThroughOkIntoTheFileAndBack)
{
    kn::OptionsWindow* w = open(3);
    ASSERT_EQ(w->editedDrawer(), 3);
    child<QLineEdit>(w, "NS:NNAME")->setText(QStringLiteral("Projects"));
    child<QCheckBox>(w, "NS:DEFAULTICON")->click();   // off: the icon can be picked
    // Set before the press, because the replaced dialog answers with it during the click.
    nextFile = makeFile(QStringLiteral("mine.bmp"));
    press(w, "IMAGEICON");
    // The boxes that only change the record.
    const char* const boxes[] = {"NS:BROWSETRANSPARENT", "NS:HIDECONTACT", "NS:HIDENOTE", "NS:HIDEAPPLICATIONS",
                                 "NS:HIDEIMAGE", "NS:DISABLEENCRYPTION", "NS:DOCDIRIMAGES", "NS:EVALLOGDESC",
                                 "NS:LOGDIRIMAGES", "NS:LOGDOCUMENT", "NS:LOGPICTURE"};
    // Has to come before the colour button further down, which needs the default colours to be
    // off.
    child<QCheckBox>(w, "NS:USEDEFAULTCOLORS")->click();   // off: the colours can be chosen
    for (const char* box : boxes) {
        auto* b = child<QCheckBox>(w, box);
        // click() toggles, so a box that started checked would be switched off and the sums
        // checked later would be wrong.
        ASSERT_FALSE(b->isChecked()) << box;
        b->click();
    }
    child<QCheckBox>(w, "NS:DEFAULTWALLPAPER")->click();   // off: the wallpaper can be picked
    nextFile = makeFile(QStringLiteral("paper.JPG"));
    press(w, "WALLPAPER");
    child<QCheckBox>(w, "NS:TILEWALLPAPER")->click();
    nextFolder = dir.file(QStringLiteral("docs"));
    press(w, "LK:NS:DOCDIR");
    // The fixed font size is set apart from this font, to 14 against 12, so a mix-up of the two
    // fields shows.
    nextFont = QFont(QStringLiteral("Serif Test"), 12);
    nextFont.setWeight(QFont::Bold);
    nextFont.setItalic(true);
    press(w, "REDFONT:B");
    EXPECT_EQ(child<QLabel>(w, "FONTSTYLETEXT")->text(), QStringLiteral("Bold ,Italic"));
    child<QSpinBox>(w, "NS:FFONTSIZE")->setValue(14);
    // A colour page: the note background made transparent in the colour window.
    press(w, "NS:BG");
    // The colour window is found among the children of the options window, and its own OK hands
    // the page back without closing the options.
    auto* colours = w->findChild<kn::ColourWindow*>();
    ASSERT_TRUE(colours);
    colours->findChild<QCheckBox*>(QStringLiteral("TRANSNOTE"))->click();
    colours->findChild<QPushButton*>(QStringLiteral("OK"))->click();
    ktest::settle();
    EXPECT_EQ(child<QPushButton>(w, "NS:BG")->text(), QStringLiteral("T"));

    w->drawerTabs()->setCurrentIndex(1);
    child<QLineEdit>(w, "NS:LOGDESC")->setText(QStringLiteral("Call with client"));
    child<QLineEdit>(w, "NS:LOGDIR")->setText(QStringLiteral("/srv/logs"));
    // The radio buttons carry the stored value after the colon, so UNITSAS:K is expected in the
    // record as "K".
    child<QRadioButton>(w, "UNITSAS:K")->click();
    child<QCheckBox>(w, "NS:TIMEISTENTHS")->click();
    child<QCheckBox>(w, "NS:LOGEXPENSE")->click();
    child<QCheckBox>(w, "NS:LOGEXPENSE")->click();   // on and off again: the rate is editable
    // Negative and with cents: the rate is stored as a whole number of hundredths, so -1234.56
    // becomes -123456.
    child<QDoubleSpinBox>(w, "NS:RATE")->setValue(-1234.56);
    child<QRadioButton>(w, "LOGRANGE:Y")->click();
    press(w, "OKBUTTON");
    EXPECT_TRUE(closed);

    const kn::DrawerSettings d = stored(3);
    EXPECT_EQ(d.nName, QStringLiteral("Projects"));
    EXPECT_EQ(d.defaultIcon, 0);
    // The picture was chosen outside the themes folder, and the record must point to the copy
    // inside it, whose existence is checked next.
    EXPECT_TRUE(d.icon.endsWith(QStringLiteral("Themes/mine.bmp"))) << d.icon.toStdString();
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("Themes/mine.bmp"))));
    EXPECT_EQ(d.useDefaultColors, 0);
    EXPECT_EQ(d.browseTransparent, 1);
    // The five boxes were each clicked on; as 0 or 1 flags they add up to 5 only if none was lost.
    EXPECT_EQ(d.hideContact + d.hideNote + d.hideApplications + d.hideImage + d.disableEncryption, 5);
    // Was never touched, which guards against a neighbouring box writing to it.
    EXPECT_EQ(d.hideLog, 0);
    EXPECT_EQ(d.docDir, dir.file(QStringLiteral("docs")));
    EXPECT_EQ(d.docDirImages, 1);
    EXPECT_EQ(d.fontName, QStringLiteral("Serif Test"));
    EXPECT_EQ(d.fontSize, 12);
    // The style is one number: the weight 700 for bold plus 4096 for italic.
    EXPECT_EQ(d.fontStyle, 700 + 4096);
    EXPECT_EQ(d.fFontSize, 14);
    // One tick in the colour window sets two fields, the background colour and the
    // transparent-note flag.
    EXPECT_EQ(d.bg, kn::kTransparent);
    EXPECT_EQ(d.transNote, 1);
    EXPECT_EQ(d.defaultWallpaper, 0);
    EXPECT_EQ(d.tileWallpaper, 1);
    EXPECT_TRUE(d.wallpaper.endsWith(QStringLiteral("Themes/paper.JPG")));
    EXPECT_EQ(d.logDesc, QStringLiteral("Call with client"));
    EXPECT_EQ(d.evalLogDesc, 1);
    EXPECT_EQ(d.logDir, QStringLiteral("/srv/logs"));
    EXPECT_EQ(d.logDirImages, 1);
    EXPECT_EQ(d.unitsAs, QStringLiteral("K"));
    EXPECT_EQ(d.timeIsTenths, 1);
    EXPECT_EQ(d.logExpense, 0);
    EXPECT_EQ(d.logDocument + d.logPicture, 2);
    EXPECT_EQ(d.rate, -123456);
    EXPECT_EQ(d.logRange, QStringLiteral("Y"));

    // And back: a new window shows what the file holds.
    kn::OptionsWindow* again = open(3);
    EXPECT_EQ(child<QLineEdit>(again, "NS:NNAME")->text(), QStringLiteral("Projects"));
    EXPECT_TRUE(child<QCheckBox>(again, "NS:HIDEIMAGE")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(again, "NS:USEDEFAULTCOLORS")->isChecked());
    EXPECT_EQ(child<QSpinBox>(again, "NS:FONTSIZE")->value(), 12);
    EXPECT_EQ(child<QSpinBox>(again, "NS:FFONTSIZE")->value(), 14);
    EXPECT_EQ(child<QLabel>(again, "NS:FONTNAME")->text(), QStringLiteral("Serif Test"));
    EXPECT_TRUE(child<QRadioButton>(again, "UNITSAS:K")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(again, "LOGRANGE:Y")->isChecked());
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(again, "NS:RATE")->value(), -1234.56);
    EXPECT_EQ(child<QLineEdit>(again, "NS:LOGDESC")->text(), QStringLiteral("Call with client"));
    press(again, "CANCELBUTTON");
}

// A number typed outside a spin's range stays as typed, through the update
// step, and OK says so and stores none of it; corrected, it is stored.
TEST_F(DrawerPages, SpinsKeepANumberOutsideTheirRangesWithTheirMessage)
{
    // The record as it is on disk, to show that a refused OK stores nothing.
    const kn::DrawerSettings before = stored(1);
    kn::OptionsWindow* w = open(1);
    auto* size = child<QSpinBox>(w, "NS:FONTSIZE");
    auto* fixed = child<QSpinBox>(w, "NS:FFONTSIZE");
    auto* rate = child<QDoubleSpinBox>(w, "NS:RATE");
    EXPECT_EQ(size->minimum(), kn::kFontSizeMin);
    EXPECT_EQ(size->maximum(), kn::kFontSizeMax);
    // The rate can be edited only while this box is off, so it is cleared if the drawer starts
    // with it on.
    if (child<QCheckBox>(w, "NS:LOGEXPENSE")->isChecked())
        child<QCheckBox>(w, "NS:LOGEXPENSE")->click();
    ASSERT_TRUE(rate->isEnabled());
    const struct {
        QAbstractSpinBox* spin;
        const char* typed;
        const char* good;
    } cases[] = {
        {size, "3", "6"},                       // typed below the range
        {fixed, "40", "16"},                    // pasted above it through the right-click menu's way in
        {rate, "99999999999999", "12.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The line editor inside the spin box. Its setText() skips the check that typing goes
        // through, which is how a number out of range gets in.
        QLineEdit* edit = c.spin->findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        // Kept and put back after the case, so that the next one has a single bad field and
        // expects a single message.
        const QString was = edit->text();
        if (c.spin == size) {   // typed key by key; the others as the right-click menu's paste puts them
            // Selects the old number so that the first key replaces it and does not add to it.
            edit->selectAll();
            typeInto(size, QLatin1String(c.typed));
        } else {
            edit->setText(QLatin1String(c.typed));
        }
        // The update step could easily pull the text back into the range; the typed text must
        // still be there afterwards.
        w->takeFields();
        EXPECT_EQ(edit->text(), QLatin1String(c.typed));
        log.clear();
        press(w, "OKBUTTON");
        // OK must leave the window open, or the remaining cases would work on a closed one.
        ASSERT_FALSE(closed);
        EXPECT_EQ(edit->text(), QLatin1String(c.typed));
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_TRUE(log.messages()[0].startsWith(QStringLiteral("Invalid data/\"") + QLatin1String(c.typed) + u'"'))
            << log.messages()[0].toStdString();
        EXPECT_EQ(stored(1).fontSize, before.fontSize);
        edit->setText(was);
    }
    // All three are corrected before the one OK, since a single bad field is enough to hold the
    // window open.
    for (const auto& c : cases)
        c.spin->findChild<QLineEdit*>()->setText(QLatin1String(c.good));
    press(w, "OKBUTTON");
    EXPECT_TRUE(closed);
    const kn::DrawerSettings d = stored(1);
    EXPECT_EQ(d.fontSize, 6);
    EXPECT_EQ(d.fFontSize, 16);
    // 12.50 is stored as 1250 hundredths.
    EXPECT_EQ(d.rate, 1250);
}

TEST_F(DrawerPages, RightClickMenuItemsActOnTheWholeValue)
{
    kn::OptionsWindow* w = open(4);
    auto* desc = child<QLineEdit>(w, "NS:LOGDESC");
    auto* size = child<QSpinBox>(w, "NS:FONTSIZE");
    EXPECT_EQ(desc->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(size->contextMenuPolicy(), Qt::CustomContextMenu);
    desc->setText(QStringLiteral("Visit"));
    // Nothing is selected in the field, and Cut still takes the whole text.
    kn::optionsEditMenuAction(desc, QStringLiteral("Cut"));
    EXPECT_TRUE(desc->text().isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Visit"));
    kn::optionsEditMenuAction(desc, QStringLiteral("Paste"));
    EXPECT_EQ(desc->text(), QStringLiteral("Visit"));
    // A pasted number outside the spin's range stays as pasted, and the
    // spin says so before the window takes it.
    const int was = size->value();
    // Above the upper limit of 16, so the paste must neither be refused nor be cut to fit.
    QApplication::clipboard()->setText(QStringLiteral("72"));
    kn::optionsEditMenuAction(size, QStringLiteral("Paste"));
    EXPECT_EQ(size->text(), QStringLiteral("72"));
    // The text and the value differ on purpose: text() shows 72 while value() stays at the last
    // number in range.
    EXPECT_EQ(size->value(), was);
    // Copy takes what is shown, so 72 and not the older value goes to the clipboard.
    kn::optionsEditMenuAction(size, QStringLiteral("Copy"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("72"));
    log.clear();
    // The window's check before taking the fields: it returns false and logs the reason with the
    // allowed range.
    EXPECT_FALSE(kn::typedFieldsTaken(w));
    EXPECT_EQ(log.messages(), QStringList{QStringLiteral("Invalid data/\"72\" is not a number from 6 to 16.")});
    kn::optionsEditMenuAction(desc, QStringLiteral("Delete"));
    EXPECT_TRUE(desc->text().isEmpty());
    press(w, "CANCELBUTTON");
}

TEST_F(DrawerPages, PictureTypesAndTimeUnitsAreRefusedWithTheirMessages)
{
    kn::OptionsWindow* w = open(5);
    // Remembered so that the refused choice can be shown to leave the working record alone.
    const QString icon = ctx->settings.ns.icon;
    // With the default icon on, the icon button does nothing.
    nextFile = makeFile(QStringLiteral("notes.txt"));
    press(w, "IMAGEICON");
    EXPECT_TRUE(log.messages().isEmpty());
    child<QCheckBox>(w, "NS:DEFAULTICON")->click();
    press(w, "IMAGEICON");
    // The same text file is offered to the wallpaper button, which has a message of its own.
    child<QCheckBox>(w, "NS:DEFAULTWALLPAPER")->click();
    press(w, "WALLPAPER");
    // One comparison covers the order, the wording and the silence of the first press. The log
    // puts the title before the slash and the text after it.
    EXPECT_EQ(log.messages(),
              QStringList({QStringLiteral("Unsuported Icon type/Icon must be of type : PCX ,BMP, GIF, WMF, JPG, or ICO."),
                           QStringLiteral("Unsuported wallpaper type/Wallpaper must be of type : PCX ,BMP, GIF, WMF, JPG, "
                                          "or ICO.")}));
    EXPECT_EQ(ctx->settings.ns.icon, icon);
    log.clear();

    w->drawerTabs()->setCurrentIndex(1);
    auto* tenths = child<QCheckBox>(w, "NS:TIMEISTENTHS");
    // Time as the unit rules out tenths, so the next click must be turned down.
    child<QRadioButton>(w, "UNITSAS:T")->click();
    tenths->click();
    EXPECT_EQ(log.messages(), QStringList(QStringLiteral(
                                  "Option choice not possible/Time units can not be both time and 1/10 units.")));
    // The click had already toggled the box, so the refusal has to set it back.
    EXPECT_FALSE(tenths->isChecked());
    child<QRadioButton>(w, "UNITSAS:H")->click();
    tenths->click();   // tenths of hours are fine
    EXPECT_TRUE(tenths->isChecked());
    // Still only the earlier message, so tenths with hours raised none.
    EXPECT_EQ(log.messages().size(), 1);
    // Disabling time greys the units and the tenths and sets time.
    child<QCheckBox>(w, "NS:LOGTIME")->click();
    EXPECT_FALSE(tenths->isChecked());
    EXPECT_FALSE(tenths->isEnabled());
    EXPECT_FALSE(child<QGroupBox>(w, "NS:UNITSAS")->isEnabled());
    EXPECT_TRUE(child<QRadioButton>(w, "UNITSAS:T")->isChecked());
    // Disabling expenses clears and greys the rate.
    child<QDoubleSpinBox>(w, "NS:RATE")->setValue(12.5);
    child<QCheckBox>(w, "NS:LOGEXPENSE")->click();
    EXPECT_EQ(child<QDoubleSpinBox>(w, "NS:RATE")->value(), 0.0);
    EXPECT_FALSE(child<QDoubleSpinBox>(w, "NS:RATE")->isEnabled());
    press(w, "CANCELBUTTON");
}

TEST_F(DrawerPages, SwitchesHideAndShowAndCancelForgets)
{
    // The raw bytes, so that a write of any setting at all would show after Cancel.
    const QByteArray before = settingsFile();
    kn::OptionsWindow* w = open(8);
    EXPECT_EQ(w->drawerTabs()->tabText(2), QStringLiteral(" &3 Appointment options "));
    child<QCheckBox>(w, "NS:HIDELOG")->click();
    // A hidden tab keeps its place, so the appointment tab is still index 2; only the number in
    // its text moves up from 3 to 2.
    EXPECT_FALSE(w->drawerTabs()->isTabVisible(1));
    EXPECT_EQ(w->drawerTabs()->tabText(2), QStringLiteral(" &2 Appointment options "));
    child<QCheckBox>(w, "NS:NOTHEME")->click();
    // isHidden() asks about the control itself and does not depend on whether its tab is in front.
    EXPECT_TRUE(child<QGroupBox>(w, "COLORGROUP")->isHidden());
    EXPECT_TRUE(child<QCheckBox>(w, "NS:USEDEFAULTCOLORS")->isHidden());
    EXPECT_FALSE(child<QLabel>(w, "NOTHEMESTRING")->isHidden());
    // Switching the theme off also checks the box for no wallpaper, which the test did not click.
    EXPECT_TRUE(child<QCheckBox>(w, "NS:NOWALLPAPER")->isChecked());
    // Drawer 9 lacks the name, default icon, data and document rows.
    w->showDrawer(9);
    // Its log tab and system page never share an Alt number.
    EXPECT_EQ(w->drawerTabs()->tabText(4), QStringLiteral(" &2 System defaults "));
    // This click brings the log tab back, so the system page's number goes from 2 to 3.
    child<QCheckBox>(w, "NS:HIDELOG")->click();
    EXPECT_TRUE(w->drawerTabs()->isTabVisible(1));
    EXPECT_EQ(w->drawerTabs()->tabText(4), QStringLiteral(" &3 System defaults "));
    EXPECT_TRUE(child<QLineEdit>(w, "NS:NNAME")->isHidden());
    EXPECT_TRUE(child<QGroupBox>(w, "DATAGROUP")->isHidden());
    // isVisibleTo() also counts hidden parents, so it holds if the row was hidden through its
    // group.
    EXPECT_FALSE(child<QLineEdit>(w, "NS:DOCDIR")->isVisibleTo(w));
    EXPECT_TRUE(child<QLabel>(w, "NNAME:PROMPT")->text().startsWith(QStringLiteral("Drawer name:   ")));
    press(w, "CANCELBUTTON");
    EXPECT_TRUE(closed);
    EXPECT_EQ(settingsFile(), before);
    // Drawer 8 was edited and then left for drawer 9, so Cancel has to forget a drawer that is no
    // longer on the page as well.
    EXPECT_EQ(ctx->settings.drawers[7].hideLog, 0);
    EXPECT_EQ(ctx->settings.drawers[7].noTheme, 0);
}

TEST_F(DrawerPages, ColourWindowPageTextsFollowTheScreenTextColourAndHelpNeedsItsEntryPoint)
{
    // Declared before the window, which goes on reading it: a later change to group shows once
    // refreshSample() runs. It must therefore outlive the window.
    kn::ColourGroup group;
    group.screenText = 0x0000FF;
    group.bg = 0xFFFFFF;
    group.border = kn::kTransparent;
    kn::ColourWindow w(ctx->settings, QStringLiteral("Notes 1"), group, 3, nullptr);
    auto* help = w.findChild<QPushButton*>(QStringLiteral("HELP"));
    // The button stays disabled until setHelp() gives it something to call.
    EXPECT_FALSE(help->isEnabled());
    int helped = 0;
    w.setHelp([&] { ++helped; });
    help->click();
    EXPECT_EQ(helped, 1);
    auto* border = w.findChild<QCheckBox*>(QStringLiteral("BORDERT"));
    auto* note = w.findChild<QCheckBox*>(QStringLiteral("TRANSNOTE"));
    // The border starts transparent, so its box starts checked and has the other icon than the
    // unchecked note box.
    EXPECT_EQ(border->property("kn_Icon").toString(), QStringLiteral("~rndb-16.ico"));
    EXPECT_EQ(note->property("kn_Icon").toString(), QStringLiteral("~rnds-16.ico"));
    note->click();
    EXPECT_EQ(note->property("kn_Icon").toString(), QStringLiteral("~rndb-16.ico"));
    // Changed behind the window's back, so the labels can only follow through the refresh below.
    group.screenText = 0x00FF00;
    w.refreshSample();
    for (QLabel* l : w.findChildren<QLabel*>(QStringLiteral("FGC")))
        EXPECT_TRUE(l->styleSheet().contains(QStringLiteral("#00ff00")));
    EXPECT_EQ(note->palette().color(QPalette::WindowText), QColor(Qt::black));   // checked: black text
    // Unchecking the border moves its text from black to the screen text colour, now green.
    border->click();
    EXPECT_EQ(border->palette().color(QPalette::WindowText), QColor(0, 255, 0));
}

TEST_F(DrawerPages, DefaultColoursComeBackAndKeepTheTypedName)
{
    kn::OptionsWindow* w = open(6);
    auto* defaults = child<QCheckBox>(w, "NS:USEDEFAULTCOLORS");
    // Whichever way the drawer starts, the defaults must be off here so that the later click
    // switches them on.
    if (defaults->isChecked())
        defaults->click();
    EXPECT_TRUE(child<QGroupBox>(w, "COLORGROUP")->isEnabled());
    ctx->settings.ns.fg = 0x123456;   // a colour of the user's own, stored
    ctx->settings.ns.noWallpaper = 1;
    // Stores the user's own colour first, so the defaults have to win over a stored value and not
    // merely over an unsaved one.
    w->storeDrawer(false);
    // Typed after the store, so the name exists only in the field; refilling the page from the
    // record would lose it.
    child<QLineEdit>(w, "NS:NNAME")->setText(QStringLiteral("Garden"));
    defaults->click();
    EXPECT_FALSE(child<QGroupBox>(w, "COLORGROUP")->isEnabled());
    // Built with the function that defines the drawer's colours, so the test holds if those
    // colours change.
    kn::DrawerSettings expected;
    kn::applyDrawerColours(expected, 6);
    EXPECT_EQ(ctx->settings.ns.fg, expected.fg);
    // Was set to 1 above: going back to the defaults also brings the default wallpaper back.
    EXPECT_EQ(ctx->settings.ns.noWallpaper, 0);
    EXPECT_EQ(ctx->settings.ns.defaultWallpaper, 1);
    EXPECT_EQ(child<QLineEdit>(w, "NS:NNAME")->text(), QStringLiteral("Garden"));
    press(w, "OKBUTTON");
    EXPECT_EQ(stored(6).nName, QStringLiteral("Garden"));
    EXPECT_EQ(stored(6).useDefaultColors, 1);
}
