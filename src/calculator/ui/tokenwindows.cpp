/*
 * Lets the user choose, edit and fill in calculator tokens. TokenBrowse lists the records and
 * opens a TokenForm to view, add, change or delete one. To copy a token it asks for its markers
 * one after another with TokenPrompt, then hands the finished text to its caller. The windows are
 * window-modal but do not block: answers come back through callbacks, which hold a QPointer
 * because the asking window may be gone. The windows share the Context, where the cursor's record
 * buffer, the chosen category, the request and the response pass between them, so these must be
 * set before the next window is opened.
 */
#include "calculator/ui/tokenwindows.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/look/ui/lookcontrols.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/ui/windowplace.h"
#include "core/registry/ui/windowsetup.h"
#include "core/startup/program.h"
#include "core/util/ui/typedfield.h"
#include "platform/ui/systemcolour.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kn {

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }
const QString kInformation = QStringLiteral("ICON:Asterisk");
constexpr int kPromptAnswerMax = 199;

// Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press one
// by accident. With that off, Enter goes to the button a window names with setDefault. An empty
// tip sets no tooltip.
QPushButton* button(const char* text, const char* name, const char* tip, QKeySequence key = {})
{
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(QString::fromUtf8(name));
    if (*tip)
        b->setToolTip(QString::fromUtf8(tip));
    if (!key.isEmpty())
        b->setShortcut(key);
    b->setAutoDefault(false);
    return b;
}

// The edit pop-up menu of a line: the chosen item acts on its whole value.
void addEditMenu(QLineEdit* edit)
{
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    // The line is also the connection's context, so the handler goes away with it. Cut passes both
    // the copy and the clear test below, and Paste replaces the whole value, cut to the line's
    // maximum length.
    QObject::connect(edit, &QWidget::customContextMenuRequested, edit, [edit](const QPoint& at) {
        QMenu menu(edit);
        for (const char* item : {"Cut", "Copy", "Paste", "Delete", "Select All"})
            menu.addAction(QLatin1String(item));
        const QAction* a = menu.exec(edit->mapToGlobal(at));
        if (!a)
            return;
        const QString item = a->text();
        QClipboard* cb = QGuiApplication::clipboard();
        if (item == u"Copy" || item == u"Cut")
            cb->setText(edit->text());
        if (item == u"Cut" || item == u"Delete")
            edit->clear();
        if (item == u"Paste")
            edit->setText(cb->text());
        edit->setFocus();
        if (item == u"Select All")
            edit->selectAll();
    });
}

// Finds a category by its number. 0 stands for "no category" and is answered without a search; a
// number that names none gives nullopt as well, so callers that must tell the two apart test for 0
// themselves.
std::optional<CategoryRecord> categoryById(Context& ctx, int32_t id)
{
    if (id == 0)
        return std::nullopt;
    return ctx.program().tables().categories.find([id](const CategoryRecord& c) { return c.sysId == id; });
}

// Does nothing when no help service is set.
void openHelp(Context& ctx)
{
    if (const auto& help = calculatorServices().helpDoc)
        help(ctx, s("Calculator"));
}

// A token text holds at most 999 characters; what is cut is said.
void limitTokenText(QPlainTextEdit* text)
{
    // With 1010 characters pasted, the first 999 stay and the message reports 1010 - 999 = 11 left
    // out.
    const QString t = text->toPlainText();
    if (t.size() <= kTokenTextMax)
        return;
    // This runs on textChanged, so without the block setting the shortened text would call it
    // again.
    const QSignalBlocker block(text);
    text->setPlainText(t.left(kTokenTextMax));
    text->moveCursor(QTextCursor::End);
    myMessage(s("A token's formula holds at most ") + QString::number(kTokenTextMax) + s(" characters: the last ")
                  + QString::number(t.size() - kTokenTextMax) + s(" characters were left out."),
              formulaErrorCaption(), kInformation);
}

} // namespace

// One set of services for the whole program, made on first use and returned by reference so that
// the start-up code can fill it in. The windows look at it while they are built to enable their
// Help and lookup buttons, so a service set later does not enable them in a window already open.
CalculatorServices& calculatorServices()
{
    static CalculatorServices services;
    return services;
}

// ---- Win:PromptTokParm -------------------------------------------------------

TokenPrompt::TokenPrompt(Context& ctx, QWidget* parent, const QString& description, const QString& marker)
    : QDialog(parent)
{
    // The marker supplies both the window title and the prompt line, with a general title when it
    // has no caption. The dialog's outcome is left in m_result, where askTokenParameter picks it
    // up.
    setObjectName(s("PromptTokParm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    const QString caption = promptCaption(marker);
    setWindowTitle(caption.isEmpty() ? s("Enter formula parameter") : caption);
    auto* root = new QVBoxLayout(this);
    auto* docs = new QLabel(description);
    docs->setObjectName(s("PROMPTDOCS"));
    docs->setWordWrap(true);
    auto* prompt = new QLabel(promptText(marker));
    prompt->setObjectName(s("PROMPT1"));
    m_answer = new QLineEdit;
    m_answer->setObjectName(s("THERESULT"));
    m_answer->setMaxLength(kPromptAnswerMax);
    addEditMenu(m_answer);
    root->addWidget(docs);
    root->addWidget(prompt);
    root->addWidget(m_answer);
    for (const char* line : {"Enter a value then select OK", "OR leave blank to allow an expression to be entered later",
                             "OR select cancel to abort this formula"})
        root->addWidget(new QLabel(QString::fromUtf8(line)));
    auto* row = new QHBoxLayout;
    auto* ok = button("&OK", "OK", "");
    auto* cancel = button("&Cancel", "CANCEL", "");
    ok->setDefault(true);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    root->addLayout(row);
    // Blank input gives an empty answer, which differs from the cancel text below: blank leaves
    // the parameter for later, cancel gives up the token.
    connect(ok, &QPushButton::clicked, this, [this] {
        m_result = m_answer->text().trimmed();
        QDialog::accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_result = userCancelText();
        QDialog::reject();
    });
    prepareWindow(this, ctx);
    setUpWindow(this, {.place = s("Win:PromptTokParm"), .near = parent});
    // A description that wraps needs the height of all its lines at the
    // window's width; a window's minimum height takes no account of that, so
    // the description would be cut at top and bottom.
    layout()->activate();
    // A layout without height-for-width answers -1, which fails this test and leaves the size as
    // it is.
    if (const int need = heightForWidth(width()); need > height()) {
        // Raised along with the size, so that the window cannot be made lower than its text again.
        setMinimumHeight(need);
        resize(width(), need);
    }
}

void askTokenParameter(Context& ctx, QWidget* parent, const QString& description, const QString& marker,
                       std::function<void(const QString& answer)> done)
{
    auto* p = new TokenPrompt(ctx, parent, description, marker);
    // finished is emitted for OK and Cancel alike, so done is called in both cases and has only
    // the answer to tell them apart.
    QObject::connect(p, &QDialog::finished, p, [p, done = std::move(done)](int) { done(p->answer()); });
    p->open();
    p->answerEdit()->setFocus();
}

// ---- Frm:CalcTokens ------------------------------------------------------------

TokenForm* openTokenForm(Context& ctx, QWidget* parent, int request, std::function<void(int response)> done)
{
    // The token to work on is taken from the cursor's record buffer, so the caller must put it
    // there first. For an insert the form ignores it.
    const CalcTokenRecord& rec = ctx.cursors().calcTokens.rec();
    // Refused before a form exists: the caller still gets its callback, with RequestCancelled, and
    // a null pointer instead of a form.
    if (request == DeleteRecord && rec.protectedToken != 0) {
        myMessage(s("Base level calculator tokens may not be deleted."), s("This token is protected"));
        ctx.response = RequestCancelled;
        if (done)
            done(RequestCancelled);
        return nullptr;
    }
    auto* form = new TokenForm(ctx, parent, request, std::move(done));
    form->open();
    return form;
}

// Works on its own copy of the record, so moving the cursor while the form is open does not alter
// what is edited. A new token starts from an empty record with the defaults filled in.
TokenForm::TokenForm(Context& ctx, QWidget* parent, int request, std::function<void(int response)> done)
    : QDialog(parent), m_ctx(ctx), m_request(request), m_done(std::move(done))
{
    setObjectName(s("CalcTokensForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    ctx.request = NoRequest;
    ctx.response = NoResponse;
    if (m_request == InsertRecord) {
        m_rec = CalcTokenRecord{};
        calcTokenDefaults(m_rec);
    } else {
        m_rec = ctx.cursors().calcTokens.rec();
    }
    m_protected = m_rec.protectedToken;
    // A protected token opens for viewing whatever was asked. This has to come before build() and
    // the title, which both go by m_request.
    if (m_protected != 0)
        m_request = ViewRecord;
    build();
    if (m_request == InsertRecord)
        setWindowTitle(s("Calculator token will be added  (New)"));
    else if (m_request == ChangeRecord)
        setWindowTitle(s("Calculator token will be changed  (") + m_rec.description + u')');
    else if (m_request == DeleteRecord)
        setWindowTitle(s("  (") + m_rec.description + u')');
    else
        setWindowTitle(s("Calculator token View only"));
    setUpWindow(this, {.place = s("Frm:CalcTokens"), .near = parent});
    refresh();
}

QWidget* TokenForm::control(const QString& name) const { return findChild<QWidget*>(name); }

void TokenForm::build()
{
    auto* grid = new QGridLayout(this);
    int row = 0;
    m_category = new QLineEdit(QString::number(m_rec.category));
    m_category->setObjectName(s("CAL:CATEGORY"));
    m_category->setToolTip(s("Category ID"));
    // Nine digits fit an int32_t, so reading the field with toInt cannot overflow.
    m_category->setValidator(new QIntValidator(-999999999, 999999999, m_category));
    auto* lookup = button("...", "CALLLOOKUP", "Select a category\n(Alt+G)", QKeySequence(Qt::ALT | Qt::Key_G));
    lookup->setEnabled(bool(calculatorServices().categoryLookup));
    m_categoryName = new QLabel;
    m_categoryName->setObjectName(s("CAT:DECRIPTION"));
    auto* catRow = new QHBoxLayout;
    catRow->addWidget(m_category);
    catRow->addWidget(lookup);
    catRow->addWidget(m_categoryName, 1);
    grid->addWidget(new QLabel(s("Category:")), row, 0);
    grid->addLayout(catRow, row++, 1);

    m_name = new QLineEdit(m_rec.name);
    m_name->setObjectName(s("CAL:NAME"));
    m_name->setToolTip(s("Short name"));
    m_name->setMaxLength(kTokenNameMax);
    addEditMenu(m_name);
    auto* nameLabel = new QLabel(s("&Name:"));
    nameLabel->setBuddy(m_name);
    grid->addWidget(nameLabel, row, 0);
    grid->addWidget(m_name, row++, 1);

    m_description = new QLineEdit(m_rec.description);
    m_description->setCursorPosition(0);
    m_description->setObjectName(s("CAL:DESCRIPTION"));
    m_description->setMaxLength(kTokenDescriptionMax);
    addEditMenu(m_description);
    auto* descLabel = new QLabel(s("&Description:"));
    descLabel->setBuddy(m_description);
    grid->addWidget(descLabel, row, 0);
    grid->addWidget(m_description, row++, 1);

    m_leftArrow = new QSpinBox;
    m_leftArrow->setObjectName(s("CAL:LEFTARROW:2"));
    // Wider than what typeToken uses: it moves the caret for 0 to 100 only, and other values leave
    // it after the inserted text.
    m_leftArrow->setRange(-99, 999);
    m_leftArrow->setValue(m_rec.leftArrow);
    auto* arrowRow = new QHBoxLayout;
    auto* arrowLabel = new QLabel(s("After insert re&position cursor left:"));   // Alt R is the scroll toggle
    arrowLabel->setBuddy(m_leftArrow);
    arrowRow->addWidget(arrowLabel);
    arrowRow->addWidget(m_leftArrow);
    arrowRow->addWidget(new QLabel(s("spaces")));
    arrowRow->addStretch(1);
    m_protectedBox = new QCheckBox(s(" Protected"));
    m_protectedBox->setObjectName(s("CAL:PROTECTED"));
    // The box is seen only on protected tokens; it reports the state and cannot change it.
    m_protectedBox->setChecked(m_protected != 0);
    m_protectedBox->setVisible(m_protected != 0);
    arrowRow->addWidget(m_protectedBox);
    grid->addLayout(arrowRow, row++, 1);

    m_token = new QPlainTextEdit(m_rec.token);
    m_token->setObjectName(s("CAL:TOKEN"));
    auto* tokenLabel = new QLabel(s("&Formula:"));
    tokenLabel->setBuddy(m_token);
    grid->addWidget(tokenLabel, row, 0, Qt::AlignTop);
    grid->addWidget(m_token, row++, 1);
    // row already points at the next row, so row - 1 is the formula's, which takes the spare
    // height.
    grid->setRowStretch(row - 1, 1);

    auto* bottom = new QHBoxLayout;
    m_lrScroll = new QCheckBox(s(" &r"));
    m_lrScroll->setObjectName(s("CAL:LRSCROLL"));
    m_lrScroll->setChecked(m_rec.lrScroll != 0);
    m_udScroll = new QCheckBox(s(" &s"));
    m_udScroll->setObjectName(s("CAL:UDSCROLL"));
    m_udScroll->setChecked(m_rec.udScroll != 0);
    m_fixedFont = new QCheckBox(s("Fi&xed pitch font"));
    m_fixedFont->setObjectName(s("FIXEDFONT"));
    auto* help = button("Help", "HELP", "Help\n(F10)", QKeySequence(Qt::Key_F10));
    help->setEnabled(bool(calculatorServices().helpDoc));
    m_ok = button("&OK", "OK", "", QKeySequence(Qt::ALT | Qt::Key_O));
    auto* cancel = button("&Cancel", "CANCEL", "", QKeySequence(Qt::ALT | Qt::Key_C));
    bottom->addWidget(m_lrScroll);
    bottom->addWidget(m_udScroll);
    bottom->addWidget(m_fixedFont);
    bottom->addStretch(1);
    bottom->addWidget(help);
    bottom->addWidget(m_ok);
    bottom->addWidget(cancel);
    grid->addLayout(bottom, row, 0, 1, 2);

    // Connected after the stored text was put in, so opening a token never cuts it; the limit
    // applies from the first edit.
    connect(m_token, &QPlainTextEdit::textChanged, this, [this] { limitTokenText(m_token); });
    connect(lookup, &QPushButton::clicked, this, &TokenForm::lookupCategory);
    // Leaving the field with an unknown number opens the category list at once. 0 and known
    // numbers only refresh the name beside it.
    connect(m_category, &QLineEdit::editingFinished, this, [this] {
        const int32_t id = m_category->text().toInt();
        if (id != 0 && !categoryById(m_ctx, id))
            lookupCategory();
        else
            refresh();
    });
    // Puts a click on the box back to the stored state. The block keeps that correction from
    // raising toggled again.
    connect(m_protectedBox, &QCheckBox::toggled, this, [this] {
        const QSignalBlocker block(m_protectedBox);
        m_protectedBox->setChecked(m_protected != 0);
    });
    for (QCheckBox* box : {m_lrScroll, m_udScroll, m_fixedFont})
        connect(box, &QCheckBox::toggled, this, &TokenForm::refresh);
    connect(help, &QPushButton::clicked, this, [this] { openHelp(m_ctx); });
    connect(m_ok, &QPushButton::clicked, this, &TokenForm::accept);
    connect(cancel, &QPushButton::clicked, this, &TokenForm::reject);

    QFont f = font();
    f.setPointSize(10);
    setFont(f);
    prepareWindow(this, m_ctx);
    // Viewing and deleting both lock the fields. Deleting keeps OK, which confirms the removal,
    // while viewing hides it together with the scroll boxes.
    if (isViewOnly() || m_request == DeleteRecord) {
        myHide(true, lookup);
        for (QLineEdit* e : {m_category, m_name, m_description})
            e->setReadOnly(true);
        m_leftArrow->setReadOnly(true);
        m_token->setReadOnly(true);
        m_protectedBox->setEnabled(false);
        if (isViewOnly()) {
            myHide(true, m_ok);
            myHide(true, m_lrScroll);
            myHide(true, m_udScroll);
        }
    }
    resize(620, 380);
}

// Brings the formula's look and the category name in line with the controls. Called after each
// toggle and each category change, and safe to repeat.
void TokenForm::refresh()
{
    const Look look = Look::of(m_ctx.settings, m_ctx.currentDrawer);
    setNoteFont(m_token, look, m_fixedFont->isChecked(), 3);
    m_token->setVerticalScrollBarPolicy(m_udScroll->isChecked() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    m_token->setLineWrapMode(m_lrScroll->isChecked() ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    checkBoxState(this, look);
    // Made on the first call and only recoloured afterwards, so that repeated refreshes do not
    // stack up boxes.
    if (!m_categoryBox)
        m_categoryBox = makeBox(m_categoryName, look, {});
    // Both 0 and a number without a category show as "-- no category --"; accept() is what keeps
    // an unknown number from being stored.
    if (const auto cat = categoryById(m_ctx, m_category->text().toInt())) {
        m_categoryName->setText(cat->decription);
        setCategoryBoxColors(m_categoryBox, *cat, look);
        setCategoryColor(m_categoryName, *cat);
    } else {
        m_categoryName->setText(s("-- no category --"));
        setUncatBoxColors(m_categoryBox, look);
        setFontColor(m_categoryName, look.ns.browseUncatF, look);
    }
}

// Opens the category list for the form. The present category goes into m_ctx.cat beforehand, and
// the chosen one is read from the same place when the answer is RequestCompleted.
void TokenForm::lookupCategory()
{
    const auto& lookup = calculatorServices().categoryLookup;
    // m_choosing matters because the number field can report the end of editing again while the
    // list is open, which would open a second one.
    if (!lookup || isViewOnly() || m_choosing)
        return;
    if (const auto cat = categoryById(m_ctx, m_category->text().toInt()))
        m_ctx.cat = *cat;
    m_ctx.request = SelectRecord;
    m_choosing = true;
    QPointer<TokenForm> self(this);
    lookup(m_ctx, this, [self](int response) {
        if (!self)
            return;
        self->m_choosing = false;
        // setText does not emit editingFinished, so the name and colours follow only through the
        // refresh at the end.
        if (response == RequestCompleted)
            self->m_category->setText(QString::number(self->m_ctx.cat.sysId));
        else
            self->m_category->setFocus();
        self->refresh();
    });
}

void TokenForm::accept()
{
    if (isViewOnly()) {
        finish(RequestCancelled);
        return;
    }
    // The fields as the window kit takes them, while no category is being chosen.
    if (m_choosing || !typedFieldsTaken(this))
        return;
    // A category number that names no category is never stored: it is looked
    // up as when the field is left, and the form stays open.
    if (const int32_t id = m_category->text().toInt(); m_request != DeleteRecord && id != 0 && !categoryById(m_ctx, id)) {
        // Without a lookup service there is no list to offer, so the user is told and the number
        // is selected for retyping.
        if (calculatorServices().categoryLookup) {
            lookupCategory();
        } else {
            myMessage(s("No category has the number ") + QString::number(id) + s(".|Type 0 for none."), typedFieldCaption(),
                      s("Exclamation"));
            m_category->setFocus();
            m_category->selectAll();
        }
        return;
    }
    Managers& m = managers(m_ctx);
    int rc = DbOk;
    if (m_request == DeleteRecord) {
        // The id is the key for the fetch, which loads the record as it is stored now. If it has
        // been deleted meanwhile the fetch fails, and remove() is not called.
        m.calcTokens.rec().sysId = m_rec.sysId;
        rc = m.calcTokens.tryFetch(0);
        if (rc == DbOk)
            rc = m.calcTokens.remove();
    } else {
        // Starting from the record as loaded keeps the values that have no control on the form.
        CalcTokenRecord r = m_rec;
        r.category = m_category->text().toInt();
        r.name = m_name->text();
        r.description = m_description->text();
        // The spin box allows -99 to 999, so the narrowing loses nothing.
        r.leftArrow = int16_t(m_leftArrow->value());
        r.token = m_token->toPlainText();
        r.lrScroll = m_lrScroll->isChecked() ? 1 : 0;
        r.udScroll = m_udScroll->isChecked() ? 1 : 0;
        // Taken from the loaded record, not from the check box.
        r.protectedToken = m_protected;
        if (m_request == InsertRecord) {
            r.sysId = 0;
            m.calcTokens.rec() = r;
            rc = m.calcTokens.insert();
        } else {
            // Fetched first so that a token deleted meanwhile is noticed; then the whole record is
            // replaced by the form's version.
            m.calcTokens.rec().sysId = r.sysId;
            rc = m.calcTokens.tryFetch(0);
            if (rc == DbOk) {
                m.calcTokens.rec() = r;
                rc = m.calcTokens.update();
            }
        }
    }
    if (rc != DbOk) {
        if (m_ctx.errorCode == DbNotFound)
            myMessage(s("The token is no longer there."), s("Error"));
        return;   // the framework reported the failure; the form stays open
    }
    finish(RequestCompleted);
}

// Esc and the window's close button reach a QDialog through reject(), so they too report
// RequestCancelled to the caller.
void TokenForm::reject() { finish(RequestCancelled); }

// The single way out of the form. m_finished is set before the callback runs, so the caller is
// answered once even if the callback leads back here. The callback runs while the form is still
// open, so a caller that needs it closed must queue its work.
void TokenForm::finish(int response)
{
    if (m_finished)
        return;
    m_finished = true;
    m_ctx.response = uint8_t(response);
    if (m_done)
        m_done(response);
    QDialog::done(response == RequestCompleted ? QDialog::Accepted : QDialog::Rejected);
}

// ---- Brw:CalcTokens ------------------------------------------------------------

TokenBrowse* openTokenBrowse(Context& ctx, QWidget* parent, TokenBrowse::Done done)
{
    auto* b = new TokenBrowse(ctx, parent, std::move(done));
    b->open();
    b->list()->setFocus();
    return b;
}

TokenBrowse::TokenBrowse(Context& ctx, QWidget* parent, Done done) : QDialog(parent), m_ctx(ctx), m_done(std::move(done))
{
    setObjectName(s("CalcTokens"));
    setWindowTitle(s("Select a token to add to the clipboard"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    m_ctx.request = NoRequest;
    // The browse shows itself with drawer 9's settings. The drawer loaded before is remembered
    // here, and handBack loads it again.
    m_rememberedSettingsDrawer = ctx.settings.settingsDrawer;
    getNSettings(ctx.settings, 9);
    build();
    setUpWindow(this, {.place = s("Brw:CalcTokens"), .near = parent});
    refill();
}

TokenBrowse::~TokenBrowse()
{
    // Closed with its caller: the caller still hears that no token came.
    if (!m_finished)
        handBack(userCancelText());
}

QWidget* TokenBrowse::control(const QString& name) const { return findChild<QWidget*>(name); }

void TokenBrowse::build()
{
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(s("Category:"));
    label->setObjectName(s("STRING2"));
    m_filterDesc = new QLabel;
    m_filterDesc->setObjectName(s("FILTERDESC"));
    m_filterDesc->setMinimumWidth(180);
    auto* lookup = button("+", "CALLLOOKUP", "Choose a category to filter by\n(Alt+plus)", QKeySequence(Qt::ALT | Qt::Key_Plus));
    lookup->setEnabled(bool(calculatorServices().categoryLookup));
    m_filterOff = button("-", "FILTEROFF", "Filter off\n(Alt+minus)", QKeySequence(Qt::ALT | Qt::Key_Minus));
    m_filterCat = new QLineEdit;
    m_filterCat->setObjectName(s("FILTERCAT"));
    m_filterCat->setValidator(new QIntValidator(-999999999, 999999999, m_filterCat));
    m_filterCat->setMaximumWidth(90);
    m_filterCat->setToolTip(s("Category ID"));
    top->addWidget(label);
    top->addWidget(m_filterDesc, 1);
    top->addWidget(lookup);
    top->addWidget(m_filterOff);
    top->addWidget(m_filterCat);
    root->addLayout(top);

    auto* split = new QSplitter(Qt::Vertical);
    split->setObjectName(s("SPLITREGION"));
    m_list = new QTreeWidget;
    m_list->setObjectName(s("BROWSE:1"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({s("Name"), s("Description")});
    m_list->setColumnWidth(0, 184);
    m_list->setSortingEnabled(true);
    // Column -1 keeps the rows in the order refill adds them until the user clicks a header.
    m_list->sortByColumn(-1, Qt::AscendingOrder);
    m_token = new QPlainTextEdit;
    m_token->setObjectName(s("CAL:TOKEN"));
    m_token->setReadOnly(true);
    split->addWidget(m_list);
    split->addWidget(m_token);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 100});
    root->addWidget(split, 1);

    auto* buttons = new QHBoxLayout;
    auto* help = button("Help", "HELP", "Help\n(F10)", QKeySequence(Qt::Key_F10));
    help->setEnabled(bool(calculatorServices().helpDoc));
    auto* select = button("Copy &token to workspace", "SELECT", "Copy the token into the formula\n(Alt+T)");
    select->setDefault(true);
    auto* view = button("&View", "VIEW:3", "View the token\n(Alt+V)");
    auto* insert = button("&Insert", "INSERT:4", "Add a token");
    auto* change = button("Ch&ange", "CHANGE:4", "Change the token");
    auto* del = button("&Delete", "DELETE:4", "Delete the token");
    auto* close = button("&Close", "CLOSE", "Close without a token");
    buttons->addWidget(help);
    buttons->addStretch(1);
    for (QPushButton* b : {select, view, insert, change, del, close})
        buttons->addWidget(b);
    root->addLayout(buttons);

    // The text pane and the category line follow the current row through this signal, except while
    // refill has it blocked.
    connect(m_list, &QTreeWidget::currentItemChanged, this, &TokenBrowse::followSelection);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TokenBrowse::copyToken);
    connect(select, &QPushButton::clicked, this, &TokenBrowse::copyToken);
    connect(view, &QPushButton::clicked, this, [this] { callForm(ViewRecord); });
    connect(insert, &QPushButton::clicked, this, [this] { callForm(InsertRecord); });
    connect(change, &QPushButton::clicked, this, [this] { callForm(ChangeRecord); });
    connect(del, &QPushButton::clicked, this, [this] { callForm(DeleteRecord); });
    connect(close, &QPushButton::clicked, this, &TokenBrowse::reject);
    connect(help, &QPushButton::clicked, this, [this] { openHelp(m_ctx); });
    connect(lookup, &QPushButton::clicked, this, [this] { chooseFilter(false); });
    connect(m_filterOff, &QPushButton::clicked, this, &TokenBrowse::filterOff);
    connect(m_filterCat, &QLineEdit::editingFinished, this, [this] {
        const int32_t id = m_filterCat->text().toInt();
        // The field also reports when it is left without a change, which must not filter again.
        // Entering 0 does not end the filter either; the "-" button does that.
        if (id == 0 || id == m_filterId)
            return;
        // A known number filters at once. An unknown one opens the category list, and the flag
        // says the number field caused it.
        if (const auto cat = categoryById(m_ctx, id))
            setFilterCategory(cat->sysId, cat->decription, false);
        else
            chooseFilter(true);
    });

    QFont f = font();
    f.setPointSize(10);
    setFont(f);
    prepareWindow(this, m_ctx);
    // Must exist before the constructor's refill, which colours it through followSelection.
    m_filterBox = makeBox(m_filterDesc, Look::of(m_ctx.settings, m_ctx.currentDrawer), {});
    resize(640, 460);
}

// Reads the tokens again, applies the filter, rebuilds the list and selects the same token as
// before. Call it after each change of the filter or of a record.
void TokenBrowse::refill()
{
    int32_t keep = 0;
    CalcTokenRecord current;
    // Read before m_rows is cleared, because currentToken finds its record there. The id is kept,
    // as row positions may shift.
    if (currentToken(current))
        keep = current.sysId;
    m_rows.clear();
    Cursor<CalcTokenRecord>& c = m_ctx.cursors().calcTokens;
    c.set(1);   // category, then token id
    const auto categories = m_ctx.program().tables().categories.rows();
    // The pointers it returns lead into categories and hold only for this call. Category 0 matches
    // nothing.
    auto categoryOf = [&](int32_t id) -> const CategoryRecord* {
        for (const CategoryRecord& cat : categories)
            if (cat.sysId == id && id != 0)
                return &cat;
        return nullptr;
    };
    while (c.next() == DbOk) {
        const CalcTokenRecord& r = c.rec();
        const CategoryRecord* cat = categoryOf(r.category);
        // Three cases: the "no category" filter takes tokens with category 0, a number filter
        // takes that category, and without a filter all but those in hidden categories are shown.
        // A token in hidden category 7 is thus missing from the full list but appears with filter
        // 7.
        const bool shown = m_noCategory ? r.category == 0
                           : m_filterId != 0 ? r.category == m_filterId
                                             : !(cat && cat->hidden != 0);
        if (shown)
            m_rows.push_back(r);
    }
    const Look look = Look::of(m_ctx.settings, m_ctx.currentDrawer);
    // Clearing and filling would otherwise run followSelection on half-built rows; it is called
    // once by hand below.
    const QSignalBlocker block(m_list);
    m_list->clear();
    QTreeWidgetItem* select = nullptr;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const CalcTokenRecord& r = m_rows[i];
        auto* item = new QTreeWidgetItem(m_list, {r.name, r.description});
        // The position in m_rows travels with the item, since a click on a header can put the rows
        // in another order.
        item->setData(0, Qt::UserRole, int(i));
        const CategoryRecord* cat = categoryOf(r.category);
        // A category's own colours count only when they are not both 0 and differ from each other.
        // Fore 5 on back 5 would hide the text, so it falls back to the colours for tokens without
        // a category; fore 0 on back 5 is used.
        const bool own = cat && !(cat->foreColor == 0 && cat->backColor == 0) && cat->foreColor != cat->backColor;
        const QColor fg = resolvedColour(own ? cat->foreColor : look.ns.browseUncatF);
        const QColor bg = resolvedColour(own ? cat->backColor : look.ns.browseUncat);
        for (int col = 0; col < 2; ++col) {
            item->setForeground(col, fg);
            if (bg.isValid() && bg.alpha() > 0)
                item->setBackground(col, bg);
        }
        if (r.sysId == keep)
            select = item;
    }
    // When the former token is gone the first row is taken. An empty list gives null, which leaves
    // no current row, and followSelection then empties the text pane.
    if (!select)
        select = m_list->topLevelItem(0);
    m_list->setCurrentItem(select);
    followSelection();
    m_filterOff->setEnabled(m_filterId != 0 || m_noCategory);
}

// Copies the current row's record to out, so the caller's copy outlives a refill. False, with out
// untouched, when there is no current row or its index lies outside m_rows.
bool TokenBrowse::currentToken(CalcTokenRecord& out) const
{
    const QTreeWidgetItem* item = m_list ? m_list->currentItem() : nullptr;
    if (!item)
        return false;
    const size_t i = size_t(item->data(0, Qt::UserRole).toInt());
    if (i >= m_rows.size())
        return false;
    out = m_rows[i];
    return true;
}

// The row counts in the order shown, not in m_rows; a row that does not exist changes nothing.
void TokenBrowse::selectRow(int row)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(row))
        m_list->setCurrentItem(item);
}

void TokenBrowse::followSelection()
{
    CalcTokenRecord r;
    const bool has = currentToken(r);
    m_token->setPlainText(has ? r.token : QString());
    m_token->setVerticalScrollBarPolicy(has && r.udScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    m_token->setLineWrapMode(has && r.lrScroll ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    // While a filter is on, the line above the list names the filter and not the selected token's
    // category.
    if (m_filterId != 0 || m_noCategory)
        return;
    const Look look = Look::of(m_ctx.settings, m_ctx.currentDrawer);
    const auto cat = has ? categoryById(m_ctx, r.category) : std::nullopt;
    if (cat) {
        m_filterDesc->setText(cat->decription);
        setCategoryBoxColors(m_filterBox, *cat, look);
        setCategoryColor(m_filterDesc, *cat);
    } else {
        m_filterDesc->setText(has ? s("-- no category --") : QString());
        setUncatBoxColors(m_filterBox, look);
        setFontColor(m_filterDesc, look.ns.browseUncatF, look);
    }
}

// Sets one of two filters. m_filterId 0 already means "no filter", so tokens without a category
// need the separate m_noCategory flag, and the two are never on together after this call.
void TokenBrowse::setFilterCategory(int32_t id, const QString& name, bool noCategory)
{
    m_noCategory = noCategory;
    m_filterId = noCategory ? 0 : id;
    m_filterName = noCategory ? s("-- no category --") : name.left(25);
    m_filterCat->setText(m_filterId ? QString::number(m_filterId) : QString());
    m_filterDesc->setText(m_filterName);
    const Look look = Look::of(m_ctx.settings, m_ctx.currentDrawer);
    if (const auto cat = categoryById(m_ctx, m_filterId)) {
        setCategoryBoxColors(m_filterBox, *cat, look);
        setCategoryColor(m_filterDesc, *cat);
    } else {
        setUncatBoxColors(m_filterBox, look);
    }
    refill();
}

// The refill comes last: with both filter values cleared, its followSelection names the selected
// token's category in the line just emptied.
void TokenBrowse::filterOff()
{
    m_filterId = 0;
    m_noCategory = false;
    m_filterName.clear();
    m_filterCat->clear();
    m_filterDesc->clear();
    refill();
}

void TokenBrowse::chooseFilter(bool fromIdField)
{
    const auto& lookup = calculatorServices().categoryLookup;
    if (!lookup)
        return;
    if (const auto cat = categoryById(m_ctx, m_filterId))
        m_ctx.cat = *cat;
    m_ctx.request = SelectRecord;
    QPointer<TokenBrowse> self(this);
    lookup(m_ctx, this, [self, fromIdField](int response) {
        if (!self)
            return;
        const CategoryRecord& chosen = self->m_ctx.cat;
        if (response != RequestCompleted && fromIdField) {
            // An id that is no category, and no choice: the field is cleared for another try.
            self->m_filterId = 0;
            self->m_filterName.clear();
            self->m_filterCat->clear();
            self->m_filterCat->setFocus();
        } else if (response != RequestCompleted) {
            // Cancelling from the "+" button ends the "no category" filter but keeps a number
            // filter, as m_filterId is not touched.
            self->m_noCategory = false;
            self->refill();
        } else {
            // The list's entry for no category is recognised by its text, so this wording must
            // stay the same as the entry's.
            const bool none = chosen.decription.trimmed() == u"-- no category --";
            self->setFilterCategory(chosen.sysId, chosen.decription, none);
        }
    });
}

void TokenBrowse::callForm(int request)
{
    CalcTokenRecord r;
    // Inserting needs no selected row. The other requests stop when there is none, and otherwise
    // put the token into the cursor's buffer, where openTokenForm reads it.
    if (request != InsertRecord) {
        if (!currentToken(r))
            return;
        m_ctx.cursors().calcTokens.rec() = r;
    }
    QPointer<TokenBrowse> self(this);
    openTokenForm(m_ctx, this, request, [self](int response) {
        // The form calls back before it has closed, so the refill is queued to run after that.
        // Only a completed request changes the list.
        if (self && response == RequestCompleted)
            QMetaObject::invokeMethod(self, &TokenBrowse::refill, Qt::QueuedConnection);
    });
}

void TokenBrowse::copyToken()
{
    // A second double-click or Enter while the prompts are running is ignored. m_copied keeps the
    // token as it was when chosen, and handBack takes its caret offset from there.
    if (m_copying || !currentToken(m_copied))
        return;
    m_copying = true;
    m_fill = prepareTokenFill(m_copied, m_ctx.attached<CalculatorFlags>().noCalcPrompts);
    for (const TokenMessage& msg : m_fill.messages)
        myMessage(msg.text, msg.caption, kInformation);
    m_nextMarker = 0;
    askNext();
}

// One step of a loop spread over several events: each call asks for one marker, and the answer
// queues the next call. A token without markers goes straight to the end and is handed back at
// once.
void TokenBrowse::askNext()
{
    if (m_nextMarker >= m_fill.markers.size()) {
        QString buffer = m_fill.text;
        // If the answers bring a text to 1005 characters, which is over the 999 allowed, the
        // caller gets an empty buffer.
        if (buffer.size() > kTokenTextMax) {
            // Cutting would leave a broken formula: nothing goes in, and the user is told.
            myMessage(s("The token's text with its parameters has ") + QString::number(buffer.size())
                          + s(" characters; at most ") + QString::number(kTokenTextMax)
                          + s(" can be inserted. Nothing was inserted."),
                      formulaErrorCaption(), kInformation);
            buffer.clear();
        }
        finish(buffer);
        return;
    }
    const QString marker = m_fill.markers[m_nextMarker];
    QPointer<TokenBrowse> self(this);
    askTokenParameter(m_ctx, this, m_copied.description.left(kTokenDescriptionMax), marker, [self, marker](const QString& answer) {
        if (!self)
            return;
        ++self->m_nextMarker;
        // False ends the asking: the counter jumps to the number of markers, so after a stop at
        // the first of three the next call finds none left and hands back m_fill.text as it then
        // stands.
        if (!applyTokenAnswer(self->m_fill, marker, answer))
            self->m_nextMarker = int(self->m_fill.markers.size());
        // Queued so that the answered prompt can finish closing before the next one opens over the
        // same window.
        QMetaObject::invokeMethod(self, &TokenBrowse::askNext, Qt::QueuedConnection);
    });
}

void TokenBrowse::reject()
{
    finish(userCancelText());
}

// Gives the caller its answer and marks the browse finished, so the destructor does not answer
// again. The former drawer's settings are loaded before the callback, which therefore runs with
// them in place. The caret offset is 0 unless a token was being copied.
void TokenBrowse::handBack(const QString& buffer)
{
    m_finished = true;
    getNSettings(m_ctx.settings, m_rememberedSettingsDrawer);
    const int leftArrow = m_copying ? m_copied.leftArrow : 0;
    if (m_done)
        m_done(buffer, leftArrow);
}

void TokenBrowse::finish(const QString& buffer)
{
    if (m_finished)
        return;
    handBack(buffer);
    // The dialog code is Rejected even after a successful copy; callers learn the outcome from the
    // buffer.
    QDialog::done(QDialog::Rejected);
}

} // namespace kn
