// The log windows' date fields, colours and picture offscreen: dates typed or
// pasted through the date picture (good ones taken, others refused at the
// field), the selected row's colours in the log browse and the entry form's
// list, the browse's splitter bar, and the log form's preview as it resizes.
#include "notes/logs/ui/logbrowse.h"
#include "notes/logs/ui/logform.h"
#include "notes/logs/ui/loglist.h"
#include "notes/logs/logformsession.h"
#include "notes/logs/ui/logservices.h"
#include "notes/ui/noteform.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "platform/clockvalue.h"
#include "platform/daynumber.h"
#include "platform/picture.h"
#include "platform/ui/systemcolour.h"
#include "support/testsupport.h"
#include "notes/logs/ui/logwindowsfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <map>

using namespace kn;
using ktest::settle;

namespace {

class LogWindowsLookTest : public LogWindowsFixture {
protected:
    void setUpDrawer(DrawerSettings& d) override
    {
        d.logRange = QStringLiteral("A");
        // Colours apart from each other, so each shows which rule painted a cell.
        d.noTheme = 0;
        d.useDefaultColors = 0;
        d.grb1 = 0x00E0F0E0;
        d.grb2 = 0x00F8F8F8;
        d.browseGrid = 0x00FFFF00;     // selected text
        d.browseGridF = 0x00800000;    // selected back
        d.browseUncat = 0x0000C0C0;
        d.browseUncatF = 0x00202020;
        d.fg = 0x000000FF;
        d.bg = 0x0000FF00;
    }
    int32_t addLog(int32_t entry, int date, const QString& description, const QString& image = {})
    {
        Managers& m = managers(*ctx);
        m.primeLogFor(entry);
        LogFileRecord& r = m.logFile.rec();
        r.categoryType = 1;
        r.logDate = date;
        r.description = description;
        r.imageName = image;
        EXPECT_EQ(m.logFile.insert(), DbOk);
        return r.sysId;
    }
};

void pressKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
}

// The colour most of a cell's end away from its text shows (the right end of
// a left-aligned cell, the left end of a right-aligned one).
QColor cellBack(QAbstractItemView* list, const QModelIndex& index)
{
    const QImage shot = list->viewport()->grab().toImage();
    const QRect r = list->visualRect(index).intersected(shot.rect());
    const bool right = index.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight;
    const int from = right ? r.left() + 2 : r.right() - 6;
    std::map<QRgb, int> seen;
    for (int x = from; x <= from + 4; ++x)
        for (int y = r.top() + 2; y <= r.bottom() - 2; ++y)
            ++seen[shot.pixel(x, y)];
    const auto most = std::max_element(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.second < b.second; });
    return QColor(most->first);
}

int columnOf(const QAbstractItemModel* m, const QString& header)
{
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == header)
            return c;
    return -1;
}

TEST_F(LogWindowsLookTest, PastedAndTypedDatesGoThroughTheDatePicture)
{
    const int today = dateFromParts(3, 15, 2024);
    struct Case {
        const char* text;
        int day;   // 0: refused
    } cases[] = {
        {"3/15/2024", today},
        {"03/05/24", dateFromParts(3, 5, 2024)},           // two-digit year completed
        {"  3-7-2024\n", dateFromParts(3, 7, 2024)},       // other separators, blanks around
        {"March 9, 2024", dateFromParts(3, 9, 2024)},      // a named month
        {"mar 10 2024", dateFromParts(3, 10, 2024)},
        {"Friday, March 15, 2024", today},                 // a weekday is passed over
        {"2/29/2024", dateFromParts(2, 29, 2024)},
        {"2/29/2023", 0},                                  // no such day
        {"13/1/2024", 0},
        {"3/15", 0},                                       // no year
        {"hello", 0},
        {"20240315", 0},
        {"", 0},                                           // a log date is never blank
    };
    LogDateField field(*ctx, QStringLiteral("LOG:LOGDATE"), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int before = dateFromParts(1, 2, 2023);
        field.setDay(before);
        shown.clear();
        int told = 0;
        const auto conn = QObject::connect(&field, &LogDateField::dayChanged, [&told](int d) { told = d; });
        QApplication::clipboard()->setText(QString::fromLatin1(c.text));
        field.editMenuAction(QStringLiteral("Paste"));
        QObject::disconnect(conn);
        if (c.day != 0) {
            EXPECT_EQ(field.day(), c.day);
            EXPECT_EQ(told, c.day);
            EXPECT_EQ(field.text(), formatDate(c.day, u"D17"));
            EXPECT_TRUE(shown.isEmpty());
        } else {
            EXPECT_EQ(field.day(), before);
            EXPECT_EQ(told, 0);
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Invalid data: "))) << shown[0].toStdString();
            EXPECT_TRUE(shown[0].contains(QStringLiteral("Type a date like 3/15/2024."))) << shown[0].toStdString();
        }
        // Typing the same text and leaving the field gives the same answer.
        field.setDay(before);
        shown.clear();
        field.setText(QString::fromLatin1(c.text));
        EXPECT_EQ(field.commit(), c.day != 0);
        EXPECT_EQ(field.day(), c.day != 0 ? c.day : before);
        // A refused text stays for correction; a date taken shows as the field shows dates.
        EXPECT_EQ(field.text(), c.day != 0 ? formatDate(field.day(), u"D17") : QString::fromLatin1(c.text));
        EXPECT_EQ(shown.size(), c.day != 0 ? 0 : 1);
    }
    EXPECT_EQ(shown.last(), QStringLiteral("Invalid data: A date is needed here.|Type a date like 3/15/2024."));

    // Ctrl+V over a part of the date replaces that part when the result is a date.
    field.setDay(today);
    field.setSelection(2, 2);   // "15"
    QApplication::clipboard()->setText(QStringLiteral("20"));
    pressKey(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.day(), dateFromParts(3, 20, 2024));

    // Copy gives the date as shown; Delete and Cut blank a field that may be blank.
    LogDateField range(*ctx, QStringLiteral("BEGINDATE"), true);
    range.setDay(today);
    range.editMenuAction(QStringLiteral("Cut"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("3/15/2024"));
    EXPECT_EQ(range.day(), 0);
    EXPECT_TRUE(range.text().isEmpty());
    shown.clear();
    range.setText(QStringLiteral("  "));
    EXPECT_TRUE(range.commit());
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(LogWindowsLookTest, LogFormTakesAPastedDateAndRefusesAWrongOne)
{
    const int32_t entry = addEntry(QStringLiteral("Boat"));
    const int32_t id = addLog(entry, dateFromParts(3, 1, 2024), QStringLiteral("Trip"));
    ctx->cursors().logFile.rec() = managers(*ctx).logFile.rec();
    ctx->request = ChangeRecord;
    LogForm* form = openLogForm(*ctx, nullptr, {});
    ASSERT_NE(form, nullptr);
    auto* date = form->findChild<LogDateField*>(QStringLiteral("LOG:LOGDATE"));
    ASSERT_NE(date, nullptr);

    // A wrong date typed and Enter: the message, and the form stays open.
    date->setFocus();
    date->setText(QStringLiteral("31/31/2024"));
    shown.clear();
    pressKey(date, Qt::Key_Return);
    settle();
    EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(form->isVisible());

    // A refused paste leaves the date; a good one is what OK stores.
    QApplication::clipboard()->setText(QStringLiteral("not a date"));
    date->editMenuAction(QStringLiteral("Paste"));
    EXPECT_EQ(date->day(), dateFromParts(3, 1, 2024));
    QApplication::clipboard()->setText(QStringLiteral("April 2, 2024"));
    date->editMenuAction(QStringLiteral("Paste"));

    // The money fields read a paste as a number; other text is refused and the value stays.
    auto* amount = form->findChild<LogNumberField*>(QStringLiteral("LOG:ELAPSEDTIME"));
    ASSERT_NE(amount, nullptr);
    QApplication::clipboard()->setText(QStringLiteral(" $1,234.5 "));
    amount->editMenuAction(QStringLiteral("Paste"));
    EXPECT_EQ(amount->text(), QStringLiteral("1234.50"));
    shown.clear();
    QApplication::clipboard()->setText(QStringLiteral("ten"));
    amount->editMenuAction(QStringLiteral("Paste"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Invalid data: \"ten\" is not a number.")});
    EXPECT_EQ(amount->text(), QStringLiteral("1234.50"));
    amount->editMenuAction(QStringLiteral("Copy"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1234.50"));
    form->pressOk();
    settle();
    const std::vector<LogRow> stored = LogStore(program.storage(), program.tables()).entryLogs(entry, 0, 0);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].log.sysId, id);
    EXPECT_EQ(stored[0].log.logDate, dateFromParts(4, 2, 2024));
    EXPECT_EQ(stored[0].log.elapsedTime, 123450);
}

// A rate typed and not yet left stays as typed when the billable box finds an
// amount the form cannot take: the amount says so, every typed text stays,
// the box stays as it was, and OK stores nothing until the amount is right.
TEST_F(LogWindowsLookTest, AnAmountItCannotTakeLeavesTheRateTypedBesideIt)
{
    const int32_t entry = addEntry(QStringLiteral("Boat"));
    ctx->cursors().notes.rec().sysId = entry;
    ctx->cursors().notes.fetch(SysIdKey);
    ctx->request = InsertRecord;
    QPointer<LogForm> form = openLogForm(*ctx, nullptr, {});
    ASSERT_NE(form, nullptr);
    settle();
    auto* amount = form->findChild<QLineEdit*>(QStringLiteral("LOG:ELAPSEDTIME"));
    auto* rate = form->findChild<QLineEdit*>(QStringLiteral("LOG:RATE"));
    auto* billable = form->findChild<QCheckBox*>(QStringLiteral("LOG:BILLABLE"));
    ASSERT_TRUE(amount && rate && billable);
    amount->setText(QStringLiteral("123456"));
    rate->setFocus();
    rate->selectAll();
    for (const QChar c : QStringLiteral("12.50")) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(rate, &key);
    }
    shown.clear();
    billable->click();
    settle();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Invalid data: The amount must be a number from -99,999.99 to 99,999.99.")});
    EXPECT_EQ(rate->text(), QStringLiteral("12.50"));
    EXPECT_EQ(amount->text(), QStringLiteral("123456"));
    EXPECT_FALSE(billable->isChecked());
    form->pressOk();
    settle();
    EXPECT_TRUE(LogStore(program.storage(), program.tables()).entryLogs(entry, 0, 0).empty());
    ASSERT_TRUE(form && form->isVisible()) << "OK stored an amount the form cannot take";
    amount->setText(QStringLiteral("2"));
    form->pressOk();
    settle();
    const std::vector<LogRow> stored = LogStore(program.storage(), program.tables()).entryLogs(entry, 0, 0);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].log.elapsedTime, 200);
    EXPECT_EQ(stored[0].log.rate, 1250);
}

TEST_F(LogWindowsLookTest, BrowseDateFieldsTakePastedDates)
{
    const int32_t entry = addEntry(QStringLiteral("Boat"));
    addLog(entry, dateFromParts(1, 10, 2024), QStringLiteral("January"));
    addLog(entry, dateFromParts(3, 1, 2024), QStringLiteral("March"));
    LogBrowse* b = startLogBrowse(program, QStringLiteral("1"), QStringLiteral("0"));
    ASSERT_NE(b, nullptr);
    settle();
    EXPECT_EQ(b->rowCount(), 2);
    auto* begin = b->findChild<LogDateField*>(QStringLiteral("BEGINDATE"));
    auto* end = b->findChild<LogDateField*>(QStringLiteral("ENDDATE"));
    ASSERT_TRUE(begin && end);
    QApplication::clipboard()->setText(QStringLiteral("Feb 1, 2024"));
    end->editMenuAction(QStringLiteral("Paste"));
    EXPECT_EQ(b->filter().end, dateFromParts(2, 1, 2024));
    EXPECT_EQ(b->rowCount(), 1);
    QApplication::clipboard()->setText(QStringLiteral("2/30/2024"));
    shown.clear();
    end->editMenuAction(QStringLiteral("Paste"));
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(b->filter().end, dateFromParts(2, 1, 2024));
    EXPECT_EQ(end->text(), QStringLiteral("2/1/2024"));
    // A blank range end is refused and the range stays.
    shown.clear();
    begin->setText(QString());
    EXPECT_FALSE(begin->commit());
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(b->filter().begin, dateFromParts(1, 1, 1900));
    b->close();
}

TEST_F(LogWindowsLookTest, SelectedRowsShowTheirColours)
{
    CategoryRecord red;
    red.sysId = 5;
    red.categoryType = 1;
    red.decription = QStringLiteral("Red");
    red.foreColor = 0x00FFFFFF;
    red.backColor = 0x000000C0;
    program.tables().categories.add(red);
    const int32_t boat = addEntry(QStringLiteral("Boat"), 5);
    const int32_t plain = addEntry(QStringLiteral("Plain"));
    addLog(boat, dateFromParts(3, 1, 2024), QStringLiteral("A"));
    addLog(plain, dateFromParts(3, 2, 2024), QStringLiteral("B"));
    addLog(boat, dateFromParts(3, 3, 2024), QStringLiteral("C"));
    const DrawerSettings& ns = ctx->settings.drawers[0];

    LogBrowse* b = startLogBrowse(program, QStringLiteral("1"), QStringLiteral("0"));
    ASSERT_NE(b, nullptr);
    settle();
    QTableView* list = b->list();
    const int name = columnOf(list->model(), QStringLiteral("Name"));
    const int desc = columnOf(list->model(), QStringLiteral("Description"));
    ASSERT_GE(name, 0);
    ASSERT_GE(desc, 0);
    auto at = [list](int row, int col) { return list->model()->index(row, col); };

    // Selected: the columns in NS:BROWSEGRID on NS:BROWSEGRIDF, the name in its category's colours.
    list->selectRow(0);
    settle();
    EXPECT_EQ(cellBack(list, at(0, desc)), resolvedColour(ns.browseGridF));
    EXPECT_EQ(cellBack(list, at(0, name)), resolvedColour(red.backColor));
    EXPECT_EQ(at(0, desc).data(kSelectedTextRole).value<QColor>(), resolvedColour(ns.browseGrid));
    EXPECT_EQ(at(0, name).data(kSelectedTextRole).value<QColor>(), resolvedColour(red.foreColor));
    // Not selected: the green bar, the name still in its category's colours.
    EXPECT_EQ(cellBack(list, at(1, desc)), resolvedColour(ns.grb2));
    EXPECT_EQ(cellBack(list, at(2, desc)), resolvedColour(ns.grb1));
    EXPECT_EQ(cellBack(list, at(2, name)), resolvedColour(red.backColor));
    // A log of an entry without a category: its name in the uncategorised colours, selected or not.
    EXPECT_EQ(cellBack(list, at(1, name)), resolvedColour(ns.browseUncat));
    list->selectRow(1);
    settle();
    EXPECT_EQ(cellBack(list, at(1, name)), resolvedColour(ns.browseUncat));
    EXPECT_EQ(cellBack(list, at(1, desc)), resolvedColour(ns.browseGridF));
    EXPECT_EQ(at(1, name).data(kSelectedTextRole).value<QColor>(), resolvedColour(ns.browseUncatF));
    EXPECT_EQ(cellBack(list, at(0, desc)), resolvedColour(ns.grb1));

    // The splitter bar: NS:FG with NS:BG, the two exchanged while it is held.
    auto* split = b->findChild<QSplitter*>(QStringLiteral("SPLITREGION"));
    ASSERT_NE(split, nullptr);
    QSplitterHandle* handle = split->handle(1);
    auto middle = [handle] {
        const QImage shot = handle->grab().toImage();
        return QColor(shot.pixel(shot.width() / 2, shot.height() / 2));
    };
    EXPECT_EQ(middle(), resolvedColour(ns.fg));
    const QPointF p(handle->width() / 2.0, handle->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, p, handle->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    EXPECT_EQ(middle(), resolvedColour(ns.bg));
    QMouseEvent release(QEvent::MouseButtonRelease, p, handle->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
    EXPECT_EQ(middle(), resolvedColour(ns.fg));
    b->close();
    settle();

    // The entry form's list: every column in NS:BROWSEGRID on NS:BROWSEGRIDF while selected.
    ctx->cursors().notes.rec().sysId = boat;
    ctx->request = ChangeRecord;
    NoteForm* form = openNoteForm(*ctx, nullptr, QString(), 1, 0);
    settle();
    ASSERT_NE(form, nullptr);
    auto* panel = form->findChild<LogListPanel*>();
    ASSERT_NE(panel, nullptr);
    form->findChild<QTabWidget*>()->setCurrentWidget(panel);
    settle();
    QTreeWidget* tree = panel->list();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    tree->setCurrentItem(tree->topLevelItem(1));
    settle();
    const int date = 0;   // right-aligned
    auto cell = [tree](int row, int col) { return tree->model()->index(row, col); };
    EXPECT_EQ(cellBack(tree, cell(1, date)), resolvedColour(ns.browseGridF));
    EXPECT_EQ(cellBack(tree, cell(0, date)), resolvedColour(ns.grb1));
    EXPECT_EQ(cell(1, 0).data(kSelectedTextRole).value<QColor>(), resolvedColour(ns.browseGrid));
    form->pressClose();
    settle();
}

TEST_F(LogWindowsLookTest, PreviewFollowsTheFormsSize)
{
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString path = dir.file(QStringLiteral("red.png"));
    ASSERT_TRUE(img.save(path));
    const int32_t entry = addEntry(QStringLiteral("Boat"));
    addLog(entry, dateFromParts(3, 1, 2024), QStringLiteral("Trip"), path);
    ctx->cursors().logFile.rec() = managers(*ctx).logFile.rec();
    ctx->request = ChangeRecord;
    LogForm* form = openLogForm(*ctx, nullptr, {});
    ASSERT_NE(form, nullptr);
    form->findChild<QTabWidget*>(QStringLiteral("CURRENTTAB"))->setCurrentIndex(2);
    QLabel* picture = form->picture();

    auto fits = [picture] {
        settle();
        const QSize room = picture->contentsRect().size();
        const QSize shown = picture->pixmap().deviceIndependentSize().toSize();
        EXPECT_LE(shown.width(), room.width());
        EXPECT_LE(shown.height(), room.height());
        // The aspect ratio kept, and one side filling its room.
        EXPECT_NEAR(double(shown.width()) / shown.height(), 4.0 / 3.0, 0.02);
        EXPECT_TRUE(shown.width() >= room.width() - 1 || shown.height() >= room.height() - 1);
        return shown;
    };
    form->resize(640, 560);
    const QSize small = fits();
    form->resize(900, 800);
    const QSize big = fits();
    EXPECT_GT(big.width(), small.width());
    // It stays where it is: the picture does not make the form grow.
    const QSize formSize = form->size();
    settle();
    EXPECT_EQ(form->size(), formSize);
    EXPECT_EQ(fits(), big);
    form->resize(640, 560);
    EXPECT_EQ(fits(), small);
    form->pressCancel();
    settle();
}

TEST_F(LogWindowsLookTest, FileDialogsStartWhereTheDrawerKeepsItsFiles)
{
    QDir(dir.path()).mkpath(QStringLiteral("logs"));
    QDir(dir.path()).mkpath(QStringLiteral("pictures"));
    const QString logs = dir.file(QStringLiteral("logs")), pictures = dir.file(QStringLiteral("pictures"));
    const QString doc = dir.file(QStringLiteral("logs/plan.txt"));
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString standardPictures = QFileInfo(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).isDir()
        ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)
        : QDir::homePath();
    struct Case {
        LogFileKind kind;
        QString current, logDir;
        uint8_t logDirImages;
        QString imageDir, start;
    } cases[] = {
        {LogFileKind::Document, doc, logs, 0, {}, doc},                                  // follows the document
        {LogFileKind::Document, QStringLiteral("gone.txt"), logs, 0, {}, logs},          // else the log folder
        {LogFileKind::Image, {}, logs, 1, pictures, logs},                               // pictures kept with the logs
        {LogFileKind::Image, {}, logs, 0, pictures, pictures},                           // else the program's picture folder
        {LogFileKind::Image, {}, {}, 1, {}, standardPictures},                           // else the pictures folder
        {LogFileKind::Image, {}, {}, 0, dir.file(QStringLiteral("none")), standardPictures},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        DrawerSettings ns;
        ns.logDir = c.logDir;
        ns.logDirImages = c.logDirImages;
        RegistrySettings r;
        r.defaultImageDir = c.imageDir;
        EXPECT_EQ(logFileStart(c.kind, c.current, ns, r), c.start);
    }
}

// A log time typed that is no time of day ("25:61", a sign) stays with the
// time fields' message, whether Enter or OK is pressed, and the log keeps
// its time.
TEST_F(LogWindowsLookTest, ALogTimeItCannotTakeStaysWithItsMessage)
{
    const int32_t entry = addEntry(QStringLiteral("Boat"));
    addLog(entry, dateFromParts(3, 1, 2024), QStringLiteral("Trip"));
    ctx->cursors().logFile.rec() = managers(*ctx).logFile.rec();
    ctx->cursors().logFile.rec().logTime = clockFromParts(10, 7);
    ctx->request = ChangeRecord;
    QPointer<LogForm> form = openLogForm(*ctx, nullptr, {});
    ASSERT_NE(form, nullptr);
    QWidget* time = form->findChild<QWidget*>(QStringLiteral("LOG:LOGTIME"));
    ASSERT_NE(time, nullptr);
    for (const char* typed : {"25:61", "-5"}) {
        SCOPED_TRACE(typed);
        time->setFocus();
        QMetaObject::invokeMethod(time, "selectAll");
        for (const QChar c : QString::fromLatin1(typed)) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(time, &key);
        }
        shown.clear();
        pressKey(time, Qt::Key_Return);
        settle();
        EXPECT_EQ(shown, QStringList{QStringLiteral("Invalid data: \"") + QString::fromLatin1(typed)
                                     + QStringLiteral("\" is not a time of day.|Type the time as 22:21:00, 22:21 or 10:21 PM.")});
        ASSERT_TRUE(form) << "Enter stored the log";
        form->pressOk();
        settle();
        ASSERT_TRUE(form && form->isVisible()) << "OK stored the log";
        EXPECT_EQ(time->property("text").toString(), QString::fromLatin1(typed));
    }
    form->pressCancel();
    settle();
    const std::vector<LogRow> stored = LogStore(program.storage(), program.tables()).entryLogs(entry, 0, 0);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].log.logTime, 0) << "the log keeps its time";
}

TEST_F(LogWindowsLookTest, LogFormNoteTimeStepAndHeaders)
{
    ctx->settings.registry.timeStep = 15;
    const int32_t entry = addEntry(QStringLiteral("Boat"));
    addLog(entry, dateFromParts(3, 1, 2024), QStringLiteral("Trip"));
    ctx->cursors().logFile.rec() = managers(*ctx).logFile.rec();
    ctx->cursors().logFile.rec().logTime = 10 * 360000 + 7 * 6000 + 1;   // 10:07
    ctx->cursors().logFile.rec().lrScroll = ctx->cursors().logFile.rec().udScroll = 0;
    ctx->request = ChangeRecord;
    LogForm* form = openLogForm(*ctx, nullptr, {});
    ASSERT_NE(form, nullptr);

    // The arrows step the time by the time step, from the step the time is in.
    auto* time = form->findChild<QLineEdit*>(QStringLiteral("LOG:LOGTIME"));
    ASSERT_NE(time, nullptr);
    const auto timeShown = [time] { return deformatTime(time->text(), u"T7B"); };
    pressKey(time, Qt::Key_Up);
    EXPECT_EQ(timeShown(), clockFromParts(10, 15));
    pressKey(time, Qt::Key_Down);
    EXPECT_EQ(timeShown(), clockFromParts(10, 0));
    time->setText(formatTime(clockFromParts(10, 7), u"T7B"));
    pressKey(time, Qt::Key_Down);
    EXPECT_EQ(timeShown(), clockFromParts(10, 0));

    time->setText(formatTime(clockFromParts(10, 0), u"T7B"));

    // The text's font and scroll bars follow the fixed-font box and the toggles, and OK keeps them.
    auto* note = form->findChild<QPlainTextEdit*>(QStringLiteral("LOG:LOGNOTE"));
    auto* lscroll = form->findChild<QPushButton*>(QStringLiteral("LSCROLL"));
    auto* uscroll = form->findChild<QPushButton*>(QStringLiteral("USCROLL"));
    ASSERT_TRUE(note && lscroll && uscroll);
    EXPECT_EQ(note->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(note->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    lscroll->click();
    uscroll->click();
    form->findChild<QCheckBox*>(QStringLiteral("LOG:FIXEDFONT"))->click();
    EXPECT_EQ(note->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(note->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(note->font().styleHint(), QFont::Monospace);
    form->pressOk();
    settle();
    const std::vector<LogRow> stored = LogStore(program.storage(), program.tables()).entryLogs(entry, 0, 0);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].log.lrScroll, 1);
    EXPECT_EQ(stored[0].log.udScroll, 1);
    EXPECT_EQ(stored[0].log.fixedFont, 1);
    EXPECT_EQ(stored[0].log.logTime, 10 * 360000 + 1);

    // The entry form's list: headers aligned as the layout gives them.
    ctx->cursors().notes.rec().sysId = entry;
    ctx->request = ChangeRecord;
    NoteForm* entryForm = openNoteForm(*ctx, nullptr, QString(), 1, 0);
    settle();
    ASSERT_NE(entryForm, nullptr);
    QTreeWidget* tree = entryForm->findChild<LogListPanel*>()->list();
    std::map<QString, int> align;
    for (int c = 0; c < tree->columnCount(); ++c)
        align[tree->headerItem()->text(c)] = tree->headerItem()->textAlignment(c) & Qt::AlignHorizontal_Mask;
    EXPECT_EQ(align[QStringLiteral("Date")], int(Qt::AlignHCenter));
    EXPECT_EQ(align[QStringLiteral("Description")], int(Qt::AlignLeft));
    EXPECT_EQ(align[QStringLiteral("Expense")], int(Qt::AlignLeft));
    EXPECT_EQ(align[QStringLiteral("Amount")], int(Qt::AlignHCenter));
    entryForm->pressClose();
    settle();
}

} // namespace

namespace {

// The entry form's list keeps the widths it was left with, in the drawer's list font.
TEST_F(LogWindowsLookTest, EntryFormListWidthsReadBackAsTheyWereLeft)
{
    ctx->settings.registry.lNoteFontName = QStringLiteral("DejaVu Sans");
    ctx->settings.registry.lNoteFontSize = 14;
    saveSettings(*ctx);
    const int32_t entry = addEntry(QStringLiteral("Boat"));
    addLog(entry, dateFromParts(3, 1, 2024), QStringLiteral("Trip"));
    auto widths = [&](bool widen) {
        ctx->cursors().notes.rec().sysId = entry;
        ctx->request = ChangeRecord;
        NoteForm* form = openNoteForm(*ctx, nullptr, QString(), 1, 0);
        settle();
        EXPECT_NE(form, nullptr);
        QTreeWidget* tree = form->findChild<LogListPanel*>()->list();
        EXPECT_EQ(tree->font().pointSize(), 14);
        if (widen)
            tree->setColumnWidth(2, tree->columnWidth(2) + 60);
        std::vector<int> w;
        for (int c = 0; c + 1 < tree->columnCount(); ++c)
            w.push_back(tree->columnWidth(c));
        form->pressClose();
        settle();
        return w;
    };
    const std::vector<int> first = widths(true);
    EXPECT_EQ(widths(false), first);
    EXPECT_EQ(widths(false), first);
}

} // namespace
