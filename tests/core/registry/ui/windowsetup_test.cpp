// A button's key in a window the kit set up clicks it as the key is pressed:
// its clicked signal has fired once the key press returns and the events it
// posted are handled, with no wait for Qt's pressed look. The rest of the
// keys' rules stay Qt's (a disabled button, a key two buttons share, a
// prompt's key for a field that is no button). An Alt chord that no control
// answers types nothing into a field; AltGr and a layout's Ctrl+Alt type.
#include "core/registry/ui/windowsetup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <map>
#include <memory>
#include <string>

// What a key press does before it reaches the focus widget: the window's
// shortcuts are tried (exported by QtGui; QtTest sends keys the same way).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace {

using kn::setUpWindow;

class ButtonKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* box = new QVBoxLayout(window.get());
        const auto add = [&](QAbstractButton* b) {
            box->addWidget(b);
            QObject::connect(b, &QAbstractButton::clicked, b, [this, b] { ++clicks[b->objectName().toStdString()]; });
            return b;
        };
        add(new QPushButton(QStringLiteral("&Insert")))->setObjectName(QStringLiteral("insert"));
        add(new QPushButton(QStringLiteral("Logs")))->setObjectName(QStringLiteral("logs"));
        findChild("logs")->setShortcut(Qt::Key_F6);
        add(new QPushButton(QStringLiteral("&Delete")))->setObjectName(QStringLiteral("delete"));
        findChild("delete")->setEnabled(false);
        add(new QCheckBox(QStringLiteral("&Flagged")))->setObjectName(QStringLiteral("flag"));
        auto* group = new QButtonGroup(window.get());
        for (const char* name : {"&Any", "&Month"}) {
            auto* r = new QRadioButton(QString::fromLatin1(name));
            r->setObjectName(QString::fromLatin1(name + 1).toLower());
            group->addButton(r);
            add(r);
        }
        findChild("any")->setChecked(true);
        // A prompt that shares its key with the button beside it.
        auto* prompt = new QLabel(QStringLiteral("&Begin date:"));
        box->addWidget(prompt);
        auto* calendar = add(new QPushButton(QStringLiteral("...")));
        calendar->setObjectName(QStringLiteral("calendar"));
        kn::shareAltKey(prompt, calendar);
        // A prompt for a field: its key gives the field the focus.
        auto* namePrompt = new QLabel(QStringLiteral("&Name:"));
        auto* name = new QLineEdit;
        name->setObjectName(QStringLiteral("name"));
        namePrompt->setBuddy(name);
        box->addWidget(namePrompt);
        box->addWidget(name);
        // Two buttons on one key: the key moves the focus between them.
        add(new QPushButton(QStringLiteral("&Save")))->setObjectName(QStringLiteral("save"));
        add(new QPushButton(QStringLiteral("&Send")))->setObjectName(QStringLiteral("send"));
        auto* start = add(new QPushButton(QStringLiteral("Start")));
        start->setObjectName(QStringLiteral("start"));

        setUpWindow(window.get(), {});
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
        start->setFocus();
    }

    QAbstractButton* findChild(const char* name) const
    {
        return window->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }

    // One key press, then the events it posted: no time passes for a timer.
    void press(int key, Qt::KeyboardModifiers mods = Qt::AltModifier)
    {
        qt_sendShortcutOverrideEvent(window.get(), 0, key, mods);
        QCoreApplication::sendPostedEvents();
    }

    QString focused() const { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

    std::unique_ptr<QWidget> window;
    std::map<std::string, int> clicks;
};

TEST_F(ButtonKeysTest, AButtonsKeyClicksItAsItIsPressed)
{
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        const char* clicked;
        const char* focus;   // where the focus is afterwards
    } cases[] = {
        {Qt::Key_I, Qt::AltModifier, "insert", "start"},        // a push button keeps the focus where it was
        {Qt::Key_F6, Qt::NoModifier, "logs", "start"},          // a key set on the button
        {Qt::Key_F, Qt::AltModifier, "flag", "flag"},           // a choice takes the focus
        {Qt::Key_M, Qt::AltModifier, "month", "month"},
        {Qt::Key_B, Qt::AltModifier, "calendar", "calendar"},   // the prompt's key, for its button
    };
    for (const auto& c : cases) {
        findChild("start")->setFocus();
        clicks.clear();
        press(c.key, c.mods);
        EXPECT_EQ(clicks, (std::map<std::string, int>{{c.clicked, 1}})) << c.clicked;
        EXPECT_EQ(focused(), QString::fromLatin1(c.focus)) << c.clicked;
        EXPECT_FALSE(findChild(c.clicked)->isDown()) << c.clicked;
    }
    EXPECT_TRUE(findChild("flag")->isChecked());
    EXPECT_TRUE(findChild("month")->isChecked());
    EXPECT_FALSE(findChild("any")->isChecked());
    // The checked choice of a group stays checked when its key is pressed again.
    press(Qt::Key_M);
    EXPECT_TRUE(findChild("month")->isChecked());
}

TEST_F(ButtonKeysTest, OtherKeysKeepQtsRules)
{
    // A disabled button ignores its key.
    press(Qt::Key_D);
    // A prompt's key gives its field the focus.
    press(Qt::Key_N);
    EXPECT_EQ(focused(), QStringLiteral("name"));
    // A key two buttons share clicks neither: each press moves the focus on.
    press(Qt::Key_S);
    const QString first = focused();
    press(Qt::Key_S);
    const QString second = focused();
    EXPECT_TRUE((first == QStringLiteral("save") && second == QStringLiteral("send"))
                || (first == QStringLiteral("send") && second == QStringLiteral("save")))
        << first.toStdString() << " then " << second.toStdString();
    EXPECT_TRUE(clicks.empty());
}

// A key as the window system delivers it: the window's shortcuts first, then
// the widget that has the focus.
void deliver(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods, const QString& text)
{
    if (qt_sendShortcutOverrideEvent(target, 0, key, mods, text))
        return;
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &e);
}

TEST_F(ButtonKeysTest, AnAltChordNoControlAnswersTypesNothingWhileAltGrTypes)
{
    auto* name = window->findChild<QLineEdit*>(QStringLiteral("name"));
    name->setFocus();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* text;
        const char* typed;
    } keys[] = {
        {Qt::Key_Z, Qt::AltModifier, "z", ""},                           // no control has Z
        {Qt::Key_Z, Qt::AltModifier | Qt::ShiftModifier, "Z", ""},
        {Qt::Key_D, Qt::AltModifier, "d", ""},                           // the disabled Delete's key
        {Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, "@", "@"},   // a layout's Ctrl+Alt character
        {Qt::Key_A, Qt::GroupSwitchModifier, "\u0105", "\u0105"},         // AltGr
        {Qt::Key_Z, Qt::NoModifier, "z", "z"},
    };
    for (const auto& k : keys) {
        name->clear();
        deliver(name, k.key, k.mods, QString::fromUtf8(k.text));
        EXPECT_EQ(name->text().toStdString(), k.typed) << "key " << k.text << " with modifiers " << int(k.mods);
    }
    EXPECT_TRUE(clicks.empty());
    // An open menu answers its items' letters, with Alt too.
    QMenu menu(window.get());
    int copied = 0;
    QObject::connect(menu.addAction(QStringLiteral("&Copy")), &QAction::triggered, [&copied] { ++copied; });
    menu.popup(window->mapToGlobal(QPoint(0, 0)));
    QCoreApplication::processEvents();
    QKeyEvent altC(QEvent::KeyPress, Qt::Key_C, Qt::AltModifier, QStringLiteral("c"));
    QApplication::sendEvent(&menu, &altC);
    QCoreApplication::processEvents();
    EXPECT_EQ(copied, 1);
}

} // namespace
