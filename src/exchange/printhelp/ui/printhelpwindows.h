#pragma once
// The print menu, the help window, the about box and the system-information
// window, and the help documents the help buttons of every window open.
#include "core/registry/context.h"
#include "core/registry/ui/registeredwidget.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QPushButton;
class QTimer;

namespace kn {

class AddressLabelReader;
class Context;
class ProgressWindow;
using CsvProgressWindow = ProgressWindow;
class LabelPreview;
class Program;

// The main window's tags as the print menu sees them.
struct PrintTags {
    std::function<int()> count;
    // Asked from the labels' reading thread while a run reads (the tag
    // manager's own lock makes the main window's safe there).
    std::function<bool(int32_t)> isTagged;
    std::function<void()> freeTags;   // Notify:ClearTags to the main window
};
PrintTags& printTags();

// Src:CallHelpDoc: opens the help document with this base name from the
// program's folder, or says which file is missing.
void callHelpDoc(Context& ctx, const QString& baseName);

// A window on a context of its own with its row in the window registry; the
// context ends with the window.
class OwnContextWindow : public RegisteredWidget, public NotifyTarget {
public:
    OwnContextWindow(Program& program, Context& ctx);
    void notify(int code, int senderThread, int32_t parameter) override;
    // Enters the window in the registry with this type and parent and primary id 0.
    void registerAs(int windowType) { enterRegistry(windowType); }

protected:
    Program& m_program;
};

// Win:PrintReports, on a context of its own; a second start brings the first back.
class PrintReportsWindow final : public OwnContextWindow {
    Q_OBJECT
public:
    PrintReportsWindow(Program& program, Context& ctx, int drawer);
    ~PrintReportsWindow() override;
    // Print mailing labels: checks the count, reads the labels in slices on
    // a thread of their own under the "Mailing labels" progress window, and
    // shows the print preview once its first sheet is found; the rest is
    // read on behind it, the sheets in view first.
    void printLabels();
    // How many entries a slice of the run reads (a test makes it small).
    void setEntriesASlice(int entries) { m_entriesASlice = entries; }
    // The preview of the run, else null.
    LabelPreview* preview() const;
    // The printer the set-up button sets up and the preview prints on.
    QPrinter* printer() const { return m_printer.get(); }
    // The progress window while the labels are read, else null.
    CsvProgressWindow* progress() const;

private:
    void refresh();
    // The run read its next slice: the progress, or the preview's sheets, follow it.
    void labelsSliceRead();
    // The progress window's Cancel: the end of the run.
    void cancelLabels();
    // The first sheet is read (or the whole run): the preview takes the progress window's place.
    void openPreview();
    // The end of a label run: ordinary labels free the main window's tags.
    void endLabelRun();
    std::unique_ptr<QPrinter> m_printer;
    std::shared_ptr<AddressLabelReader> m_run;
    QPointer<CsvProgressWindow> m_progress;
    QPointer<LabelPreview> m_preview;
    int m_entriesASlice = 4000;
    bool m_returnRun = false;
    int m_runDown = 0, m_runRight = 0;
    int m_openDown = 0, m_openRight = 0;
    QLabel* m_contacts = nullptr;
    QPushButton* m_print = nullptr;
    QCheckBox* m_returnLabels = nullptr;
    QLineEdit* m_howMany = nullptr;
    QCheckBox* m_adjust = nullptr;
    QLineEdit* m_down = nullptr;
    QLineEdit* m_right = nullptr;
    QList<QWidget*> m_countRow, m_alignRows;
};
// Opens at its stored place, else beside `button` when given.
PrintReportsWindow* startPrintReports(Program& program, const QString& drawer, QWidget* button = nullptr);

// Win:MainHelp, on a context of its own; a second start brings the first back.
class MainHelpWindow final : public OwnContextWindow {
    Q_OBJECT
public:
    MainHelpWindow(Program& program, Context& ctx);
    void openSelected();   // Help:OpenTopic for the selected row

private:
    void saveIfChanged();
    uint8_t m_openXps = 0, m_openNoHelp = 0;
    QLineEdit* m_group = nullptr;
    QListWidget* m_list = nullptr;
    QCheckBox* m_xps = nullptr;
    QCheckBox* m_noHelp = nullptr;
};
MainHelpWindow* startMainHelp(Program& program);

// splash2: mode 0 the start-up splash (closes by itself after 4 seconds, on a
// click or when it loses the focus), mode 1 the about box.
QWidget* showSplash2(int mode, QWidget* parent = nullptr);

struct SystemInfo;
// Win:UserConfig: the system-information window, on this computer's facts or
// on the ones given (the help documents' picture).
QWidget* showUserConfig(QWidget* parent = nullptr, const SystemInfo* facts = nullptr);

// Start-up: the help topics, and the help window unless switched off.
void helpAtStartup(Program& program, Context& mainContext);

} // namespace kn
