#pragma once
// "Move" and "Delete multiple records?": the windows that change, move or
// delete the entries tagged in the main window's list, or change the selected
// entry alone when fewer than two are tagged. Both run window-modal on the
// caller's context and report through a callback when they close; the work
// itself is in drawers/tags/multitag.h, in slices under a progress window
// whose Cancel stops the run after the slice under way.
//
//   kn::openMultiTag(ctx, mainWindow, {}, [](int) { refill(); });
//   kn::openMultiTagDelete(ctx, mainWindow, resetGenerated, [](int) { refill(); });
#include "core/registry/context.h"
#include "drawers/tags/multitag.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QRadioButton;

namespace kn {

struct MainWindowServices;

using MultiTagDone = std::function<void(int response)>;

// What "Move" asks of other windows. Empty members use the program's own
// category lookup and "Select move destination icon".
struct MultiTagHooks {
    // Brw:Categories with request 4: the chosen category in ctx.cat; done(response).
    std::function<void(Context&, QWidget* parent, std::function<void(int response)> done)> categoryLookup;
    // Win:ChangeNoteType: done(chosen drawer, response).
    std::function<void(Context&, QWidget* parent, int drawer, std::function<void(int drawer, int response)> done)> pickDrawer;
};

class MultiTagWindow final : public QDialog {
    Q_OBJECT
public:
    MultiTagWindow(Context& ctx, QWidget* parent, MultiTagHooks hooks, MultiTagDone done);
    ~MultiTagWindow() override;

    QLabel* heading() const { return m_msg1; }
    QLabel* countText() const { return m_msg2; }
    QRadioButton* categoryOption() const { return m_radio1; }
    QRadioButton* moveOption() const { return m_radio2; }
    int option() const { return m_option; }   // 1 category, 2 move
    int count() const { return m_count; }
    // The run after OK, until the window closes.
    const MultiTagRun* run() const { return m_run.get(); }
    void pressOk();
    void pressCancel();

private:
    void changeAll();
    void changeEach(MultiTagChange kind, int32_t value);
    void noChangeDone();
    void workDone();
    void finish(int response);
    void closeEvent(QCloseEvent* e) override;

    Context& m_ctx;
    std::unique_ptr<MultiTagRun> m_run;
    MultiTagHooks m_hooks;
    MultiTagDone m_done;
    QLabel* m_msg1 = nullptr;
    QLabel* m_msg2 = nullptr;
    QRadioButton* m_radio1 = nullptr;
    QRadioButton* m_radio2 = nullptr;
    QPushButton* m_ok = nullptr;
    int m_option = 1;
    int m_count = 1;
    int m_savedDrawer = 0;
    int32_t m_selectedId = 0;
    bool m_working = false;
    bool m_finished = false;
    int m_response = RequestCancelled;
};

class MultiTagDeleteWindow final : public QDialog {
    Q_OBJECT
public:
    MultiTagDeleteWindow(Context& ctx, QWidget* parent, ResetGeneratedFn resetGenerated, MultiTagDone done);
    ~MultiTagDeleteWindow() override;

    QLabel* heading() const { return m_msg1; }
    QLabel* countText() const { return m_msg2; }
    QPushButton* okButton() const { return m_ok; }
    int count() const { return m_count; }
    // The run after OK, until the window closes.
    const MultiTagRun* run() const { return m_run.get(); }
    void pressOk();
    void pressCancel();

private:
    void finish(int response);
    void closeEvent(QCloseEvent* e) override;

    Context& m_ctx;
    std::unique_ptr<MultiTagRun> m_run;
    bool m_ended = false;
    ResetGeneratedFn m_resetGenerated;
    MultiTagDone m_done;
    QLabel* m_msg1 = nullptr;
    QLabel* m_msg2 = nullptr;
    QPushButton* m_ok = nullptr;
    int m_count = 0;
    bool m_finished = false;
    int m_response = RequestCancelled;
};

// Open the windows; each deletes itself when it closes.
MultiTagWindow* openMultiTag(Context& ctx, QWidget* parent, MultiTagHooks hooks = {}, MultiTagDone done = {});
MultiTagDeleteWindow* openMultiTagDelete(Context& ctx, QWidget* parent, ResetGeneratedFn resetGenerated = {},
                                         MultiTagDone done = {});

// Fills the main window's multiTag and multiTagDelete entry points, and gives
// the quick note this "Select move destination icon". The delete hands
// repeating dates on through services.resetGenerated as it is at this call:
// call it after that entry point is filled.
void wireMultiTag(MainWindowServices& services);

} // namespace kn
