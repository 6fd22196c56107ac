#include "core/startup/tableproblem.h"

#include "core/look/message.h"
#include "platform/trace.h"

#include <QFile>
#include <QFileInfo>

namespace kn {

namespace {

// What SQLite may keep beside a database file: a rollback journal, and the
// WAL and shared-memory files of older versions. They belong to the file and
// must never meet a new, empty table of the same name.
const char* const kCompanions[] = {"-journal", "-wal", "-shm"};

enum Answer { StartEmpty = 1, Quit = 2 };

} // namespace

QString setAsideName(const QString& path)
{
    const QString base = path + QStringLiteral(".damaged");
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = base + QString::number(n);
    return name;
}

bool setTableFileAside(const QString& path, const QString& newPath, QString* error)
{
    QStringList moved;
    const auto undo = [&]() {
        for (const QString& suffix : moved)
            QFile::rename(newPath + suffix, path + suffix);
    };
    QStringList suffixes{QString()};
    for (const char* c : kCompanions)
        suffixes << QLatin1String(c);
    for (const QString& suffix : suffixes) {
        if (!QFileInfo::exists(path + suffix))
            continue;
        QFile file(path + suffix);
        if (QFileInfo::exists(newPath + suffix) || !file.rename(newPath + suffix)) {
            if (error)
                *error = file.errorString().isEmpty() ? QStringLiteral("%1 exists").arg(newPath + suffix) : file.errorString();
            undo();
            return false;
        }
        moved << suffix;
    }
    return true;
}

bool offerEmptyTable(const TableProblem& problem)
{
    const QString folder = QFileInfo(problem.path).absolutePath();
    const QString aside = setAsideName(problem.path);
    const QString asideFile = QFileInfo(aside).fileName();
    QString caption, text;
    if (problem.kind == TableProblem::MissingEntries) {
        caption = QStringLiteral("Entries file missing");
        text = QStringLiteral("The entries file %1 is missing, while the other table files are there.|Folder: %2||"
                              "To keep your entries, choose Quit, put a copy of %1 from your backup in its place "
                              "and start Kestrelon again.||"
                              "Or choose Start empty to go on with no entries: a new, empty %1 is made.")
                   .arg(problem.fileName, folder);
    } else if (problem.kind != TableProblem::None) {
        const bool damaged = problem.kind == TableProblem::Damaged;
        caption = damaged ? QStringLiteral("Damaged table file") : QStringLiteral("Unreadable table file");
        const QString what = damaged ? QStringLiteral("is damaged and cannot be used") : QStringLiteral("cannot be read or written");
        const QString mend = damaged ? QStringLiteral("put a copy of %1 from your backup in its place").arg(problem.fileName)
                                     : QStringLiteral("make sure the file belongs to you and may be read and written");
        text = QStringLiteral("The table file %1 %2 (%3).|Folder: %4||"
                              "The file has been left as it is. To keep its data, choose Quit, %5 and start Kestrelon again.||"
                              "Or choose Start empty to go on with this table empty: the %6 is kept beside it as %7.")
                   .arg(problem.fileName, what, problem.reason, folder, mend,
                        damaged ? QStringLiteral("damaged file") : QStringLiteral("file"), asideFile);
    } else {
        return false;
    }
    writeTrace(QStringLiteral("Storage"), caption + QStringLiteral(": ") + problem.fileName);
    if (myMessage(text, caption, QStringLiteral("Exclamation"), QStringLiteral("&Start empty|&Quit"), Quit) != StartEmpty)
        return false;

    QString error;
    bool ok = problem.kind == TableProblem::MissingEntries || setTableFileAside(problem.path, aside, &error);
    if (ok) {
        // An empty file is an empty database: the tables open again and make
        // the table in it (an entries file that is not there would be missed).
        QFile file(problem.path);
        ok = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        if (!ok)
            error = file.errorString();
    }
    if (!ok)
        myMessage(QStringLiteral("%1 cannot be set aside: %2.|Nothing was changed; Kestrelon ends.").arg(problem.path, error),
                  QStringLiteral("Error!"), QStringLiteral("Hand"));
    return ok;
}

} // namespace kn
