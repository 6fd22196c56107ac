// The print menu and the help window on real tables and a real settings file.
#include "drawers/drawerfixture.h"
#include "exchange/csv/ui/csvwindows.h"
#include "exchange/printhelp/labels.h"
#include "exchange/printhelp/ui/labelpreview.h"
#include "exchange/printhelp/ui/labelprint.h"
#include "exchange/printhelp/ui/printhelpwindows.h"

#include <QAction>
#include <QApplication>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <set>

namespace {

// Waits for a condition while the event loop runs, with a cap of a minute.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The preview of the menu's run, once it has opened (a minute at most): the
// labels are read on a thread of their own.
kn::LabelPreview* previewOf(QWidget* menu)
{
    waitFor([menu] { return menu->findChild<kn::LabelPreview*>() != nullptr; });
    return menu->findChild<kn::LabelPreview*>();
}

class PrintMenu : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        kn::printTags() = {[this] { return int(tagged.size()); }, [this](int32_t id) { return tagged.count(id) > 0; },
                           [this] { tagged.clear(); }};
    }
    void TearDown() override
    {
        kn::printTags() = {};
        ktest::settle();
        DrawerFixture::TearDown();
    }
    int32_t addContact(const char* name)
    {
        kn::NotesRecord r;
        r.nDate = 2;
        r.nName = QString::fromLatin1(name);
        r.address1 = QStringLiteral("1 Elm St");
        r.city = QStringLiteral("Salem");
        return addEntry(r);
    }
    template <class W>
    W* find(QWidget* w, const char* name)
    {
        return w->findChild<W*>(QString::fromLatin1(name));
    }
    kn::Settings reloaded()
    {
        kn::Context* c = program.contexts().start();
        kn::loadSettings(*c);
        kn::Settings s = c->settings;
        program.contexts().end(c);
        return s;
    }
    std::set<int32_t> tagged;
    ktest::TempDataDir logDir;
    ktest::MessageLogFile log{logDir.file(QStringLiteral("m.log"))};
};

TEST_F(PrintMenu, NothingTaggedDisablesPrinting)
{
    auto* w = kn::startPrintReports(program, QStringLiteral("2"));
    EXPECT_EQ(find<QLabel>(w, "MYEMAILTO")->text(), QStringLiteral("Please tag a set of contacts first"));
    EXPECT_FALSE(find<QPushButton>(w, "PRINTLABELS")->isEnabled());
    EXPECT_EQ(kn::startPrintReports(program, QStringLiteral("2")), w) << "one print menu at a time";
    w->close();
}

TEST_F(PrintMenu, ReturnLabelsNeedACountAndKeepTheTagsAlignmentIsSaved)
{
    tagged = {addContact("Ann"), addContact("Bo")};
    auto* w = kn::startPrintReports(program, QStringLiteral("2"));
    EXPECT_EQ(find<QLabel>(w, "MYEMAILTO")->text(), QStringLiteral("Tagged list of 2 Contacts"));
    find<QCheckBox>(w, "MAKERETRUNLABELS")->setChecked(true);
    find<QCheckBox>(w, "ADJUSTLABELSHEETALIGNMNET")->setChecked(true);
    find<QLineEdit>(w, "LABELSDOWN")->setText(QStringLiteral("-50"));
    find<QLineEdit>(w, "LABELSRIGHT")->setText(QStringLiteral("30"));
    find<QPushButton>(w, "PRINTLABELS")->click();
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0], QStringLiteral("Error/You must specify how many return labels to make!"));
    EXPECT_EQ(reloaded().registry.labelsDown, -50) << "saved when printing was attempted";
    EXPECT_EQ(reloaded().registry.labelsRight, 30);

    log.clear();
    find<QLineEdit>(w, "HOWMANY")->setText(QStringLiteral("35"));
    find<QPushButton>(w, "PRINTLABELS")->click();
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0], QStringLiteral("Warning/Only the first contact selected will be used for return labels!"));
    auto* preview = previewOf(w);
    ASSERT_TRUE(preview);
    QPointer<QWidget> menu(w);
    preview->close();
    ktest::settle();
    EXPECT_FALSE(menu) << "the print menu closes after the preview";
    EXPECT_EQ(tagged.size(), 2u) << "return labels keep the tags";
}

TEST_F(PrintMenu, OrdinaryLabelsClearTheTagsEvenWhenThePreviewIsClosed)
{
    tagged = {addContact("Ann")};
    auto* w = kn::startPrintReports(program, QStringLiteral("2"));
    find<QPushButton>(w, "PRINTLABELS")->click();
    auto* preview = previewOf(w);
    ASSERT_TRUE(preview);
    preview->close();
    ktest::settle();
    EXPECT_TRUE(tagged.empty());
    EXPECT_EQ(reloaded().registry.labelsDown, 0) << "an unchanged alignment is not written";
}

TEST_F(PrintMenu, ALongRunShowsItsProgressThenThePreview)
{
    for (int i = 0; i < 600; ++i)
        tagged.insert(addContact(QByteArray("C" + QByteArray::number(i)).constData()));
    auto* w = kn::startPrintReports(program, QStringLiteral("2"));
    find<QPushButton>(w, "PRINTLABELS")->click();
    kn::CsvProgressWindow* progress = w->progress();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->windowTitle(), QStringLiteral("Mailing labels"));
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->thermometer()->value(), 0);
    EXPECT_FALSE(w->findChild<kn::LabelPreview*>()) << "no preview before the labels are read";
    kn::LabelPreview* preview = previewOf(w);
    ASSERT_TRUE(preview);
    EXPECT_FALSE(w->progress());
    // Twenty sheets once the run is read to its end, drawn as they come into view.
    ASSERT_TRUE(waitFor([preview] { return preview->complete(); }));
    EXPECT_EQ(preview->sheetCount(), 20);
    ktest::settle();
    const int painted = preview->sheetsPainted();
    EXPECT_GE(painted, 1);
    EXPECT_LT(painted, 20);
    preview->showSheet(19);
    ktest::settle();
    EXPECT_GT(preview->sheetsPainted(), painted);
    preview->close();
    ktest::settle();
    EXPECT_TRUE(tagged.empty());
}

// The labels are read on a thread of their own: from the click to the
// preview holding every label, a sheet far down shown with its labels, the
// window's connection runs no statement (a page read there holds the window
// as long as the disk takes).
TEST_F(PrintMenu, TheLabelsAreReadOffTheWindowsThread)
{
    for (int i = 0; i < 300; ++i)
        tagged.insert(addContact(QByteArray("C" + QByteArray::number(i)).constData()));
    auto* w = kn::startPrintReports(program, QStringLiteral("2"));
    w->setEntriesASlice(50);
    static std::atomic<int> steps;
    steps = 0;
    sqlite3_progress_handler(program.storage().db().handle(), 1, [](void*) { ++steps; return 0; }, nullptr);
    find<QPushButton>(w, "PRINTLABELS")->click();
    kn::LabelPreview* preview = previewOf(w);
    ASSERT_TRUE(preview);
    ASSERT_TRUE(waitFor([preview] { return preview->complete(); }));
    const int withLabels = preview->sheetsPaintedWithLabels();
    preview->showSheet(8);
    // The sheet is painted blank, then again once its labels have come.
    ASSERT_TRUE(waitFor([&] { return preview->sheetsPaintedWithLabels() > withLabels; }));
    sqlite3_progress_handler(program.storage().db().handle(), 0, nullptr, nullptr);
    EXPECT_EQ(steps, 0);
    preview->close();
    ktest::settle();
}

// Cancel in the progress window ends the run as a closed preview does: no
// preview, the print menu closes, ordinary labels free the tags and return
// labels keep them.
TEST_F(PrintMenu, CancelWhileTheLabelsAreReadEndsTheRun)
{
    for (bool returnLabels : {true, false}) {
        tagged = {addContact("Ann"), addContact("Bo")};
        auto* w = kn::startPrintReports(program, QStringLiteral("2"));
        if (returnLabels) {
            find<QCheckBox>(w, "MAKERETRUNLABELS")->setChecked(true);
            find<QLineEdit>(w, "HOWMANY")->setText(QStringLiteral("99999"));
        }
        QPointer<QWidget> menu(w);
        find<QPushButton>(w, "PRINTLABELS")->click();
        ASSERT_TRUE(w->progress());
        w->progress()->cancelButton()->click();
        ktest::settle();
        EXPECT_FALSE(menu);
        EXPECT_EQ(tagged.size(), returnLabels ? 2u : 0u) << returnLabels;
        for (QWidget* top : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<kn::LabelPreview*>(top));
    }
}

// The printer set up in the print menu is the one the preview prints on, with
// the paper chosen there, always upright.
TEST_F(PrintMenu, ThePrinterSetUpIsThePreviewsPrinter)
{
    tagged = {addContact("Ann")};
    auto* w = kn::startPrintReports(program, QStringLiteral("2"));
    find<QPushButton>(w, "PRINTERSETUP")->click();
    auto* setup = w->findChild<QPrintDialog*>();
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->printer(), w->printer());
    auto* box = setup->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("&OK"));
    setup->reject();
    ktest::settle();
    // What the set-up dialog's OK leaves on the printer.
    w->printer()->setPageSize(QPageSize(QPageSize::A4));
    w->printer()->setPageOrientation(QPageLayout::Landscape);
    find<QPushButton>(w, "PRINTLABELS")->click();
    auto* preview = previewOf(w);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->printer(), w->printer());
    EXPECT_EQ(preview->printer()->pageLayout().pageSize().id(), QPageSize::A4);
    // Label stock is fed upright: the sheet keeps its orientation.
    EXPECT_EQ(preview->printer()->pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_EQ(preview->sheetCount(), 1);
    preview->close();
    ktest::settle();
}

// The words of a PDF file in reading order.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A long run shows its first sheet while the rest is still read: the sheets
// grow as the labels come in, printing waits for the whole run, and the
// sheets print as the labels read at once print them.
TEST_F(PrintMenu, TheFirstSheetShowsWhileTheRestIsReadAndPrintsTheSameSheets)
{
    for (int i = 0; i < 100; ++i) {
        const int32_t id = addContact(QByteArray("C" + QByteArray::number(1000 + (i * 37) % 100)).constData());
        if (i % 10 != 3)
            tagged.insert(id);
    }
    ktest::TempDataDir pdfs;
    const QString expectedPdf = pdfs.file(QStringLiteral("expected.pdf")), printedPdf = pdfs.file(QStringLiteral("printed.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        kn::prepareLabelPrinter(printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(expectedPdf);
        kn::paintAddressLabels(printer, kn::collectAddressLabels(program.storage(), [this](int32_t id) { return tagged.count(id) > 0; }, 0, 0),
                               0, 0);
    }
    auto* w = kn::startPrintReports(program, QStringLiteral("2"));
    w->setEntriesASlice(7);
    find<QPushButton>(w, "PRINTLABELS")->click();
    // One pass of the loop at a time runs the run's next slice: the preview
    // is seen as it opened, after the slice that found its first sheet.
    QElapsedTimer cap;
    cap.start();
    while (!w->preview() && cap.elapsed() < 60000)
        QCoreApplication::processEvents();
    kn::LabelPreview* preview = w->preview();
    ASSERT_TRUE(preview);
    EXPECT_FALSE(w->progress()) << "the preview takes the progress window's place";
    EXPECT_FALSE(preview->complete());
    EXPECT_LT(preview->sheetCount(), 3);
    auto* print = find<QPushButton>(preview, "PRINT");
    ASSERT_TRUE(print);
    EXPECT_FALSE(print->isEnabled()) << "printing waits for the whole run";
    ASSERT_TRUE(waitFor([preview] { return preview->complete(); }));
    EXPECT_EQ(preview->sheetCount(), 3);   // 90 labels, 30 a sheet
    EXPECT_TRUE(print->isEnabled());
    preview->showSheet(2);
    ktest::settle();
    preview->printer()->setOutputFormat(QPrinter::PdfFormat);
    preview->printer()->setOutputFileName(printedPdf);
    QPointer<QWidget> menu(w);
    preview->printSheets();
    ASSERT_TRUE(waitFor([&menu] { return menu.isNull(); }));
    const QString want = pdfText(expectedPdf);
    EXPECT_TRUE(want.contains(QStringLiteral("C1099"))) << want.toStdString();
    EXPECT_EQ(pdfText(printedPdf), want);
    EXPECT_TRUE(tagged.empty());
}

TEST_F(PrintMenu, HelpSettingsSavedByCloseNotByTheCloseBox)
{
    auto* help = kn::startMainHelp(program);
    find<QCheckBox>(help, "NOHELPONSTART")->setChecked(true);
    help->close();   // the window's close box
    ktest::settle();
    EXPECT_EQ(reloaded().registry.noHelpOnStart, 0);
    help = kn::startMainHelp(program);
    find<QCheckBox>(help, "NOHELPONSTART")->setChecked(true);
    find<QPushButton>(help, "CLOSE")->click();
    ktest::settle();
    EXPECT_EQ(reloaded().registry.noHelpOnStart, 1);
}

// The alignment offsets typed that are no number (a sign alone) are never
// saved as 0: printing asks the window kit first, which says so and keeps
// them, whether or not the field has the focus.
TEST_F(PrintMenu, AnOffsetThatIsNoNumberIsSaidAndNeverSaved)
{
    tagged = {addContact("Ann")};
    auto* w = kn::startPrintReports(program, QStringLiteral("2"));
    find<QCheckBox>(w, "ADJUSTLABELSHEETALIGNMNET")->setChecked(true);
    find<QLineEdit>(w, "LABELSRIGHT")->setText(QStringLiteral("30"));
    find<QPushButton>(w, "PRINTLABELS")->click();
    ktest::settle();
    ASSERT_EQ(reloaded().registry.labelsRight, 30);
    if (auto* preview = w->findChild<kn::LabelPreview*>())
        preview->close();
    ktest::settle();
    tagged = {addContact("Bo")};   // the labels printed cleared the tags
    w = kn::startPrintReports(program, QStringLiteral("2"));
    find<QCheckBox>(w, "ADJUSTLABELSHEETALIGNMNET")->setChecked(true);
    find<QLineEdit>(w, "LABELSRIGHT")->setText(QStringLiteral("-"));
    log.clear();
    find<QPushButton>(w, "PRINTLABELS")->click();
    ktest::settle();
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0], QStringLiteral("Invalid data/\"-\" is not a whole number from -99999 to 99999."));
    EXPECT_EQ(find<QLineEdit>(w, "LABELSRIGHT")->text(), QStringLiteral("-"));
    EXPECT_FALSE(w->findChild<kn::LabelPreview*>()) << "printed";
    EXPECT_EQ(reloaded().registry.labelsRight, 30);
    w->close();
}

} // namespace
