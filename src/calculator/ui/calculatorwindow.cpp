/*
 * Puts a formula editor, a result and two memories on screen and leaves the arithmetic to a
 * CalculatorSession. startCalculator gives the window a context of its own, the constructor builds
 * the controls, and open() loads the settings and shows the window. The session owns the values: a
 * button changes it and showValues copies it to the fields, while typing in a field writes
 * straight to the session. A token takes a longer way: insertToken opens the token browse, whose
 * callback later calls typeToken. Between the two m_browsing is set, and the window refuses to
 * close.
 */
#include "calculator/ui/calculatorwindow.h"

#include "core/look/message.h"
#include "core/look/ui/lookcontrols.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/ui/windowplace.h"
#include "core/registry/ui/windowsetup.h"
#include "core/startup/program.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kn {

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }
const QString kProcedure = QStringLiteral("Win:Calculator");
const QString kInformation = QStringLiteral("ICON:Asterisk");

QPushButton* button(const char* text, const char* name, const char* tip, QKeySequence key = {})
{
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(QString::fromUtf8(name));
    b->setToolTip(QString::fromUtf8(tip));
    // The key is set after the text, because a push button's text replaces its shortcut with the
    // one its "&" gives, or clears it.
    if (!key.isEmpty())
        b->setShortcut(key);
    b->setAutoDefault(false);
    return b;
}

QLineEdit* valueEntry(const char* name, int maxLength)
{
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromUtf8(name));
    e->setMaxLength(maxLength);
    return e;
}

void showMessages(const QList<TokenMessage>& messages)
{
    for (const TokenMessage& m : messages)
        myMessage(m.text, m.caption, kInformation);
}

} // namespace

// The prompt flag starts false to agree with the unchecked "No token prompts" box. The drawer must
// be in the context before open(), which reads it from there.
CalculatorWindow::CalculatorWindow(Context& ctx, int drawer)
    : RegisteredWidget(ctx),
      m_session(std::make_unique<CalculatorSession>(ctx.program().clock()))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    setObjectName(s("Calculator"));
    setWindowTitle(s("Calculator"));
    m_ctx.currentDrawer = drawer;
    m_ctx.attached<CalculatorFlags>().noCalcPrompts = false;
    build();
}

CalculatorWindow::~CalculatorWindow()
{
    m_session.reset();   // releases the names bound for the formulas
}

// Null when no control has that object name. Memory 2's buttons carry the suffix ":2", as in
// "R2S:2".
QWidget* CalculatorWindow::control(const QString& name) const { return findChild<QWidget*>(name); }

void CalculatorWindow::build()
{
    auto* root = smallWindowColumn(this);

    auto* values = new QGridLayout;
    m_result = valueEntry("RESULT", kResultMax);
    m_result->setToolTip(s("Result"));
    m_store = valueEntry("STORE", kResultMax);
    m_store->setToolTip(s("Memory 1"));
    m_store2 = valueEntry("STORE2", kMemory2Max);
    m_store2->setToolTip(s("Memory 2"));
    // textEdited comes only from the user's typing, not from setText, so showValues can fill these
    // fields without writing back to the session.
    connect(m_result, &QLineEdit::textEdited, this, [this](const QString& t) { m_session->setResult(t); });
    connect(m_store, &QLineEdit::textEdited, this, [this](const QString& t) { m_session->setMemory1(t); });
    // setMemory2's answer can be dropped here, since the entry itself stops at kMemory2Max
    // characters.
    connect(m_store2, &QLineEdit::textEdited, this, [this](const QString& t) { m_session->setMemory2(t); });
    values->addWidget(new QLabel(s("Result:")), 0, 0);
    values->addWidget(m_result, 0, 1, 1, 6);
    auto* copyResult = button("Copy", "COPYTOCLIPBOARD", "Copy the result to the clipboard\n(Ctrl+K)",
                              QKeySequence(Qt::CTRL | Qt::Key_K));
    values->addWidget(copyResult, 0, 7);
    connect(copyResult, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(m_session->result()); });

    // The five buttons of each memory, Memory 2's on the same keys with Shift.
    struct MemoryRow {
        const char* label;
        QLineEdit* entry;
        const char* suffix;
        Qt::KeyboardModifiers mods;
    };
    const MemoryRow rows[] = {{"Memory 1:", m_store, "", Qt::AltModifier},
                              {"Memory 2:", m_store2, ":2", Qt::AltModifier | Qt::ShiftModifier}};
    int row = 1;
    for (const MemoryRow& m : rows) {
        // An empty suffix marks Memory 1; the click handler below uses this flag to choose the
        // memory.
        const bool second = *m.suffix != 0;
        values->addWidget(new QLabel(QString::fromUtf8(m.label)), row, 0);
        auto* line = new QHBoxLayout;
        m.entry->setMinimumWidth(m.entry->fontMetrics().averageCharWidth() * 24);
        line->addWidget(m.entry, 1);
        values->addLayout(line, row, 1, 1, 7);
        const QString suffix = QString::fromUtf8(m.suffix);
        const struct {
            const char* text;
            const char* name;
            const char* tip;
            int key;
        } buttons[] = {
            {"Copy", "COPYS", "Copy the memory to the clipboard", Qt::Key_1},
            {"R>M", "R2S", "Result to memory", Qt::Key_T},
            {"M>R", "S2R", "Memory to result", Qt::Key_L},
            {"R+M", "RPLUSS", "Add the result to the memory", Qt::Key_Plus},
            {"Clear", "SCLEAR", "Clear the memory", Qt::Key_Delete},
        };
        for (const auto& b : buttons) {
            auto* pb = button(b.text, b.name, b.tip, QKeySequence(m.mods | Qt::Key(b.key)));
            // Replaces the name button() gave, so that both rows' controls can be told apart by
            // control(): "COPYS" and "COPYS:2".
            pb->setObjectName(QString::fromUtf8(b.name) + suffix);
            pb->setToolTip(QString::fromUtf8(b.tip) + u'\n' + pb->shortcut().toString(QKeySequence::NativeText));
            line->addWidget(pb);
            const QString name = QString::fromUtf8(b.name);
            // name and second are captured by value because the loop variables are gone when the
            // button is clicked.
            connect(pb, &QPushButton::clicked, this, [this, name, second] {
                CalculatorSession& c = *m_session;
                if (name == u"COPYS")
                    QGuiApplication::clipboard()->setText(second ? c.memory2() : c.memory1());
                else if (name == u"R2S")
                    second ? memory2Action(c.resultToMemory2()) : c.resultToMemory1();
                else if (name == u"S2R")
                    second ? c.memory2ToResult() : c.memory1ToResult();
                else if (name == u"RPLUSS")
                    second ? memory2Action(c.addResultToMemory2()) : c.addResultToMemory1();
                else
                    second ? c.clearMemory2() : c.clearMemory1();
                showValues();
            });
        }
        ++row;
    }
    values->setColumnStretch(1, 1);
    root->addLayout(values);

    m_formula = new QPlainTextEdit;
    m_formula->setObjectName(s("FORMULA"));
    m_formula->setToolTip(s("The formula"));
    m_formula->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter see the formula's keys before the editor acts on them.
    m_formula->installEventFilter(this);
    connect(m_formula, &QPlainTextEdit::textChanged, this, [this] {
        const FormulaLimit cut = limitFormula(m_formula->toPlainText());
        if (cut.message.isEmpty())
            return;
        // setPlainText would emit textChanged again and re-enter this handler. It also puts the
        // caret at the start, hence the move to the end.
        const QSignalBlocker block(m_formula);
        m_formula->setPlainText(cut.formula);
        m_formula->moveCursor(QTextCursor::End);
        myMessage(cut.message, formulaLimitCaption(), kInformation);
    });
    // The items work on the whole formula, whatever is selected: Paste replaces all of it, and Cut
    // runs through both the copy and the clear step. A dismissed menu gives null and changes
    // nothing.
    connect(m_formula, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        for (const char* item : {"Cut", "Copy", "Paste", "Delete", "Select All"})
            menu.addAction(QLatin1String(item));
        const QAction* a = menu.exec(m_formula->mapToGlobal(at));
        if (!a)
            return;
        const QString item = a->text();
        QClipboard* cb = QGuiApplication::clipboard();
        if (item == u"Copy" || item == u"Cut")
            cb->setText(m_formula->toPlainText());
        if (item == u"Cut" || item == u"Delete")
            m_formula->clear();
        if (item == u"Paste")
            m_formula->setPlainText(cb->text());
        m_formula->setFocus();
        if (item == u"Select All")
            m_formula->selectAll();
    });
    root->addWidget(m_formula, 1);

    auto* actions = new QHBoxLayout;
    auto* help = button("Help", "HELP", "Help\n(F10)", QKeySequence(Qt::Key_F10));
    help->setEnabled(bool(calculatorServices().helpDoc));
    connect(help, &QPushButton::clicked, this, [this] {
        if (const auto& doc = calculatorServices().helpDoc)
            doc(m_ctx, s("Calculator"));
    });
    auto* date = button("Date", "DATEFORMAT", "Show the result as a date\n(Alt+D)", QKeySequence(Qt::ALT | Qt::Key_D));
    auto* money = button("$", "DOLLARFORMAT", "Show the result as money\n(Alt+$)", QKeySequence(Qt::ALT | Qt::Key_Dollar));
    auto* token = button("Insert token", "INSERTTOKEN", "Insert a token\n(Alt+I)", QKeySequence(Qt::ALT | Qt::Key_I));
    auto* clear = button("Clear", "CLEAR", "Clear the formula and the result\n(Shift+Delete)",
                         QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    // This shortcut serves while the focus is on a control that takes no text, such as a button.
    // In the formula the editor claims "=" as typing, and eventFilter decides what it does.
    auto* ok = button("=", "OK", "Evaluate the formula\n(= key)", QKeySequence(Qt::Key_Equal));
    connect(date, &QPushButton::clicked, this, [this] {
        m_session->dateView();
        showValues();
    });
    connect(money, &QPushButton::clicked, this, [this] {
        m_session->moneyView();
        showValues();
    });
    connect(token, &QPushButton::clicked, this, &CalculatorWindow::insertToken);
    connect(clear, &QPushButton::clicked, this, [this] {
        if (!m_formula->toPlainText().isEmpty())
            m_formula->clear();
        m_session->clearResult();
        showValues();
    });
    connect(ok, &QPushButton::clicked, this, &CalculatorWindow::evaluate);
    for (QPushButton* b : {help, date, money, token, clear})
        actions->addWidget(b);
    actions->addStretch(1);
    actions->addWidget(ok);
    root->addLayout(actions);

    auto* options = new QHBoxLayout;
    m_lrScroll = new QCheckBox(s("&R"));
    m_lrScroll->setObjectName(s("LRSCROLL"));
    m_lrScroll->setToolTip(s("Left/right scroll bar\n(Alt+R)"));
    m_udScroll = new QCheckBox(s("&S"));
    m_udScroll->setObjectName(s("UDSCROLL"));
    m_udScroll->setToolTip(s("Up/down scroll bar\n(Alt+S)"));
    m_fixedFont = new QCheckBox(s("Fi&xed Pitch Font"));
    m_fixedFont->setObjectName(s("FIXEDFONT"));
    m_noPrompts = new QCheckBox(s(" &No token prompts"));
    m_noPrompts->setObjectName(s("GLO:NOCALCPROMPTS"));
    for (QCheckBox* box : {m_lrScroll, m_udScroll, m_fixedFont})
        connect(box, &QCheckBox::toggled, this, &CalculatorWindow::refreshView);
    connect(m_noPrompts, &QCheckBox::toggled, this, [this](bool on) {
        m_ctx.attached<CalculatorFlags>().noCalcPrompts = on;
        checkBoxState(this, Look::of(m_ctx.settings, m_ctx.currentDrawer));
    });
    auto* cancel = button("&Cancel", "CANCELBUTTON", "Close the calculator\n(Alt+C)", QKeySequence(Qt::ALT | Qt::Key_C));
    // Goes through closeEvent, so Cancel is refused too while the token browse is open.
    connect(cancel, &QPushButton::clicked, this, [this] { QWidget::close(); });
    for (QCheckBox* box : {m_lrScroll, m_udScroll, m_fixedFont, m_noPrompts})
        options->addWidget(box);
    options->addStretch(1);
    options->addWidget(cancel);
    root->addLayout(options);
    resize(560, 330);
}

void CalculatorWindow::open()
{
    // Opening: settings, the standard tokens on first use, the drawer's look.
    loadSettings(m_ctx);
    loadCalcTokens(m_ctx);
    getNSettings(m_ctx.settings, m_ctx.currentDrawer);
    // Kept before currentDrawer becomes 9 below: refreshView, typeToken and closeEvent still work
    // with the drawer the window was opened for.
    m_openingDrawer = m_ctx.currentDrawer;
    prepareWindow(this, m_ctx);
    const Look look = Look::of(m_ctx.settings, m_ctx.currentDrawer);
    for (QLineEdit* e : {m_result, m_store, m_store2})
        setBoxColors(makeBox(e, look, {}), look);
    enterRegistry(WinCalculator);
    m_ctx.currentDrawer = 9;
    setUpWindow(this, {.place = kProcedure});
    show();
    m_formula->setFocus();
    refreshView();
}

// Applies the three view boxes and the opening drawer's look to the formula. It runs at opening,
// on each toggle of those boxes and when notify asks for it, so it must stay repeatable. With the
// left/right bar on, lines no longer wrap; otherwise they wrap at the window's width.
void CalculatorWindow::refreshView()
{
    const Look look = Look::of(m_ctx.settings, m_openingDrawer);
    checkBoxState(this, look);
    setNoteFont(m_formula, look, m_fixedFont->isChecked(), 3);
    m_formula->setVerticalScrollBarPolicy(m_udScroll->isChecked() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    m_formula->setLineWrapMode(m_lrScroll->isChecked() ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    m_formula->setHorizontalScrollBarPolicy(m_lrScroll->isChecked() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    updateRow();
}

void CalculatorWindow::showValues()
{
    m_result->setText(m_session->result());
    m_store->setText(m_session->memory1());
    m_store2->setText(m_session->memory2());
    // setText leaves the caret at the end, where a long result would show only its last
    // characters.
    m_result->setCursorPosition(0);
}

void CalculatorWindow::memory2Action(const QString& message)
{
    if (!message.isEmpty())
        myMessage(message, s("Memory 2"), kInformation);
}

// Evaluates the text in the editor and leaves the editor unchanged; comments are removed only from
// what the session works on. Bracket messages are shown first, while an evaluation error arrives
// as the result itself, beginning with "! ".
void CalculatorWindow::evaluate()
{
    const auto r = m_session->evaluateFormula(m_formula->toPlainText());
    showMessages(r.messages);
    showValues();
}

void CalculatorWindow::insertToken()
{
    if (m_browsing)
        return;
    // Set until the callback clears it. It stops a second browse and holds off closing, so the
    // token still has a formula to go to.
    m_browsing = true;
    m_ctx.request = SelectRecord;
    // The browse also answers when it is destroyed along with this window; the pointer is null by
    // then and the answer is dropped.
    QPointer<CalculatorWindow> self(this);
    openTokenBrowse(m_ctx, this, [self](const QString& buffer, int leftArrow) {
        if (!self)
            return;
        self->m_browsing = false;
        self->typeToken(buffer, leftArrow);
    });
}

void CalculatorWindow::typeToken(const QString& buffer, int leftArrow)
{
    m_ctx.currentDrawer = m_openingDrawer;
    m_formula->setFocus();
    // An empty buffer is what the browse hands back when a filled token was too long, so like a
    // cancel it types nothing.
    if (buffer.isEmpty() || buffer == userCancelText())
        return;
    QTextCursor c = m_formula->textCursor();
    // insertText replaces the selection, so the selected characters do not count. With 5990
    // characters, 10 of them selected, and a token of 30, the formula would have 5990 - 10 + 30 =
    // 6010, which is over 5999, and the token is refused whole.
    const qsizetype after = m_formula->toPlainText().size() - (c.selectionEnd() - c.selectionStart()) + buffer.size();
    if (after > kFormulaMax) {
        myMessage(s("The token does not fit the formula, which holds at most ") + QString::number(kFormulaMax)
                      + s(" characters. Nothing was inserted."),
                  formulaLimitCaption(), kInformation);
        return;
    }
    c.insertText(buffer);
    // The caret moves back only when prompts are off, as the parameters are then still to be
    // typed. A leftArrow of 1 after "abs()" puts it between the brackets; values outside 0 to 100
    // leave it behind the token.
    if (m_ctx.attached<CalculatorFlags>().noCalcPrompts && leftArrow >= 0 && leftArrow <= 100)
        c.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, leftArrow);
    // textCursor() returned a copy, so the new caret position counts only once it is set back.
    m_formula->setTextCursor(c);
}

bool CalculatorWindow::eventFilter(QObject* watched, QEvent* event)
{
    // "=" typed at the end of the formula evaluates it, as on a desk
    // calculator, unless it completes a "<=" or ">="; elsewhere it is a
    // comparison and is typed.
    // Shift+Delete is the Clear button's key; the formula would take it as
    // its own Cut (which, with nothing selected, does nothing).
    if (watched == m_formula && event->type() == QEvent::ShortcutOverride) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // The keypad modifier is masked out so that the numeric pad's Delete works like the other
        // one.
        if (k->key() == Qt::Key_Delete && (k->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
            // Ignored and kept from the editor, the override is claimed by nobody, so Qt goes on
            // to the Clear button's shortcut.
            event->ignore();
            return true;
        }
    }
    if (watched == m_formula && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        const QTextCursor c = m_formula->textCursor();
        // With a selection "=" is typed and replaces it. Without one, "1+1" with the caret at 3 is
        // evaluated, and "1<" with the caret at 2 gets its "=". Returning true after evaluating
        // keeps the sign out of the formula.
        if (k->text() == u"=" && !c.hasSelection() && equalsKeyWorksOut(m_formula->toPlainText(), c.position())) {
            evaluate();
            return true;
        }
    }
    return RegisteredWidget::eventFilter(watched, event);
}

void CalculatorWindow::notify(int code, int, int32_t parameter)
{
    if (handleNotification(m_ctx, *this, code, parameter, 0) == 1)
        refreshView();
}

void CalculatorWindow::closeEvent(QCloseEvent* e)
{
    if (m_browsing) {
        // The token browse is open on this calculator.
        e->ignore();
        return;
    }
    // Undoes the 9 that open() put there, so the context ends with the drawer the calculator was
    // opened for.
    m_ctx.currentDrawer = m_openingDrawer;
    QWidget::closeEvent(e);
}

CalculatorWindow* startCalculator(Program& program, const QString& drawer)
{
    Context* ctx = program.contexts().start();
    ctx->request = NoRequest;
    ctx->response = NoResponse;
    // The window deletes itself on closing, so the returned pointer is good only until then.
    auto* calc = new CalculatorWindow(*ctx, calculatorDrawer(drawer));
    calc->open();
    return calc;
}

} // namespace kn
