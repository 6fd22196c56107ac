#pragma once
// What the help tests share: the folder of this build's program, where the
// help documents are made, and a launcher that records what it is asked to open.
#include "core/util/opendocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QUrl>

namespace ktest {

struct RecordingLauncher final : kn::Launcher {
    bool startProgram(const QString&, const QStringList&) override { return false; }
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

// The program's folder of this build, empty when the help documents were not built.
inline QString builtProgramFolder()
{
    QDir d(QCoreApplication::applicationDirPath());
    for (int up = 0; up < 4; ++up, d.cdUp())
        if (QFile::exists(d.filePath(QStringLiteral("bin/Overview.pdf"))))
            return d.filePath(QStringLiteral("bin"));
    return {};
}

} // namespace ktest
