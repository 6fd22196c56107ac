/*
 * A plain-text editor that checks what the user inserts before the base class applies it. Keys,
 * input-method commits and pasted or dropped text all pass one fitting test; a refused insertion
 * leaves the text alone, beeps and emits usageChanged(true). Changes of text or limits emit the
 * signal with false, and the counter label redraws on either.
 */
#include "core/util/ui/storedtextedit.h"

#include "core/look/message.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>

namespace kn {

StoredTextEdit::StoredTextEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] { emit usageChanged(false); });
}

// A maxBytes of 0 or less turns off all checking and blanks the counter, even when maxChars is
// set.
void StoredTextEdit::setLimits(int maxBytes, int maxChars)
{
    m_maxBytes = maxBytes;
    m_maxChars = maxChars;
    emit usageChanged(false);
}

StoredTextUsage StoredTextEdit::usage() const
{
    return storedTextUsage(toPlainText(), m_maxBytes, m_maxChars);
}

// An insertion replaces the selection, so the selected part must not count against the room.
StoredTextUsage StoredTextEdit::usageWithoutSelection() const
{
    const QTextCursor c = textCursor();
    if (!c.hasSelection())
        return usage();
    const QString text = toPlainText();
    const int from = c.selectionStart();
    const int to = c.selectionEnd();
    return storedTextUsage(text.left(from) + text.mid(to), m_maxBytes, m_maxChars);
}

// With a limit of 100 bytes, a text of 98 with 5 selected takes 7 more (98 - 5 + 7 = 100). A text
// of 120 is over, yet 8 bytes may replace 10 selected ones, as 118 is no growth.
bool StoredTextEdit::fits(const QString& inserted) const
{
    if (m_maxBytes <= 0 || inserted.isEmpty())
        return true;
    const StoredTextUsage now = usage();
    StoredTextUsage after = usageWithoutSelection();
    const StoredTextUsage add = storedTextUsage(inserted, m_maxBytes, m_maxChars);
    after.bytes += add.bytes;
    after.chars += add.chars;
    if (!after.over())
        return true;
    // A text that is too long already may still be changed as long as it does not grow.
    return after.bytes <= now.bytes && after.chars <= now.chars;
}

void StoredTextEdit::refuse()
{
    QApplication::beep();
    emit usageChanged(true);
}

void StoredTextEdit::keyPressEvent(QKeyEvent* e)
{
    // The base class turns the paste key into insertFromMimeData(), where the whole pasted text is
    // checked and a refusal is explained.
    if (isReadOnly() || e->matches(QKeySequence::Paste)) {
        QPlainTextEdit::keyPressEvent(e);
        return;
    }
    QString inserted;
    // AltGr can arrive as Ctrl+Alt, so that pair still counts as typing.
    const bool ctrl = e->modifiers().testFlag(Qt::ControlModifier) && !e->modifiers().testFlag(Qt::AltModifier);
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (!ctrl)
            inserted = QStringLiteral("\n");
    } else if (e->key() == Qt::Key_Tab) {
        if (!tabChangesFocus())
            inserted = QStringLiteral("\t");
    } else if (!ctrl && !e->text().isEmpty() && e->text().at(0).unicode() >= 0x20 && e->text().at(0).unicode() != 0x7F) {
        inserted = e->text();
    }
    // Backspace, Delete and cursor keys leave `inserted` empty and so pass, which lets a text that
    // is too long be shortened.
    if (!fits(inserted)) {
        refuse();
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void StoredTextEdit::inputMethodEvent(QInputMethodEvent* e)
{
    if (!isReadOnly() && !fits(e->commitString())) {
        // Only the commit is dropped; the preedit text still reaches the base class, so the
        // composition on screen stays current.
        QInputMethodEvent withoutCommit(e->preeditString(), e->attributes());
        QPlainTextEdit::inputMethodEvent(&withoutCommit);
        refuse();
        return;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

void StoredTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly() || !source || !source->hasText() || fits(source->text())) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Measured without the selection, as in the fitting test, so the room named matches the reason
    // for the refusal.
    const QString refusal = storedTextPasteRefusal(usageWithoutSelection(), source->text());
    QApplication::beep();
    emit usageChanged(true);
    myMessage(refusal, storedTextTooLongCaption(), QStringLiteral("Exclamation"));
}

// The label belongs to `parent`. It is also the context of the connection, which therefore ends
// with the label or the editor, whichever goes first.
QLabel* makeStoredTextCounter(StoredTextEdit* edit, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("TEXTCOUNTER"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    label->setFont(f);
    QPointer<QLabel> guard(label);
    auto update = [guard, edit](bool) {
        if (!guard)
            return;
        const StoredTextUsage u = edit->usage();
        guard->setText(u.maxBytes > 0 ? storedTextCounterText(u) : QString());
        QPalette p = guard->palette();
        p.setColor(QPalette::WindowText, u.maxBytes > 0 && (u.full() || u.over())
                                             ? QColor(0xC0, 0, 0)
                                             : QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
        guard->setPalette(p);
    };
    QObject::connect(edit, &StoredTextEdit::usageChanged, label, update);
    // Fills the label at once, as no signal may come before the first edit.
    update(false);
    return label;
}

} // namespace kn
