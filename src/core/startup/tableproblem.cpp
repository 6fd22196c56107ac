/*
 * Turns trouble with the table files into message boxes and, when the user agrees, puts a new,
 * empty table file in place of a bad one. offerEmptyTable() leads that work: setAsidePlan()
 * settles the new names once, the box quotes them, and setFilesAside() then carries out the same
 * plan. The offer functions answer whether the start may go on; the tell functions only inform and
 * leave the ending to their caller. tellLostTableFiles() also reads the tables, so it needs the
 * storage open.
 */
#include "core/startup/tableproblem.h"

#include "core/look/message.h"
#include "platform/picture.h"
#include "platform/trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace kn {

namespace {

// What SQLite may keep beside a database file: a rollback journal, and the
// WAL and shared-memory files of older versions. They belong to the file and
// must never meet a new, empty table of the same name.
const char* const kCompanions[] = {"-journal", "-wal", "-shm"};

// The buttons of the box in offerEmptyTable() in their order, counted from 1; the two must change
// together.
enum Answer { StartEmpty = 1, Quit = 2 };

// The file itself comes first and its companions follow in a fixed order. setFilesAside() relies
// on this when it pairs the old and new names by index.
QStringList withJournals(const QString& path)
{
    QStringList out{path};
    for (const char* c : kCompanions)
        out << path + QLatin1String(c);
    return out;
}

// exists() follows a link, so a link whose target is gone looks like a free name; isSymLink()
// catches that case.
bool nameTaken(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

// The first name carries no number: "x.damaged" is followed by "x.damaged2".
QString asideNameNumbered(const QString& path, const QString& ending, int n)
{
    return path + QLatin1Char('.') + ending + (n > 1 ? QString::number(n) : QString());
}

// An unreadable file and an entries file of no bytes get the "damaged" ending as well.
QString problemEnding(const TableProblem& problem)
{
    return problem.kind == TableProblem::ReadOnly ? QStringLiteral("readonly") : QStringLiteral("damaged");
}

// "A, B and C".
QString namesListed(const QStringList& names)
{
    // value(0) gives an empty string for an empty list, where first() must not be called.
    if (names.size() < 2)
        return names.value(0);
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

// "1 entry", "6,401 entries": grouped in thousands as the other boxes write their counts.
QString counted(int64_t n, const QString& one, const QString& many)
{
    return formatNumber(qint64(n), u"N13") + QLatin1Char(' ') + (n == 1 ? one : many);
}

} // namespace

// Tests the one name and not those of its journals; setAsidePlan() is the one that looks at both.
QString setAsideName(const QString& path, const QString& ending)
{
    QString name = asideNameNumbered(path, ending, 1);
    for (int n = 2; nameTaken(name); ++n)
        name = asideNameNumbered(path, ending, n);
    return name;
}

bool setTableFileAside(const QString& path, const QString& newPath, QString* error)
{
    return setFilesAside({{path, newPath}}, error);
}

// All or nothing: each rename is noted in `moved`, and the first failure takes back the ones
// before it. A file that is not there is skipped without an error, since journals are often
// absent. `error` may be null.
bool setFilesAside(const std::vector<SetAsideFile>& plan, QString* error)
{
    std::vector<std::pair<QString, QString>> moved;
    const auto undo = [&]() {
        // Taken back last to first, so the files return in the reverse of the order they left.
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
            QFile::rename(it->second, it->first);
    };
    for (const SetAsideFile& f : plan) {
        const QStringList from = withJournals(f.path);
        const QStringList to = withJournals(f.newPath);
        for (qsizetype i = 0; i < from.size(); ++i) {
            if (!QFileInfo::exists(from[i]))
                continue;
            QFile file(from[i]);
            // The new name is tested before the rename so that nothing set aside earlier is ever
            // replaced.
            if (nameTaken(to[i]) || !file.rename(to[i])) {
                if (error)
                    *error = file.errorString().isEmpty() ? QStringLiteral("%1 exists").arg(to[i]) : file.errorString();
                undo();
                return false;
            }
            moved.emplace_back(from[i], to[i]);
        }
    }
    return true;
}

// The files whose rows belong to single entries. Left beside a new, empty entries file, their rows
// would attach themselves to new entries, so setAsidePlan() moves them along with it.
QStringList entryKeyedFileNames()
{
    return {QLatin1String(LogFileRecord::def().fileName), QLatin1String(TagSetRecord::def().fileName),
            QLatin1String(TagFileRecord::def().fileName), QLatin1String(TagFilePosRecord::def().fileName)};
}

// Only works out names and touches nothing on the disk. The plan is empty when the entries file is
// missing altogether and none of the files tied to it is there.
std::vector<SetAsideFile> setAsidePlan(const TableProblem& problem)
{
    const QDir dir = QFileInfo(problem.path).absoluteDir();
    // Asked of the file name and not of the kind: a damaged or read-only entries file takes its
    // logs and tag sets along just as a missing one does.
    const bool entries = problem.fileName == QLatin1String(NotesRecord::def().fileName);
    QStringList others;
    if (entries)
        for (const QString& name : entryKeyedFileNames())
            if (nameTaken(dir.filePath(name)))
                others << dir.filePath(name);
    // An entries file of no bytes holds nothing, but it is kept all the same.
    const bool moveProblemFile = problem.kind != TableProblem::MissingEntries || problem.emptyFile;
    const QString ending = problemEnding(problem);
    // One number for the whole set, free for every file of it and its journals.
    for (int n = 1;; ++n) {
        // If "x.damaged" is taken, the whole set moves on to 2, so a log file becomes "y.aside2"
        // even where "y.aside" is free. Files set aside together can thus be known by their
        // number.
        std::vector<SetAsideFile> plan;
        if (moveProblemFile)
            plan.push_back({problem.path, asideNameNumbered(problem.path, ending, n)});
        for (const QString& path : others)
            plan.push_back({path, asideNameNumbered(path, QStringLiteral("aside"), n)});
        bool free = true;
        for (const SetAsideFile& f : plan)
            for (const QString& name : withJournals(f.newPath))
                free = free && !nameTaken(name);
        // An empty plan passes at once with n = 1.
        if (free)
            return plan;
    }
}

// True only when the user chose Start empty and the new file stands in place; the caller can then
// open the tables again. A refusal leaves the disk as it was.
bool offerEmptyTable(const TableProblem& problem)
{
    if (problem.kind == TableProblem::None)
        return false;
    const QString folder = QFileInfo(problem.path).absolutePath();
    // Made before the question, so that the box can name the files as they will be called.
    const std::vector<SetAsideFile> plan = setAsidePlan(problem);
    QString asideFile;
    QStringList othersAside;
    for (const SetAsideFile& f : plan) {
        // asideFile stays empty when the problem file is not in the plan, that is, when the
        // entries file is missing; the wording below depends on this.
        if (f.path == problem.path)
            asideFile = QFileInfo(f.newPath).fileName();
        else
            othersAside << QFileInfo(f.newPath).fileName();
    }
    QString caption, text;
    if (problem.kind == TableProblem::MissingEntries) {
        caption = QStringLiteral("Entries file missing");
        text = QStringLiteral("The entries file %1 %2, while the other table files are there.|Folder: %3||")
                   .arg(problem.fileName, problem.emptyFile ? QStringLiteral("is empty (it holds 0 bytes)") : QStringLiteral("is missing"),
                        folder);
        // An earlier Start empty that broke off between the renaming and the making of the new
        // file leaves the entries under their set-aside name. Giving that name back is therefore
        // offered ahead of the backup.
        if (!problem.setAside.isEmpty())
            text += QStringLiteral("The folder holds %1: entries an earlier Start empty set aside. If that was broken off "
                                   "before it finished, these may be your entries: choose Quit, give %2 its name %3 again "
                                   "and start Kestrelon again.||")
                        .arg(namesListed(problem.setAside), problem.setAside.last(), problem.fileName);
        // arg() fills this piece before it is joined to the text, so a percent sign in a folder or
        // file name that is already there is not taken for a place mark.
        text += QStringLiteral("To keep your entries, choose Quit, put a copy of %1 from your backup in its place "
                               "and start Kestrelon again.||"
                               "Or choose Start empty to go on with no entries: a new, empty %1 is made")
                    .arg(problem.fileName);
        text += asideFile.isEmpty() ? QStringLiteral(".") : QStringLiteral(" (the empty file is kept beside it as %1).").arg(asideFile);
        if (!othersAside.isEmpty())
            text += QStringLiteral(" The logs and saved tag sets of the missing entries are set aside as %1, "
                                   "so that no new entry takes them for its own.")
                        .arg(namesListed(othersAside));
    } else {
        QString what, mend, kept;
        // The strings are parts of one sentence and must fit it: `what` follows the file name,
        // `mend` follows "choose Quit," and `kept` follows "the".
        switch (problem.kind) {
        case TableProblem::Damaged:
            caption = QStringLiteral("Damaged table file");
            what = QStringLiteral("is damaged and cannot be used");
            mend = QStringLiteral("put a copy of %1 from your backup in its place").arg(problem.fileName);
            kept = QStringLiteral("damaged file");
            break;
        case TableProblem::ReadOnly:
            caption = QStringLiteral("Read-only table file");
            what = QStringLiteral("can be read but not written");
            mend = QStringLiteral("make sure the file belongs to you and may be written");
            kept = QStringLiteral("read-only file");
            break;
        default:
            caption = QStringLiteral("Unreadable table file");
            what = QStringLiteral("cannot be read or written");
            mend = QStringLiteral("make sure the file belongs to you and may be read and written");
            kept = QStringLiteral("file");
            break;
        }
        // All seven values go in by a single arg() call, which replaces the marks in one pass; a
        // "%2" inside the reason or the folder stays as it is.
        text = QStringLiteral("The table file %1 %2 (%3).|Folder: %4||"
                              "The file has been left as it is. To keep its data, choose Quit, %5 and start Kestrelon again.||"
                              "Or choose Start empty to go on with this table empty: the %6 is kept beside it as %7.")
                   .arg(problem.fileName, what, problem.reason, folder, mend, kept, asideFile);
        if (!othersAside.isEmpty())
            text += QStringLiteral(" The logs and saved tag sets of its entries are set aside with it as %1, "
                                   "so that no new entry takes them for its own.")
                        .arg(namesListed(othersAside));
    }
    writeTrace(QStringLiteral("Storage"), caption + QStringLiteral(": ") + problem.fileName);
    // Quit is the preset answer, and any result other than StartEmpty counts as Quit. Nothing on
    // the disk has been changed up to here.
    if (myMessage(text, caption, QStringLiteral("Exclamation"), QStringLiteral("&Start empty|&Quit"), Quit) != StartEmpty)
        return false;

    QString error;
    bool ok = setFilesAside(plan, &error);
    if (ok) {
        // A new, empty database (its first page written: a file of no bytes
        // would be taken for lost entries): the tables open again and make
        // the table in it.
        QFile file(problem.path);
        // NewOnly makes the opening fail if a file has appeared under this name since the
        // renaming, so no existing file is emptied.
        ok = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        if (!ok) {
            error = file.errorString();
        } else {
            file.close();
            SqlDatabase db;
            db.setWording(&sqlFailureText);
            // Opening alone would leave the file at 0 bytes. Setting user_version is a write,
            // which makes SQLite lay down the first page, although 0 is the value a new database
            // has anyway.
            ok = db.open(problem.path) && db.exec(QStringLiteral("PRAGMA user_version=0"));
            if (!ok) {
                // The error text is taken before the database is closed. The file is then removed
                // so that its name is free again: setFilesAside() refuses a name that is taken.
                error = db.errorText();
                db.close();
                QFile::remove(problem.path);
            }
        }
        if (!ok) {
            // The same plan with old and new names exchanged, needed when the renaming worked but
            // the new file could not be made. A failed renaming has already undone itself. No
            // error is collected, so the box below gives the first cause.
            setFilesAside([&plan] {
                std::vector<SetAsideFile> back;
                for (const SetAsideFile& f : plan)
                    back.push_back({f.newPath, f.path});
                return back;
            }(), nullptr);
        }
    }
    if (!ok)
        myMessage(QStringLiteral("%1 cannot be set aside: %2.|Nothing was changed; Kestrelon ends.").arg(problem.path, error),
                  QStringLiteral("Error!"), QStringLiteral("Hand"));
    return ok;
}

// True means the start may go on: the folder can be written, does not exist yet, or the user chose
// Go on. The answer is not kept here, so the caller cannot tell these cases apart by the result.
bool offerReadOnlyFolder(const QString& dataDir)
{
    // Write and search permission are both asked for below, since making a file in a folder needs
    // the two together.
    const QFileInfo folder(dataDir);
    // access() asks as the program's own user would write (EACCES, EROFS);
    // a folder still to be made is made by the opening, or refused there.
    if (!folder.isDir() || ::access(QFile::encodeName(dataDir).constData(), W_OK | X_OK) == 0)
        return true;
    const QString text = QStringLiteral("Kestrelon cannot write in its data folder:|%1||"
                                        "Nothing you add, change or delete can be saved, and neither can the settings. "
                                        "Make sure the folder belongs to you and may be written (and is not on a disk "
                                        "that is read-only), then start Kestrelon again.||"
                                        "Choose Quit to end now, or Go on to look at your data without saving anything.")
                             .arg(folder.absoluteFilePath());
    writeTrace(QStringLiteral("Storage"), QStringLiteral("the data folder cannot be written: ") + dataDir);
    enum { GoOn = 1, QuitNow = 2 };
    return myMessage(text, QStringLiteral("Data folder cannot be written"), QStringLiteral("Exclamation"),
                     QStringLiteral("&Go on|&Quit"), QuitNow)
        == GoOn;
}

// Picks one of three texts. Keys that could not be made are tested first, so that case is told by
// its file name even while an upgrade is also due. The box has one button and the function gives
// no answer.
void tellDiskFull(const Storage& storage)
{
    const OpenFailure& failure = storage.openFailure();
    QString text;
    if (failure.what == OpenFailure::KeysNotMade) {
        text = QStringLiteral("The keys of the table file %1 could not be made again: %2.||"
                              "The file has been left as it is, with all its rows. Make room on the disk "
                              "and start Kestrelon again: the start then makes the keys.")
                   .arg(QFileInfo(failure.path).fileName(), failure.reason);
    } else if (storage.upgradeDue()) {
        text = QStringLiteral("The table files could not be brought up to date for this version: %1.||"
                              "The files have been left as they are, with all they hold. Make room on the disk "
                              "and start Kestrelon again: the start then brings them up to date.")
                   .arg(failure.reason);
    } else {
        // No file was of an older version: the start was making what it
        // needs (a file that was missing, the tables of a first start).
        QStringList made;
        for (const Storage::NewFile& f : storage.newFiles())
            made << f.fileName;
        // With no new file to name, the general sentence is used. Two names give "the table files
        // A and B", one gives "the table file A".
        text = made.isEmpty() ? QStringLiteral("Kestrelon could not get its table files ready: %1.||").arg(failure.reason)
                              : QStringLiteral("Kestrelon could not make the table %1 %2: %3.||")
                                    .arg(made.size() == 1 ? QStringLiteral("file") : QStringLiteral("files"), namesListed(made), failure.reason);
        text += QStringLiteral("The files have been left as they are, with all they hold. Make room on the disk "
                               "and start Kestrelon again.");
    }
    writeTrace(QStringLiteral("Storage"), QStringLiteral("Disk full: ") + failure.path);
    myMessage(text, QStringLiteral("Disk full"), QStringLiteral("Exclamation"), QStringLiteral("&Quit"), 1);
}

// Tells that a cancel costs no more than the step under way: the steps finished before it stay,
// and the next start goes on from there.
void tellUpgradeCancelled(const Storage& storage)
{
    const QString file = QLatin1String(LogFileRecord::def().fileName);
    writeTrace(QStringLiteral("Storage"), QStringLiteral("bringing %1 up to date was cancelled").arg(file));
    myMessage(QStringLiteral("You cancelled bringing the log file %1 up to date for this version.|Folder: %2||"
                             "The file has been left whole, with all its logs, as it was before the step that was "
                             "under way. Kestrelon ends now; the next time it starts it brings the file up to date "
                             "from there.")
                  .arg(file, storage.openFailure().path),
              QStringLiteral("Log file not brought up to date"), QStringLiteral("Exclamation"));
}

// Reports tables that had to be made anew while other tables still refer to what they held. Call
// it after the opening, because newFiles() must be filled and the counts are read from the open
// database. A first start makes new files too, but its counts are 0 and nothing is said.
void tellLostTableFiles(Storage& storage)
{
    const auto number = [&storage](const QString& sql) { return storage.db().intValue(sql); };
    // Starts with the full stop that ends the sentence before it, as both texts below put it
    // straight after a count.
    const QString folder = QStringLiteral(".|Folder: ") + storage.dataDir() + QStringLiteral("||");
    QStringList said, captions;
    // Only the log file and the file of saved tags are spoken of; other new files are passed over
    // in silence.
    for (const Storage::NewFile& f : storage.newFiles()) {
        const QString how = f.heldNoBytes ? QStringLiteral("was empty (it held 0 bytes)") : QStringLiteral("was missing");
        if (f.fileName == QLatin1String(LogFileRecord::def().fileName)) {
            const int64_t entries = number(QStringLiteral("SELECT count(*) FROM ") + qualifiedTable(NotesRecord::def()));
            // Without entries there are no logs to miss.
            if (entries == 0)
                continue;
            // One caption goes with each text: a single one becomes the title of the box, two give
            // way to the common title.
            captions << QStringLiteral("Log file missing");
            said << QStringLiteral("The log file %1 %2 when Kestrelon started, while the entries file %3 holds %4%5"
                                   "A new, empty %1 has been made: your entries are all there, but none of them has its logs now. "
                                   "To get the logs back, quit Kestrelon before you add any, put a copy of %1 from your backup "
                                   "in its place and start Kestrelon again.")
                        .arg(f.fileName, how, QLatin1String(NotesRecord::def().fileName))
                        .arg(counted(entries, QStringLiteral("entry"), QStringLiteral("entries")), folder);
        } else if (f.fileName == QLatin1String(TagFileRecord::def().fileName)) {
            // Shared by both queries so that they count the same lists. Lists with a count of 0
            // lost nothing and are left out: counts of 4, 0 and 2 are told as 2 lists and 6 ids.
            const QString withIds = QStringLiteral(" FROM ") + qualifiedTable(TagSetRecord::def()) + QStringLiteral(" WHERE COUNT>0");
            const int64_t lists = number(QStringLiteral("SELECT count(*)") + withIds);
            if (lists == 0)
                continue;
            captions << QStringLiteral("Saved tags missing");
            said << QStringLiteral("The file of saved tags %1 %2 when Kestrelon started, while %3 holds %4 "
                                   "that %5 %6%7A new, empty %1 has been made: the lists are still there with their "
                                   "counts, but the ids they held are gone, so loading one flags nothing. To get the ids back, "
                                   "quit Kestrelon before you save any tags, put a copy of %1 from your backup in its place "
                                   "and start Kestrelon again.")
                        .arg(f.fileName, how, QLatin1String(TagSetRecord::def().fileName),
                             counted(lists, QStringLiteral("saved tag list"), QStringLiteral("saved tag lists")),
                             lists == 1 ? QStringLiteral("counts") : QStringLiteral("count"),
                             counted(number(QStringLiteral("SELECT total(COUNT)") + withIds), QStringLiteral("id"), QStringLiteral("ids")),
                             folder);
        }
    }
    if (said.isEmpty())
        return;
    writeTrace(QStringLiteral("Storage"), captions.join(QStringLiteral(", ")) + QStringLiteral(": ") + storage.dataDir());
    myMessage(said.join(QStringLiteral("||")),
              captions.size() == 1 ? captions[0] : QStringLiteral("Table files missing"), QStringLiteral("Exclamation"));
}

// For damage met while the program is running. It only tells: no file is moved here, as setting
// aside is offered at the next start by offerEmptyTable(). The stop on writing that the text
// promises must be in force already when this is called.
void tellDamageMet(const TableProblem& problem)
{
    myMessage(QStringLiteral("The table file %1 is damaged (%2).|Folder: %3||"
                             "What could not be read of it is not shown, and nothing is written to it until Kestrelon "
                             "starts again. Quit Kestrelon and start it again: the start-up reads the file whole and "
                             "offers to set it aside. Or put a copy of %1 from your backup in its place.")
                  .arg(problem.fileName, problem.reason, QFileInfo(problem.path).absolutePath()),
              QStringLiteral("Damaged table file"), QStringLiteral("Exclamation"));
}

} // namespace kn
