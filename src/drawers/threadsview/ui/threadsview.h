#pragma once
// "Kestrelon active windows": the threads view (window type 10) lists every
// window of the registry and brings them to the front, minimises, resizes,
// closes or cascades them. It is the registry's watcher: every change of the
// registry refreshes its list. At most one is open.
//
//   kn::startThreadsView(program);              // the main window's "Windows" button
//   kn::wireThreadsView(services, program);
#include "core/registry/ui/registeredwidget.h"
#include "core/registry/cascade.h"
#include "core/registry/context.h"
#include "core/registry/registry.h"
#include "drawers/threadsview/threadsview.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimer;
class QTreeWidget;

namespace kn {

class Program;
struct MainWindowServices;

struct ThreadsViewServices {
    // The help document "Drawers"; the help button is disabled while empty.
    std::function<void(Context&, const QString& document)> helpDoc;
};
ThreadsViewServices& threadsViewServices();

class CascadeWindow;

class ThreadsView final : public RegisteredWidget, public NotifyTarget {
    Q_OBJECT
public:
    explicit ThreadsView(Context& ctx);
    ~ThreadsView() override;

    Context& context() { return m_ctx; }
    QTreeWidget* list() const { return m_list; }
    QPushButton* button(const QString& name) const;
    QMenu* popupMenu() const { return m_menu; }
    QLabel* windowCount() const { return m_count; }
    CascadeWindow* cascadeWindow() const { return m_cascade; }

    // Refills the list from the registry, keeping the selected row.
    void refill();
    // Selects the row with that registry id; false when it is not listed.
    bool selectRow(int32_t sysId);
    // The buttons, by their control names ("DISPLAY", "CLOSE:2", ...).
    void act(const QString& control);

    void notify(int code, int senderThread, int32_t parameter) override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    friend ThreadsView* startThreadsView(Program& program);
    void build();
    void open();
    void updateButtons();
    bool takeSelected();
    void send(const std::vector<ThreadAction>& actions);
    void drawer(DrawerAction action);
    void viewDetails();
    void finish();

    Program* m_program;
    bool m_finished = false;
    QTreeWidget* m_list = nullptr;
    QLabel* m_count = nullptr;
    QMenu* m_menu = nullptr;
    QPointer<CascadeWindow> m_cascade;
};

// "Show me where to cascade your windows": the user drags it to where the
// cascade starts; OK runs the four passes and closes it.
class CascadeWindow final : public QDialog, public NotifyTarget {
    Q_OBJECT
public:
    CascadeWindow(Context& ctx, int32_t type, int32_t drawer, QWidget* parent);
    ~CascadeWindow() override;

    QCheckBox* resetBox() const { return m_reset; }
    QSpinBox* field(const QString& name) const;
    // OK: hides the window and runs the passes from its present position.
    void start();
    bool running() const { return m_running; }
    void notify(int code, int senderThread, int32_t parameter) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    void runNext();
    void finish();

    Context& m_ctx;
    int32_t m_type;
    int32_t m_drawer;
    int16_t m_savedX, m_savedY;
    QCheckBox* m_reset = nullptr;
    QSpinBox *m_xOffset = nullptr, *m_yOffset = nullptr, *m_thisX = nullptr, *m_thisY = nullptr,
             *m_xMax = nullptr, *m_yMax = nullptr;
    std::vector<CascadeStep> m_steps;
    size_t m_next = 0;
    bool m_running = false;
    bool m_finished = false;
};

// ShowMeWhere: opens the cascade window for a kind and drawer, or shows the
// programmer message and opens nothing for a kind that cannot be cascaded.
CascadeWindow* showMeWhere(Context& ctx, int32_t type, int32_t drawer, QWidget* parent);

// Frm:ThreadQ: the view-only details of one registry row ("View Record").
QDialog* showThreadDetails(Context& ctx, const ThreadQRecord& row, QWidget* parent);

// Brw:ThreadQ on a new context; null when one was open already (it is brought
// to the front instead).
ThreadsView* startThreadsView(Program& program);

// Fills the main window's threadsView entry point.
void wireThreadsView(MainWindowServices& services, Program& program);

} // namespace kn
