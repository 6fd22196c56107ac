// Every help button of every window, opened as the program opens it and wired
// as the program wires it: a click hands the built help document of its
// window to the desktop launcher.
#include "calculator/ui/calculatorwindow.h"
#include "calculator/ui/tokenwindows.h"
#include "core/look/ui/helpbutton.h"
#include "core/util/ui/desktoplauncher.h"
#include "dates/appointments/ui/appointmentsbrowse.h"
#include "dates/ui/dayviewwindow.h"
#include "drawers/categories/ui/categoriesbrowse.h"
#include "drawers/drawerfixture.h"
#include "drawers/tags/ui/tagactions.h"
#include "drawers/threadsview/ui/threadsview.h"
#include "drawers/ui/mainwindow.h"
#include "exchange/csv/ui/csvwindows.h"
#include "exchange/printhelp/helpdocs.h"
#include "exchange/printhelp/ui/helpfixture.h"
#include "exchange/printhelp/ui/printhelpwiring.h"
#include "notes/ui/noteform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

namespace {

using ktest::q;

using ktest::builtProgramFolder;
using ktest::RecordingLauncher;

// Opens the program's windows one after another, presses the button named HELP in each and
// compares the file name that reached the launcher. SetUp points the global help folder at the
// built documents, installs the recording launcher and wires the real service objects of the
// windows; TearDown closes the windows first and then empties those globals. pressHelp carries
// most tests: it returns a file name or a phrase saying why nothing was pressed, so one string
// comparison covers both outcomes. Windows must be opened after the wiring, as an unwired program
// shows its help buttons disabled.
class EveryHelpButton : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        folder = builtProgramFolder();
        // A fatal failure in SetUp keeps the test body from running, while TearDown still follows.
        ASSERT_FALSE(folder.isEmpty()) << "the help documents were not built";
        kn::setHelpDocFolder(folder);
        kn::setLauncher(&launcher);
        // The tests work in drawer 2, so its settings are loaded before a window opens.
        ctx->currentDrawer = 2;
        kn::getNSettings(ctx->settings, 2);
        kn::wirePrintHelp(program, mainServices, kn::calculatorServices(), kn::threadsViewServices(), kn::noteFormServices());
    }
    void TearDown() override
    {
        // The list is a copy, so windows may vanish while it is walked. They are closed and their
        // events run while the services and the launcher are still in place.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        ktest::settle();
        kn::helpDocEntry() = {};
        kn::calculatorServices().helpDoc = {};
        kn::threadsViewServices().helpDoc = {};
        kn::noteFormServices().help = {};
        kn::printTags() = {};
        kn::setLauncher(nullptr);
        kn::setHelpDocFolder(QString());
        DrawerFixture::TearDown();
    }
    // Clicks the window's help button; the document it opened, or why none.
    QString pressHelp(QWidget* window)
    {
        auto* help = window ? window->findChild<QAbstractButton*>(QStringLiteral("HELP")) : nullptr;
        if (!help)
            return q("no help button");
        if (!help->isEnabled())
            return q("help button disabled");
        // Launches from earlier presses are dropped, so the answer describes this click alone.
        launcher.opened.clear();
        help->click();
        ktest::settle();
        QStringList files;
        for (const QUrl& u : launcher.opened)
            files << QFileInfo(u.toLocalFile()).fileName();
        // Two launches from one click would read as two names joined by a plus and so fail the
        // comparison; no launch gives an empty string.
        return files.join(q(" + "));
    }
    QString folder;
    RecordingLauncher launcher;
    // Built from the base fixture's folder, which exists by then because bases are constructed
    // before members.
    ktest::MessageLogFile messages{dir.file(QStringLiteral("messages.log"))};
    kn::MainWindowServices mainServices;
};

TEST_F(EveryHelpButton, OpensTheDocumentOfItsWindow)
{
    addCategory(5, 2, q("Work"));
    const QString csv = dir.file(q("in.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\"MYN:FirstName\"\r\n\"ann\"\r\n");
    f.close();
    // A copy of the global file dialogs, put back at the end. The replacement answers with the
    // prepared file at once, so the import does not wait for a user.
    const kn::CsvFileDialogs savedDialogs = kn::csvFileDialogs();
    kn::csvFileDialogs().chooseImport = [&](QWidget*) { return csv; };

    // The openers are stored as functions so that a window opens only on its turn, right after the
    // request or record it depends on has been set.
    const struct {
        const char* window;
        std::function<QWidget*()> open;
        const char* document;
    } cases[] = {
        {"categories browse", [&] { return kn::openCategoryLookup(*ctx, nullptr); }, "Drawers.pdf"},
        {"category form",
         [&] {
             // The dereference relies on the category with number 5 having been added at the top
             // of the test.
             ctx->cat = *program.tables().categories.find([](const kn::CategoryRecord& r) { return r.sysId == 5; });
             ctx->request = kn::ChangeRecord;
             return kn::openCategoryForm(*ctx, nullptr, 2);
         },
         "Drawers.pdf"},
        {"tag lists", [&] { return kn::openTagSetBrowse(*ctx, nullptr, {}); }, "Drawers.pdf"},
        {"day view", [&] { return kn::startDayView(program, day(2024, 3, 13), ctx->threadNumber()); }, "Drawers.pdf"},
        {"appointments browse", [&] { return kn::openAppointmentsBrowse(*ctx, nullptr); }, "Options.pdf"},
        {"contact export", [&] { return new kn::ExportWindow(*ctx, nullptr, {}); }, "Drawers.pdf"},
        {"contact import",
         [&] {
             // importData hands its window back through the last argument; if it opened none, the
             // pointer stays null and the assertion in the loop reports it.
             kn::ImportWindow* w = nullptr;
             kn::importData(*ctx, nullptr, {}, {}, &w);
             return w;
         },
         "Drawers.pdf"},
        {"threads view", [&] { return kn::startThreadsView(program); }, "Drawers.pdf"},
        {"calculator", [&] { return kn::startCalculator(program, q("9")); }, "Calculator.pdf"},
        {"token browse", [&] { return kn::openTokenBrowse(*ctx, nullptr, {}); }, "Calculator.pdf"},
        {"token form",
         [&] {
             ctx->cursors().calcTokens.clear();
             return kn::openTokenForm(*ctx, nullptr, kn::InsertRecord, {});
         },
         "Calculator.pdf"},
        {"entry form",
         [&] {
             ctx->request = kn::InsertRecord;
             return kn::openNoteForm(*ctx, nullptr, QString(), 2, 0, {});
         },
         "Drawers.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        // The guarded pointer turns null if the window is deleted meanwhile, which is why it is
        // tested again before closing.
        QPointer<QWidget> w = c.open();
        ASSERT_TRUE(w);
        w->show();
        ktest::settle();
        EXPECT_EQ(pressHelp(w), q(c.document));
        if (w)
            w->close();
        ktest::settle();
    }
    kn::csvFileDialogs() = savedDialogs;
}

TEST_F(EveryHelpButton, TheTagListNameAndTheHelpTopics)
{
    // The tag list's name window is modal to the browse: help opens from it too.
    QPointer<QDialog> browse = kn::openTagSetBrowse(*ctx, nullptr, {});
    ASSERT_TRUE(browse);
    browse->findChild<QAbstractButton*>(q("INSERT"))->click();
    // The click returns with the name window still open, so it can be found among the children of
    // the browse.
    auto* name = browse->findChild<QDialog*>(q("ST::UpdateTagSet"));
    ASSERT_TRUE(name);
    const QString fromName = pressHelp(name);
    // The modal name window is dismissed before the result is compared and before the browse
    // behind it is closed.
    name->reject();
    EXPECT_EQ(fromName, q("Drawers.pdf"));
    browse->close();

    // Every topic of the help window opens its document.
    kn::MainHelpWindow* help = kn::startMainHelp(program);
    auto* list = help->findChild<QListWidget*>(q("BROWSE:1"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 6);
    for (int row = 0; row < list->count(); ++row) {
        list->setCurrentRow(row);
        launcher.opened.clear();
        help->findChild<QAbstractButton*>(q("SELECT:2"))->click();
        ASSERT_EQ(launcher.opened.size(), 1) << row;
        // The row keeps the document's base name as user data, apart from the text it displays,
        // and the expected path is built from that.
        EXPECT_EQ(launcher.opened[0].toLocalFile(), QDir(folder).filePath(list->item(row)->data(Qt::UserRole).toString() + q(".pdf")));
    }
    help->close();
}

// F1 presses the help button in every window, with the window look (which
// gives it F1 as well) or without it: one F1 key in each, never two that would
// cancel each other out.
TEST_F(EveryHelpButton, F1OnceInEachWindow)
{
    QPointer<QWidget> dressed = kn::openCategoryLookup(*ctx, nullptr);
    QPointer<QWidget> plain = kn::openTagSetBrowse(*ctx, nullptr, {});
    for (QWidget* w : {dressed.data(), plain.data()}) {
        ASSERT_TRUE(w);
        int f1 = 0;
        // Qt treats a key held by two active shortcuts as ambiguous and triggers neither, so the
        // count has to be exactly 1.
        for (QShortcut* sc : w->findChildren<QShortcut*>())
            f1 += sc->key() == QKeySequence(Qt::Key_F1) ? 1 : 0;
        EXPECT_EQ(f1, 1) << w->objectName().toStdString();
        w->close();
    }
}

TEST_F(EveryHelpButton, DisabledOnlyWhereTheWindowSaysSo)
{
    // A category shown for viewing only keeps its help button disabled.
    addCategory(5, 2, q("Work"));
    ctx->cat = *program.tables().categories.find([](const kn::CategoryRecord& r) { return r.sysId == 5; });
    // The request is set before the form opens, since the form takes its mode from the context.
    ctx->request = kn::ViewRecord;
    QPointer<kn::CategoryForm> form = kn::openCategoryForm(*ctx, nullptr, 2);
    ASSERT_TRUE(form);
    EXPECT_EQ(pressHelp(form), q("help button disabled"));
    form->close();

    // Without the entry point (a program that wired no help) every help button is disabled.
    kn::helpDocEntry() = {};
    QPointer<kn::CategoriesBrowse> browse = kn::openCategoryLookup(*ctx, nullptr);
    EXPECT_EQ(pressHelp(browse), q("help button disabled"));
    browse->close();
}

} // namespace
