/*
 * Shows the progress of a task as a bar from 0 to 100, with a user text and a percentage line
 * under it. The caller pushes values in and listens for cancelPressed; the window itself neither
 * stops the work nor closes.
 */
#include "core/look/ui/progresswindow.h"

#include "core/registry/ui/windowsetup.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kn {

ProgressWindow::ProgressWindow(QWidget* parent, const QString& title) : QDialog(parent)
{
    setObjectName(QStringLiteral("Progress"));
    setWindowTitle(title);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("PROGRESS:THERMOMETER"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_user = new QLabel(this);
    m_user->setObjectName(QStringLiteral("PROGRESS:USERSTRING"));
    m_pct = new QLabel(QStringLiteral("0% Completed"), this);
    m_pct->setObjectName(QStringLiteral("PROGRESS:PCTTEXT"));
    m_pct->setAlignment(Qt::AlignCenter);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("PROGRESS:CANCEL"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_user);
    layout->addWidget(m_pct);
    layout->addWidget(m_cancel, 0, Qt::AlignCenter);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressWindow::cancelPressed);
    setMinimumWidth(320);
    setUpWindow(this, {});
}

void ProgressWindow::setPercent(int percent)
{
    // A maximum of 0 is the busy state left by setWorking(). Restoring the range skips the
    // equal-value test, so the text cleared there is written again; otherwise a repeated
    // percentage changes nothing.
    if (m_bar->maximum() == 0)
        m_bar->setRange(0, 100);
    else if (m_bar->value() == percent)
        return;
    m_bar->setValue(percent);
    m_pct->setText(QStringLiteral("%1% Completed").arg(percent, 3));
}

void ProgressWindow::setCompleted()
{
    m_bar->setValue(100);
    m_pct->setText(QStringLiteral("Process Completed"));
}

void ProgressWindow::setUserText(const QString& text) { m_user->setText(text); }

void ProgressWindow::setWorking()
{
    m_bar->setRange(0, 0);
    m_pct->clear();
}

void ProgressWindow::reject()
{
    // The base reject() is not called, so a close request only reports the cancel and the window
    // stays up.
    emit cancelPressed();
}

} // namespace kn
