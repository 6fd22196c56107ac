// The category lookup and form, offscreen, over real SQLite files, through
// the main window and the entry form.
#include "drawers/categories/ui/categoriesbrowse.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "drawers/categories/categories.h"
#include "drawers/categories/ui/categorieswiring.h"
#include "drawers/startupdata.h"
#include "drawers/ui/mainwindow.h"
#include "notes/ui/noteform.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kn;

namespace {

using ktest::q;
constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kYellow = 0x00FFFF;

using ktest::settle;

// Runs each test through the windows of a program on its own temporary directory. Starting and
// stopping are separate from SetUp and TearDown, so a test can stop the program and start another
// on the same files. Messages are read from a log file, not caught by a hook.
class CategoriesUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMessageHook({});
        appPaths().dataPath = dir.path();
        appPaths().iniPath = dir.file(QStringLiteral("Kestrelon.ini"));
        startProgram();
    }
    void TearDown() override
    {
        stopProgram();
    }

    // The settings are loaded before the main window is built on the context. The log is cleared
    // last, so messages() holds only what was said after the start.
    void startProgram()
    {
        program = std::make_unique<Program>();
        ASSERT_TRUE(program->openData(dir.path()));
        ctx = program->contexts().start();
        loadSettings(*ctx);
        MainWindowServices services;
        wireEntryForms(services);
        main = std::make_unique<MainWindow>(*ctx, std::move(services));
        main->start();
        settle();
        log.clear();
    }
    // Windows go before what they point into: open dialogs are rejected, settle lets them finish,
    // then the main window and last the program are destroyed. ctx dangles until startProgram sets
    // it again.
    void stopProgram()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                d->reject();
        settle();
        main.reset();
        program.reset();
    }

    QStringList messages() const { return log.messages(); }

    // Opens the lookup in the mode given by request, which is passed through the context. The call
    // does not wait: the answer is written through the pointer when the browse closes, so the int
    // must outlive it. The browse shows the drawer whose settings were fetched last.
    CategoriesBrowse* lookup(int request, int* answer)
    {
        ctx->request = uint8_t(request);
        return openCategoryLookup(*ctx, main.get(), [answer](int r) { *answer = r; });
    }

    // Adds "Urgent", red on yellow, to drawer 3 through the lookup and its form.
    int32_t addUrgent()
    {
        getNSettings(ctx->settings, 3);
        int answer = 0;
        CategoriesBrowse* b = lookup(SelectRecord, &answer);
        b->pressInsert();
        CategoryForm* f = b->openForm();
        EXPECT_NE(f, nullptr);
        if (!f)
            return 0;
        EXPECT_EQ(f->windowTitle(), q("Category may be added"));
        EXPECT_EQ(f->foreName()->text(), q("Black"));
        EXPECT_EQ(f->backName()->text(), q("White"));
        // Takes the place of the colour dialog and answers at once. The title tells the two calls
        // apart: one with "Foreground" gets red, the other yellow.
        f->colourDialog = [](int32_t, const QString& title, std::function<void(int32_t)> chosen) {
            chosen(title.contains(QLatin1String("Foreground")) ? kRed : kYellow);
        };
        f->description()->setText(q("Urgent"));
        f->chooseForeground();
        f->chooseBackground();
        f->pressOk();
        settle();
        EXPECT_EQ(b->rows().size(), 2u);   // "-- no category --" and Urgent
        int32_t id = 0;
        // The new id is found by name and stays 0 if the row is missing.
        for (const auto& c : b->rows())
            if (c.decription == q("Urgent"))
                id = c.sysId;
        // Saving in the form does not answer the lookup. Closing it without a selection still
        // gives RequestCancelled, though the category is kept.
        b->pressClose();
        settle();
        EXPECT_EQ(answer, RequestCancelled);
        return id;
    }

    // The order matters: log needs dir for its path, and main, declared last, is destroyed before
    // the program it works on.
    ktest::TempDataDir dir;
    ktest::MessageLogFile log{dir.file(QStringLiteral("messages.log"))};
    std::unique_ptr<Program> program;
    Context* ctx = nullptr;
    std::unique_ptr<MainWindow> main;
};

TEST_F(CategoriesUiTest, LookupSelectsAndCloseAnswersByMode)
{
    getNSettings(ctx->settings, 3);
    int answer = 0;
    CategoriesBrowse* b = lookup(SelectRecord, &answer);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->windowModality(), Qt::WindowModal);
    EXPECT_EQ(b->heading()->text(), ctx->settings.ns.nName);
    ASSERT_EQ(b->rows().size(), 1u);   // the drawer's "-- no category --" row
    EXPECT_TRUE(b->button(q("SELECT"))->isVisibleTo(b));
    b->pressClose();
    EXPECT_EQ(answer, RequestCancelled);

    b = lookup(SelectRecord, &answer);
    b->selectRow(0);
    b->pressSelect();
    EXPECT_EQ(answer, RequestCompleted);
    // Select leaves the chosen record in ctx->cat; -3 is the id of drawer 3's own row.
    EXPECT_EQ(ctx->cat.sysId, -3);

    b = lookup(ChangeRecord, &answer);   // not a lookup: Close completes, Select is never shown
    EXPECT_FALSE(b->button(q("SELECT"))->isVisibleTo(b));
    b->pressClose();
    EXPECT_EQ(answer, RequestCompleted);
    settle();

    getNSettings(ctx->settings, 9);
    b = lookup(SelectRecord, &answer);
    EXPECT_EQ(b->heading()->text(), q("Calculator Tokens"));
    b->pressClose();
    settle();
}

TEST_F(CategoriesUiTest, NoCategoryRowOpensViewOnly)
{
    getNSettings(ctx->settings, 3);
    int answer = 0;
    CategoriesBrowse* b = lookup(SelectRecord, &answer);
    b->selectRow(0);
    b->pressChange();
    CategoryForm* f = b->openForm();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), q("Category may not be changed or deleted"));
    EXPECT_FALSE(f->okButton()->isEnabled());
    EXPECT_TRUE(f->description()->isReadOnly());
    f->pressCancel();
    settle();
    b->pressDelete();   // Delete of it opens the same view-only form and deletes nothing
    ASSERT_NE(b->openForm(), nullptr);
    EXPECT_EQ(b->openForm()->windowTitle(), q("Category may not be changed or deleted"));
    b->openForm()->pressCancel();
    settle();
    // Still one row after Change and Delete, both of which ended in a cancelled form.
    EXPECT_EQ(b->rows().size(), 1u);
    b->pressClose();
    settle();
}

TEST_F(CategoriesUiTest, UrgentColoursItsEntriesSurvivesARestartAndCannotGoWhileUsed)
{
    const int32_t id = addUrgent();
    ASSERT_GT(id, 0);

    // A new note takes it through the entry form's category button.
    main->selectDrawer(3);
    settle();
    qobject_cast<QAbstractButton*>(main->control(q("INSERT")))->click();
    settle();
    NoteForm* form = main->findChild<NoteForm*>();
    ASSERT_NE(form, nullptr);
    form->field(NoteField::Name)->setText(q("Pay the rent"));
    // A category id that names no category opens the lookup.
    form->field(NoteField::Category)->setText(q("999"));
    // setText does not raise editingFinished, so the test emits it to act as leaving the field.
    emit form->field(NoteField::Category)->editingFinished();
    settle();
    CategoriesBrowse* b = form->findChild<CategoriesBrowse*>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->request(), SelectRecord);
    b->pressClose();
    // The closed lookup has to be gone before the next one opens, or findChild could return the
    // old one.
    settle();
    form->categoryButton()->click();
    settle();
    b = form->findChild<CategoriesBrowse*>();
    ASSERT_NE(b, nullptr);
    // The row is found by id, so the test does not depend on the order of the list.
    for (int r = 0; r < int(b->rows().size()); ++r)
        if (b->rows()[size_t(r)].sysId == id)
            b->selectRow(r);
    b->pressSelect();
    settle();
    EXPECT_EQ(form->categoryText()->text(), q("Urgent"));
    form->pressOk();
    settle();

    // Its row in the main list is red on yellow.
    auto& model = main->logic().model();
    // After OK the notes cursor of the context still holds the saved entry, and its id leads to
    // the row.
    const int row = model.rowOfSysId(ctx->cursors().notes.rec().sysId);
    ASSERT_GE(row, 0);
    EXPECT_EQ(model.entryAt(row).category, id);
    const ListRow listed = model.formattedRow(row);
    // The entry carries the category's id; the colours come from the category record.
    EXPECT_EQ(listed.nameColours.normalFg, kRed);
    EXPECT_EQ(listed.nameColours.normalBg, kYellow);

    // It survives a restart.
    stopProgram();
    // Everything taken from the old program, such as form, model and b, is dead from here. Only id
    // is carried over.
    startProgram();
    const auto cat = program->tables().categories.find([id](const CategoryRecord& c) { return c.sysId == id; });
    ASSERT_TRUE(cat.has_value());
    EXPECT_EQ(cat->decription, q("Urgent"));
    EXPECT_EQ(cat->categoryType, 3);
    EXPECT_EQ(cat->foreColor, kRed);
    EXPECT_EQ(cat->backColor, kYellow);

    // It cannot be deleted while the entry uses it.
    getNSettings(ctx->settings, 3);
    int answer = 0;
    b = lookup(SelectRecord, &answer);
    for (int r = 0; r < int(b->rows().size()); ++r)
        if (b->rows()[size_t(r)].sysId == id)
            b->selectRow(r);
    b->pressDelete();
    settle();
    // For an ordinary row Delete asks in a message and opens no form, unlike the "-- no category
    // --" row.
    EXPECT_EQ(b->openForm(), nullptr);
    const QStringList said = messages();
    // The log was cleared at the restart, so it holds just these two. The second shows that the
    // question was answered with yes, since the refusal comes when the delete is tried.
    ASSERT_EQ(said.size(), 2) << said.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(said[0], q("Confirm Delete/Are you sure you want to delete the highlighted record?"));
    EXPECT_TRUE(said[1].startsWith(q("Referential Integrity Delete Error/This record is referenced from the file")));
    EXPECT_EQ(b->rows().size(), 2u);
    b->pressClose();
    settle();
}

TEST_F(CategoriesUiTest, CancellingTheColourDialogKeepsTheColour)
{
    const int32_t id = addUrgent();
    getNSettings(ctx->settings, 3);
    int answer = 0;
    CategoriesBrowse* b = lookup(SelectRecord, &answer);
    for (int r = 0; r < int(b->rows().size()); ++r)
        if (b->rows()[size_t(r)].sysId == id)
            b->selectRow(r);
    b->pressChange();
    CategoryForm* f = b->openForm();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), q("Category may be changed"));

    // The real colour dialog: it opens window-modal over the form without
    // waiting, and Cancel keeps the colours.
    for (void (CategoryForm::*choose)() : {&CategoryForm::chooseForeground, &CategoryForm::chooseBackground}) {
        (f->*choose)();
        // A QPointer turns null when its dialog is destroyed. The last check of each pass proves
        // that, so the second pass cannot find the first dialog again.
        QPointer<QColorDialog> d = f->findChild<QColorDialog*>();
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->windowModality(), Qt::WindowModal);
        d->reject();
        settle();
        EXPECT_FALSE(d);
    }
    // The form edits ctx->cat directly, so the record can be checked while the form is open.
    EXPECT_EQ(ctx->cat.foreColor, kRed);
    EXPECT_EQ(ctx->cat.backColor, kYellow);

    // Transparent: "T" on the back button, which is disabled; clearing turns the back white.
    f->transparentBox()->setChecked(true);
    EXPECT_EQ(f->backgroundButton()->text(), q("T"));
    EXPECT_FALSE(f->backgroundButton()->isEnabled());
    EXPECT_EQ(f->backName()->text(), q("Transparent color"));
    f->transparentBox()->setChecked(false);
    EXPECT_EQ(ctx->cat.backColor, kWhite);
    QDir().mkpath(q("/tmp/shots"));
    // Clearing the box left white, so yellow is put back in the record by hand, and refreshView
    // brings it to the form.
    ctx->cat.backColor = kYellow;
    f->refreshView();
    f->grab().save(q("/tmp/shots/category-form.png"));
    b->grab().save(q("/tmp/shots/categories-browse.png"));
    f->pressCancel();
    settle();
    // Read from the table, not from ctx->cat, which the form has been changing.
    const auto kept = program->tables().categories.find([id](const CategoryRecord& c) { return c.sysId == id; });
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->backColor, kYellow);   // a cancelled form writes nothing
    b->pressClose();
    settle();
}

} // namespace
