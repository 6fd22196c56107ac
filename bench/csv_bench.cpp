// Speed of contact import: 100,000 contacts from one CSV file into an empty
// drawer, beside the sqlite3 shell's ".import" of the same file into a plain
// table in the same run. The import's target is at most twice the shell's
// time (the "vs_sqlite3" counter).
#include "core/dictionary/storage.h"
#include "exchange/csv/contactexport.h"
#include "exchange/csv/contactimport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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

void BM_Sqlite3ShellImport100k(benchmark::State& state)
{
    const QString file = contactFile().path;
    QString columns;
    for (int i = 1; i <= kContactFieldCount; ++i)
        columns += (i > 1 ? QStringLiteral(",") : QString()) + QStringLiteral("c%1 TEXT").arg(i);
    double totalMs = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {dir.filePath(QStringLiteral("plain.db"))});
        p.waitForStarted();
        QElapsedTimer t;
        t.start();
        const QString script = QStringLiteral("CREATE TABLE plain(") + columns + QStringLiteral(");\n.import --csv --skip 1 ") + file
            + QStringLiteral(" plain\n");
        p.write(script.toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(-1);
        totalMs += double(t.nsecsElapsed()) / 1e6;
        if (p.exitCode() != 0)
            state.SkipWithError("sqlite3 failed");
    }
    g_sqliteMs = totalMs / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_Sqlite3ShellImport100k)->Unit(benchmark::kMillisecond)->Iterations(3);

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
        while (run.step(5000)) {
        }
        totalMs += double(t.nsecsElapsed()) / 1e6;
        added = run.counts().added;
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
    state.counters["added"] = double(added);
    if (g_sqliteMs > 0)
        state.counters["vs_sqlite3"] = totalMs / double(state.iterations()) / g_sqliteMs;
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

} // namespace

BENCHMARK_MAIN();
