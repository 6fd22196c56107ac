#pragma once
// The calculator's token windows, on the calculator's context and modal to
// it: the token browse "Select a token to add to the clipboard" with its
// category filter, the parameter prompt "Enter formula parameter" asked for
// each marker of a copied token, and the token form that adds, changes, views
// or deletes one token (protected tokens are only viewed).
//
//   kn::openTokenBrowse(ctx, calculatorWindow, [](const QString& buffer, int leftArrow) {
//       if (buffer != kn::userCancelText() && !buffer.isEmpty()) typeIntoFormula(buffer);
//   });
#include "calculator/calctokens.h"
#include "core/registry/context.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace kn {

class LookBox;

// What the token windows reach beyond themselves; empty ones show their button disabled.
struct CalculatorServices {
    // Brw:Categories in select mode on ctx.cat (the drawer ctx.settings.settingsDrawer);
    // done gets 1 (the choice in ctx.cat) or 2.
    std::function<void(Context&, QWidget* parent, std::function<void(int response)> done)> categoryLookup;
    // Src:CallHelpDoc: opens the help document of that base name.
    std::function<void(Context&, const QString& document)> helpDoc;
};
CalculatorServices& calculatorServices();

// The per-context flag " No token prompts" (GLO:NOCALCPROMPTS).
struct CalculatorFlags {
    bool noCalcPrompts = false;
};

// Win:PromptTokParm: asks one parameter. done gets the trimmed answer,
// "UserCancel" for Cancel, or an empty text when the window is closed otherwise.
class TokenPrompt final : public QDialog {
    Q_OBJECT
public:
    TokenPrompt(Context& ctx, QWidget* parent, const QString& description, const QString& marker);
    QLineEdit* answerEdit() const { return m_answer; }
    QString answer() const { return m_result; }

private:
    QString m_result;
    QLineEdit* m_answer = nullptr;
};
void askTokenParameter(Context& ctx, QWidget* parent, const QString& description, const QString& marker,
                       std::function<void(const QString& answer)> done);

// Frm:CalcTokens for ctx.request (1 insert, 2 change, 3 delete, 6 view) on the
// token in ctx.cursors().calcTokens' buffer. Null when no window opened (a
// protected token's delete, refused with its message); done has been called
// then with 2 (cancelled).
class TokenForm final : public QDialog {
    Q_OBJECT
public:
    TokenForm(Context& ctx, QWidget* parent, int request, std::function<void(int response)> done);
    bool isViewOnly() const { return m_request == ViewRecord; }
    QWidget* control(const QString& name) const;
    void accept() override;
    void reject() override;
    void refresh();

private:
    void build();
    void lookupCategory();
    void finish(int response);

    Context& m_ctx;
    int m_request;
    uint8_t m_protected = 0;
    bool m_finished = false;
    bool m_choosing = false;   // the category lookup is open
    std::function<void(int)> m_done;
    CalcTokenRecord m_rec;
    QLineEdit* m_category = nullptr;
    QLabel* m_categoryName = nullptr;
    LookBox* m_categoryBox = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_description = nullptr;
    QSpinBox* m_leftArrow = nullptr;
    QCheckBox* m_protectedBox = nullptr;
    QPlainTextEdit* m_token = nullptr;
    QCheckBox* m_lrScroll = nullptr;
    QCheckBox* m_udScroll = nullptr;
    QCheckBox* m_fixedFont = nullptr;
    QPushButton* m_ok = nullptr;
};
TokenForm* openTokenForm(Context& ctx, QWidget* parent, int request, std::function<void(int response)> done);

// Brw:CalcTokens: done gets the token text with its parameters filled in (or
// "UserCancel") and the chosen token's left-arrow count.
class TokenBrowse final : public QDialog {
    Q_OBJECT
public:
    using Done = std::function<void(const QString& buffer, int leftArrow)>;
    TokenBrowse(Context& ctx, QWidget* parent, Done done);
    ~TokenBrowse() override;

    QTreeWidget* list() const { return m_list; }
    QWidget* control(const QString& name) const;
    // The token of the list's current row (false when the list is empty).
    bool currentToken(CalcTokenRecord& out) const;
    void selectRow(int row);
    void refill();
    // Copy token to workspace: fills the parameters, then closes.
    void copyToken();
    void setFilterCategory(int32_t id, const QString& name, bool noCategory);
    void filterOff();
    void reject() override;

private:
    void build();
    void followSelection();
    void askNext();
    void finish(const QString& buffer);
    void handBack(const QString& buffer);
    void callForm(int request);
    void chooseFilter(bool fromIdField);

    Context& m_ctx;
    Done m_done;
    int m_rememberedSettingsDrawer = 0;
    bool m_finished = false;
    bool m_copying = false;
    int32_t m_filterId = 0;
    bool m_noCategory = false;
    QString m_filterName;
    std::vector<CalcTokenRecord> m_rows;
    CalcTokenRecord m_copied;
    TokenFill m_fill;
    int m_nextMarker = 0;

    QLineEdit* m_filterCat = nullptr;
    QLabel* m_filterDesc = nullptr;
    LookBox* m_filterBox = nullptr;
    QPushButton* m_filterOff = nullptr;
    QTreeWidget* m_list = nullptr;
    QPlainTextEdit* m_token = nullptr;
};
TokenBrowse* openTokenBrowse(Context& ctx, QWidget* parent, TokenBrowse::Done done);

} // namespace kn
