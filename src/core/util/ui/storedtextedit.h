#pragma once
// A text box whose text has a stored limit (bytes of its stored form, and
// optionally characters). Typing past the limit is refused with a beep and
// the counter beside the box says the text is full; a paste or drop that does
// not fit is refused whole with a message, so what the box shows is always
// what will be stored. A text loaded that no longer fits (older data) stays
// as it is: the counter says by how much it is too long, and it may only shrink.
//
//   auto* edit = new kn::StoredTextEdit;
//   edit->setLimits(NotesRecord::kNoteBytes);
//   layout->addWidget(edit);
//   layout->addWidget(kn::makeStoredTextCounter(edit));
#include "core/util/storedtext.h"

#include <QPlainTextEdit>

class QLabel;

namespace kn {

class StoredTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit StoredTextEdit(QWidget* parent = nullptr);

    // maxChars 0: bytes only.
    void setLimits(int maxBytes, int maxChars = 0);
    StoredTextUsage usage() const;

signals:
    // The text, or the room left, changed; refused is true when an input was refused.
    void usageChanged(bool refused);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // The usage with the selection taken out (what an insertion replaces).
    StoredTextUsage usageWithoutSelection() const;
    // Whether inserting the text in place of the selection keeps the limits
    // (or at least does not make a text that is already too long any longer).
    bool fits(const QString& inserted) const;
    void refuse();

    int m_maxBytes = 0;
    int m_maxChars = 0;
};

// A small label that follows the edit's usage (storedTextCounterText); it
// turns red when the text is full or too long.
QLabel* makeStoredTextCounter(StoredTextEdit* edit, QWidget* parent = nullptr);

} // namespace kn
