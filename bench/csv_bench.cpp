// Speed of contact import and export and of log inserts, each beside what
// SQLite alone needs for the same work, in the same run:
// - the import of 100,000 contacts from one CSV file into an empty drawer,
//   against the sqlite3 shell putting the same rows into the entries table
//   itself, with its keys and kept counts, in one transaction
//   ("vs_sqlite3_same_table", the floor of any import into that table; the
//   target is at most 1.5 times it), and against the shell's ".import" into a
//   plain table ("vs_sqlite3");
// - the export of those 100,000 contacts with every field and a header line,
//   against the shell writing the same rows as CSV ("vs_sqlite3_csv"; the
//   target is at most twice it);
// - 100,000 logs added in one transaction through the program's insert,
//   against the shell inserting the same rows with the same kept totals in
//   one statement ("vs_sqlite3_same_table"; at most 1.5 times).
// The program prints the three ratios at the end of the run.
//
// The import runs as the import window drives it: slices of kImportSliceMs,
// each one transaction committed with a full sync, as the program stores,
// each on the connection of a write away from the window's thread.
#include "peakmemory.h"
#include "worldslock.h"
#include "core/dictionary/slicedwrite.h"
#include "core/dictionary/storage.h"
#include "exchange/csv/contactexport.h"
#include "exchange/csv/contactimport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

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
double g_importRatio = 0, g_exportRatio = 0, g_logRatio = 0;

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
QString sameTableScript()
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
    return script;
}

void BM_Sqlite3ShellSameTable100k(benchmark::State& state)
{
    g_sameTableMs = shellBench(state, sameTableScript(), true);
}
BENCHMARK(BM_Sqlite3ShellSameTable100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each slice's time on its thread, commit included (the window's thread
// paints meanwhile): how often the window sees the run move on.
struct SliceTimes {
    std::vector<double> ms;
    void run(Storage& storage, ContactImportRun& run)
    {
        SlicedWrite slices(storage, importingText());
        slices.start(
            [&](SqlDatabase& db) {
                QElapsedTimer slice;
                slice.start();
                const bool more = run.stepOn(db, std::numeric_limits<int>::max(), kImportSliceMs);
                ms.push_back(double(slice.nsecsElapsed()) / 1e6);
                return more;
            },
            {}, [&](const QString& notOpened) {
                if (!notOpened.isEmpty())
                    run.stopWith(notOpened);
            });
        slices.runToEnd();
        if (!run.stopError().isEmpty())
            std::fprintf(stderr, "the import stopped: %s\n", qPrintable(run.stopError()));
    }
    void report(benchmark::State& state)
    {
        if (ms.empty())
            return;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        state.counters["slices"] = double(sorted.size()) / double(state.iterations());
        state.counters["slice_median_ms"] = sorted[sorted.size() / 2];
        state.counters["slice_p99_ms"] = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
        state.counters["slice_longest_ms"] = sorted.back();
        state.counters["slice_first_ms"] = ms.front();
    }
};

void BM_ContactImport100k(benchmark::State& state)
{
    const QString file = contactFile().path;
    SliceTimes slices;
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
        slices.run(storage, run);
        totalMs += double(t.nsecsElapsed()) / 1e6;
        added = run.counts().added;
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
    state.counters["added"] = double(added);
    slices.report(state);
    if (g_sqliteMs > 0)
        state.counters["vs_sqlite3"] = totalMs / double(state.iterations()) / g_sqliteMs;
    if (g_sameTableMs > 0) {
        g_importRatio = totalMs / double(state.iterations()) / g_sameTableMs;
        state.counters["vs_sqlite3_same_table"] = g_importRatio;
    }
}
BENCHMARK(BM_ContactImport100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same import into a copy of the world of 1,000,000 entries that
// scale_bench keeps in KESTRELON_BENCH_DIR (skipped when it is not there):
// the slices' times, commits included, are what the window's thread is held for.
void BM_ContactImport100kInto1MWorld(benchmark::State& state)
{
    const QString world = qEnvironmentVariable("KESTRELON_BENCH_DIR") + QStringLiteral("/1000000");
    if (!QFileInfo::exists(world + QStringLiteral("/ready"))) {
        state.SkipWithError("no world of 1,000,000 entries in KESTRELON_BENCH_DIR");
        return;
    }
    const QString file = contactFile().path;
    SliceTimes slices;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), world + QStringLiteral("/."), dir.path()});
        // The copy on disk first: else the first commit's sync writes it.
        QProcess::execute(QStringLiteral("sync"), {});
        Storage storage;
        storage.open(dir.path());
        state.ResumeTiming();
        CsvReader reader;
        reader.open(file);
        ImportSetup setup;
        setup.build(reader);
        setup.autoAssign();
        ContactImportRun run(storage, reader, setup, 82000);
        run.start();
        slices.run(storage, run);
        state.counters["added"] = double(run.counts().added);
    }
    slices.report(state);
}
BENCHMARK(BM_ContactImport100kInto1MWorld)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---- Export --------------------------------------------------------------------

// A data directory holding the 100,000 contacts of the file, put there by the shell.
struct ContactData {
    QTemporaryDir dir;
    ContactData()
    {
        {
            Storage storage;
            storage.open(dir.path());
        }
        timeShell(dir.filePath(QStringLiteral("MyNotes.nkf")), sameTableScript());
    }
};

ContactData& contactData()
{
    static ContactData d;
    return d;
}

double g_shellCsvMs = 0;

// The shell writes the same 19 fields of the same contacts, in the export's
// order (the drawer's date key: time, then name), with a header line.
void BM_Sqlite3ShellCsvOutput100k(benchmark::State& state)
{
    QStringList columns;
    for (const ContactField& f : contactFieldList()) {
        const QString column = QString::fromLatin1(f.name).mid(4);
        columns << (f.treatment == ContactTreatment::Note ? QStringLiteral("CAST(%1 AS TEXT)").arg(column) : column)
                + QStringLiteral(" AS \"%1\"").arg(QLatin1String(f.name));
    }
    const QString out = contactData().dir.filePath(QStringLiteral("shell.csv"));
    const QString script = QStringLiteral(".headers on\n.mode csv\n.once ") + out + QStringLiteral("\nSELECT ") + columns.join(QLatin1Char(','))
        + QStringLiteral(" FROM Notes WHERE NDate = 2 AND Pending = 0 ORDER BY NDate, TIME, NName;\n");
    double totalMs = 0;
    for (auto _ : state) {
        const double ms = timeShell(contactData().dir.filePath(QStringLiteral("MyNotes.nkf")), script);
        if (ms < 0)
            state.SkipWithError("sqlite3 failed");
        totalMs += ms;
    }
    g_shellCsvMs = totalMs / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kContacts);
    state.counters["bytes"] = double(QFileInfo(out).size());
}
BENCHMARK(BM_Sqlite3ShellCsvOutput100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The export as its window drives it (500 contacts a step), every field with
// its default picture and a header line, from the moment the files are open
// (the shell's time includes its start and opening the file).
void BM_ContactExport100k(benchmark::State& state)
{
    const QString out = contactData().dir.filePath(QStringLiteral("export.csv"));
    double totalMs = 0;
    qint64 written = 0;
    for (auto _ : state) {
        // The program has its files open when the export starts.
        state.PauseTiming();
        Storage storage;
        storage.open(contactData().dir.path());
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        CsvWriter writer;
        writer.create(out);
        ContactExportRun run(storage, writer, defaultExportFields(), true);
        run.start();
        while (run.step(500)) {
        }
        writer.close();
        totalMs += double(t.nsecsElapsed()) / 1e6;
        written = run.written();
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
    state.counters["written"] = double(written);
    state.counters["bytes"] = double(QFileInfo(out).size());
    if (g_shellCsvMs > 0) {
        g_exportRatio = totalMs / double(state.iterations()) / g_shellCsvMs;
        state.counters["vs_sqlite3_csv"] = g_exportRatio;
    }
}
BENCHMARK(BM_ContactExport100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// ---- Log inserts ---------------------------------------------------------------

constexpr int kLogs = 100000;
constexpr int kLogEntries = 1000;

// The log i as the program writes it: one of 1,000 entries of drawer 3, a
// day of about eight years, half of them billable.
LogFileRecord logRow(int i)
{
    LogFileRecord r;
    r.mynSysId = 1 + i % kLogEntries;
    r.categoryType = 3;
    r.billable = uint8_t(i % 2);
    r.logDate = 80000 + i % 3000;
    r.logTime = 1000 + i;
    r.elapsedTime = 150;
    r.expense = 1050;
    r.description = QStringLiteral("Log %1").arg(i % 97);
    return r;
}

// The same values as SQL over the shell's counter i.
QString logRowSql(const ColumnDef<LogFileRecord>& f)
{
    const QString name = QLatin1String(f.name);
    static const std::map<QString, QString> varying = {
        {QStringLiteral("MYNSYSID"), QStringLiteral("1 + i % %1").arg(kLogEntries)},
        {QStringLiteral("BILLABLE"), QStringLiteral("i % 2")},
        {QStringLiteral("LogDate"), QStringLiteral("80000 + i % 3000")},
        {QStringLiteral("LOGTIME"), QStringLiteral("1000 + i")},
        {QStringLiteral("Description"), QStringLiteral("'Log ' || (i % 97)")},
    };
    if (const auto it = varying.find(name); it != varying.end())
        return it->second;
    const SqlValue v = fieldValue(logRow(0), f);
    if (const auto* n = std::get_if<int64_t>(&v))
        return QString::number(*n);
    if (const auto* t = std::get_if<QString>(&v))
        return QStringLiteral("'") + QString(*t).replace(QLatin1Char('\''), QStringLiteral("''")) + QStringLiteral("'");
    if (const auto* b = std::get_if<QByteArray>(&v))
        return QStringLiteral("X'") + QString::fromLatin1(b->toHex()) + QStringLiteral("'");
    return QStringLiteral("NULL");
}

// A new data directory with the 1,000 entries the logs belong to, in five categories.
void makeLogEntries(const QString& path)
{
    Storage storage;
    storage.open(path);
    Cursor<NotesRecord> notes(storage, NotesRecord::def(), QStringLiteral("Notes"));
    SqlTransaction tx(storage.db());
    for (int i = 0; i < kLogEntries; ++i) {
        notes.clear();
        notes.rec().nDate = 3;
        notes.rec().category = i % 6;
        notes.rec().nName = QStringLiteral("Entry %1").arg(i);
        notes.add();
    }
    tx.commit();
}

double g_shellLogsMs = 0;

// The shell attaches the files as the program does, keeps the totals and the
// logs' name order by the program's own triggers and inserts the rows in one
// statement.
void BM_Sqlite3ShellLogInserts100k(benchmark::State& state)
{
    const auto& def = LogFileRecord::def();
    QStringList columns, values;
    for (int i = 0; i < int(def.fields.size()); ++i) {
        if (i == def.autonumberField())
            continue;
        columns << QLatin1String(def.fields[size_t(i)].name);
        values << logRowSql(def.fields[size_t(i)]);
    }
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        makeLogEntries(dir.path());
        QString script;
        const std::pair<const char*, const char*> files[] = {{NotesRecord::def().schema, NotesRecord::def().fileName},
                                                             {def.schema, def.fileName}};
        for (const auto& [schema, file] : files)
            script += QStringLiteral("ATTACH '%1' AS %2;\n").arg(dir.filePath(QLatin1String(file)), QLatin1String(schema));
        // Every temporary trigger a connection of the program makes.
        for (QStringList (*statements)() : {NotesRecord::def().connectionStatements, def.connectionStatements})
            if (statements)
                for (const QString& sql : statements())
                    script += sql + QStringLiteral(";\n");
        script += QStringLiteral("BEGIN;\nWITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) INSERT INTO %2(%3) "
                                 "SELECT %4 FROM n;\nCOMMIT;\n")
                      .arg(QString::number(kLogs - 1), qualifiedTable(def), columns.join(QLatin1Char(',')) + QStringLiteral(",Pending"),
                           values.join(QLatin1Char(',')) + QStringLiteral(",0"));
        state.ResumeTiming();
        const double ms = timeShell(dir.filePath(QStringLiteral("shell.db")), script);
        if (ms < 0)
            state.SkipWithError("sqlite3 failed");
        totalMs += ms;
    }
    g_shellLogsMs = totalMs / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kLogs);
}
BENCHMARK(BM_Sqlite3ShellLogInserts100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 100,000 logs added through the program's insert in one transaction.
void BM_LogInserts100k(benchmark::State& state)
{
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        makeLogEntries(dir.path());
        Storage storage;
        storage.open(dir.path());
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        Cursor<LogFileRecord> logs(storage, LogFileRecord::def(), QStringLiteral("LogFile"));
        SqlTransaction tx(storage.db());
        for (int i = 0; i < kLogs; ++i) {
            logs.rec() = logRow(i);
            if (logs.add() != DbOk)
                state.SkipWithError("a log could not be added");
        }
        if (!tx.commit())
            state.SkipWithError("the logs could not be stored");
        totalMs += double(t.nsecsElapsed()) / 1e6;
    }
    state.SetItemsProcessed(state.iterations() * kLogs);
    if (g_shellLogsMs > 0) {
        g_logRatio = totalMs / double(state.iterations()) / g_shellLogsMs;
        state.counters["vs_sqlite3_same_table"] = g_logRatio;
    }
}
BENCHMARK(BM_LogInserts100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// ---- Reading -------------------------------------------------------------------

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

// A file read and cut into records and fields alone.
double readThroughMs(const QString& path)
{
    QElapsedTimer t;
    t.start();
    CsvReader reader;
    reader.open(path);
    QString field;
    qint64 fields = 0;
    while (reader.nextLine() > 0)
        while (reader.nextField(field) != CsvNoField)
            ++fields;
    benchmark::DoNotOptimize(fields);
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_CsvReadFields100k(benchmark::State& state)
{
    const QString file = contactFile().path;
    for (auto _ : state)
        readThroughMs(file);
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


// Opens the file in the assignment window, which builds its columns from
// it, and rewinds it for the reading the import run does.
void openInAssignmentWindow(CsvReader& reader, ImportSetup& setup, const QString& path)
{
    reader.open(path);
    setup.build(reader);
    reader.rewind();
}

// Opening a file in the assignment window and reading it through, as the
// import run does: every record and every field.
void openAndReadThrough(benchmark::State& state, const QString& path)
{
    double peak = 0;
    qint64 fields = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        CsvReader reader;
        ImportSetup setup;
        openInAssignmentWindow(reader, setup, path);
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

// 100,000 lines that each open a quoted field and never close it (each is
// read to the end of its line), beside the same lines without the quote: an
// unclosed quote's look for a closing quote ahead must cost about its own
// line ("vs_plain", at most twice).
QString linesFile(const char* name, bool quoted)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(name));
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray bytes;
        for (int i = 0; i < 100000; ++i)
            bytes += (quoted ? "\"" : "") + QByteArray("Lee ") + QByteArray::number(100000 + i) + ",Ann,12 High St\r\n";
        f.write(bytes);
    }
    return path;
}

double g_plainLinesMs = 0;

void BM_CsvSameLinesClosed100k(benchmark::State& state)
{
    const QString path = linesFile("plain.csv", false);
    double total = 0;
    for (auto _ : state)
        total += readThroughMs(path);
    g_plainLinesMs = total / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_CsvSameLinesClosed100k)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_CsvUnclosedQuotes100k(benchmark::State& state)
{
    const QString path = linesFile("unclosed.csv", true);
    double total = 0;
    for (auto _ : state)
        total += readThroughMs(path);
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
    if (g_plainLinesMs > 0)
        state.counters["vs_plain"] = total / double(state.iterations()) / g_plainLinesMs;
}
BENCHMARK(BM_CsvUnclosedQuotes100k)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// One closed field of 50 MB: 5,000,000 lines of 10 bytes, without or with
// two doubled quotes each.
QString fiftyMegabyteField(const char* name, const QByteArray& unit)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(name));
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("\"Lee, Ann\",\"");
        const QByteArray block = unit.repeated((1 << 20) / unit.size());
        for (qint64 written = 0; written < 50000000; written += block.size())
            f.write(block.left(int(std::min<qint64>(block.size(), 50000000 - written))));
        f.write("\",x\r\n\"Ray, Bob\",\"short\",y\r\n");
    }
    return path;
}

// Opening a file in the assignment window and reading it as the import run
// does, its second column the note: a field keeps what its contact field holds.
void openAndImportRead(benchmark::State& state, const QString& path)
{
    double peak = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        CsvReader reader;
        ImportSetup setup;
        openInAssignmentWindow(reader, setup, path);
        setup.assign(CfNName, 0);
        setup.assign(CfNote, 1);
        int named = 0;
        while (reader.nextLine() > 0) {
            StagedContact staged;
            named += mapContactLine(reader, setup, staged, 2024) ? 1 : 0;
        }
        benchmark::DoNotOptimize(named);
        peak = std::max(peak, memory.moreMb());
    }
    state.counters["peak_MB_more"] = peak;
}

void BM_CsvField50MBBreaks(benchmark::State& state)
{
    openAndImportRead(state, fiftyMegabyteField("breaks.csv", "line 0001\n"));
}
BENCHMARK(BM_CsvField50MBBreaks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CsvField50MBDoubledQuotes(benchmark::State& state)
{
    openAndImportRead(state, fiftyMegabyteField("quotes.csv", "a \"\"b\"\" c\n"));
}
BENCHMARK(BM_CsvField50MBDoubledQuotes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The import into the world of 1,000,000 copies it while no scale_bench changes it.
    if (!qEnvironmentVariable("KESTRELON_BENCH_DIR").isEmpty() && !bench::holdWorlds())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto ratio = [](const char* what, double r, double target) {
        if (r > 0)
            std::printf("%-40s %5.2fx its SQLite floor (target at most %.1fx)\n", what, r, target);
    };
    ratio("Contact import, 100,000 contacts:", g_importRatio, 1.5);
    ratio("Contact export, 100,000 contacts:", g_exportRatio, 2.0);
    ratio("Log inserts, 100,000 logs:", g_logRatio, 1.5);
    return 0;
}
