#pragma once
// What the benchmarks of the main window share: the window shown and active
// on a context of its own (so that its shortcuts take keys), a key pressed as
// the desktop presses it, and a run on the offscreen desktop.
#include "core/startup/program.h"
#include "drawers/ui/mainwindow.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>

// What a key press does before it reaches the focus widget: the window's
// shortcuts are tried (exported by QtGui; QtTest sends keys the same way).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace kn::bench {

// The main window on a new context of the program, 980 x 600, shown and active.
inline std::unique_ptr<MainWindow> showMainWindow(Program& program, Context*& ctx)
{
    ctx = program.contexts().start();
    loadSettings(*ctx);
    auto window = std::make_unique<MainWindow>(*ctx);
    window->start();
    window->resize(980, 600);
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    QCoreApplication::processEvents();
    return window;
}

inline void pressKey(QWidget* window, int key, Qt::KeyboardModifiers mods)
{
    qt_sendShortcutOverrideEvent(window, 0, key, mods);
}

// The offscreen desktop, unless another is asked for; set before the application object.
inline void useOffscreenDesktop()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs the benchmarks the command line names, with the offscreen desktop's
// notes on window hints (which would bury the results) silenced.
inline void runBenchmarks(int argc, char** argv)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

} // namespace kn::bench
