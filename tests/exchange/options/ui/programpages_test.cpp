// The program settings pages offscreen: every setting through OK into the
// settings file and back, the number bounds, the sound file's type check and
// test, Cancel, the day-colour reset and the main window's sun tip after OK.
#include "drawers/drawerfixture.h"

#include "core/look/message.h"
#include "core/registry/context.h"
#include "core/settings/drawerlook.h"
#include "dates/suntimes.h"
#include "drawers/ui/mainwindow.h"
#include "exchange/options/ui/optionswindows.h"
#include "exchange/options/ui/programpages.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>

using namespace kn;

namespace {

// Used to show that Cancel leaves the file as it was, byte for byte; values are checked through
// fileGroup() instead.
QByteArray settingsFile()
{
    QFile f(appPaths().dataPath + u'/' + settingsFileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the file holds, read as a new window context would.
RegistrySettings fileGroup()
{
    // Starts from a new Settings, so a value that is only in the test context's memory can't pass
    // for a saved one.
    Settings s;
    regValuesLoad(s, 0, settingsEnvironment());
    return s.registry;
}

// A test opens a window with open(), fills its fields with find() and type(), ends it with
// pressOk() or pressCancel(), and lets the events run. After that closed tells that the window
// ended, and fileGroup() what was saved. pages and closed belong to the window opened last.
class ProgramPagesTest : public ktest::DrawerFixture {
protected:
    // The base goes first because ctx and dir come from it. The theme folder then points into the
    // test's own directory, so copied sounds land there, and the settings are saved once so that a
    // file exists to compare with.
    void SetUp() override
    {
        DrawerFixture::SetUp();
        appPaths().themePath = dir.file(QStringLiteral("Themes"));
        saveSettings(*ctx);
    }
    // The service functions set by tests refer to locals that are gone by now, so they are dropped
    // before the base closes down.
    void TearDown() override
    {
        programPageServices() = {};
        DrawerFixture::TearDown();
    }

    // Selects the drawer, clears closed and points pages at the new window. The window before it
    // has to be ended first, since its late callback would set the same flag.
    OptionsWindow* open(int drawer, int mode = 0)
    {
        getNSettings(ctx->settings, drawer);
        closed = false;
        auto* w = static_cast<OptionsWindow*>(openOptionsWindow(*ctx, nullptr, mode, [this] { closed = true; }));
        pages = programPagesOf(w);
        return w;
    }
    // Searches the whole window, hidden pages included, so a field can be set without its tab
    // being shown. A base class works too: QAbstractSpinBox matches whole and decimal number boxes
    // alike.
    template <class T>
    T* find(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    // Writes into the box's inner editor, as typing does. setValue() would pull 1500 down to a
    // maximum of 999 and hide the range checks.
    void type(QWidget* w, const char* spin, const QString& text)
    {
        auto* box = find<QAbstractSpinBox>(w, spin);
        box->findChild<QLineEdit*>()->setText(text);
    }
    // Gives the text as displayed, with the field's fixed decimals: a latitude of 40.748 reads
    // "40.748000".
    QString shown(QWidget* w, const char* spin) { return find<QAbstractSpinBox>(w, spin)->text(); }

    // Taken from the window in open(), so it must not be used once that window is gone.
    ProgramPages* pages = nullptr;
    bool closed = false;
};

} // namespace

TEST_F(ProgramPagesTest, EverySettingRoundTripsThroughOkIntoTheFileAndBack)
{
    // Drawer 8 is shown, yet fields of other pages are filled as well: the program settings are
    // one group, not one per drawer, and all go through the same OK.
    OptionsWindow* w = open(8);
    // Calendar.
    type(w, "DAYSTOPURGE", QStringLiteral("45"));
    type(w, "FUTUREDAYS", QStringLiteral("400"));
    type(w, "TIMESTEP", QStringLiteral("15"));
    find<QLineEdit>(w, "PLAYSOUND")->setText(QStringLiteral("./Themes/bell.wav"));
    find<QCheckBox>(w, "USEDEFAULTDAYS")->setChecked(false);
    EXPECT_TRUE(find<QGroupBox>(w, "APPOINTMENTCOLORS")->isEnabled());
    QStringList captions;
    // Stands in for the colour dialog: it notes the caption and answers at once with one colour,
    // so each click is finished when it returns.
    pages->colourDialog = [&](int32_t, const QString& caption, std::function<void(int32_t)> chosen) {
        captions << caption;
        chosen(0x123456);
    };
    find<QPushButton>(w, "SUN")->click();
    find<QPushButton>(w, "TODAYCOLOR")->click();
    // The order of the captions shows that each button opened its own choice. The extra brackets
    // keep the macro from splitting the list at its comma.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Select Sunday color"), QStringLiteral("Select current date color")}));
    // Contacts.
    find<QRadioButton>(w, "CONTACTFORMAT:RADIO2")->setChecked(true);
    find<QCheckBox>(w, "AUTOFORMAT")->setChecked(true);
    // System.
    type(w, "LNOTEFONTSIZE", QStringLiteral("12"));
    type(w, "MOUSEWHEEL", QStringLiteral("5"));
    type(w, "EXTRALINEHEIGHT", QStringLiteral("3"));
    find<QLineEdit>(w, "DEFAULTAPPDIR")->setText(QStringLiteral("/opt/apps"));
    find<QLineEdit>(w, "FOLDERAPP")->setText(QStringLiteral("/usr/bin/thunar"));
    find<QLineEdit>(w, "DEFAULTIMAGEDIR")->setText(QStringLiteral("/srv/pictures"));
    find<QCheckBox>(w, "NOSKYPE")->setChecked(true);
    find<QCheckBox>(w, "USDAYLIGHT")->setChecked(true);
    type(w, "SUNLONG", QStringLiteral("-73.985000"));
    type(w, "SUNLAT", QStringLiteral("40.748000"));
    type(w, "UTC", QStringLiteral("-5.00"));
    type(w, "SUNOFFSET:2", QStringLiteral("-7"));
    // E-mail: the page has no password field.
    find<QRadioButton>(w, "USEDEFAULTMAIL:RADIO2")->setChecked(true);
    find<QLineEdit>(w, "MYSERVER")->setText(QStringLiteral("smtp.example.org"));
    find<QLineEdit>(w, "MYEMAILPORT")->setText(QStringLiteral("587"));
    find<QLineEdit>(w, "MYFROM")->setText(QStringLiteral("ann@example.org"));
    find<QLineEdit>(w, "MYHELO")->setText(QStringLiteral("desk.example.org"));
    find<QLineEdit>(w, "AUTHUSER")->setText(QStringLiteral("ann"));
    // Goes through each line edit of the window instead of asking for one name, so a password
    // field would be noticed whatever it was called.
    for (QLineEdit* e : w->findChildren<QLineEdit*>())
        EXPECT_NE(e->echoMode(), QLineEdit::Password) << e->objectName().toStdString();

    w->pressOk();
    ktest::settle();
    EXPECT_TRUE(closed);

    // Read from the file, not from the context, so each check below proves that OK really wrote
    // the value.
    const RegistrySettings r = fileGroup();
    EXPECT_EQ(r.daysToPurge, 45);
    EXPECT_EQ(r.futureDays, 400);
    EXPECT_EQ(r.timeStep, 15);
    EXPECT_EQ(r.playSound, QStringLiteral("./Themes/bell.wav"));
    EXPECT_EQ(r.useDefaultDays, 0);
    EXPECT_EQ(r.sunColor, 0x123456);
    EXPECT_EQ(r.todayColor, 0x123456);
    // Monday's button wasn't pressed, so its colour has to stay while Sunday and today take the
    // new one.
    EXPECT_EQ(r.monColor, 6166272);
    // Radio choices are stored counting from 0, so the second button is saved as 1; the mail
    // choice below follows the same rule.
    EXPECT_EQ(r.contactFormat, 1);
    EXPECT_EQ(r.autoFormat, 1);
    EXPECT_EQ(r.lNoteFontSize, 12);
    EXPECT_EQ(r.mouseWheel, 5);
    EXPECT_EQ(r.extraLineHeight, 3);
    EXPECT_EQ(r.defaultAppDir, QStringLiteral("/opt/apps"));
    EXPECT_EQ(r.folderApp, QStringLiteral("/usr/bin/thunar"));
    EXPECT_EQ(r.defaultImageDir, QStringLiteral("/srv/pictures"));
    EXPECT_EQ(r.noSkype, 1);
    EXPECT_EQ(r.usDaylight, 1);
    EXPECT_DOUBLE_EQ(r.sunLong, -73.985);
    // The latitude is kept as text and the longitude as a number, hence the conversion on this
    // line only.
    EXPECT_DOUBLE_EQ(r.sunLat.toDouble(), 40.748);
    EXPECT_DOUBLE_EQ(r.utc, -5);
    EXPECT_EQ(r.sunOffset, -7);
    EXPECT_EQ(r.useDefaultMail, 1);
    EXPECT_EQ(r.myServer, QStringLiteral("smtp.example.org"));
    EXPECT_EQ(r.myEmailPort, 587);
    EXPECT_EQ(r.myFrom, QStringLiteral("ann@example.org"));
    EXPECT_EQ(r.myHelo, QStringLiteral("desk.example.org"));
    EXPECT_EQ(r.authUser, QStringLiteral("ann"));

    // And back: a new window shows what the file holds.
    discardOptions(ctx->settings);
    // Opened on drawer 9 this time, though the values were entered from drawer 8: the pages show
    // the same settings from either.
    w = open(9);
    EXPECT_EQ(shown(w, "DAYSTOPURGE"), QStringLiteral("45"));
    EXPECT_EQ(shown(w, "FUTUREDAYS"), QStringLiteral("400"));
    EXPECT_EQ(shown(w, "MOUSEWHEEL"), QStringLiteral("5"));
    EXPECT_EQ(shown(w, "SUNLAT"), QStringLiteral("40.748000"));
    EXPECT_EQ(shown(w, "UTC"), QStringLiteral("-5.00"));
    EXPECT_EQ(find<QLineEdit>(w, "PLAYSOUND")->text(), QStringLiteral("./Themes/bell.wav"));
    EXPECT_FALSE(find<QCheckBox>(w, "USEDEFAULTDAYS")->isChecked());
    EXPECT_TRUE(find<QRadioButton>(w, "CONTACTFORMAT:RADIO2")->isChecked());
    EXPECT_TRUE(find<QRadioButton>(w, "USEDEFAULTMAIL:RADIO2")->isChecked());
    EXPECT_EQ(find<QLineEdit>(w, "MYEMAILPORT")->text(), QStringLiteral("587"));
    EXPECT_EQ(find<QLineEdit>(w, "FOLDERAPP")->text(), QStringLiteral("/usr/bin/thunar"));
    // A stored colour has red in its lowest byte, while a style sheet puts red first: 0x123456 is
    // red 56, green 34, blue 12, so "#563412".
    EXPECT_TRUE(find<QPushButton>(w, "SUN")->styleSheet().contains(QStringLiteral("#563412")));
    EXPECT_TRUE(find<QPushButton>(w, "TODAYCOLOR")->styleSheet().contains(QStringLiteral("#563412")));
    w->pressCancel();
    ktest::settle();
}

// Stored bad values take the load rules. A number typed outside its field's
// range stays as typed with the field's message, through the update step,
// and OK stores none of it; a blank or a value not above 0 of the days to
// keep and the days to repeat shows 120 and 1 as soon as the field is left.
TEST_F(ProgramPagesTest, NumbersOutsideTheirRangesStayWithTheirMessageAndStoredBadValuesTakeTheLoadRules)
{
    setMessageHook({});
    ktest::MessageLogFile log{dir.file(QStringLiteral("messages.log"))};
    // The bad values go straight into memory, past the field checks. They are replaced by fixed
    // values and not moved to the nearest bound: -4 days to keep become 120, 0 days to repeat
    // become 1, a wheel step of 50 becomes 1 and not 20, and port 0 becomes 25.
    RegistrySettings& reg = ctx->settings.registry;
    reg.daysToPurge = -4;
    reg.futureDays = 0;
    reg.mouseWheel = 50;
    reg.myEmailPort = 0;
    OptionsWindow* w = open(9);
    EXPECT_EQ(shown(w, "DAYSTOPURGE"), QStringLiteral("120"));
    EXPECT_EQ(shown(w, "FUTUREDAYS"), QStringLiteral("1"));
    EXPECT_EQ(shown(w, "MOUSEWHEEL"), QStringLiteral("1"));
    EXPECT_EQ(find<QLineEdit>(w, "MYEMAILPORT")->text(), QStringLiteral("25"));
    w->pressOk();
    ktest::settle();
    ASSERT_TRUE(closed);
    // Taken after an OK with valid values. The last checks use it to show that no refused number
    // got into the file.
    const RegistrySettings before = fileGroup();

    w = open(9);
    // One refused entry: the field's object name, the text typed, and the message without its
    // "Invalid data/" title, which is added when the log is compared.
    struct Case {
        const char* field;
        const char* typed;
        const char* said;
    };
    const Case cases[] = {
        {"DAYSTOPURGE", "1500", "\"1500\" is not a number from 0 to 999."},
        {"FUTUREDAYS", "99999", "\"99999\" is not a number from 0 to 32767."},
        {"TIMESTEP", "0", "\"0\" is not a number from 1 to 60."},
        {"TIMESTEP", "75", "\"75\" is not a number from 1 to 60."},
        {"LNOTEFONTSIZE", "40", "\"40\" is not a number from 6 to 14."},
        {"MOUSEWHEEL", "25", "\"25\" is not a number from 1 to 20."},
        {"EXTRALINEHEIGHT", "10", "\"10\" is not a number from 0 to 9."},
        {"SUNLONG", "190", "\"190\" is not a number from -180.000000 to 180.000000."},
        {"SUNLAT", "-75", "\"-75\" is not a number from -60.000000 to 60.000000."},
        {"UTC", "30", "\"30\" is not a number from -24.00 to 24.00."},
        {"SUNOFFSET:2", "-25", "\"-25\" is not a number from -20 to 0."},
        {"MYEMAILPORT", "999999", "\"999999\" is not a whole number from 1 to 65535."},
        {"MYEMAILPORT", "0", "\"0\" is not a whole number from 1 to 65535."},
        {"MYEMAILPORT", "-5", "\"-5\" is not a whole number from 1 to 65535."},
    };
    // All cases run in one window, because a refused OK leaves it open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // The page that shows the field: the calendar tab of drawer 8, the e-mail page, drawer 9's tabs.
        const QString name = QLatin1String(c.field);
        if (name == u"MYEMAILPORT")
            w->showEmailPage();
        else
            w->showDrawer(name == u"DAYSTOPURGE" || name == u"FUTUREDAYS" || name == u"TIMESTEP" ? 8 : 9);
        QWidget* field = w->findChild<QWidget*>(QLatin1String(c.field));
        ASSERT_NE(field, nullptr);
        // The port is a plain line edit; the other fields are spin boxes with an editor inside. A
        // null cast picks the first kind, and from there on both are handled as an editor.
        auto* spin = qobject_cast<QAbstractSpinBox*>(field);
        QLineEdit* editor = spin ? spin->findChild<QLineEdit*>() : static_cast<QLineEdit*>(field);
        const QString was = editor->text();
        // Cleared before the typing, so the log afterwards holds this case's messages alone.
        log.clear();
        editor->setText(QLatin1String(c.typed));
        pages->take();   // the update step of a switch or a button
        // The text must be neither clamped nor put back, so that the user still sees what the
        // message is about.
        EXPECT_EQ(editor->text(), QLatin1String(c.typed));
        w->pressOk();
        ktest::settle();
        // Stops the test if OK went through, because the lines after it still use the window's
        // fields.
        ASSERT_FALSE(closed) << c.typed;
        EXPECT_EQ(editor->text(), QLatin1String(c.typed));
        // Exactly one message is expected, though the entry went through both the update step and
        // OK.
        EXPECT_EQ(log.messages(), QStringList{QStringLiteral("Invalid data/") + QLatin1String(c.said)});
        // The valid text goes back in; otherwise the next case's OK would be refused for this
        // field as well.
        editor->setText(was);
    }
    // The last three cases were ports, so 999999, 0 and -5 are shown not to have reached the file.
    EXPECT_EQ(fileGroup().myEmailPort, before.myEmailPort);

    // Left blank, the days show what a blank stands for; a blank port is the default 25.
    for (const char* name : {"DAYSTOPURGE", "FUTUREDAYS", "MYEMAILPORT"}) {
        if (QLatin1String(name) == u"MYEMAILPORT")
            w->showEmailPage();
        else
            w->showDrawer(8);
        QWidget* field = w->findChild<QWidget*>(QLatin1String(name));
        QLineEdit* editor = qobject_cast<QAbstractSpinBox*>(field) ? field->findChild<QLineEdit*>() : static_cast<QLineEdit*>(field);
        // Climbs from the field to the window and brings each tab page on the way to the front,
        // nested ones too. A tab widget keeps its pages in an inner stacked widget, so the page is
        // the child of a stack whose parent is the tab widget. A field on a hidden page could not
        // take the focus.
        for (QWidget* p = field; p && p != w; p = p->parentWidget())
            if (auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget()))
                if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                    tabs->setCurrentWidget(p);
        w->activateWindow();
        field->setFocus();
        editor->setText(QString());
        // Tab moves the focus on, and leaving the field is what replaces the blank. Setting the
        // text alone doesn't do it.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        ktest::settle();
    }
    EXPECT_EQ(shown(w, "DAYSTOPURGE"), QStringLiteral("120"));
    EXPECT_EQ(shown(w, "FUTUREDAYS"), QStringLiteral("1"));
    EXPECT_EQ(find<QLineEdit>(w, "MYEMAILPORT")->text(), QStringLiteral("25"));
    // Emptied so that the check after OK sees new messages only; the replaced blanks count as
    // valid and must cause none.
    log.clear();
    w->pressOk();
    ktest::settle();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    const RegistrySettings r = fileGroup();
    EXPECT_EQ(r.myEmailPort, 25);
    EXPECT_EQ(r.daysToPurge, 120);
    EXPECT_EQ(r.futureDays, 1);
    // The time step had 0 and 75 typed into it and the offset -25, so equal values here mean that
    // the refusals left the saved numbers alone.
    EXPECT_EQ(r.timeStep, before.timeStep);
    EXPECT_EQ(r.sunOffset, before.sunOffset);
}

TEST_F(ProgramPagesTest, OnlyAWavFileBecomesTheSoundAndTheTestPlaysItTwice)
{
    ktest::MessageLogFile log(dir.file(QStringLiteral("messages.log")));
    ctx->settings.registry.playSound = QStringLiteral("./Themes/old.wav");
    OptionsWindow* w = open(8);
    auto* field = find<QLineEdit>(w, "PLAYSOUND");
    // The title and the text are joined with a slash, as the log gives them. The spelling has to
    // match the program's message letter for letter.
    const QStringList refused{QStringLiteral("Unsuported sound type/Sound file must be a WAV file.")};

    // From the file dialog: refused, the previous name returns.
    pages->chooseSoundFile(QStringLiteral("/music/song.mp3"));
    EXPECT_EQ(log.messages(), refused);
    EXPECT_EQ(field->text(), QStringLiteral("./Themes/old.wav"));

    // A WAV file is copied into the theme folder and the field names the copy.
    const QString wav = dir.file(QStringLiteral("Chime.WAV"));
    {
        QFile f(wav);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF....WAVE");
    }
    pages->chooseSoundFile(wav);
    // Still the one message from the mp3 file: the accepted sound adds none.
    EXPECT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(QFile::exists(appPaths().themePath + QStringLiteral("/Chime.WAV")));
    EXPECT_TRUE(field->text().endsWith(QStringLiteral("Chime.WAV")));
    // The stored name is taken as the program wrote it, so the test doesn't depend on how the path
    // to the theme folder is spelled, only on its ending.
    const QString copy = ctx->settings.registry.playSound;
    EXPECT_EQ(field->text(), copy);

    // "Test alarm" plays it twice through the reminder sound player.
    QStringList played;
    // Notes the file names instead of making a sound. The function refers to the local list, and
    // TearDown() removes it.
    programPageServices().playSound = [&](const QString& f) { played << f; };
    find<QPushButton>(w, "TESTSOUND")->click();
    EXPECT_EQ(played, QStringList{copy});
    // The second play waits on the fixture's clock, not on real time. Moving it on by 600 ms makes
    // the play due at once; before that only one is recorded.
    clock.set(clock.now().addMSecs(600));
    EXPECT_EQ(played, (QStringList{copy, copy}));

    // A typed name of another type is refused; it stays in the field but is not saved.
    field->setText(QStringLiteral("tune.ogg"));
    // Setting the text from code doesn't send this signal, so it is sent by hand to run the check
    // made when a user leaves the field.
    emit field->editingFinished();
    EXPECT_EQ(log.messages().size(), 2);
    EXPECT_EQ(field->text(), QStringLiteral("tune.ogg"));
    w->pressOk();
    ktest::settle();
    // The saved sound is still the copy: a refused name may stand in the field but must not
    // replace the last accepted one.
    EXPECT_EQ(fileGroup().playSound, copy);
}

TEST_F(ProgramPagesTest, CancelDiscardsEveryProgramSetting)
{
    // SetUp() saved the settings, so this is a real file and not the empty array of a missing one.
    const QByteArray before = settingsFile();
    OptionsWindow* w = open(2);
    type(w, "DAYSTOPURGE", QStringLiteral("7"));
    type(w, "SUNLAT", QStringLiteral("12.5"));
    find<QRadioButton>(w, "CONTACTFORMAT:RADIO2")->setChecked(true);
    find<QLineEdit>(w, "MYHELO")->setText(QStringLiteral("forgotten.example"));
    w->showDrawer(9);   // the edits went into the context's group
    // Switching drawers moves the fields into memory without writing the file. Cancel therefore
    // has two things to do: leave the file alone and bring memory back to 120.
    EXPECT_EQ(ctx->settings.registry.daysToPurge, 7);
    find<QPushButton>(w, "CANCELBUTTON")->click();
    ktest::settle();
    EXPECT_TRUE(closed);
    EXPECT_EQ(settingsFile(), before);
    EXPECT_EQ(ctx->settings.registry.daysToPurge, 120);
    EXPECT_NE(ctx->settings.registry.myHelo, QStringLiteral("forgotten.example"));
    EXPECT_EQ(ctx->settings.registry.contactFormat, 0);
}

TEST_F(ProgramPagesTest, TheDayColourResetKeepsTheDrawerShownAndTheContactLayoutResets)
{
    // A stored list layout of the user's own. It is set here so that the later change of contact
    // format has something to clear.
    ctx->settings.registry.contactBrwFormat = QStringLiteral("13L(4)|custom layout of the contact list");
    ctx->settings.registry.useDefaultDays = 0;
    ctx->settings.registry.sunColor = 0x00FF00;
    OptionsWindow* w = open(8);
    auto* useDefault = find<QCheckBox>(w, "USEDEFAULTDAYS");
    // Typed but not yet stored when the reset runs. The name must come through it, which the saved
    // drawers[7], that is drawer 8, shows at the end.
    find<QLineEdit>(w, "NS:NNAME")->setText(QStringLiteral("Dates X"));
    useDefault->setChecked(true);
    EXPECT_EQ(w->editedDrawer(), 8);
    // Both notions of the current drawer are checked, the window's and the one in the settings; if
    // they parted, the next update would write into another drawer's record.
    EXPECT_EQ(ctx->settings.ns.id, 8);
    // The green set above is replaced by the standard Sunday colour: 13731708 is 0xD1877C, so red
    // 7C, green 87, blue D1.
    EXPECT_EQ(ctx->settings.registry.sunColor, 13731708);
    EXPECT_FALSE(find<QGroupBox>(w, "APPOINTMENTCOLORS")->isEnabled());
    // The sample and the prompts take the colours at once.
    EXPECT_TRUE(find<QLabel>(w, "ACTIVEDAY")->styleSheet().contains(QStringLiteral("#ddddff")));
    useDefault->setChecked(false);   // unchecking keeps the colours
    EXPECT_EQ(ctx->settings.registry.sunColor, 13731708);

    w->showDrawer(2);
    find<QRadioButton>(w, "CONTACTFORMAT:RADIO2")->setChecked(true);
    w->pressOk();
    ktest::settle();
    Settings s;
    regValuesLoad(s, 0, settingsEnvironment());
    EXPECT_EQ(s.drawers[7].nName, QStringLiteral("Dates X"));
    EXPECT_EQ(s.registry.useDefaultDays, 0);
    EXPECT_EQ(s.registry.sunColor, 13731708);
    EXPECT_EQ(s.registry.contactFormat, 1);
    // The contact format went from 0 to 1, and the custom layout is not kept for the new format:
    // the file now holds an empty one.
    EXPECT_TRUE(s.registry.contactBrwFormat.isEmpty());
}

TEST_F(ProgramPagesTest, ManageAllDatesOpensTheAppointmentsBrowseWhenWired)
{
    OptionsWindow* w = open(8);
    // With no function for it, the button is shown but can't be pressed.
    EXPECT_FALSE(find<QPushButton>(w, "MANAGEDAYS")->isEnabled());
    w->pressCancel();
    ktest::settle();

    int opened = 0;
    // Checks that it is handed the same context and the options window as parent, then reports its
    // end at once, as if the browse had been opened and closed again.
    programPageServices().manageDates = [&](Context& c, QWidget* parent, std::function<void()> done) {
        EXPECT_EQ(&c, ctx);
        EXPECT_TRUE(qobject_cast<OptionsWindow*>(parent));
        ++opened;
        done();
    };
    // A new window is opened after the function is set, and its button works. The 30 typed next is
    // not stored by any switch, so the click itself has to store it before the browse opens.
    w = open(8);
    type(w, "DAYSTOPURGE", QStringLiteral("30"));
    find<QPushButton>(w, "MANAGEDAYS")->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ctx->settings.registry.daysToPurge, 30);   // the browse reads the page's value
    w->pressCancel();
    ktest::settle();
}

TEST_F(ProgramPagesTest, AfterOkTheMainWindowsSunTipIsForTheNewPlace)
{
    // The form and lookup answer as cancelled, and the two openers do nothing. Only the sun times
    // and the options window do real work, because the test depends on them.
    MainWindowServices services;
    services.entryForm = [](Context&, QWidget*, const EntryFormArgs&, Done done) { done(RequestCancelled); };
    services.categoryLookup = [](Context&, QWidget*, Done done) { done(RequestCancelled); };
    services.openDocument = [](Context&, const QString&, bool) {};
    services.mapQuest = [](Context&, const NotesRecord&) {};
    services.sunTimes = [](Context& c, int date) {
        SunTimesGroup g = sunTimesGroupFor(c.settings.registry, date);
        return sunTimes(g);
    };
    // Tells the main window that the options are finished. This call is its cue, so the new tip
    // can be expected after OK.
    services.options = [](Context& c, QWidget* parent, Done done) {
        openOptionsWindow(c, parent, 0, [done] { if (done) done(1); });
    };
    auto window = std::make_unique<MainWindow>(*ctx, services);
    window->start();
    ktest::settle();

    static_cast<QPushButton*>(window->control(QStringLiteral("CONFIG")))->click();
    auto* w = window->findChild<OptionsWindow*>();
    ASSERT_TRUE(w);
    w->showDrawer(9);
    type(w, "SUNLAT", QStringLiteral("-33.868800"));
    type(w, "SUNLONG", QStringLiteral("151.209300"));
    type(w, "UTC", QStringLiteral("10.00"));
    w->pressOk();
    ktest::settle();

    // The expected text is worked out apart from the window, from new settings with just the three
    // values typed above. It goes through the same functions, so the test compares the place used
    // and not the sun arithmetic.
    Settings sydney;
    sydney.registry.sunLat = QStringLiteral("-33.8688");
    sydney.registry.sunLong = 151.2093;
    sydney.registry.utc = 10;
    // Sun times change with the date, so the main window's own working date is used and not the
    // calendar's today.
    SunTimesGroup g = sunTimesGroupFor(sydney.registry, window->logic().workingDate);
    const QString expected = sunTimes(g);
    // Makes sure there is a text to compare; otherwise an empty tip would match an empty result.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(window->control(QStringLiteral("SUNRISE"))->toolTip(), expected);
    window.reset();
}

TEST_F(ProgramPagesTest, TheFontAndFileDialogsFillTheirFields)
{
    OptionsWindow* w = open(9);
    // The list font: name, size and style words.
    find<QPushButton>(w, "LK:FFONT:2")->click();
    auto* fonts = w->findChild<QFontDialog*>();
    ASSERT_TRUE(fonts);
    EXPECT_EQ(fonts->windowTitle(), QStringLiteral("Choose list font"));
    QFont bold(QStringLiteral("DejaVu Serif"), 12);
    bold.setBold(true);
    bold.setItalic(true);
    // Sends the dialog's choice by hand, as its OK would. The reject() after it only closes the
    // dialog and sends no second choice.
    emit fonts->fontSelected(bold);
    fonts->reject();
    // Lets the closed dialog go before the next one is looked for; findChild() could otherwise
    // return the old one.
    ktest::settle();
    EXPECT_EQ(find<QLabel>(w, "LNOTEFONTNAME")->text(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(shown(w, "LNOTEFONTSIZE"), QStringLiteral("12"));
    // The blank before the comma is how the program joins the style words, so it belongs to the
    // expected text.
    EXPECT_EQ(find<QLabel>(w, "LFONTSTYLETEXT")->text(), QStringLiteral("Bold ,Italic"));
    // The screen font: the typeface alone, used from the next start.
    find<QPushButton>(w, "SCREENFONT:2")->click();
    fonts = w->findChild<QFontDialog*>();
    ASSERT_TRUE(fonts);
    EXPECT_EQ(fonts->windowTitle(), QStringLiteral("Application screen font name"));
    // The size of 20 is there to be ignored: this setting takes the typeface name and nothing
    // else.
    emit fonts->fontSelected(QFont(QStringLiteral("DejaVu Sans Mono"), 20));
    fonts->reject();
    ktest::settle();
    EXPECT_EQ(find<QLabel>(w, "SCREENFONT")->text(), QStringLiteral("DejaVu Sans Mono"));
    // A folder picker.
    find<QPushButton>(w, "IMAGEDIR:LOOKUP")->click();
    auto* files = w->findChild<QFileDialog*>();
    ASSERT_TRUE(files);
    EXPECT_EQ(files->windowTitle(), QStringLiteral("Select image folder"));
    emit files->fileSelected(QStringLiteral("/srv/images"));
    files->reject();
    EXPECT_EQ(find<QLineEdit>(w, "DEFAULTIMAGEDIR")->text(), QStringLiteral("/srv/images"));
    ktest::settle();

    w->pressOk();
    ktest::settle();
    const RegistrySettings r = fileGroup();
    EXPECT_EQ(r.lNoteFontName, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(r.lNoteFontSize, 12);
    // Weight and italic are added into one number: 700 for bold and 4096 for italic make 4796.
    EXPECT_EQ(r.lNoteFontStyle, 700 + 4096);
    EXPECT_EQ(r.screenFont, QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(r.defaultImageDir, QStringLiteral("/srv/images"));
}
