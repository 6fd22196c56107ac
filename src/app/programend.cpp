/*
 * Ends the program through the main window's shutdown signal or closeDown(), with flags that keep
 * the settings from being saved twice when both routes meet.
 */
#include "app/programend.h"

#include "core/registry/context.h"
#include "core/settings/settings.h"
#include "drawers/ui/mainwindow.h"
#include "platform/trace.h"
#include "platform/ui/sessionend.h"

#include <QApplication>

namespace kn {

ProgramEnd::ProgramEnd(MainWindow& mainWindow, Context& mainContext)
    : m_mainWindow(mainWindow), m_mainContext(mainContext)
{
    QObject::connect(&mainWindow, &MainWindow::shutdownRequested, &mainWindow, [this] {
        m_windowClosed = true;
        setProgramEnding(true);
    });
    // Queued, so the quit waits for the event loop instead of running inside the signal.
    QObject::connect(&mainWindow, &MainWindow::shutdownRequested, qApp, &QApplication::quit, Qt::QueuedConnection);
}

void ProgramEnd::closeDown(const QString& why)
{
    if (m_closing)
        return;
    // Set before any window closes, so a second request arriving meanwhile returns at once.
    m_closing = true;
    writeTrace(QStringLiteral("ProgramMain"), why);
    setProgramEnding(true);
    if (!m_windowClosed)
        m_mainWindow.shutdown();
    QApplication::closeAllWindows();
    saveSettingsOnce();
    QApplication::quit();
}

void ProgramEnd::saveSettingsOnce()
{
    if (m_settingsSaved)
        return;
    // Set before the outcome is known, so main's later call does not retry a failed save.
    m_settingsSaved = true;
    SettingsEnvironment env = settingsEnvironment();
    env.message = {};
    m_settingsError = regValuesSave(m_mainContext.settings, env).error;
}

} // namespace kn
