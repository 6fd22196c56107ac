#pragma once
// The progress window of a long run (the contact import and export, the
// mailing labels, the move and delete of tagged entries, the start's upgrade
// of an older log file): a thermometer, a line of the run's own, the percent
// done and Cancel. Cancel, Escape and the
// close box all ask the run to stop (cancelPressed); the run closes the
// window when it has ended.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kn {

class ProgressWindow final : public QDialog {
    Q_OBJECT
public:
    ProgressWindow(QWidget* parent, const QString& title);
    void setPercent(int percent);
    void setCompleted();
    // The run's own line.
    void setUserText(const QString& text);
    // Work goes on that gives no measure yet: the thermometer moves to and
    // fro, with no percent, until the next setPercent.
    void setWorking();
    QProgressBar* thermometer() const { return m_bar; }
    QLabel* percentText() const { return m_pct; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void cancelPressed();

protected:
    void reject() override;

private:
    QProgressBar* m_bar;
    QLabel* m_user;
    QLabel* m_pct;
    QPushButton* m_cancel;
};

} // namespace kn
