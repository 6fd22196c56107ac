#pragma once
// Brw:Categories, the one category lookup of the program, and Frm:Categories,
// the form of one category. Both run on their caller's window context,
// window-modal to the caller, and report through a callback (never a nested
// event loop).
//
// The lookup:
//
//   ctx.request = kn::SelectRecord;   // 4; another request opens it as a plain browse
//   kn::openCategoryLookup(ctx, callerWidget, [&](int response) {
//       if (response == kn::RequestCompleted) use(ctx.cat);   // the chosen category
//   });
//
// It lists the categories of ctx.settings.settingsDrawer (the drawer whose
// settings were fetched last), headed "Calculator Tokens" for drawer 9.
#include "core/registry/context.h"
#include "core/startup/ui/selectcolor.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace kn {

using CategoryDone = std::function<void(int response)>;

class CategoriesBrowse;
class CategoryForm;

// Opens the lookup; returns it (it deletes itself when it closes).
CategoriesBrowse* openCategoryLookup(Context& ctx, QWidget* parent, CategoryDone done = {});
// Opens the category form for ctx.request (1 insert, 2 change, 3 delete, 6 view)
// on ctx.cat; drawer is the caller's current drawer (its colours). Null when
// no window opened (a delete is done at once); done has been called then.
CategoryForm* openCategoryForm(Context& ctx, QWidget* parent, int drawer, CategoryDone done = {});

class CategoriesBrowse final : public QDialog {
    Q_OBJECT
public:
    CategoriesBrowse(Context& ctx, QWidget* parent, CategoryDone done);
    ~CategoriesBrowse() override;

    int request() const { return m_request; }
    int drawer() const { return m_drawer; }
    QTreeWidget* list() const { return m_list; }
    QLabel* heading() const { return m_heading; }
    QPushButton* button(const QString& objectName) const;
    // The category of a row.
    const std::vector<CategoryRecord>& rows() const { return m_rows; }
    void selectRow(int row);

    void pressSelect();
    void pressInsert();
    void pressChange();
    void pressDelete();
    void pressClose();
    // Refills the list from the in-memory categories, keeping the selection.
    void refill(int32_t keepId = 0);
    // The form opened by Insert, Change or Delete while it is open.
    CategoryForm* openForm() const { return m_form; }

signals:
    void finishedWith(int response);

protected:
    void reject() override;

private:
    void build();
    void updateButtons();
    void callForm(int request);
    void finish(int response);
    int currentRow() const;

    Context& m_ctx;
    CategoryDone m_done;
    int m_request = 0;
    int m_drawer = 0;
    bool m_finished = false;
    std::vector<CategoryRecord> m_rows;
    QLabel* m_heading = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_insert = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_close = nullptr;
    QPointer<CategoryForm> m_form;
};

class CategoryForm final : public QDialog {
    Q_OBJECT
public:
    CategoryForm(Context& ctx, QWidget* parent, int drawer, CategoryDone done);
    ~CategoryForm() override;

    // The opening steps; false when no window opens.
    bool start();

    int request() const { return m_request; }
    QLineEdit* description() const { return m_description; }
    QPushButton* foregroundButton() const { return m_fore; }
    QPushButton* backgroundButton() const { return m_back; }
    QCheckBox* hiddenBox() const { return m_hidden; }
    QCheckBox* transparentBox() const { return m_transparent; }
    QLabel* colourTest() const { return m_test; }
    QLabel* foreName() const { return m_foreName; }
    QLabel* backName() const { return m_backName; }
    QPushButton* okButton() const { return m_ok; }

    void pressOk();
    void pressCancel();
    // The colour buttons: the program's colour dialog on the text or back colour.
    void chooseForeground();
    void chooseBackground();
    void refreshView();

    // The colour dialog (the program's by default); a cancelled one leaves
    // the colour as it was.
    ColourChoice colourDialog;

signals:
    void finishedWith(int response);

protected:
    void reject() override;

private:
    void build();
    void saveFields();
    void finish(int response);

    Context& m_ctx;
    int m_drawer = 0;
    CategoryDone m_done;
    int m_request = 0;
    bool m_finished = false;
    bool m_primed = false;
    DrawerSettings m_ns;
    QLabel* m_heading = nullptr;
    QLineEdit* m_description = nullptr;
    QPushButton* m_fore = nullptr;
    QPushButton* m_back = nullptr;
    QLabel* m_test = nullptr;
    QCheckBox* m_hidden = nullptr;
    QCheckBox* m_transparent = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_foreName = nullptr;
    QLabel* m_backName = nullptr;
};

} // namespace kn
