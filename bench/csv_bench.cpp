// Speed of contact import: 100,000 contacts from one CSV file into an empty
// drawer, beside the sqlite3 shell's ".import" of the same file in the same
// run. The import's target is at most twice the shell's time into a plain
// table (the "vs_sqlite3" counter). The shell is also timed putting the same
// rows into the entries table itself, with its keys, in one transaction
// ("vs_sqlite3_same_table"): what SQLite alone needs for that table, the
// floor of any import into it.
//
// The import runs as the import window drives it: slices of kImportSliceMs,
// each one transaction committed with a full sync, as the program stores.
#include "core/dictionary/storage.h"
#include "exchange/csv/contactexport.h"
#include "exchange/csv/contactimport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstring>
#include <limits>

using namespace kn;

namespace {

constexpr int kContacts = 100000;

struct ContactFile {
    QTemporaryDir dir;
    QString path;
    ContactFile()
    {
        path = dir.filePath(QStringLiteral("contacts.csv"));
        CsvWriter w;
        w.create(path);
        const auto fields = defaultExportFields();
        w.startLine();
        for (const ExportField& f : fields)
            w.appendField(f.field, QStringLiteral("@s50"), true);
        w.addLine();
        for (int i = 0; i < kContacts; ++i) {
            NotesRecord r;
            r.firstName = QStringLiteral("First%1").arg(i);
            r.lastName = QStringLiteral("Last%1").arg(i % 5000);
            r.nName = r.lastName + QStringLiteral(", ") + r.firstName;
            r.phoneNumber = QStringLiteral("555%1").arg(i, 7, 10, QLatin1Char('0'));
            r.eMail = QStringLiteral("person%1@example.org").arg(i);
            r.address1 = QStringLiteral("%1 Main Street").arg(i);
            r.city = QStringLiteral("Springfield");
            r.state = QStringLiteral("IL");
            r.zip = QStringLiteral("62701");
            setContactNoteText(r, QStringLiteral("Met at the fair.\r\nLikes \"tea\", not coffee."));
            w.startLine();
            for (const ExportField& f : fields) {
                const int row = contactFieldRow(f.field);
                QString v = contactFieldValue(r, row);
                if (row == CfNote)
                    v.replace(QStringLiteral("\r\n"), QStringLiteral("|"));
                w.appendField(v, f.picture);
            }
            w.addLine();
        }
        w.close();
    }
};

ContactFile& contactFile()
{
    static ContactFile f;
    return f;
}

double g_sqliteMs = 0;
double g_sameTableMs = 0;

// Runs the sqlite3 shell on a database with a script; the time it took in ms, -1 on failure.
double timeShell(const QString& database, const QString& script)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {database});
    if (!p.waitForStarted())
        return -1;
    QElapsedTimer t;
    t.start();
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && p.readAllStandardError().isEmpty() ? ms : -1;
}

QString plainColumns()
{
    QString columns;
    for (int i = 1; i <= kContactFieldCount; ++i)
        columns += (i > 1 ? QStringLiteral(",") : QString()) + QStringLiteral("c%1 TEXT").arg(i);
    return columns;
}

// Times the shell running the script, on a new plain database or on the
// entries file of a new data directory; returns the mean time in ms.
double shellBench(benchmark::State& state, const QString& script, bool entriesFile)
{
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        if (entriesFile) {
            Storage storage;
            storage.open(dir.path());
        }
        state.ResumeTiming();
        const double ms = timeShell(dir.filePath(entriesFile ? QStringLiteral("MyNotes.nkf") : QStringLiteral("plain.db")), script);
        if (ms < 0)
            state.SkipWithError("sqlite3 failed");
        totalMs += ms;
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
    return totalMs / double(state.iterations());
}

void BM_Sqlite3ShellImport100k(benchmark::State& state)
{
    g_sqliteMs = shellBench(state,
                            QStringLiteral("CREATE TABLE plain(") + plainColumns() + QStringLiteral(");\n.import --csv --skip 1 ")
                                + contactFile().path + QStringLiteral(" plain\n"),
                            false);
}
BENCHMARK(BM_Sqlite3ShellImport100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// The shell reads the file into a temporary table and copies it into the
// entries table of a new data directory in one transaction: the contact
// fields, the drawer, the creation day and the note as bytes.
void BM_Sqlite3ShellSameTable100k(benchmark::State& state)
{
    QStringList targets;
    for (const ContactField& f : contactFieldList())
        targets << QString::fromLatin1(f.name).mid(4);
    QStringList sources;
    for (int i = 1; i < kContactFieldCount; ++i)
        sources << QStringLiteral("c%1").arg(i);
    sources << QStringLiteral("CAST(c%1 AS BLOB)").arg(kContactFieldCount);
    const QString script = QStringLiteral("CREATE TEMP TABLE plain(") + plainColumns() + QStringLiteral(");\n.import --csv --skip 1 ")
        + contactFile().path + QStringLiteral(" plain\nBEGIN;\nINSERT INTO Notes(NDate,CREATEDON,NOWEEKENDS,")
        + targets.join(QLatin1Char(',')) + QStringLiteral(") SELECT 2,82000,'1',") + sources.join(QLatin1Char(','))
        + QStringLiteral(" FROM plain;\nCOMMIT;\n");
    g_sameTableMs = shellBench(state, script, true);
}
BENCHMARK(BM_Sqlite3ShellSameTable100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ContactImport100k(benchmark::State& state)
{
    const QString file = contactFile().path;
    double totalMs = 0;
    qint64 added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        Storage storage;
        storage.open(dir.path());
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        CsvReader reader;
        reader.open(file);
        ImportSetup setup;
        setup.build(reader);
        setup.autoAssign();
        for (int c = CfPhone; c <= CfCell; ++c)
            setup.setPicture(c, QString::fromLatin1(contactFieldList()[size_t(c)].defaultPicture));
        ContactImportRun run(storage, reader, setup, 82000);
        run.start();
        while (run.step(std::numeric_limits<int>::max(), kImportSliceMs)) {
        }
        totalMs += double(t.nsecsElapsed()) / 1e6;
        added = run.counts().added;
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
    state.counters["added"] = double(added);
    if (g_sqliteMs > 0)
        state.counters["vs_sqlite3"] = totalMs / double(state.iterations()) / g_sqliteMs;
    if (g_sameTableMs > 0)
        state.counters["vs_sqlite3_same_table"] = totalMs / double(state.iterations()) / g_sameTableMs;
}
BENCHMARK(BM_ContactImport100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reading and mapping alone, without storing: what the import costs
// beyond the stored table's own writes.
void BM_ContactReadAndMap100k(benchmark::State& state)
{
    const QString file = contactFile().path;
    for (auto _ : state) {
        CsvReader reader;
        reader.open(file);
        ImportSetup setup;
        setup.build(reader);
        setup.autoAssign();
        reader.rewind();
        reader.nextLine();
        int named = 0;
        while (reader.nextLine() > 0) {
            StagedContact staged;
            named += mapContactLine(reader, setup, staged, 2024) ? 1 : 0;
        }
        benchmark::DoNotOptimize(named);
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_ContactReadAndMap100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// The file read and cut into records and fields alone.
void BM_CsvReadFields100k(benchmark::State& state)
{
    const QString file = contactFile().path;
    for (auto _ : state) {
        CsvReader reader;
        reader.open(file);
        QString field;
        qint64 fields = 0;
        while (reader.nextLine() > 0)
            while (reader.nextField(field) != CsvNoField)
                ++fields;
        benchmark::DoNotOptimize(fields);
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_CsvReadFields100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening the file alone: reading its bytes and checking their encoding.
void BM_CsvOpen100k(benchmark::State& state)
{
    const QString file = contactFile().path;
    for (auto _ : state) {
        CsvReader reader;
        reader.open(file);
        benchmark::DoNotOptimize(reader.size());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
}
BENCHMARK(BM_CsvOpen100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// Memory the process took at its peak since the last reset, beyond what it
// held at the reset (Linux: clearing the peak through clear_refs).
struct PeakMemory {
    static qint64 status(const char* key)
    {
        QFile f(QStringLiteral("/proc/self/status"));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(key))
                return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
        return 0;
    }
    PeakMemory()
    {
        QFile f(QStringLiteral("/proc/self/clear_refs"));
        if (f.open(QIODevice::WriteOnly))
            f.write("5");
        base = status("VmRSS:");
    }
    double moreMb() const { return double(status("VmHWM:") - base) / (1024.0 * 1024.0); }
    qint64 base = 0;
};

// Opening a file in the assignment window and reading it through, as the
// import run does: every record and every field.
void openAndReadThrough(benchmark::State& state, const QString& path)
{
    double peak = 0;
    qint64 fields = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        CsvReader reader;
        reader.open(path);
        ImportSetup setup;
        setup.build(reader);
        reader.rewind();
        QString field;
        while (reader.nextLine() > 0)
            while (reader.nextField(field) != CsvNoField)
                ++fields;
        benchmark::DoNotOptimize(fields);
        peak = std::max(peak, memory.moreMb());
        state.counters["skipped_lines"] = double(reader.longLines().size());
    }
    state.counters["peak_MB_more"] = peak;
}

// One quoted field of 300,000 lines (a note of about 4 MB).
void BM_CsvQuotedField300kLines(benchmark::State& state)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("field.csv"));
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray bytes = "\"Lee, Ann\",\"";
        for (int i = 0; i < 300000; ++i)
            bytes += "line " + QByteArray::number(i) + " of the note\r\n";
        bytes += "end\",x\r\n\"Ray, Bob\",\"short\",y\r\n";
        f.write(bytes);
    }
    openAndReadThrough(state, path);
}
BENCHMARK(BM_CsvQuotedField300kLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// A file of 20 MB on one line: skipped as longer than a line may be.
void BM_CsvOneLine20MB(benchmark::State& state)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("oneline.csv"));
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray bytes;
        bytes.reserve(20 << 20);
        while (bytes.size() < (20 << 20))
            bytes += "a,";
        f.write(bytes);
    }
    openAndReadThrough(state, path);
}
BENCHMARK(BM_CsvOneLine20MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
