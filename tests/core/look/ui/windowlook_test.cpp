#include "core/look/ui/listheader.h"
#include "core/look/ui/lookcontrols.h"
#include "core/look/ui/windowlook.h"
#include "platform/trace.h"
#include "platform/ui/systemcolour.h"
#include "sampledrawers.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kn;

namespace {

QStringList g_trace;
void collectTrace(const QString& line) { g_trace << line; }

struct TraceCapture {
    TraceCapture()
    {
        g_trace.clear();
        setTraceSink(&collectTrace);
        setTraceEnabled(true);
    }
    ~TraceCapture()
    {
        setTraceEnabled(false);
        setTraceSink(nullptr);
    }
};

// A small entry form as windows design it: plain controls, tips and
// status texts; the look is applied afterwards.
struct SampleWindow : QDialog {
    SampleWindow()
    {
        setWindowTitle(QStringLiteral("Sample"));
        auto* grid = new QGridLayout(this);
        grid->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
        name = new QLineEdit(QStringLiteral("Ada"), this);
        name->setObjectName(QStringLiteral("nameEntry"));
        name->setToolTip(QStringLiteral("The entry's name"));
        grid->addWidget(name, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Password:"), this), 1, 0);
        password = new QLineEdit(this);
        password->setObjectName(QStringLiteral("passwordEntry"));
        password->setEchoMode(QLineEdit::Password);
        grid->addWidget(password, 1, 1);
        hiddenEntry = new QLineEdit(this);
        hiddenEntry->hide();
        grid->addWidget(hiddenEntry, 2, 1);

        reminder = new QGroupBox(QStringLiteral(" Reminder "), this);
        auto* rl = new QVBoxLayout(reminder);
        remind = new QCheckBox(QStringLiteral("Remind me"), reminder);
        remind->setChecked(true);
        rl->addWidget(remind);
        days = new QSpinBox(reminder);
        days->setToolTip(QStringLiteral("days before"));
        rl->addWidget(days);
        grid->addWidget(reminder, 3, 0, 1, 2);

        priority = new QGroupBox(QStringLiteral("Priority"), this);
        auto* pl = new QVBoxLayout(priority);
        high = new QRadioButton(QStringLiteral("High"), priority);
        low = new QRadioButton(QStringLiteral("Low"), priority);
        low->setChecked(true);
        pl->addWidget(high);
        pl->addWidget(low);
        grid->addWidget(priority, 4, 0);

        untitled = new QGroupBox(this);
        auto* ul = new QVBoxLayout(untitled);
        ul->addWidget(new QLabel(QStringLiteral("No caption here"), untitled));
        grid->addWidget(untitled, 4, 1);

        note = new QPlainTextEdit(QStringLiteral("A note in the drawer's note font."), this);
        note->setToolTip(QStringLiteral("note"));
        grid->addWidget(note, 5, 0, 1, 2);

        model.setColumnCount(4);
        model.setRowCount(3);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                model.setItem(r, c, new QStandardItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
        list = new QTableView(this);
        list->setModel(&model);
        header = installListHeader(list);
        HeaderColumn n{QStringLiteral("Name")}, street{QStringLiteral("Street")}, city{QStringLiteral("City")},
            zip{QStringLiteral("Zip")};
        street.group = city.group = zip.group = 1;
        street.lastOnLine = true;
        HeaderGroup address;
        address.title = QStringLiteral("Address");
        header->setFormat({n, street, city, zip}, {{1, address}});
        grid->addWidget(list, 6, 0, 1, 2);

        auto* buttons = new QHBoxLayout;
        ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setStatusTip(QStringLiteral("~ok.ico"));
        cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setProperty("kn_Icon", QStringLiteral("CLOSE.ICO"));
        accept = new QPushButton(QStringLiteral("Accept"), this);
        accept->setProperty("kn_Icon", QStringLiteral("OK.ICO"));
        change = new QPushButton(QStringLiteral("Change"), this);
        change->setToolTip(QStringLiteral("Change the entry"));
        change->setStatusTip(QStringLiteral("IPREFIX"));
        help = new QPushButton(QStringLiteral("Help"), this);
        help->setToolTip(QStringLiteral("NOFIXHelp topics"));
        for (QPushButton* b : {ok, cancel, accept, change, help})
            buttons->addWidget(b);
        grid->addLayout(buttons, 7, 0, 1, 2);
        resize(420, 560);
    }
    QLineEdit *name, *password, *hiddenEntry;
    QGroupBox *reminder, *priority, *untitled;
    QCheckBox* remind;
    QSpinBox* days;
    QRadioButton *high, *low;
    QPlainTextEdit* note;
    QStandardItemModel model;
    QTableView* list;
    ListHeaderView* header;
    QPushButton *ok, *cancel, *accept, *change, *help;
};

QString iconOf(QWidget* w) { return controlProp(w, LookProp::Icon).toString(); }

TEST(WindowLook, PreparingTwiceMakesOneFrameAndOneLabelEach)
{
    const Settings s = looktest::sampleSettings();
    SampleWindow w;
    w.show();
    prepareWindow(&w, s, 3);
    prepareWindow(&w, s, 3);
    prepareWindow(&w, s, 5);

    // Three entries and one text have a frame box; the spin has none.
    const QList<LookBox*> boxes = w.findChildren<LookBox*>();
    EXPECT_EQ(boxes.size(), 4);
    for (QWidget* c : {static_cast<QWidget*>(w.name), static_cast<QWidget*>(w.password),
                       static_cast<QWidget*>(w.hiddenEntry), static_cast<QWidget*>(w.note)})
        ASSERT_NE(frameBoxOf(c), nullptr);
    EXPECT_EQ(frameBoxOf(w.days), nullptr);
    // Prepared again, the entries, their frames and the spin take the second
    // drawer's colours; the frame keeps its place and shape.
    for (QWidget* c : {static_cast<QWidget*>(w.name), static_cast<QWidget*>(w.password)}) {
        EXPECT_EQ(controlProp(frameBoxOf(c), LookProp::Fill).toInt(), 0xEEFFEA);
        EXPECT_EQ(controlProp(frameBoxOf(c), LookProp::Color).toInt(), 0x00CC00);
        EXPECT_TRUE(controlProp(frameBoxOf(c), LookProp::Round).toBool());
        EXPECT_EQ(c->palette().color(QPalette::Text), resolvedColour(0x0C3001));
    }
    EXPECT_EQ(w.days->palette().color(QPalette::Text), resolvedColour(0x0C3001));
    EXPECT_EQ(w.days->palette().color(QPalette::Base), resolvedColour(0xEEFFEA));
    // The hidden entry's frame is hidden, and follows the entry when it shows.
    EXPECT_TRUE(frameBoxOf(w.hiddenEntry)->isHidden());
    w.hiddenEntry->show();
    EXPECT_FALSE(frameBoxOf(w.hiddenEntry)->isHidden());

    // One label per titled group, none for the group without caption.
    const QList<HeaderLabel*> labels = w.findChildren<HeaderLabel*>();
    EXPECT_EQ(labels.size(), 2);
    ASSERT_NE(headerLabelOf(w.reminder), nullptr);
    EXPECT_EQ(headerLabelOf(w.reminder)->text(), QStringLiteral(" Reminder  "));
    EXPECT_EQ(headerLabelOf(w.priority)->text(), QStringLiteral(" Priority  "));
    EXPECT_TRUE(w.reminder->title().isEmpty());
    EXPECT_EQ(headerLabelOf(w.untitled), nullptr);
    // The second drawer's colours reached the label.
    EXPECT_EQ(controlProp(headerLabelOf(w.reminder), LookProp::Color).toInt(), 0xEEFFEA);
    EXPECT_EQ(controlProp(headerLabelOf(w.reminder), LookProp::FontColor).toInt(), 0x0C3001);
}

TEST(WindowLook, ControlsButtonsAndKeys)
{
    const Settings s = looktest::sampleSettings();
    SampleWindow w;
    prepareWindow(&w, s, 2);

    // Entry, spin and text fields show no tooltip after preparation.
    EXPECT_TRUE(w.name->toolTip().isEmpty());
    EXPECT_TRUE(w.days->toolTip().isEmpty());
    EXPECT_TRUE(w.note->toolTip().isEmpty());
    EXPECT_FALSE(w.name->hasFrame());

    // NOFIX help button: designed look kept, help tip, F10 and F1, help icon.
    EXPECT_FALSE(w.help->isFlat());
    EXPECT_EQ(w.help->toolTip(), QStringLiteral("Help\n(F1 Key)"));
    EXPECT_EQ(w.help->shortcut(), QKeySequence(Qt::Key_F10));
    EXPECT_EQ(iconOf(w.help), QStringLiteral("~Help-16-64.ico"));
    bool f1 = false;
    for (QShortcut* sc : w.help->findChildren<QShortcut*>())
        f1 = f1 || sc->key() == QKeySequence(Qt::Key_F1);
    EXPECT_TRUE(f1);
    EXPECT_FALSE(w.help->icon().isNull());

    EXPECT_TRUE(w.ok->isFlat());
    EXPECT_EQ(iconOf(w.ok), QStringLiteral("~CheckG-16-64.ico"));
    EXPECT_EQ(iconOf(w.cancel), QStringLiteral("~CancelR-16-64.ico"));
    EXPECT_FALSE(w.cancel->icon().isNull());
    // A button named with the program's "OK.ICO" shows it like Cancel shows its own.
    EXPECT_EQ(iconOf(w.accept), QStringLiteral("OK.ICO"));
    EXPECT_FALSE(w.accept->icon().isNull());
    EXPECT_EQ(iconOf(w.change), QStringLiteral("~AddBkEdit-16-64.ico"));
    EXPECT_EQ(w.change->shortcut(), QKeySequence(Qt::ALT | Qt::Key_A));

    // A drawer change gives the new drawer's icons.
    prepareWindow(&w, s, 9);
    EXPECT_EQ(iconOf(w.change), QStringLiteral("~BoxEditbk-16-64.ico"));
    EXPECT_FALSE(w.help->isFlat());

    // Radios: the chosen one black, the other in the window text colour.
    EXPECT_EQ(controlProp(w.low, LookProp::FontColor).toInt(), 0);
    EXPECT_EQ(controlProp(w.high, LookProp::FontColor).toInt(), 0x400000);
    EXPECT_EQ(w.remind->focusPolicy(), Qt::NoFocus);
}

TEST(WindowLook, NoThemeNoSettingsAndDefaultsDrawer)
{
    Settings s = looktest::sampleSettings();
    s.drawers[2].noTheme = 1;
    SampleWindow w;
    prepareWindow(&w, s, 3);
    checkBoxState(&w, Look::of(s, 3));
    for (QWidget* c : {static_cast<QWidget*>(w.high), static_cast<QWidget*>(w.remind)})
        EXPECT_EQ(controlProp(c, LookProp::FontColor).toInt(), int(0x80000008u)) << c->metaObject()->className();
    const QList<QLabel*> labels = w.findChildren<QLabel*>();
    EXPECT_EQ(controlProp(labels.front(), LookProp::FontColor).toInt(), int(0x80000008u));

    // No drawer settings: designed background and icon stay.
    SampleWindow bare;
    const QIcon before = bare.windowIcon();
    prepareWindow(&bare, Settings{}, 3);
    EXPECT_FALSE(controlProp(&bare, LookProp::WallPaper).isValid());
    EXPECT_EQ(bare.windowIcon().cacheKey(), before.cacheKey());

    // The defaults drawer keeps the window's own icon but takes its colours.
    SampleWindow defaults;
    prepareWindow(&defaults, looktest::sampleSettings(), 9);
    EXPECT_FALSE(controlProp(&defaults, LookProp::Icon).isValid());
    EXPECT_EQ(controlProp(&defaults, LookProp::WallPaper).toString(), QStringLiteral("~Blue.bmp"));
}

TEST(WindowLook, TraceNamesChangesOnceAndNeverFieldValues)
{
    const Settings s = looktest::sampleSettings();
    SampleWindow w;
    TraceCapture trace;
    prepareWindow(&w, s, 3);
    const QStringList first = g_trace.filter(QStringLiteral("Change control"));
    EXPECT_FALSE(first.isEmpty());
    for (const QString& line : first) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("[KND] ["))) << line.toStdString();
        EXPECT_LE(line.size(), 1023);
    }
    EXPECT_FALSE(g_trace.filter(QStringLiteral("[KND] [MakeBox] Change control nameEntry")).isEmpty())
        << g_trace.filter(QStringLiteral("nameEntry")).join(u'\n').toStdString();

    // Nothing differs the second time: no change lines.
    g_trace.clear();
    prepareWindow(&w, s, 3);
    EXPECT_TRUE(g_trace.filter(QStringLiteral("Change control")).isEmpty()) << g_trace.join(u'\n').toStdString();

    // A text field's content is never traced, a label's is.
    g_trace.clear();
    EXPECT_TRUE(changeControlProp(w.password, LookProp::Text, QStringLiteral("s3cret-value")));
    EXPECT_FALSE(changeControlProp(w.password, LookProp::Text, QStringLiteral("s3cret-value")));
    EXPECT_EQ(w.password->text(), QStringLiteral("s3cret-value"));
    ASSERT_EQ(g_trace.size(), 1);
    EXPECT_FALSE(g_trace[0].contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(g_trace[0].contains(QStringLiteral("passwordEntry")));

    // Long values are cut with the line.
    g_trace.clear();
    changeControlProp(w.ok, LookProp::Tip, QString(2000, u'y'));
    ASSERT_EQ(g_trace.size(), 1);
    EXPECT_EQ(g_trace[0].size(), 1023);
}

TEST(WindowLook, ADisabledControlKeepsTheGreyOfDisabledText)
{
    // The move window's radio for another drawer is disabled in the contact
    // drawer: in the drawer's colours it must still look disabled.
    const Look look = Look::of(looktest::sampleSettings(), 3);
    QGroupBox group;
    auto* change = new QRadioButton(QStringLiteral("Change note category"), &group);
    auto* move = new QRadioButton(QStringLiteral("Move to different drawer"), &group);
    change->setChecked(true);
    move->setEnabled(false);
    setRadioColors(&group, look);
    const QPalette p = move->palette();
    EXPECT_NE(p.color(QPalette::Disabled, QPalette::WindowText), p.color(QPalette::Active, QPalette::WindowText));
    EXPECT_EQ(p.color(QPalette::Active, QPalette::WindowText), resolvedColour(controlProp(move, LookProp::FontColor).toInt()));
}

TEST(LookControls, CheckBoxesTogglesHidingAndTabs)
{
    const Look look = Look::of(looktest::sampleSettings(), 3);
    QWidget window;
    auto* narrow = new QCheckBox(&window);
    narrow->setGeometry(0, 0, dialogUnitsToPixelsX(narrow, 20), 20);
    auto* wide = new QCheckBox(QStringLiteral("Wide"), &window);
    wide->setGeometry(0, 30, dialogUnitsToPixelsX(wide, 60), 20);
    wide->setChecked(true);
    auto* hidden = new QCheckBox(QStringLiteral("Hidden"), &window);
    hidden->setGeometry(0, 60, 200, 20);
    hidden->hide();
    {
        TraceCapture trace;
        checkBoxState(&window, look);
        EXPECT_EQ(g_trace.back(), QStringLiteral("[KND] [Src:CheckBoxState] End of field list"));
        EXPECT_EQ(g_trace.filter(QStringLiteral("DO SetStateIcon")).size(), 2);
    }
    EXPECT_FALSE(controlProp(narrow, LookProp::Icon).isValid());
    EXPECT_EQ(controlProp(narrow, LookProp::FontColor).toInt(), 0x001337);
    EXPECT_EQ(iconOf(wide), QStringLiteral("~rndb-16.ico"));
    EXPECT_EQ(controlProp(wide, LookProp::FontColor).toInt(), 0);
    EXPECT_FALSE(controlProp(hidden, LookProp::Icon).isValid());
    wide->setChecked(false);
    checkBoxState(&window, look);
    EXPECT_EQ(iconOf(wide), QStringLiteral("~rnds-16.ico"));
    // One indicator: the round state picture replaces the box's square,
    // which a box without a state picture keeps.
    EXPECT_EQ(wide->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, wide), 0);
    EXPECT_GT(narrow->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, narrow), 0);
    EXPECT_FALSE(wide->icon().isNull());

    // Scroll toggles: placed once, re-iconed on every call.
    auto* text = new QPlainTextEdit(&window);
    text->setGeometry(10, 100, 200, 100);
    makeBox(text, look, {false, true, false, 0, false});
    auto* ud = new QToolButton(&window);
    auto* lr = new QToolButton(&window);
    setScrollButtons(text, true, true, ud, false, lr, false);
    EXPECT_EQ(ud->toolTip(), QStringLiteral("Up / Down scroll bar\nenabled (Alt U)"));
    EXPECT_EQ(lr->toolTip(), QStringLiteral("Left / Right scroll bar\nenabled (Alt R)"));
    EXPECT_EQ(lr->shortcut(), QKeySequence(Qt::ALT | Qt::Key_R));
    EXPECT_EQ(iconOf(lr), QStringLiteral("~rndLR-16.ico"));
    const QRect frame = frameBoxOf(text)->geometry();
    EXPECT_GT(ud->y(), frame.bottom());
    EXPECT_GT(lr->x(), frame.right());
    const QPoint udAt = ud->pos(), lrAt = lr->pos();
    ud->move(0, 0);
    setScrollButtons(text, true, false, ud, false, lr, false);
    EXPECT_EQ(iconOf(lr), QStringLiteral("~rndLRD-16.ico"));
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(ud->pos(), QPoint(0, 0));   // not placed again
    setScrollButtons(text, true, true, ud, false, lr, false);
    EXPECT_EQ(iconOf(lr), QStringLiteral("~rndLR-16.ico"));
    EXPECT_EQ(lr->pos(), lrAt);
    (void)udAt;

    // Hiding disables buttons but not entries.
    auto* button = new QPushButton(&window);
    auto* entry = new QLineEdit(&window);
    myHide(true, button);
    myHide(true, entry);
    EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(entry->isHidden());
    EXPECT_TRUE(entry->isEnabled());
    myHide(false, button);
    EXPECT_TRUE(button->isEnabled());

    // Tabs in the drawer's colours, the selected one bold.
    auto* sheet = new QTabWidget(&window);
    sheet->addTab(new QWidget, QStringLiteral("One"));
    sheet->addTab(new QWidget, QStringLiteral("Two"));
    setTabColors(&window, look, 0, true, 0, 0, 0);
    const QString css = sheet->tabBar()->styleSheet();
    EXPECT_TRUE(css.contains(resolvedColour(0xDDE9FF).name()));
    EXPECT_TRUE(css.contains(QStringLiteral("font-weight: 700")));

    // Category colours.
    CategoryRecord cat;
    cat.foreColor = 0x0000FF;
    cat.backColor = 0x00FFFF;
    auto* label = new QLabel(QStringLiteral("Work"), &window);
    setCategoryColor(label, cat);
    EXPECT_EQ(controlProp(label, LookProp::FontColor).toInt(), 0x0000FF);
    auto* box = new LookBox(&window);
    setCategoryBoxColors(box, cat, look);
    EXPECT_EQ(box->fill(), 0x00FFFF);
    EXPECT_EQ(box->border(), 0x0080FF);
}

// The sample window in two drawers, side by side, for a look by eye:
// /tmp/kestrelon-look-drawers.png.
TEST(WindowLook, ScreenshotOfTwoDrawers)
{
    const Settings s = looktest::sampleSettings();
    SampleWindow orange, green;
    orange.show();
    green.show();
    prepareWindow(&orange, s, 3);
    prepareWindow(&green, s, 5);
    checkBoxState(&orange, Look::of(s, 3));
    checkBoxState(&green, Look::of(s, 5));
    const QImage a = orange.grab().toImage(), b = green.grab().toImage();
    a.save(QStringLiteral("/tmp/kestrelon-look-drawer3.png"));
    b.save(QStringLiteral("/tmp/kestrelon-look-drawer5.png"));
    QImage both(a.width() + b.width() + 10, qMax(a.height(), b.height()), QImage::Format_RGB32);
    both.fill(Qt::white);
    {
        QPainter p(&both);
        p.drawImage(0, 0, a);
        p.drawImage(a.width() + 10, 0, b);
    }
    ASSERT_TRUE(both.save(QStringLiteral("/tmp/kestrelon-look-drawers.png")));

    // The wallpapers differ: the orange drawer's is redder, the green one's greener.
    const QColor wa = a.pixelColor(3, a.height() - 3), wb = b.pixelColor(3, b.height() - 3);
    EXPECT_GT(wa.red() - wa.green(), wb.red() - wb.green());
    // The group labels carry each drawer's header colour.
    const QRect la = headerLabelOf(orange.reminder)->geometry();
    const QPoint at = orange.reminder->mapTo(&orange, la.topLeft() + QPoint(la.width() - 3, la.height() / 2));
    EXPECT_EQ(a.pixelColor(at), resolvedColour(0xDDE9FF));
    const QPoint bt = green.reminder->mapTo(&green, la.topLeft() + QPoint(la.width() - 3, la.height() / 2));
    EXPECT_EQ(b.pixelColor(bt), resolvedColour(0xEEFFEA));
}

// A window prepared again for other drawers (each change of look applied
// once, after all of a control's colours are set) looks exactly as one
// prepared for its last drawer only, whatever drawers it showed before.
TEST(WindowLook, AWindowSwitchedThroughDrawersLooksAsOnePreparedForTheLast)
{
    const Settings s = looktest::sampleSettings();
    SampleWindow switched, fresh;
    switched.show();
    fresh.show();
    prepareWindow(&fresh, s, 3);
    prepareWindow(&switched, s, 3);
    prepareWindow(&switched, s, 5);
    // Pixel for pixel, but for the list: its rows are laid out again at each
    // preparation, wherever they were before.
    const QRect list = switched.list->geometry().adjusted(-4, -4, 4, 4);
    const QRect above(0, 0, switched.width(), list.top());
    const QRect below(0, list.bottom() + 1, switched.width(), switched.height() - list.bottom() - 1);
    const QImage inFive = switched.grab().toImage();
    prepareWindow(&switched, s, 3);
    const QImage a = switched.grab().toImage(), b = fresh.grab().toImage();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_FALSE(inFive.copy(above) == b.copy(above));
    EXPECT_TRUE(a.copy(above) == b.copy(above));
    EXPECT_TRUE(a.copy(below) == b.copy(below));
    // Control by control: the same palette and the same list sheet.
    const QList<QWidget*> sw = windowControls(&switched), fw = windowControls(&fresh);
    ASSERT_EQ(sw.size(), fw.size());
    for (qsizetype i = 0; i < sw.size(); ++i) {
        EXPECT_TRUE(sw[i]->palette() == fw[i]->palette()) << i << " " << sw[i]->metaObject()->className();
        EXPECT_EQ(sw[i]->autoFillBackground(), fw[i]->autoFillBackground()) << i;
        EXPECT_EQ(sw[i]->styleSheet(), fw[i]->styleSheet()) << i;
    }
}

// A list takes the text colour of the drawer it shows, not of the first
// drawer its window showed: a drawer whose list text is light on dark,
// shown before one that is dark on light, left light text on light rows.
TEST(WindowLook, AListTakesTheTextColourOfEachDrawerItShows)
{
    Settings s = looktest::sampleSettings();
    s.drawers[4].browseGridF = 0xFFFFFF;
    s.drawers[2].browseGridF = 0x102030;
    SampleWindow switched, fresh;
    prepareWindow(&fresh, s, 3);
    prepareWindow(&switched, s, 5);
    EXPECT_EQ(switched.list->palette().color(QPalette::Text), resolvedColour(0xFFFFFF));
    prepareWindow(&switched, s, 3);
    EXPECT_EQ(switched.list->palette().color(QPalette::Text), resolvedColour(0x102030));
    EXPECT_TRUE(switched.list->palette() == fresh.list->palette());
}

// Windows that show one drawer's wallpaper at one size share one stretched
// copy; the sizes a window passes through before it shows stretch nothing,
// and a window opened again at a size shown before stretches nothing again.
TEST(WindowLook, AWallpaperIsStretchedOncePerSizeForEveryWindowThatShowsIt)
{
    const Settings s = looktest::sampleSettings();
    const int before = wallpaperStretches();
    {
        SampleWindow a;
        prepareWindow(&a, s, 3);
        a.resize(333, 222);
        a.resize(420, 310);
        a.resize(431, 317);
        EXPECT_EQ(wallpaperStretches(), before);   // hidden: nothing yet
        a.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(wallpaperStretches(), before + 1);
        SampleWindow b;
        b.resize(431, 317);
        prepareWindow(&b, s, 3);
        b.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(wallpaperStretches(), before + 1);   // the same picture at the same size
        const QImage shownA = a.grab().toImage(), shownB = b.grab().toImage();
        EXPECT_EQ(shownA.pixel(3, shownA.height() - 3), shownB.pixel(3, shownB.height() - 3));
        b.resize(500, 400);
        QCoreApplication::processEvents();
        EXPECT_EQ(wallpaperStretches(), before + 2);
    }
    SampleWindow again;
    again.resize(431, 317);
    prepareWindow(&again, s, 3);
    again.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(wallpaperStretches(), before + 2);   // kept from the windows before
}

} // namespace
