// A window on a context of its own keeps its registry row from its opening
// to its close, whichever way the close comes, and its context ends with it.
#include "core/registry/ui/registeredwidget.h"

#include "core/look/message.h"
#include "core/startup/program.h"
#include "support/fakewindow.h"
#include "support/testsupport.h"

#include <QCloseEvent>
#include <QPointer>
#include <gtest/gtest.h>

#include <functional>

using namespace kn;

namespace {

// Opens small windows on contexts of their own and checks what each kind of close leaves behind in
// the thread rows, the context list and the collected messages. The fixture opens the data and
// starts a main context first, because the notifications that ask for a close are sent from it. A
// test then starts a further context, builds a Probe on it and calls open(), which enters the row
// before showing the window. Notifications arrive through notify(), and closeEvent() decides
// whether a close goes through.
class Probe final : public RegisteredWidget, public NotifyTarget {
public:
    explicit Probe(Context& ctx) : RegisteredWidget(ctx)
    {
        // An accepted close only schedules the deletion, so the hidden object still exists until
        // the event loop gets to it.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("Probe window"));
        resize(300, 200);
    }
    void open()
    {
        enterRegistry(WinCalculator);
        show();
    }
    // What a window's refresh does, also when a close has gone through.
    void refresh()
    {
        setWindowTitle(QStringLiteral("Probe window, refreshed"));
        updateRow();
    }
    void notify(int code, int, int32_t parameter) override
    {
        if (handleNotification(m_ctx, *this, code, parameter, 0) == 1)
            refresh();
    }
    // The window refuses a close while this is set (a form of its own is open).
    bool busy = false;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // Ignoring the event makes close() return false and leaves the window shown and undeleted.
        if (busy)
            e->ignore();
        else
            QWidget::closeEvent(e);
    }
};

class RegisteredWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.openData(dir.path()));
        setMessageHook([this](const MessageRequest& r) {
            messages << r.caption + QStringLiteral(": ") + r.text;
            return messageUnattendedAnswer(r);
        });
        main = program.contexts().start();
        program.mainThread = main->threadNumber();
        main->threadInfo.wType = WinMain;
        addMyThread(*main, mainWindow);
    }
    // The hook captures this, so it has to be cleared before the fixture is destroyed.
    void TearDown() override { setMessageHook({}); }

    // The rows of the context's windows.
    int rowsOf(int thread)
    {
        return int(program.tables().threadQ.rows([thread](const ThreadQRecord& r) { return r.threadId == thread; }).size());
    }
    // Compares the pointer without following it, so it can be asked about a context that has
    // already ended.
    bool running(Context* c) { return program.contexts().all().contains(c); }

    ktest::TempDataDir dir;
    Program program;
    Context* main = nullptr;
    ktest::FakeWindow mainWindow;
    QStringList messages;
};

TEST_F(RegisteredWidgetTest, EveryWayOfClosingDropsTheRowOnceAndEndsTheContext)
{
    const struct {
        const char* way;
        std::function<void(Probe*, Context*)> close;
    } ways[] = {
        {"its own close", [](Probe* w, Context*) { w->close(); }},
        {"a close asked for from the event loop", [](Probe* w, Context*) { w->postClose(); }},
        {"the threads view's close", [this](Probe*, Context* c) { sendNotify(*main, c->threadNumber(), Notify::Close, 0); }},
        {"close-all", [this](Probe*, Context*) { closeAllThreads(*main); }},
        {"deleted without a close (the program's end)", [](Probe* w, Context*) { delete w; }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        Context* c = program.contexts().start();
        const int thread = c->threadNumber();
        // Turns null once the window is deleted, which the wait below relies on.
        QPointer<Probe> w = new Probe(*c);
        w->open();
        ASSERT_EQ(rowsOf(thread), 1);
        EXPECT_EQ(program.tables().threadQ.rows([thread](const ThreadQRecord& r) { return r.threadId == thread; })[0].winTitle,
                  QStringLiteral("Probe window"));
        EXPECT_EQ(c->topWindow(), w.data());
        way.close(w.data(), c);
        // A refresh that follows the close leaves the registry alone and
        // shows no error.
        if (w && w->isHidden()) {
            EXPECT_EQ(rowsOf(thread), 0);
            w->refresh();
        }
        // Stops as soon as window and context are both gone; after 600 rounds the checks below
        // report what is left.
        for (int i = 0; i < 600 && (w || running(c)); ++i)
            ktest::settle();
        EXPECT_FALSE(w) << "the window stays";
        EXPECT_EQ(rowsOf(thread), 0);
        EXPECT_FALSE(running(c)) << "its context outlives it";
        EXPECT_EQ(messages.join(u'\n'), QString());
        messages.clear();
    }
}

TEST_F(RegisteredWidgetTest, ARefusedCloseKeepsTheRowAndTheWindowInStep)
{
    Context* c = program.contexts().start();
    const int thread = c->threadNumber();
    auto* w = new Probe(*c);
    w->open();
    w->busy = true;
    EXPECT_FALSE(w->close());
    w->refresh();
    const auto rows = program.tables().threadQ.rows([thread](const ThreadQRecord& r) { return r.threadId == thread; });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].winTitle, QStringLiteral("Probe window, refreshed"));
    EXPECT_EQ(c->topWindow(), w);
    w->busy = false;
    EXPECT_TRUE(w->close());
    EXPECT_EQ(rowsOf(thread), 0);
    EXPECT_EQ(c->topWindow(), nullptr);
    // Lets the scheduled deletion run while the program still exists.
    ktest::settle();
}

TEST_F(RegisteredWidgetTest, AWindowWhoseContextHasEndedGoesWithoutTouchingIt)
{
    // At the program's end the contexts may end before their windows go.
    Context* c = program.contexts().start();
    auto* w = new Probe(*c);
    w->open();
    // From here on c must not be used: the calls below drive a move, a resize, a state change, a
    // refresh and a close through a window whose context has ended.
    program.contexts().end(c);
    w->move(40, 60);
    w->resize(320, 210);
    w->showMinimized();
    w->refresh();
    w->close();
    // The close has at most scheduled the deletion, so w is still valid here, and Qt drops a
    // pending request together with the object.
    delete w;
    ktest::settle();
    EXPECT_EQ(messages.join(u'\n'), QString());
}

} // namespace
