#pragma once
// The log form: shows, adds, changes or deletes one log on the caller's
// context, window-modal to the caller. The request is in ctx.request; the
// answer (1 completed, 2 cancelled) goes to `done` when the form closes.
//
//   ctx.request = kn::InsertRecord;           // the owner in ctx.cursors().notes
//   kn::openLogForm(ctx, parent, [](int response) { ... });
#include "core/registry/context.h"
#include "core/registry/registry.h"
#include "platform/ui/pictureloader.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace kn {

class LogFormSession;
class LogDateField;

class LogForm final : public QDialog, public RegisteredWindow, public NotifyTarget {
    Q_OBJECT
public:
    LogForm(Context& ctx, QWidget* caller, std::function<void(int)> done);
    ~LogForm() override;

    // False when the form did not open (a log held by another change form).
    bool start();

    void pressOk();
    void pressCancel();
    void pressCompute();
    // "View image": the log's picture in the image view (not while viewing).
    void pressViewImage();
    QLabel* picture() const { return m_picture; }
    LogFormSession& session() { return *m_session; }

    QString title() const override { return windowTitle(); }
    QRect geometry() const override { return QDialog::geometry(); }
    void setPosition(int x, int y) override { move(x, y); }
    void setSize(int w, int h) override { resize(w, h); }
    bool isMinimized() const override { return QDialog::isMinimized(); }
    void setMinimized(bool) override {}
    void bringToFront() override { raise(); activateWindow(); }
    void postClose() override;
    void notify(int code, int sender, int32_t parameter) override;

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void showRecord();
    void showPicture();
    void scalePicture();
    void showNoteLook();
    bool takeFields();
    bool fieldProblem(QWidget* field, const QString& text);
    // The money fields (amount, rate, expense) with their digits and what each must be.
    struct MoneyRule {
        QLineEdit* LogForm::*field;
        int digits;
        const char* problem;
    };
    static const std::array<MoneyRule, 3>& moneyRules();
    void finish(int response);

    Context& m_ctx;
    std::unique_ptr<LogFormSession> m_session;
    std::function<void(int)> m_done;
    bool m_finished = false;
    bool m_locked = false;
    QLabel *m_drawerName = nullptr, *m_category = nullptr, *m_entryName = nullptr, *m_high = nullptr;
    QLabel *m_readingPrompt = nullptr, *m_timePrompt = nullptr;
    QLineEdit *m_description = nullptr, *m_reading = nullptr, *m_document = nullptr, *m_image = nullptr;
    QLineEdit *m_amount = nullptr, *m_rate = nullptr, *m_expense = nullptr;
    LogDateField* m_date = nullptr;
    QLineEdit* m_time = nullptr;
    QString m_timeShown;   // the time as the record gave it
    QCheckBox *m_billable = nullptr, *m_fixedFont = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QTabWidget* m_tabs = nullptr;
    QPushButton *m_ok = nullptr, *m_compute = nullptr, *m_openDocument = nullptr, *m_calendar = nullptr;
    QPushButton *m_lscroll = nullptr, *m_uscroll = nullptr;
    QPushButton *m_copyImage = nullptr, *m_viewImage = nullptr, *m_help = nullptr, *m_calculator = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_typeImage = nullptr;
    QString m_loadedName;
    LoadedPicture m_loaded;
    QWidget *m_general = nullptr, *m_notePage = nullptr, *m_imagePage = nullptr;
    QWidget *m_moneyBox = nullptr, *m_documentBox = nullptr;
    QPointer<QWidget> m_fileDialog;
};

// Where the log form's file dialogs start: a document at the current
// document, else in the drawer's log folder, else in the documents folder; a
// picture in the log folder when the drawer keeps its pictures there, else in
// the program's picture folder, else in the pictures folder.
enum class LogFileKind { Document, Image };
QString logFileStart(LogFileKind kind, const QString& current, const DrawerSettings& ns, const RegistrySettings& registry);

// Opens the form; null when it did not open (a delete is done then, or the
// form was refused: done has had its answer).
LogForm* openLogForm(Context& ctx, QWidget* caller, std::function<void(int)> done);

} // namespace kn
