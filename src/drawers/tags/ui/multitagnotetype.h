#pragma once
// "Select move destination icon": the six note drawers as buttons, in the
// order of the main window's note-drawer buttons (7, 3, 1, 5, 4, 6, keys
// Alt-1 to Alt-6). A drawer button only chooses (its name grows bold); OK
// hands back the chosen drawer, Cancel the drawer it was opened with. The
// drawer it was opened with may be chosen: a caller takes that as no change.
// Runs window-modal on the caller's context and writes no record.
#include "core/registry/context.h"

#include <QDialog>

#include <array>
#include <functional>

class QLabel;
class QPushButton;

namespace kn {

// drawer: the chosen drawer (the passed one on Cancel); response:
// RequestCompleted for OK, RequestCancelled otherwise.
using NoteTypeDone = std::function<void(int drawer, int response)>;

class ChangeNoteTypeWindow final : public QDialog {
    Q_OBJECT
public:
    ChangeNoteTypeWindow(Context& ctx, QWidget* parent, int drawer, NoteTypeDone done);
    ~ChangeNoteTypeWindow() override;

    int chosen() const { return m_chosen; }
    QPushButton* drawerButton(int drawer) const;
    QLabel* drawerName(int drawer) const;
    void choose(int drawer);
    void pressOk();
    void pressCancel();

private:
    void refresh();
    void finish(int response);

    Context& m_ctx;
    int m_passed;
    int m_chosen;
    NoteTypeDone m_done;
    std::array<QPushButton*, 6> m_buttons{};
    std::array<QLabel*, 6> m_names{};
    std::array<QString, 6> m_shownIcon;
    bool m_finished = false;
};

// Opens the window; it deletes itself when it closes.
ChangeNoteTypeWindow* openChangeNoteType(Context& ctx, QWidget* parent, int drawer, NoteTypeDone done);

} // namespace kn
