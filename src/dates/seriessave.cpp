#include "dates/seriessave.h"

#include "core/dictionary/cursor.h"
#include "platform/trace.h"

namespace kn {

namespace {

// The connection's cache of the entries' file while the series is written:
// past it the changed pages go out to the file (and the journal) as the
// cache fills, so a series of millions of dates holds this much and no more.
constexpr int kSeriesCacheKb = 32768;

// The cache of the entries' file on db, in KiB.
int64_t cacheKb(SqlDatabase& db)
{
    const int64_t size = db.intValue(QStringLiteral("PRAGMA notes.cache_size"));
    // Below 0 it is in KiB; above 0 it counts pages.
    return size < 0 ? -size : size * db.intValue(QStringLiteral("PRAGMA notes.page_size")) / 1024;
}

} // namespace

struct SeriesSave::Run {
    SeriesSaveInput in;
    DateRunGauge gauge;
    // Set on the writer's thread while its slice runs, read on the storage's
    // thread once it has ended (the slice's end is met there after its thread).
    DateRunResult result;
    Outcome outcome = Outcome::Running;
    QString error;
    std::function<void()> ended;
};

SeriesSave::SeriesSave(Storage& storage, SeriesSaveInput in)
    : m_run(std::make_shared<Run>()), m_slices(std::make_unique<SlicedWrite>(storage, heldText()))
{
    m_run->in = std::move(in);
}

SeriesSave::~SeriesSave()
{
    m_run->gauge.stop = true;
    m_slices.reset();   // waits for a slice still away
}

QString SeriesSave::heldText()
{
    return QStringLiteral("The repeated dates of an appointment are still being saved, and nothing else is saved until "
                          "that is done. Try again in a moment.");
}

void SeriesSave::start(std::function<void()> ended)
{
    m_run->ended = std::move(ended);
    const std::shared_ptr<Run> run = m_run;
    m_slices->start(
        [run](SqlDatabase& db) {
            const SeriesSaveInput& in = run->in;
            // Changed pages go out as the cache fills (see kSeriesCacheKb),
            // which holds no more than that (a smaller one stays).
            db.exec(QStringLiteral("PRAGMA cache_spill=ON"));
            if (cacheKb(db) > kSeriesCacheKb)
                db.exec(QStringLiteral("PRAGMA notes.cache_size=-%1").arg(kSeriesCacheKb));
            SqlTransaction tx(db);
            if (!tx.ok()) {
                run->outcome = Outcome::Failed;
                run->error = db.errorText();
                return false;
            }
            const bool remove = removesDates(in.action), generate = generatesDates(in.action);
            if (remove || generate)
                run->result = writeSeries(db, in.entry, remove, generate, in.today, remove ? in.remindIds : std::vector<int32_t>{},
                                          &run->gauge);
            int rc = run->result.ok ? writeEntryRow(db, in.entry, in.completesPrimed) : DbFailed;
            if (run->gauge.stop)
                rc = DbFailed;
            if (rc == DbOk && !tx.commit())
                rc = DbFailed;
            if (rc == DbOk) {
                run->outcome = Outcome::Saved;
                return false;
            }
            run->error = run->result.ok && rc == DbFailed && tx.errorText().size() ? tx.errorText() : db.errorText();
            tx.rollback();
            run->outcome = run->gauge.stop ? Outcome::Stopped : rc == DbNotFound ? Outcome::EntryGone : Outcome::Failed;
            return false;
        },
        {},
        [run](const QString& notOpened) {
            if (run->outcome == Outcome::Running) {
                // No slice ran: the connection could not be opened, or a stop came first.
                run->outcome = run->gauge.stop ? Outcome::Stopped : Outcome::Failed;
                run->error = notOpened;
            }
            if (run->outcome != Outcome::Saved)
                writeTrace(QStringLiteral("FRM:MyNotes"), QStringLiteral("series of %1 not saved: %2")
                                                             .arg(run->in.entry.sysId)
                                                             .arg(run->error));
            if (auto ended = std::move(run->ended))
                ended();
        });
}

void SeriesSave::runToEnd()
{
    if (!m_slices->running() && m_run->outcome == Outcome::Running)
        start({});
    m_slices->runToEnd();
}

void SeriesSave::stop()
{
    m_run->gauge.stop = true;
    m_slices->stop();
}

int64_t SeriesSave::done() const { return m_run->gauge.done; }
int64_t SeriesSave::total() const { return m_run->gauge.total; }
SeriesSave::Outcome SeriesSave::outcome() const { return m_run->outcome; }
QString SeriesSave::errorText() const { return m_run->error; }
DateRunResult& SeriesSave::result() { return m_run->result; }
const SeriesSaveInput& SeriesSave::input() const { return m_run->in; }

int writeEntryRow(SqlDatabase& db, const NotesRecord& entry, bool completes)
{
    const auto stored = storedNameAndCategory(db, NotesRecord::def(), entry, entry.sysId);
    if (stored == StoredNameAndCategory::NotRead)
        return DbFailed;
    if (stored == StoredNameAndCategory::NoRow)
        return DbNotFound;
    std::vector<SqlValue> args;
    SqlStatement* put = db.prepare(rowUpdateSql(NotesRecord::def(), entry, entry.sysId, stored == StoredNameAndCategory::Kept, completes, &args));
    if (!put)
        return DbFailed;
    put->bind(args);
    const int rc = put->step();
    const int changed = rc >= 0 ? db.changes() : 0;
    put->reset();
    if (rc < 0)
        return DbFailed;
    return changed == 1 ? DbOk : DbNotFound;
}

} // namespace kn
