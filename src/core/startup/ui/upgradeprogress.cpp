// The start's window over an opening that brings an older log file up to
// date: the opening on a thread of its own, the shared progress window on
// this one, answering while the work goes on.
#include "core/startup/ui/upgradeprogress.h"

#include "core/look/ui/progresswindow.h"

#include <QEventLoop>
#include <QPushButton>
#include <QThread>

#include <memory>

namespace kn {

bool runOpeningWithProgress(Storage& storage, const std::function<bool()>& open)
{
    ProgressWindow window(nullptr, QStringLiteral("Kestrelon"));
    window.setUserText(QStringLiteral("Bringing the log file up to date for this version..."));
    // Before the long steps give a measure (a journal a crash left put back,
    // the files looked at), the bar says only that work goes on.
    window.setWorking();
    // Told on the opening's thread; shown on this one. A share told after
    // the window is gone is dropped with it.
    storage.setUpgradeShare([&window](int thousandths) {
        QMetaObject::invokeMethod(&window, [&window, thousandths] { window.setPercent(thousandths / 10); }, Qt::QueuedConnection);
    });
    QObject::connect(&window, &ProgressWindow::cancelPressed, &window, [&storage, &window] {
        storage.cancelUpgrade();
        // The step under way is put back whole before the opening ends.
        window.setUserText(QStringLiteral("Stopping: the log file is put back as it was..."));
        window.cancelButton()->setEnabled(false);
    });
    bool opened = false;
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&opened, &open] { opened = open(); }));
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    window.show();
    thread->start();
    loop.exec();
    thread->wait();
    storage.setUpgradeShare({});
    return opened;
}

} // namespace kn
