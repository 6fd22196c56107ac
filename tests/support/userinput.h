#pragma once
// Input as a user gives it, for the widget tests: keys typed one by one into
// the focused field, and a mouse click that goes through the application
// (so a control that takes the focus on a click takes it).
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

namespace ktest {

// Focuses the field, selects what it holds and types the text over it.
inline void typeInto(QLineEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(e, &press);
    }
}

inline void clickOn(QWidget* w)
{
    const QPointF c = QRectF(w->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, c, w->mapToGlobal(c), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, c, w->mapToGlobal(c), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

} // namespace ktest
