#include "platform/ui/nestedloop.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace kn {

namespace {

int& loopsRunning()
{
    static int loops = 0;
    return loops;
}

// Windows whose close waits for the nested loops to return.
QList<QPointer<QWidget>>& closesWaiting()
{
    static QList<QPointer<QWidget>> list;
    return list;
}

bool isOver(const QWidget* top, const QWidget* window)
{
    for (const QWidget* w = top->parentWidget(); w; w = w->parentWidget())
        if (w == window)
            return true;
    return false;
}

} // namespace

NestedLoopScope::NestedLoopScope() { ++loopsRunning(); }

NestedLoopScope::~NestedLoopScope()
{
    --loopsRunning();
    // The closes that waited come from the event loop, once the code that
    // waited has finished with its window.
    const QList<QPointer<QWidget>> waited = std::exchange(closesWaiting(), {});
    for (const QPointer<QWidget>& w : waited)
        if (w)
            closeWhenFree(w);
}

bool waitsInNestedLoop() { return loopsRunning() > 0; }

void closeWhenFree(QWidget* window)
{
    QMetaObject::invokeMethod(window, [w = QPointer<QWidget>(window)] {
        if (!w)
            return;
        if (!waitsInNestedLoop()) {
            w->close();
            return;
        }
        if (!closesWaiting().contains(w))
            closesWaiting().append(w);
        // What the window waits on is closed as the user would close it.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->isModal() && isOver(top, w))
                top->close();
    }, Qt::QueuedConnection);
}

} // namespace kn
