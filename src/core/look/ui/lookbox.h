#pragma once
// The look's companions of a control: the rounded frame box behind an entry
// or text field (or a box a window places itself), and the header label that
// replaces a group's caption. Preparing a window again recolours them and
// makes no second one.
#include "core/look/ui/lookprops.h"

#include <QPointer>
#include <QWidget>

class QGroupBox;

namespace kn {

// A rounded frame box: the frame behind an entry or text field, or a box a
// window places itself. Follows its control's place, size and visibility.
class LookBox : public QWidget {
    Q_OBJECT
public:
    explicit LookBox(QWidget* parent);
    // The control it frames (null for a free box).
    QWidget* control() const { return m_control; }
    void follow(QWidget* control, bool textInset, int inset);
    ColourValue fill() const;
    ColourValue border() const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void track();
    QPointer<QWidget> m_control;
    QPointer<QWidget> m_anchor;
    bool m_text = false;
    int m_inset = 0;
};

// The header label that replaces a group's caption, in the list-header
// colours with a rounded frame of the same colour.
class HeaderLabel : public QWidget {
    Q_OBJECT
public:
    explicit HeaderLabel(QWidget* parent);
    QString text() const { return m_text; }
    void setText(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
};

// The frame box of a control and the header label of a group (null when none).
LookBox* frameBoxOf(const QWidget* control);
HeaderLabel* headerLabelOf(const QWidget* group);

struct BoxOptions {
    bool transparent = false;
    bool flat = false;
    bool boxed = false;
    int inset = 0;             // 0 or 1
    bool keepColours = false;
};
// The frame box behind a control; a control that has one keeps it (and it is
// returned unchanged).
LookBox* makeBox(QWidget* control, const Look& look, const BoxOptions& options);
// The header label of a titled group; a later call only recolours it. Null
// for a group without caption.
HeaderLabel* makeCaption(QGroupBox* group, const Look& look);

} // namespace kn
