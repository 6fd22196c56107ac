#pragma once
// A top-level window with a row in the window registry: it answers the
// registry's questions about its title, place and state, and keeps its row in
// step when it is moved, resized, minimised or restored.
#include "core/registry/registry.h"
#include "core/registry/ui/windowplace.h"

#include <QEvent>
#include <QWidget>

namespace kn {

class RegisteredWidget : public QWidget, public RegisteredWindow {
public:
    explicit RegisteredWidget(Context& ctx, QWidget* parent = nullptr) : QWidget(parent), m_ctx(ctx) {}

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
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        if (m_registered)
            updateThreadQ(m_ctx, *this, WindowEvent::Sized);
    }
    void moveEvent(QMoveEvent* e) override
    {
        QWidget::moveEvent(e);
        if (m_registered)
            updateThreadQ(m_ctx, *this, WindowEvent::Moved);
    }
    void changeEvent(QEvent* e) override
    {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::WindowStateChange && m_registered)
            updateThreadQ(m_ctx, *this, QWidget::isMinimized() ? WindowEvent::Iconized : WindowEvent::Restored);
    }

    Context& m_ctx;
    // Set once the window has its registry row; window events then keep it in step.
    bool m_registered = false;
};

} // namespace kn
