#pragma once
// A top-level window with a row in the window registry, on a context started
// for it: it answers the registry's questions about its title, place and
// state, and keeps its row in step when it is moved, resized, minimised or
// restored. The row goes as soon as a close goes through, whichever way it
// came (Close, Escape, the close box, close-all, the program's or the
// session's end): what the window does as it hides (a field that loses the
// focus) then no longer reaches it. The context ends with the window.
//
//     open():    enterRegistry(WinCalculator);   // or as ctx.threadInfo stands
//     refresh(): updateRow();
#include "core/registry/context.h"
#include "core/registry/registry.h"
#include "core/registry/ui/windowplace.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace kn {

class RegisteredWidget : public QWidget, public RegisteredWindow {
public:
    explicit RegisteredWidget(Context& ctx, QWidget* parent = nullptr) : QWidget(parent), m_ctx(ctx), m_ctxGuard(&ctx) {}
    // A window deleted without a close still drops its row; then it leaves
    // its context's windows, and the context ends (unless it has already).
    ~RegisteredWidget() override { endOwnContext(m_ctxGuard, this, m_registered); }

    QString title() const override { return windowTitle(); }
    QRect geometry() const override { return QWidget::geometry(); }
    void setPosition(int x, int y) override { move(x, y); }
    void setSize(int w, int h) override { resize(w, h); }
    bool isMinimized() const override { return QWidget::isMinimized(); }
    void setMinimized(bool m) override { m ? showMinimized() : showNormal(); }
    void bringToFront() override { bringWindowToFront(this); }
    void postClose() override { postWindowClose(this); }
    void keepOnDesktop() override { keepWindowOnDesktop(this); }

protected:
    // Takes the window's place among its context's windows and its row (from
    // ctx.threadInfo as the window's opening filled it). The row's default
    // size is the window's size now.
    void enterRegistry()
    {
        m_ctx.pushWindow(this);
        addMyThread(m_ctx, *this);
        m_registered = true;
    }
    // The same for a window of that type with no parent or entry of its own.
    void enterRegistry(int32_t type)
    {
        m_ctx.threadInfo = ThreadInfo{};
        m_ctx.threadInfo.wType = type;
        enterRegistry();
    }
    // The row goes, once, and the window leaves its context's windows:
    // later refreshes no longer touch the row. Called by the kit as a close
    // goes through.
    void leaveRegistry()
    {
        if (!m_ctxGuard) {
            m_registered = false;
            return;
        }
        if (m_registered)
            updateThreadQ(m_ctx, *this, WindowEvent::Close);
        m_registered = false;
        m_ctx.removeWindow(this);
    }
    // Copies the window's title and place into its row while it has one.
    void updateRow()
    {
        if (inRegistry())
            updateMyWindow(m_ctx, *this, m_ctx.threadInfo.ownSysId);
    }
    bool event(QEvent* e) override
    {
        const bool done = QWidget::event(e);
        if (e->type() == QEvent::Close && e->isAccepted())
            leaveRegistry();
        return done;
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        if (inRegistry())
            updateThreadQ(m_ctx, *this, WindowEvent::Sized);
    }
    void moveEvent(QMoveEvent* e) override
    {
        QWidget::moveEvent(e);
        if (inRegistry())
            updateThreadQ(m_ctx, *this, WindowEvent::Moved);
    }
    void changeEvent(QEvent* e) override
    {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::WindowStateChange && inRegistry())
            updateThreadQ(m_ctx, *this, QWidget::isMinimized() ? WindowEvent::Iconized : WindowEvent::Restored);
    }

    // The window has its row, and the context it works in has not ended.
    bool inRegistry() const { return m_registered && m_ctxGuard; }

    Context& m_ctx;
    // Null once the context has ended (the program's end ends them all).
    QPointer<Context> m_ctxGuard;
    // Set once the window has its registry row; window events then keep it in step.
    bool m_registered = false;
};

} // namespace kn
