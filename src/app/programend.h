#pragma once
// The program's close-down: "Shutdown main window", SIGTERM and the end of the
// desktop session all close every window and save the settings, once. The
// session manager may end the process as soon as its request returns, so the
// close-down runs inside the request, whatever window is open then.
#include <QString>

namespace kn {

class Context;
class MainWindow;

class ProgramEnd {
public:
    ProgramEnd(MainWindow& mainWindow, Context& mainContext);

    // Closes every window, saves the settings and ends the event loop; once.
    void closeDown(const QString& why);
    // Saves the settings unless they were saved; a failure is kept to be said
    // once the event loop is over (a box opened inside the close-down would
    // close at once, with the quit under way).
    void saveSettingsOnce();
    const QString& settingsError() const { return m_settingsError; }

private:
    MainWindow& m_mainWindow;
    Context& m_mainContext;
    bool m_windowClosed = false;
    bool m_closing = false;
    bool m_settingsSaved = false;
    QString m_settingsError;
};

} // namespace kn
