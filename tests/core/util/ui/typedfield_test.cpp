// The window kit's typed fields in a plain window: a text a field cannot take
// stays with its message whichever way the field is left (a click, Tab,
// Enter, a button clicked or pressed by its key), the button is not pressed,
// a click on Cancel leaves without a word, and a spin never works such a
// text into a value (its last value, or the nearest bound) behind the user.
#include "core/util/ui/typedfield.h"

#include "core/look/message.h"
#include "core/registry/ui/windowsetup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// What a key press does before it reaches the focus widget: the window's
// shortcuts are tried (exported by QtGui; QtTest sends keys the same way).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false, ushort count = 1);

using namespace kn;

namespace {

void click(QWidget* target)
{
    // The focus first, as the window system's press gives it, then the press.
    target->setFocus(Qt::MouseFocusReason);
    const QPointF c = QRectF(target->rect()).center();
    QMouseEvent down(QEvent::MouseButtonPress, c, target->mapToGlobal(c), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, c, target->mapToGlobal(c), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &up);
    QApplication::processEvents();
}

class TypedFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMessageHook([this](const MessageRequest& r) {
            messages << r.caption + u'/' + r.text;
            return 1;
        });
        auto* column = new QVBoxLayout(&window);
        port = new QLineEdit(&window);
        spin = new QSpinBox(&window);
        spin->setRange(1, 60);
        spin->setValue(15);
        days = new QSpinBox(&window);
        days->setRange(0, 999);
        days->setValue(45);
        other = new QLineEdit(&window);
        ok = new QPushButton(QStringLiteral("&OK"), &window);
        cancel = new QPushButton(QStringLiteral("&Cancel"), &window);
        for (QWidget* w : std::initializer_list<QWidget*>{port, spin, days, other, ok, cancel})
            column->addWidget(w);
        checkNumberField(port, 1, 65535, true);
        showWhenNotPositive(days, 120);
        QObject::connect(ok, &QPushButton::clicked, [this] { okTaken += typedFieldsTaken(&window) ? 1 : 0; });
        QObject::connect(cancel, &QPushButton::clicked, [this] { ++cancelled; });
        setUpWindow(&window, {});
        window.show();
        window.activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override { setMessageHook({}); }

    static QLineEdit* editorOf(QWidget* field)
    {
        auto* spinBox = qobject_cast<QAbstractSpinBox*>(field);
        return spinBox ? spinBox->findChild<QLineEdit*>() : qobject_cast<QLineEdit*>(field);
    }
    void type(QWidget* field, const QString& text)
    {
        field->setFocus(Qt::TabFocusReason);
        editorOf(field)->selectAll();
        if (text.isEmpty()) {
            QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(QApplication::focusWidget(), &erase);
        }
        for (const QChar c : text) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(QApplication::focusWidget(), &key);
        }
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, k, m);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QApplication::processEvents();
    }

    QWidget window;
    QLineEdit* port = nullptr;
    QSpinBox* spin = nullptr;
    QSpinBox* days = nullptr;
    QLineEdit* other = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QStringList messages;
    int okTaken = 0;
    int cancelled = 0;
};

TEST_F(TypedFieldTest, ATextAFieldCannotTakeStaysWithItsMessageHoweverItIsLeft)
{
    const struct {
        const char* name;
        std::function<void()> leave;
    } leaves[] = {
        {"a click elsewhere", [this] { click(other); }},
        {"Tab", [] { key(Qt::Key_Tab); }},
        {"Enter", [] { key(Qt::Key_Return); }},
        {"a click on OK", [this] { click(ok); }},
        {"OK's key", [] {
             qt_sendShortcutOverrideEvent(QApplication::focusWidget(), 0, Qt::Key_O, Qt::AltModifier, QStringLiteral("o"));
             QApplication::processEvents();
         }},
    };
    const struct {
        QWidget* field;
        const char* typed;
        const char* said;
    } cases[] = {
        {port, "-5", "Invalid data/\"-5\" is not a whole number from 1 to 65535."},
        {port, "999999", "Invalid data/\"999999\" is not a whole number from 1 to 65535."},
        {spin, "0", "Invalid data/\"0\" is not a number from 1 to 60."},
        {spin, "", "Invalid data/A number from 1 to 60 is needed here."},
    };
    for (const auto& c : cases) {
        for (const auto& l : leaves) {
            SCOPED_TRACE(std::string(c.typed) + ", left by " + l.name);
            QLineEdit* editor = editorOf(c.field);
            const QString was = editor->text();
            type(c.field, QString::fromLatin1(c.typed));
            ASSERT_EQ(editor->text(), QString::fromLatin1(c.typed));
            messages.clear();
            okTaken = 0;
            l.leave();
            EXPECT_EQ(editor->text(), QString::fromLatin1(c.typed));
            EXPECT_EQ(messages, QStringList{QString::fromLatin1(c.said)});
            EXPECT_TRUE(QApplication::focusWidget() == c.field || QApplication::focusWidget() == editor)
                << "the focus goes back to the field";
            EXPECT_EQ(editor->selectedText(), editor->text());
            EXPECT_EQ(okTaken, 0) << "OK was pressed";
            EXPECT_EQ(spin->value(), 15) << "the spin's value stays";
            editor->setText(was);
        }
    }
    // Letters are refused as they are typed.
    type(port, QStringLiteral("2a5"));
    EXPECT_EQ(port->text(), QStringLiteral("25"));
    // A click on Cancel leaves without a word.
    type(spin, QStringLiteral("0"));
    messages.clear();
    click(cancel);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(editorOf(spin)->text(), QStringLiteral("0"));
    EXPECT_EQ(spin->value(), 15);
}

TEST_F(TypedFieldTest, ASpinWhoseBlankStandsForAValueShowsItAsItIsLeft)
{
    for (const char* typed : {"", "0"}) {
        SCOPED_TRACE(typed);
        days->setValue(45);
        type(days, QString::fromLatin1(typed));
        messages.clear();
        key(Qt::Key_Tab);
        EXPECT_EQ(days->text(), QStringLiteral("120"));
        EXPECT_EQ(days->value(), 120);
        EXPECT_TRUE(messages.isEmpty());
    }
    // OK pressed by its key takes a blank as 120 too.
    type(days, QString());
    EXPECT_TRUE(typedFieldsTaken(&window));
    EXPECT_EQ(days->value(), 120);
}

// A window of two tabs, a number on the first: another tab is not shown
// while the number cannot be taken, however it is asked for, and OK pressed
// while another tab is shown shows the field's tab with its message.
class TypedFieldTabsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMessageHook([this](const MessageRequest& r) {
            messages << r.text;
            return 1;
        });
        auto* column = new QVBoxLayout(&window);
        tabs = new QTabWidget(&window);
        auto* first = new QWidget;
        auto* firstColumn = new QVBoxLayout(first);
        days = new QSpinBox(first);
        days->setRange(10, 999);
        days->setValue(45);
        firstColumn->addWidget(days);
        firstColumn->addWidget(new QLineEdit(first));
        auto* second = new QWidget;
        (new QVBoxLayout(second))->addWidget(new QLineEdit(second));
        tabs->addTab(first, QStringLiteral(" &1 Days "));
        tabs->addTab(second, QStringLiteral(" &2 Other "));
        ok = new QPushButton(QStringLiteral("&OK"), &window);
        column->addWidget(tabs);
        column->addWidget(ok);
        QObject::connect(tabs, &QTabWidget::currentChanged, [this] { ++switches; });
        QObject::connect(ok, &QPushButton::clicked, [this] { okTaken += typedFieldsTaken(&window) ? 1 : 0; });
        setUpWindow(&window, {});
        window.show();
        window.activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override { setMessageHook({}); }

    static void alt(Qt::Key k)
    {
        qt_sendShortcutOverrideEvent(QApplication::focusWidget(), 0, k, Qt::AltModifier);
        QApplication::processEvents();
    }

    QWidget window;
    QTabWidget* tabs = nullptr;
    QSpinBox* days = nullptr;
    QPushButton* ok = nullptr;
    QStringList messages;
    int switches = 0;
    int okTaken = 0;
};

TEST_F(TypedFieldTabsTest, AnotherTabIsNotShownWhileAFieldCannotTakeItsText)
{
    const auto pressOn = [](QWidget* target, Qt::Key k, Qt::KeyboardModifiers m) {
        QKeyEvent press(QEvent::KeyPress, k, m);
        QApplication::sendEvent(target, &press);
        QApplication::processEvents();
    };
    const struct {
        const char* name;
        std::function<void()> ask;
    } asks[] = {
        {"a click on the tab", [this] {
             const QPointF at = tabs->tabBar()->tabRect(1).center();
             QMouseEvent down(QEvent::MouseButtonPress, at, tabs->tabBar()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(tabs->tabBar(), &down);
             QMouseEvent up(QEvent::MouseButtonRelease, at, tabs->tabBar()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(tabs->tabBar(), &up);
             QApplication::processEvents();
         }},
        {"the tab's key", [] { alt(Qt::Key_2); }},
        {"Ctrl+Tab", [&pressOn] { pressOn(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier); }},
        {"the arrow on the tabs", [this, &pressOn] { pressOn(tabs->tabBar(), Qt::Key_Right, Qt::NoModifier); }},
    };
    QLineEdit* editor = days->findChild<QLineEdit*>();
    for (const auto& a : asks) {
        SCOPED_TRACE(a.name);
        days->setFocus(Qt::TabFocusReason);
        editor->selectAll();
        for (const QChar c : QStringLiteral("5")) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(editor, &key);
        }
        messages.clear();
        switches = 0;
        a.ask();
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_EQ(switches, 0);
        EXPECT_EQ(messages, QStringList{QStringLiteral("\"5\" is not a number from 10 to 999.")});
        EXPECT_EQ(editor->text(), QStringLiteral("5"));
        EXPECT_TRUE(days->hasFocus() || editor->hasFocus());
        // OK pressed after another tab was shown (by the program) shows the
        // field's tab with its message, by a click and by its key; and a
        // click after that message says it again.
        for (const auto& press : {std::function<void()>([this] { click(ok); }), std::function<void()>([] { alt(Qt::Key_O); })}) {
            tabs->setCurrentIndex(1);
            QApplication::processEvents();
            messages.clear();
            press();
            EXPECT_EQ(tabs->currentIndex(), 0);
            EXPECT_EQ(okTaken, 0);
            EXPECT_EQ(editor->text(), QStringLiteral("5"));
            EXPECT_FALSE(messages.isEmpty());
        }
        messages.clear();
        click(ok);
        EXPECT_EQ(messages.size(), 1) << "a click on OK after the refusal by its key says nothing";
        editor->setText(QStringLiteral("45"));
    }
    // A text it takes lets the tab change.
    alt(Qt::Key_2);
    EXPECT_EQ(tabs->currentIndex(), 1);
}

} // namespace
