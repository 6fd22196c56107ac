#pragma once
// The main window: drawer buttons, the entry list with its category filter and
// letter tabs, the month grid and date range, the selected entry's panel, the
// note text below a splitter, the clock and the action buttons; hidden to the
// tray on close and minimise, ended only by "Shutdown main window". On a
// desktop without a tray it minimises, and its close box ends the program.
//
// Every window or tool the main window opens is reached through one named
// entry point of MainWindowServices. A button or menu item whose entry point is
// empty is shown disabled; the part that builds the tool fills it in.
#include "core/registry/context.h"
#include "core/registry/registry.h"
#include "drawers/mainevents.h"
#include "drawers/mainlogic.h"
#include "drawers/reminders/reminders.h"
#include "drawers/tags/ui/taglistservices.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class QAbstractButton;
class QAbstractItemModel;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QStackedWidget;
class QSystemTrayIcon;
class QTabBar;
class QTimer;
class QToolButton;

namespace kn {

class EntryListView;
class MonthGridWidget;

// What the entry form (FRM:MyNotes) is opened with. The request (1 insert,
// 2 change, 3 delete, 6 view) is in ctx.request; the entry to change, delete
// or view is the context's current Notes record (ctx.cursors().notes, read by
// its id). The form writes through the Notes file manager, sets ctx.response
// (1 completed, 2 cancelled) and calls `done` with it when it closes.
struct EntryFormArgs {
    QString name;               // a new entry's name (empty otherwise)
    int32_t drawerOrDate = 0;   // drawer 1..7, or a date of the appointments drawer
    int32_t dateOverride = 0;
};
using Done = std::function<void(int response)>;

struct MainWindowServices {
    // FRM:MyNotes on the caller's context, window-modal to parent.
    std::function<void(Context&, QWidget* parent, const EntryFormArgs&, Done done)> entryForm;
    // Brw:Categories with request 4: the chosen category in ctx.cat, response 1.
    std::function<void(Context&, QWidget* parent, Done done)> categoryLookup;
    // Win:Config with 0 on this context; done when it closed.
    std::function<void(Context&, QWidget* parent, Done done)> options;
    // Windows on a context of their own, given the drawer number as text.
    std::function<void(const QString& drawer)> blankNote;      // Win:BlankNote
    std::function<int(const QString& drawer)> calculator;      // Win:Calculator; its context number
    std::function<void(const QString& drawer)> printReports;   // Win:PrintReports
    std::function<void(const QString& drawer, const QString& date)> logBrowse;   // Brw:LogFile (drawer, "0")
    std::function<void()> threadsView;                         // Brw:ThreadQ
    std::function<void()> help;                                // Win:MainHelp
    // Win:ImportExport on this context; done when it closed (an import may have added contacts).
    std::function<void(Context&, QWidget* parent, Done done)> importExport;
    // Frm:LogFile with request 1 for the current entry.
    std::function<void(Context&, QWidget* parent, Done done)> logForm;
    // Win:TimePick on the entry's date and times; done(1) when accepted.
    std::function<void(Context&, QWidget* parent, NotesRecord& entry, Done done)> timePick;
    std::function<void(Context&, int workingDate)> dayView;       // MainWindow:StartDayView
    std::function<QString(Context&, int date)> sunTimes;          // Src:SunTimes: the tip text
    std::function<void(Context&, QWidget* parent, Done done)> multiTag;        // Win:MultiTag
    std::function<void(Context&, QWidget* parent, Done done)> multiTagDelete;  // Win:MultiTagDelete
    std::function<void(Context&, QChar kind)> showTagged;         // viewers: 'I' image, 'P' desktop note
    std::function<void(Context&)> showNextTagged;                 // MainWindow:ShowNextTagged (code 9)
    // SendTheEMail ("N2" drawer, recipient) or Win:GetMailSubject (recipient).
    std::function<void(Context&, QWidget* parent, const QString& drawer, const QString& recipient)> sendEmail;
    std::function<void(Context&, QWidget* parent, const QString& recipient)> mailSubject;
    std::function<void(Context&, const NotesRecord& entry)> mapQuest;             // Src:MapQuest
    std::function<void(Context&, const QString& target, bool isFolder)> openDocument;  // Src:OpenDocument
    std::function<void(Context&, const QString& imageName)> copyImage;           // Src:Image2ClipBoard
    // Src:ResetGenerated after a repeating base entry was deleted, on the
    // connection of the delete. The filter ("NOT3:SySID <> " and the id) is
    // read strictly into a typed filter (kn::resetGeneratedService); no text
    // of it reaches SQL. False when the series could not be rewritten.
    std::function<bool(SqlDatabase& db, int32_t baseId, const QString& filter)> resetGenerated;
    // Tags of the entry list (the tag manager's part).
    TagAccess tags;
    std::function<void(Context&, const TagListServices& list, const QString& action)> tagAction;  // "TagOne", "NextTag", ...
    std::function<void(Context&, const TagListServices& list)> loadTags, saveTags;
    // What a reminder does when it fires: its sound, its desktop note and its
    // link. An empty openLink opens the link through openDocument.
    ReminderActions reminders;
};

class MainWindow : public QWidget, public NotifyTarget, public RegisteredWindow {
    Q_OBJECT
public:
    MainWindow(Context& ctx, MainWindowServices services = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Opens the window: the remaining steps of its opening, the registry row,
    // the tray icon. It stays hidden where a system tray is available (the
    // program runs in the tray), else it is shown.
    void start();
    // "Shutdown main window": tells every other window to close, then closes
    // this one for good (the program's close-down follows).
    void shutdown();
    bool trayAvailable() const;

    MainWindowLogic& logic() { return *m_logic; }
    EntryListView* list() const { return m_list; }
    QTabBar* letterTabs() const { return m_letters; }
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    QMenu* trayMenu() const { return m_trayMenu; }
    Reminders& reminders() { return *m_reminders; }
    const MainTimer& mainTimer() const { return *m_mainTimer; }
    const TrayKeeper& trayKeeper() const { return *m_trayKeeper; }
    // One tick of the window's timer (the timer calls it; tests may too).
    void tick();

    // The drawer buttons: Alt+1..6 the note drawers, F8 appointments, F9 contacts.
    void selectDrawer(int drawer);
    // Positions the list on a row and takes it as the selection.
    void selectRow(int row);
    // Refreshes the window's display (ThisWindow.Refresh).
    void refreshDisplay();
    // The control with this object name (for tests and automation).
    QWidget* control(const QString& name) const;
    // The entry list as the tag actions work on it.
    TagListServices tagList();

    // NotifyTarget
    void notify(int code, int senderThread, int32_t parameter) override;
    // RegisteredWindow
    QString title() const override { return windowTitle(); }
    QRect geometry() const override { return QWidget::geometry(); }
    void setPosition(int x, int y) override { move(x, y); }
    void setSize(int w, int h) override { resize(w, h); }
    bool isMinimized() const override { return QWidget::isMinimized(); }
    void setMinimized(bool m) override;
    void bringToFront() override;
    void postClose() override;

signals:
    // The program's close-down may begin (after "Shutdown main window").
    void shutdownRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void build();
    void buildTray();
    QPushButton* button(const QString& name, const QString& text, const QString& tip = {});
    void applyDrawerToWidgets();
    void applyListFormat();
    void onListRefilled();
    // Shows the logic's list model of the current drawer.
    void useListModel();
    void onCurrentRowChanged();
    void updatePanel();
    void runUpdate(int request);
    void callLookup();
    void clearFilter();
    bool addTrayIcon();
    void showBalloon(int attempt);
    void restoreFromTray();
    void saveLayout();
    // Whether the desktop shows the program's tray icon, the way back to a
    // hidden window.
    bool hasTray() const;
    void applyPendingSplit();
    void showPicture();
    void setEnabledBy(QWidget* w, bool available);
    QString currentListFormat() const;
    void sizeListColumns();

    Context& m_ctx;
    MainWindowServices m_services;
    MainWindowLogic* m_logic = nullptr;
    QString m_appliedFormat;
    bool m_reallyClose = false;
    mutable QHash<QString, QPointer<QWidget>> m_controls;   // control(): the controls looked up by name
    bool m_balloonPending = true;
    bool m_firstFront = true;
    bool m_started = false;
    bool m_busy = false;
    int m_pendingSplit = 0;   // the stored list pane height, kept until the user moves the bar
    Reminders* m_reminders = nullptr;
    std::unique_ptr<MainTimer> m_mainTimer;
    std::unique_ptr<TrayKeeper> m_trayKeeper;

    EntryListView* m_list = nullptr;
    QTabBar* m_letters = nullptr;
    QStackedWidget* m_sheet = nullptr;
    QWidget* m_tabCal = nullptr;
    QWidget* m_tabData = nullptr;
    MonthGridWidget* m_grid = nullptr;
    QLabel* m_workingDate = nullptr;
    QGroupBox* m_dateRange = nullptr;
    QRadioButton* m_radios[4] = {};
    QLabel* m_filterDesc = nullptr;
    QLabel* m_appointment = nullptr;
    QLabel* m_addressBox = nullptr;
    QWidget* m_addressHolder = nullptr;
    QLabel* m_contactPrompt = nullptr;
    QLabel* m_fieldPrompts[5] = {};
    QLabel* m_fields[5] = {};
    QLabel* m_image = nullptr;
    QString m_imageName;   // the picture m_image shows, drawn again at each new size
    QSize m_imageSize;     // the size it was drawn for
    QPlainTextEdit* m_note = nullptr;
    QLabel* m_cryptString = nullptr;
    QLabel* m_clock = nullptr;
    QLabel* m_tagCount = nullptr;
    QSplitter* m_splitter = nullptr;
    QPushButton* m_goToday = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace kn
