#include "core/startup/ui/upgradeprogress.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>

#include <memory>

namespace kn {

bool runOpeningWithProgress(Storage& storage, const std::function<bool()>& open)
{
    QProgressDialog window(QStringLiteral("Bringing the log file up to date for this version..."), QStringLiteral("&Cancel"), 0, 0);
    window.setWindowTitle(QStringLiteral("Kestrelon"));
    window.setMinimumDuration(0);
    window.setAutoReset(false);
    window.setAutoClose(false);
    // Told on the opening's thread; shown on this one. A step told after the
    // window is gone is dropped with it.
    storage.setUpgradeProgress([&window](int done, int total) {
        QMetaObject::invokeMethod(
            &window,
            [&window, done, total] {
                window.setMaximum(total);
                window.setValue(done);
            },
            Qt::QueuedConnection);
    });
    QObject::connect(&window, &QProgressDialog::canceled, &window, [&storage] { storage.cancelUpgrade(); });
    bool opened = false;
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&opened, &open] { opened = open(); }));
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    window.show();
    thread->start();
    loop.exec();
    thread->wait();
    storage.setUpgradeProgress({});
    return opened;
}

} // namespace kn
