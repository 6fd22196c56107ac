#pragma once
// The windows of CSV contact files: the "Import / export options" chooser
// that the main window's Import/Export button opens, "Assign fields for
// Import...", "Choose Fields for Export...", "Enter Picture..." and the
// "Progress..." window of a run. All run on the caller's context,
// window-modal to their caller, and report through a callback.
//
//   services.importExport = kn::importExportEntry(services.categoryLookup);
#include "core/look/ui/progresswindow.h"
#include "core/registry/context.h"
#include "exchange/csv/contactexport.h"
#include "exchange/csv/contactimport.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QElapsedTimer;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace kn {

class SlicedWrite;
using CsvDone = std::function<void()>;
// Brw:Categories in select mode: the chosen category in ctx.cat, response 1.
using CsvCategoryLookup = std::function<void(Context&, QWidget* parent, std::function<void(int response)> done)>;

// The file dialogs; tests put their own in place.
struct CsvFileDialogs {
    std::function<QString(QWidget* parent)> chooseImport;   // "Import File"; empty = cancelled
    std::function<QString(QWidget* parent)> chooseExport;   // "Export File"; empty = cancelled
};
CsvFileDialogs& csvFileDialogs();
// The folder the file dialogs open in: the last chosen file's, else the
// user's documents folder.
QString csvDialogFolder();

// The main window's Import/Export entry point: done(result) once the chooser closed.
std::function<void(Context&, QWidget*, std::function<void(int)>)> importExportEntry(CsvCategoryLookup categoryLookup);

class ImportWindow;
class ExportWindow;

// Win:ImportExport.
class ImportExportWindow final : public QDialog {
    Q_OBJECT
public:
    ImportExportWindow(Context& ctx, QWidget* parent, CsvCategoryLookup lookup);
    void pressImport();
    void pressExport();
    ImportWindow* importWindow() const { return m_import; }
    ExportWindow* exportWindow() const { return m_export; }

private:
    Context& m_ctx;
    CsvCategoryLookup m_lookup;
    QPointer<ImportWindow> m_import;
    QPointer<ExportWindow> m_export;
};

// Win:EnterPicture: done(the typed picture), blank when cancelled.
QDialog* enterPicture(QWidget* parent, const QString& current, std::function<void(const QString&)> done);

// The "Progress..." window of a run.
// The import's and the export's progress window is the program's own.
using CsvProgressWindow = ProgressWindow;

// ImportData: asks for the file, then opens the assignment window; done when
// everything (the result message included) is over.
void importData(Context& ctx, QWidget* parent, CsvCategoryLookup lookup, CsvDone done, ImportWindow** opened = nullptr);

class ImportWindow final : public QDialog {
    Q_OBJECT
public:
    ImportWindow(Context& ctx, QWidget* parent, std::unique_ptr<CsvReader> reader, CsvCategoryLookup lookup, CsvDone done);
    ~ImportWindow() override;

    ImportSetup& setup() { return m_setup; }
    QTreeWidget* importList() const { return m_importList; }
    QTreeWidget* targetList() const { return m_targetList; }
    QCheckBox* stripHeader() const { return m_strip; }
    QCheckBox* noUpdate() const { return m_noUpdate; }
    QCheckBox* autoFormat() const { return m_autoFormat; }
    QCheckBox* toCategory() const { return m_toCategory; }
    QPushButton* button(const QString& objectName) const;
    CsvProgressWindow* progress() const { return m_progress; }
    const ImportCounts* counts() const;
    // The first lines are still being read (the window opens after).
    bool reading() const { return m_reading; }

    void pressPrev();
    void pressNext();
    void pressAssign();
    void pressUnassign();
    void pressPicture();
    void pressAuto();
    void pressOk();
    void pressCancel();

signals:
    // The first lines were read in slices and the window opened.
    void readingDone();

protected:
    void reject() override;

private:
    void startReading();
    void readSlice();
    void build();
    void refresh();
    void takeOptions();
    void askDuplicates(const QString& categoryName);
    void startRun();
    void showProgress();
    void cancelRun();
    void runEnded(const QString& notOpened);
    void finishRun(bool cancelled);
    void finish();

    Context& m_ctx;
    std::unique_ptr<CsvReader> m_reader;
    CsvCategoryLookup m_lookup;
    CsvDone m_done;
    ImportSetup m_setup;
    std::unique_ptr<ContactImportRun> m_run;
    // The run's slices, each away on a connection of its own; declared after
    // what they use, so they end before it goes.
    std::unique_ptr<SlicedWrite> m_slices;
    bool m_cancelAsked = false;
    QPointer<CsvProgressWindow> m_progress;
    QTimer* m_timer = nullptr;
    bool m_cancelled = false;
    bool m_finished = false;
    bool m_reading = false;
    QTreeWidget* m_importList = nullptr;
    QTreeWidget* m_targetList = nullptr;
    QLabel* m_rowNumber = nullptr;
    QCheckBox* m_strip = nullptr;
    QCheckBox* m_noUpdate = nullptr;
    QCheckBox* m_autoFormat = nullptr;
    QCheckBox* m_toCategory = nullptr;
};

class ExportWindow final : public QDialog {
    Q_OBJECT
public:
    ExportWindow(Context& ctx, QWidget* parent, CsvDone done);
    ~ExportWindow() override;

    QListWidget* allFields() const { return m_all; }
    QListWidget* exportFields() const { return m_export; }
    QCheckBox* includeHeader() const { return m_header; }
    QLabel* pictureKind() const { return m_kind; }
    QPushButton* button(const QString& objectName) const;
    const ExportList& list() const { return m_list; }
    CsvProgressWindow* progress() const { return m_progress; }

    void pressAdd();
    void pressRemove();
    void pressUp();
    void pressDown();
    void pressPicture();
    void pressOk();
    void pressCancel();

protected:
    void reject() override;

private:
    void refill(const std::vector<int>& marked, int current);
    void showKind();
    void cancelRun();
    void finishRun();

    Context& m_ctx;
    CsvDone m_done;
    std::vector<ExportField> m_defaults;
    ExportList m_list;
    // The run, on a thread of its own; it ends before the window goes.
    std::unique_ptr<ContactExportThread> m_run;
    QPointer<CsvProgressWindow> m_progress;
    QListWidget* m_all = nullptr;
    QListWidget* m_export = nullptr;
    QCheckBox* m_header = nullptr;
    QLabel* m_kind = nullptr;
    bool m_finished = false;
};

} // namespace kn
