// Contact import: assignment of columns, mapping of lines, the duplicate rule.
#include "exchange/csv/contactimport.h"

#include "core/dictionary/bulkentries.h"
#include "core/dictionary/fieldaccess.h"
#include "core/dictionary/recordrules.h"
#include "core/util/storedtext.h"
#include "core/util/texthelpers.h"
#include "platform/daynumber.h"

#include <QElapsedTimer>

#include <limits>

namespace kn {

namespace {

// Turns the lines of a CSV file into contacts in the storage. ImportSetup reads the first two
// lines to find the columns, and the user's choices then say which column feeds which contact
// field. ContactImportRun works in slices: each step reads lines, maps them with mapContactLine,
// and adds or updates contacts inside one transaction. New contacts wait in a batch, which has to
// be written before a later line looks for or changes a contact it may depend on. The counts kept
// on the way go into the result text.
QString trimTrailing(const QString& s)
{
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1).isSpace())
        --end;
    return s.left(end);
}

QString oneLine(QString s)
{
    // The pair is replaced before the single characters, so a line break of two characters becomes
    // one blank and not two.
    if (s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'))) {
        s.replace(QLatin1String("\r\n"), QLatin1String(" "));
        s.replace(QLatin1Char('\r'), QLatin1Char(' '));
        s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    return s;
}

// A write's error names the table the contacts are written to (the
// entries' table, whichever cursor writes it).
const QString kEntriesTable = QStringLiteral("Notes: ");

bool allZeros(const QString& digits)
{
    // An empty text passes as well; store() has already gone past empty values when it asks.
    for (QChar c : digits)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

// "|" stands for a line break in a note read from a file.
QString noteWithBreaks(QString note)
{
    // Applied just before a note is stored. store() compares the note as it was read, with its
    // bars, before this is done.
    note.replace(QLatin1Char('|'), QLatin1String("\r\n"));
    return note;
}

// A text with each kept phone line added below it, unless the text holds
// that line already (a file imported again).
QString withPhoneLines(QString text, const QStringList& phones)
{
    if (phones.isEmpty())
        return text;
    // Lines are compared whole. A note "Call back" with the phone line "Cell: +44 20 7946 0958"
    // becomes two lines; given that result and the same phone line again, the text comes back
    // unchanged. An empty text gets no break before its first phone line.
    const QStringList lines = text.split(QLatin1String("\r\n"));
    for (const QString& phone : phones) {
        if (lines.contains(phone))
            continue;
        text += (text.isEmpty() ? QString() : QStringLiteral("\r\n")) + phone;
    }
    return text;
}

} // namespace

// ---- Assignment ---------------------------------------------------------------

bool ImportSetup::build(CsvReader& reader)
{
    // Starts over whatever an earlier build reached, then repeats the steps with a byte allowance
    // so large that each reading is meant to end in one go.
    m_stage = Stage::Start;
    while (!buildStep(reader, std::numeric_limits<qint64>::max() / 4)) {
    }
    return built();
}

namespace {

// The first characters of a column's field the assignment window shows.
constexpr qsizetype kShownChars = 100;

} // namespace

// Works as a state machine, so a long line can be read over several calls: false means call again
// with the same reader, and m_stage remembers where to go on. True means the work has ended,
// either in Built or, when the first line gave no column, in Empty.
bool ImportSetup::buildStep(CsvReader& reader, qint64 bytes)
{
    QString field;
    for (;;) {
        switch (m_stage) {
        case Stage::Start:
            columns.clear();
            source.fill(-1);
            reader.rewind();
            m_stage = Stage::FirstLine;
            continue;
        case Stage::FirstLine:
            if (!reader.readAhead(bytes))
                return false;
            m_firstLineEnd = reader.nextLine();
            if (m_firstLineEnd > 0) {
                // One column for each field of the first line, named Field_1, Field_2 and so on,
                // with a text picture until the second line says otherwise. A value longer than
                // kShownChars is cut between whole characters.
                while (reader.nextField(field, kShownChars) != CsvNoField)
                    columns.push_back({QStringLiteral("Field_") + QString::number(columns.size() + 1), QStringLiteral("@S1000"),
                                       leftWholeCharacters(field, kShownChars)});
            }
            m_stage = columns.empty() ? Stage::Empty : Stage::SecondLine;
            continue;
        case Stage::SecondLine:
            if (!reader.readAhead(bytes))
                return false;
            // The second line is looked at because the first may hold field names. A field that
            // stands there without quotes gets a number picture; a quoted one keeps the text
            // picture. No characters are asked for, since the kind of field is enough. Columns
            // beyond the end of this line, or a file of one line, keep the text picture.
            if (reader.nextLine() > 0) {
                for (ImportColumn& c : columns) {
                    const CsvFieldResult r = reader.nextField(field, 0);
                    if (r == CsvNoField)
                        break;
                    if (r == CsvPlainField)
                        c.picture = QStringLiteral("@N30.9");
                }
            }
            // Back to the top, so that the reader stands on the line whose values the columns
            // show. prevRow and nextRow move on from there, and rowShown has to agree with the
            // reader.
            reader.rewind();
            m_stage = Stage::FirstAgain;
            continue;
        case Stage::FirstAgain:
            if (!reader.readAhead(bytes))
                return false;
            reader.nextLine();
            rowShown = 1;
            prevEnabled = false;
            nextEnabled = true;
            autoEnabled = true;
            m_stage = Stage::Built;
            return true;
        case Stage::Built:
            return true;
        case Stage::Empty:
            columns.clear();
            return true;
        }
    }
}

int ImportSetup::buildPercent(const CsvReader& reader) const
{
    // The first line is read twice: once for the columns, once to show it.
    const auto share = [](qint64 part, qint64 whole) { return whole > 0 ? int(std::min<qint64>(100, part * 100 / whole)) : 100; };
    // The first reading fills the bar up to 50, measured against the file's size as the line's
    // length is not known yet; the rest is measured against that length. For example, 300 of 1200
    // bytes read in the first stage give 25 / 2 = 12, and half of the first line read again gives
    // 50 + 25 = 75.
    switch (m_stage) {
    case Stage::Start: return 0;
    case Stage::FirstLine: return share(reader.readingAt(), reader.size()) / 2;
    case Stage::SecondLine:
    case Stage::FirstAgain: return 50 + share(reader.readingAt(), m_firstLineEnd) / 2;
    default: return 100;
    }
}

qsizetype importFieldKeep(const ImportSetup& setup, int column)
{
    // A text field takes at most 4,000 characters; the note one character
    // more than an entry's text holds, so a longer one is known as such.
    qsizetype keep = 0;
    // A column may feed several fields, so the largest need wins. A column assigned to nothing
    // gets 0, and its text is not kept while the line is read.
    for (int t = 0; t < kContactFieldCount; ++t)
        if (setup.source[size_t(t)] == column)
            keep = std::max<qsizetype>(keep, t == CfNote ? NotesRecord::kNoteBytes + 1 : 4000);
    return keep;
}

void ImportSetup::refreshValues(CsvReader& reader)
{
    QString field;
    for (ImportColumn& c : columns) {
        if (reader.nextField(field, kShownChars) == CsvNoField)
            break;
        c.value = leftWholeCharacters(field, kShownChars);
    }
}

bool ImportSetup::prevRow(CsvReader& reader)
{
    // At the first line nothing moves: the values and rowShown stay as they are, and the button's
    // state is put right.
    if (reader.prevLine() == 0) {
        prevEnabled = false;
        return false;
    }
    nextEnabled = true;
    refreshValues(reader);
    --rowShown;
    prevEnabled = rowShown > 1;
    return true;
}

bool ImportSetup::nextRow(CsvReader& reader)
{
    if (reader.nextLine() == 0) {
        nextEnabled = false;
        return false;
    }
    prevEnabled = true;
    refreshValues(reader);
    ++rowShown;
    // autoAssign looks for field names in the values shown, which are those of the first line
    // until here. Going back with prevRow does not turn it on again; a new build does.
    autoEnabled = false;
    return true;
}

void ImportSetup::assign(int target, int column)
{
    // A field has one source, so a new column replaces the old one, while the same column may
    // serve several fields. Numbers outside the two lists are ignored.
    if (target >= 0 && target < kContactFieldCount && column >= 0 && column < int(columns.size()))
        source[size_t(target)] = column;
}

void ImportSetup::unassign(int target)
{
    if (target >= 0 && target < kContactFieldCount)
        source[size_t(target)] = -1;
}

void ImportSetup::autoAssign()
{
    const auto& list = contactFieldList();
    for (int t = 0; t < kContactFieldCount; ++t) {
        // A field the user has assigned already keeps its column.
        if (source[size_t(t)] >= 0)
            continue;
        const QString name = QLatin1String(list[size_t(t)].name);
        for (int c = 0; c < int(columns.size()); ++c) {
            // The name must match in case too, blanks around it aside. When two columns carry the
            // same name, the first one is taken.
            if (columns[size_t(c)].value.trimmed() == name) {
                source[size_t(t)] = c;
                break;
            }
        }
    }
    options.stripHeader = true;
}

void ImportSetup::setPicture(int column, const QString& picture)
{
    // A blank picture leaves the column's old one in place.
    if (column >= 0 && column < int(columns.size()) && !picture.trimmed().isEmpty())
        columns[size_t(column)].picture = picture.trimmed();
}

bool ImportSetup::anyAssigned() const
{
    for (int s : source)
        if (s >= 0)
            return true;
    return false;
}

int ImportSetup::targetOf(int column) const
{
    // For a column that feeds several fields, this gives the first of them in list order.
    for (int t = 0; t < kContactFieldCount; ++t)
        if (source[size_t(t)] == column)
            return t;
    return -1;
}

// ---- One line -----------------------------------------------------------------

bool mapContactLine(CsvReader& reader, const ImportSetup& setup, StagedContact& staged, int currentYear)
{
    // Fills staged with one line and returns false when it holds no name at all, which the run
    // counts as skipped. The reader must already stand on the line, and staged must be fresh,
    // because fields without a column are left as they are. The steps build on each other: blanks
    // go first, so a name of blanks counts as none, then capitals are set, and the display name is
    // made last from the names in their final form.
    const auto& list = contactFieldList();
    NotesRecord& r = staged.rec;
    QStringList keptPhones;
    QString field;
    for (int c = 0; c < int(setup.columns.size()); ++c) {
        // Fields are read in file order, also those of unassigned columns, since the reader moves
        // one field at each call.
        if (reader.nextField(field, importFieldKeep(setup, c)) == CsvNoField)
            break;   // this column and the ones after it have no field in this line
        for (int t = 0; t < kContactFieldCount; ++t) {
            if (setup.source[size_t(t)] != c)
                continue;
            const QString v = deformatCsvField(field, setup.columns[size_t(c)].picture, currentYear);
            const ContactField& f = list[size_t(t)];
            switch (f.treatment) {
            case ContactTreatment::Phone: {
                // Given "+44 20 7946 0958" for the first phone field, the digits are 442079460958;
                // the first ten, 4420794609, go into the field. Because of the plus sign, and also
                // because 12 digits are more than 10, the line "Phone: +44 20 7946 0958" is kept
                // for the note.
                const QString written = oneLine(v.trimmed().left(99));
                const QString digits = numbersOnly(written);
                setContactFieldValue(r, t, digits.left(f.stored));
                // A number of another country or a longer one is not lost.
                if (written.startsWith(QLatin1Char('+')) || digits.size() > f.stored)
                    keptPhones << QLatin1String(f.label) + QStringLiteral(": ") + written;
                break;
            }
            case ContactTreatment::Note:
                // Held beside the record and not yet encoded, because phone numbers from later
                // columns may still be added and store() compares the plain text with the
                // contact's note.
                staged.note = trimTrailing(v);
                // Asked at once, before the next nextField call moves the reader to another field.
                // A note cut while reading is later counted as shortened even if the rest fits.
                staged.noteCut = reader.fieldCut();
                break;
            default:
                setContactFieldValue(r, t, trimTrailing(oneLine(v)));
                break;
            }
        }
    }
    r.firstName = r.firstName.trimmed();
    r.lastName = r.lastName.trimmed();
    r.nName = r.nName.trimmed();
    staged.note = staged.note.trimmed();
    staged.keptPhones = keptPhones;
    if (r.nName.isEmpty() && r.firstName.isEmpty() && r.lastName.isEmpty())
        return false;
    if (setup.options.autoFormat) {
        r.nName = capitalize(r.nName);
        r.firstName = capitalize(r.firstName);
        r.lastName = capitalize(r.lastName);
        r.address1 = capitalize(r.address1);
        r.address2 = capitalize(r.address2);
        r.city = capitalize(r.city);
        r.state = r.state.toUpper();
        r.zip = r.zip.toUpper();
    }
    const bool first = !r.firstName.isEmpty();
    const bool last = !r.lastName.isEmpty();
    // A display name from the file survives when the line has neither a first nor a last name.
    // "Ann" and "Lee" give "Lee, Ann" whatever the file's display name was, and a last name alone
    // replaces it too.
    if (first && last) {
        r.nName = r.lastName + QStringLiteral(", ") + r.firstName;
    } else if (r.nName.isEmpty()) {
        r.nName = first ? r.firstName : r.lastName;
    } else if (last) {
        r.nName = r.lastName;
    } else if (first) {
        r.lastName = r.firstName;
        r.nName = r.firstName;
    }
    // Cut to the stored length before the duplicate search: a last and a first name of 40
    // characters each make 82 with the comma and blank, and the field keeps 45. Searched for
    // uncut, such a name would not match the contact stored from it.
    setContactFieldValue(r, CfNName, r.nName);
    return true;
}

// ---- The run ------------------------------------------------------------------

ContactImportRun::ContactImportRun(Storage& storage, CsvReader& reader, const ImportSetup& setup, int today)
    : m_storage(storage), m_reader(reader), m_setup(setup), m_today(today)
{
}

ContactImportRun::~ContactImportRun()
{
    // Empty unless start() raised the cache, so a connection that was left alone is not touched
    // here.
    if (!m_cacheSize.isEmpty())
        m_storage.db().exec(QStringLiteral("PRAGMA ") + QLatin1String(NotesRecord::def().schema) + QStringLiteral(".cache_size=")
                            + m_cacheSize);
}

// Runs inside each slice's transaction, before the triggers are set aside. It also works out how
// parameters, columns and contact fields belong together, which addOne and addBatch rely on.
bool ContactImportRun::prepareStatements()
{
    // Made on the slice's connection, which keeps them prepared (a
    // connection of its own may be another one at each slice).
    const auto& def = NotesRecord::def();
    SqlDatabase& db = *m_db;
    const int autoField = def.autonumberField();
    QString cols, marks;
    int param = 0;
    m_insertParam.fill(0);
    for (size_t i = 0; i < def.fields.size(); ++i) {
        if (int(i) == autoField)
            continue;
        cols += QLatin1String(def.fields[i].name) + QLatin1Char(',');
        marks += QStringLiteral("?,");
        ++param;
        // Finds the field for a column by the part of its name after the colon, so "MYN:City" goes
        // with the column City. m_insertParam keeps the parameter number, counted from 1; 0 means
        // that no column was found.
        for (int t = 0; t < kContactFieldCount; ++t) {
            const QLatin1String name(contactFieldList()[size_t(t)].name);
            if (name.mid(name.indexOf(QLatin1Char(':')) + 1).compare(QLatin1String(def.fields[i].name), Qt::CaseInsensitive) == 0)
                m_insertParam[size_t(t)] = param;
        }
    }
    const QString table = qualifiedTable(def);
    m_insert = db.prepare(QStringLiteral("INSERT INTO ") + table + QStringLiteral("(") + cols + QStringLiteral("Pending) VALUES(")
                          + marks + QStringLiteral("0)"));
    // The batch: kBatchContacts rows of the same columns. Its parameters
    // are plain ones in order (numbered ones shared between rows make
    // SQLite's preparing grow with their square, and the statement is
    // prepared again after every slice's change of the triggers). OR
    // FAIL: its rows need no statement journal (no row can break a
    // constraint, and a failed batch is looked into, see addWaiting).
    m_batchColumns = param;
    // The same relation seen from the column, counted from 0: the contact field that fills it, or
    // -1 for a column that takes its value from m_shared.
    m_columnField.assign(size_t(param), -1);
    for (int t = 0; t < kContactFieldCount; ++t)
        if (m_insertParam[size_t(t)] > 0)
            m_columnField[size_t(m_insertParam[size_t(t)] - 1)] = t;
    QString row = QStringLiteral("(") + marks + QStringLiteral("0)");
    QString rows = row;
    for (int c = 1; c < kBatchContacts; ++c)
        rows += QLatin1Char(',') + row;
    m_batch = db.prepare(QStringLiteral("INSERT OR FAIL INTO ") + table + QStringLiteral("(") + cols + QStringLiteral("Pending) VALUES")
                         + rows);
    // Read before and after a failed batch to tell whether some of its rows went in.
    m_lastRow = db.prepare(QStringLiteral("SELECT max(rowid) FROM ") + table);
    // Finds stored contacts that are not pending, in the import category. The order makes the
    // choice among several of the same name a fixed one: the lowest rowid that matches.
    m_duplicate = db.prepare(QStringLiteral("SELECT SysID, NName FROM ") + table
                             + QStringLiteral(" WHERE Pending=0 AND NDate=2 AND NName=? AND Category=?"
                                              " ORDER BY NDate, NName, rowid"));
    QString all, sets;
    for (size_t i = 0; i < def.fields.size(); ++i) {
        all += QLatin1Char(',') + QLatin1String(def.fields[i].name);
        sets += (i ? QStringLiteral(",") : QString()) + QLatin1String(def.fields[i].name) + QStringLiteral("=?");
    }
    m_fetch = db.prepare(QStringLiteral("SELECT rowid") + all + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE rowid=?"));
    m_update = db.prepare(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets + QStringLiteral(" WHERE rowid=?"));
    if (!m_insert || !m_duplicate || !m_batch || !m_lastRow || !m_fetch || !m_update) {
        // The statements are usable together or not at all, so a slice does not begin with some of
        // them missing.
        m_insert = m_duplicate = m_batch = m_lastRow = m_fetch = m_update = nullptr;
        return false;
    }
    // What a new contact holds besides its fields, bound once a slice: the
    // statements are shared, and other work may have used them between slices.
    NotesRecord base;
    notesDefaults(base);
    // The same value the duplicate query asks for, so a contact added here is found by a later
    // line of that name.
    base.nDate = 2;
    base.category = m_setup.options.category;
    base.createdOn = m_today;
    m_insert->reset();
    m_batch->reset();
    m_shared.clear();
    for (size_t i = 0; i < def.fields.size(); ++i) {
        if (int(i) == autoField)
            continue;
        // In the order of the insert's parameters, so the list's size after the push is the
        // parameter's number. addOne binds over the contact fields and counts on the other values
        // staying bound when the statement is reset.
        m_shared.push_back(fieldValue(base, def.fields[i]));
        m_insert->bindValue(int(m_shared.size()), m_shared.back());
    }
    return true;
}

bool ContactImportRun::setTriggersAside()
{
    // Zero stands for nothing added yet in this slice. The first and last rowid then mark the
    // contacts that the triggers did not see and that have to be caught up before the commit. When
    // the triggers cannot be set aside, contacts are added one by one.
    m_firstAdded = m_lastAdded = 0;
    m_batching = setEntryInsertTriggersAside(*m_db);
    return m_batching;
}

bool ContactImportRun::keepCountsAndRestoreTriggers()
{
    return catchUpEntryInsertTriggers(*m_db, m_firstAdded, m_lastAdded);
}

void ContactImportRun::countBytes(qint64 bytes)
{
    // Called once for each line read, the header and lines without a name included, so the
    // percentage follows the file and not the contacts stored.
    m_bytesRead += bytes;
    ++m_linesRead;
    if (m_percent < 100 && m_reader.size() > 0)
        m_percent = int(std::min<qint64>(100, m_bytesRead * 100 / m_reader.size()));
    showPercent();
}

void ContactImportRun::start()
{
    // A page cache that holds a slice's changed pages, so a slice writes them
    // once at its commit instead of spilling them (with a sync) on the way.
    if (m_cacheSize.isEmpty()) {
        const QString pragma = QStringLiteral("PRAGMA ") + QLatin1String(NotesRecord::def().schema) + QStringLiteral(".cache_size");
        if (SqlStatement* st = m_storage.db().prepare(pragma); st && st->step() == 1) {
            const int64_t pages = st->columnInt(0);
            st->reset();
            // SQLite takes a negative size as KiB and a positive one as pages, so -32768 asks for
            // 32 MiB. A setting of -2000 is raised and remembered for the destructor; one of
            // -40000, or of 8192 pages and more, is already large enough and stays.
            if (pages > -32768 && pages < 8192) {
                m_cacheSize = QString::number(pages);
                m_storage.db().exec(pragma + QStringLiteral("=-32768"));
            }
        }
    }
    m_reader.rewind();
    // The header is the first line only, whatever it holds.
    m_headerLeft = m_setup.options.stripHeader;
    m_haveLine = false;
    m_done = false;
}

ContactImportRun::LineRead ContactImportRun::readLine(const std::function<bool()>& timeUp)
{
    // Goes on until a line with a name is staged, the file ends or time runs out. Paused can come
    // back in the middle of a record; the next call then goes on with the reading, and nothing of
    // the record has been counted.
    for (;;) {
        // A record of megabytes is read in pieces, the time looked at between them.
        while (!m_reader.readAhead(kImportReadPiece)) {
            showPercent();
            if (timeUp())
                return LineRead::Paused;
        }
        // The skipped lines are added before the end is looked at, so long lines left out at the
        // very end of the file count too.
        const qint64 bytes = m_reader.nextLine();
        // Too long lines the reader left out count as skipped.
        m_counts.skipped += m_reader.skippedLines();
        if (bytes == 0)
            return LineRead::End;
        if (m_headerLeft) {
            m_headerLeft = false;
            countBytes(bytes);
            continue;
        }
        // A fresh contact for each line, so a field missing from a short line does not keep the
        // value of the line before.
        m_staged = StagedContact();
        const bool named = mapContactLine(m_reader, m_setup, m_staged, yearOf(m_today));
        countBytes(bytes);
        if (named)
            return LineRead::Line;
        ++m_counts.skipped;
    }
}

int ContactImportRun::percent() const
{
    // While a long record is read the bar moves with the reading.
    if (m_percent < 100 && !m_haveLine && m_reader.size() > 0)
        return std::max(m_percent, int(std::min<qint64>(99, m_reader.readingAt() * 100 / m_reader.size())));
    return m_percent;
}

bool ContactImportRun::step(int maxLines, int maxMs) { return stepOn(m_storage.db(), maxLines, maxMs); }

// Stores one slice of lines in one transaction and returns true while there is more to do. The
// order matters: first a line, then the transaction, the statements and the triggers, then the
// lines, the batch still waiting, the catching up and the commit. A slice that fails at one of
// these ends the run, and its counts are put back.
bool ContactImportRun::stepOn(SqlDatabase& db, int maxLines, int maxMs)
{
    if (m_done)
        return false;
    m_db = &db;
    QElapsedTimer clock;
    clock.start();
    // The lines leave the slice the time the last one's catching up and
    // commit took, so the slice with its commit keeps to maxMs.
    const qint64 linesMs = std::max<qint64>(maxMs - m_closeMs, maxMs / 2);
    const auto timeUp = [&] { return (maxMs > 0 && clock.elapsed() >= linesMs) || (m_stopAsked && m_stopAsked()); };
    bool atEnd = false;
    // The line to store first is read before the slice's transaction opens.
    if (!m_haveLine) {
        // Reading may pause on a long record, and in that case the storage has not been touched in
        // this step.
        const LineRead r = readLine(timeUp);
        if (r == LineRead::Paused)
            return true;
        m_haveLine = r == LineRead::Line;
        atEnd = r == LineRead::End;
    }
    if (atEnd) {
        m_done = true;
        m_percent = 100;
        return false;
    }
    // Taken after the first line was read, so lines skipped on the way to it stay counted even if
    // this slice fails.
    const ImportCounts before = m_counts;
    SqlTransaction tx(db);
    bool failed = !tx.ok() || !prepareStatements();
    const bool aside = !failed && setTriggersAside();
    QString error = failed ? db.errorText() : QString();
    const qint64 startLines = m_linesRead;
    m_waiting.clear();
    m_waitingNames.clear();
    m_sliceFailed = false;
    // A failure that undid the transaction ends the slice: nothing after it
    // may be stored outside the transaction.
    const auto sliceBroken = [&] {
        // A single contact that could not be written leaves the transaction open; it has been
        // counted as skipped and the slice goes on.
        if (db.inTransaction() && !m_sliceFailed)
            return false;
        failed = true;
        error = m_writeError;
        return true;
    };
    // m_haveLine means that m_staged holds a line not stored yet. The loop stores it and reads the
    // next, and may end with one in hand, which the next slice begins with. With maxLines 2 the
    // lines A and B are stored, and C, already read, waits in m_staged.
    while (!failed && m_haveLine && m_linesRead - startLines < maxLines && !timeUp()) {
        store();
        m_haveLine = false;
        if (sliceBroken())
            break;
        const LineRead r = readLine(timeUp);
        m_haveLine = r == LineRead::Line;
        atEnd = r == LineRead::End;
    }
    // Contacts still waiting belong to this slice and its counts, so they are written before the
    // triggers come back and the transaction is committed.
    if (!failed) {
        addWaiting();
        sliceBroken();
    }
    m_waiting.clear();
    m_waitingNames.clear();
    const qint64 closing = clock.elapsed();
    if (!failed && aside && !keepCountsAndRestoreTriggers()) {
        failed = true;
        error = db.errorText();
    }
    if (!failed && !tx.commit()) {
        failed = true;
        error = tx.errorText();
    }
    // The next slice takes this time off what its lines may use.
    m_closeMs = clock.elapsed() - closing;
    if (failed) {
        // Nothing of this slice is stored: its lines count for nothing, and
        // the run stops with the storage's error.
        m_stopError = error.isEmpty() ? QStringLiteral("the storage failed") : error;
        if (m_firstError.isEmpty())
            m_firstError = m_stopError;
        m_counts = before;
        m_done = true;
        return false;
    }
    if (atEnd) {
        m_done = true;
        m_percent = 100;
    }
    showPercent();
    return !m_done;
}

void ContactImportRun::stopWith(const QString& error)
{
    // Ends the run from outside a slice. An earlier write error stays the first error, while this
    // text becomes the reason for the stop.
    m_stopError = error;
    if (m_firstError.isEmpty())
        m_firstError = error;
    m_done = true;
}

bool ContactImportRun::findDuplicate(const QString& name)
{
    // Ids of the contacts of that display name in the import category, in
    // key order; the key ignores case, the names must be the same as written.
    m_duplicate->reset();
    m_duplicate->bindText(1, name);
    m_duplicate->bindInt(2, m_setup.options.category);
    int64_t id = 0;
    // The query may bring "LEE, ANN" for "Lee, Ann"; such rows are passed over until one is
    // written exactly alike. The first of them is taken.
    while (m_duplicate->step() == 1) {
        if (m_duplicate->columnText(1) == name) {
            id = m_duplicate->columnInt(0);
            break;
        }
    }
    // Ends the search before the contact is fetched and perhaps updated, so no read stays open
    // across the write.
    m_duplicate->reset();
    return id != 0 && fetchFound(id);
}

bool ContactImportRun::fetchFound(int64_t row)
{
    const auto& def = NotesRecord::def();
    m_fetch->reset();
    m_fetch->bindInt(1, row);
    const int rc = m_fetch->step();
    if (rc == 1) {
        // Filled from an empty record, so nothing stays from the contact found before. The rowid
        // is column 0 of the query, which is why field i is read from column i + 1.
        m_found = NotesRecord();
        m_foundRow = m_fetch->columnInt(0);
        for (size_t i = 0; i < def.fields.size(); ++i)
            setFieldFromColumn(m_found, def.fields[i], *m_fetch, int(i) + 1);
    }
    m_fetch->reset();
    if (rc < 0)
        failWrite(kEntriesTable + m_db->errorText());
    return rc == 1;
}

int ContactImportRun::putFound()
{
    const auto& def = NotesRecord::def();
    m_update->reset();
    // The parameters follow the order of def.fields, as the SET list was built, with the rowid
    // last. The whole record is written back, so m_found has to hold each field as fetched, not
    // just the changed ones.
    int param = 0;
    for (const auto& f : def.fields)
        m_update->bindValue(++param, fieldValue(m_found, f));
    m_update->bindInt(++param, m_foundRow);
    const int rc = m_update->step();
    m_update->reset();
    if (rc < 0)
        return failWrite(kEntriesTable + m_db->errorText());
    // An update that matches no row is no error to SQLite; without this look a contact that has
    // gone would be counted as updated.
    if (m_db->changes() == 0)
        return failWrite(kEntriesTable + QStringLiteral("the record was removed meanwhile"));
    return DbOk;
}

int ContactImportRun::failWrite(const QString& text)
{
    // Keeps the text for countWrite and for the slice's error, and returns the failure code so
    // that a caller can pass it straight on. Callers take the storage's error text before they
    // reset the statement.
    m_writeError = text;
    return DbFailed;
}

void ContactImportRun::addContact()
{
    NotesRecord& s = m_staged.rec;
    WaitingContact c;
    for (int t = 0; t < kContactFieldCount; ++t) {
        if (t == CfNote) {
            // The bars become line breaks first and the phone lines are added after, so a bar
            // inside a kept phone number stays as written. The note is whole when it fitted in the
            // storage and the reader had not cut it either.
            c.wholeNote = setContactNoteText(s, withPhoneLines(noteWithBreaks(m_staged.note), m_staged.keptPhones)) && !m_staged.noteCut;
            c.note = s.nNote;
        } else {
            c.texts[size_t(t)] = leftWholeCharacters(contactFieldValue(s, t), contactFieldList()[size_t(t)].stored);
        }
    }
    c.keptPhones = !m_staged.keptPhones.isEmpty();
    // With the triggers in place there is no batch; the contact is written and counted at once.
    if (!m_batching) {
        addOne(c);
        return;
    }
    // The name is noted before the contact is moved into the list, as its texts are gone from c
    // afterwards. store() asks this set because the duplicate query cannot see contacts that are
    // still waiting.
    m_waitingNames.insert(c.texts[CfNName]);
    m_waiting.push_back(std::move(c));
    if (m_waiting.size() == size_t(kBatchContacts))
        addWaiting();
}

void ContactImportRun::addWaiting()
{
    if (m_waiting.empty())
        return;
    // The batch statement has a fixed number of rows, so it serves a full list; a shorter one, at
    // a slice's end or before an update, goes in contact by contact.
    if (m_waiting.size() == size_t(kBatchContacts)) {
        int64_t lastBefore = 0;
        if (m_lastRow->step() == 1)
            lastBefore = m_lastRow->columnInt(0);
        m_lastRow->reset();
        if (addBatch()) {
            m_waiting.clear();
            m_waitingNames.clear();
            return;
        }
        // A batch that failed without undoing the transaction: when none of
        // its contacts went in, each is added alone as below, so each is
        // counted as it goes; when some did, the slice is not stored.
        int64_t lastNow = -1;
        // Stays -1 when the transaction is gone. That differs from any count taken before, 0 for
        // an empty table included, so the slice is given up and the contacts are not added again
        // one by one outside a transaction.
        if (m_db->inTransaction() && m_lastRow->step() == 1)
            lastNow = m_lastRow->columnInt(0);
        m_lastRow->reset();
        if (lastNow != lastBefore) {
            m_sliceFailed = true;
            m_waiting.clear();
            m_waitingNames.clear();
            return;
        }
    }
    for (const WaitingContact& c : m_waiting) {
        addOne(c);
        // Once the transaction is gone a further insert would be stored on its own, so the rest is
        // dropped and the slice fails.
        if (!m_db->inTransaction())
            break;
    }
    m_waiting.clear();
    m_waitingNames.clear();
}

bool ContactImportRun::addBatch()
{
    m_batch->reset();
    for (size_t c = 0; c < m_waiting.size(); ++c) {
        const WaitingContact& w = m_waiting[c];
        // Parameters run through the rows without a gap: with 25 columns, the contact at index 2
        // begins at 2 * 25 + 1 = 51 and ends at 75.
        const int first = int(c) * m_batchColumns + 1;
        for (int k = 0; k < m_batchColumns; ++k) {
            const int t = m_columnField[size_t(k)];
            if (t < 0)
                m_batch->bindValue(first + k, m_shared[size_t(k)]);
            else if (t == CfNote)
                m_batch->bindBlob(first + k, w.note);
            else
                m_batch->bindText(first + k, w.texts[size_t(t)]);
        }
    }
    const int rc = m_batch->step();
    if (rc < 0) {
        failWrite(kEntriesTable + m_db->errorText());
        m_batch->reset();
        return false;
    }
    m_batch->reset();
    m_lastAdded = m_db->lastInsertRowId();
    if (m_firstAdded == 0)
        m_firstAdded = m_lastAdded - int64_t(m_waiting.size()) + 1;
    for (const WaitingContact& w : m_waiting)
        countWrite(DbOk, m_counts.added, w.wholeNote, w.keptPhones);
    return true;
}

void ContactImportRun::addOne(const WaitingContact& c)
{
    m_insert->reset();
    // Binds the contact's own fields; the other parameters still hold the shared values from
    // prepareStatements.
    for (int t = 0; t < kContactFieldCount; ++t) {
        const int param = m_insertParam[size_t(t)];
        if (t == CfNote)
            m_insert->bindBlob(param, c.note);
        else
            m_insert->bindText(param, c.texts[size_t(t)]);
    }
    const int rc = m_insert->step();
    if (rc < 0) {
        const int code = failWrite(kEntriesTable + m_db->errorText());
        m_insert->reset();
        // Counts the contact as skipped and remembers the error. The run goes on with the next one
        // unless the failure also ended the transaction.
        countWrite(code, m_counts.added, c.wholeNote, c.keptPhones);
        return;
    }
    m_insert->reset();
    m_lastAdded = m_db->lastInsertRowId();
    if (m_firstAdded == 0)
        m_firstAdded = m_lastAdded;
    countWrite(DbOk, m_counts.added, c.wholeNote, c.keptPhones);
}

void ContactImportRun::store()
{
    // Decides what becomes of the staged line. A name not found is added; one that is found is
    // skipped when updates are off, or changed field by field and written if something really
    // differs. When the slice breaks on the way it returns without counting the line, as the
    // slice's counts are put back anyway.
    const NotesRecord& s = m_staged.rec;
    const QString name = s.nName.trimmed();
    // A contact of this name waiting to be added is written before the look.
    if (m_waitingNames.contains(name)) {
        addWaiting();
        if (m_sliceFailed || !m_db->inTransaction())
            return;
    }
    if (!findDuplicate(name)) {
        addContact();
        return;
    }
    if (m_setup.options.noUpdate) {
        ++m_counts.skipped;
        return;
    }
    // The contacts before this line are written before it changes one.
    addWaiting();
    if (m_sliceFailed || !m_db->inTransaction())
        return;
    NotesRecord& r = m_found;
    bool changed = false;
    bool whole = true;
    for (int t = 0; t < kContactFieldCount; ++t) {
        const ContactField& f = contactFieldList()[size_t(t)];
        if (t == CfNote) {
            // An encrypted text is never touched. The note column alone
            // replaces the note (compared as read, before "|" becomes a line
            // break); a kept phone number is added to whatever note stays.
            if (r.encrypt != 0)
                continue;
            const QString stored = contactNoteText(r);
            // A note that an earlier import gave the same phone lines is the same note.
            const bool replace = !m_staged.note.isEmpty() && m_staged.note != stored
                && withPhoneLines(m_staged.note, m_staged.keptPhones) != stored;
            const QString text = withPhoneLines(replace ? noteWithBreaks(m_staged.note) : stored, m_staged.keptPhones);
            if (replace || text != stored) {
                // A cut in the file's note matters when that note is the one being stored; with
                // just a phone line added, the contact's own note is still whole.
                whole = setContactNoteText(r, text) && !(replace && m_staged.noteCut);
                changed = true;
            }
            continue;
        }
        // The staged value was already cut to the field's length, so it is compared in the form it
        // would be stored in. An empty value does not clear what the contact has.
        const QString value = contactFieldValue(s, t);
        if (value.isEmpty() || value == contactFieldValue(r, t))
            continue;
        // A phone of zeros counts as no number and does not replace the one stored.
        if (f.treatment == ContactTreatment::Phone && allZeros(value))
            continue;
        setContactFieldValue(r, t, value);
        changed = true;
    }
    if (!changed) {
        ++m_counts.skipped;
        return;
    }
    countWrite(putFound(), m_counts.updated, whole, !m_staged.keptPhones.isEmpty());
}

void ContactImportRun::countWrite(int result, qint64& written, bool wholeNote, bool keptPhones)
{
    // The counter passed as written is the added or the updated one, and it moves on success
    // alone. A failure counts as skipped, and just the first error's text is kept for the result.
    if (result != DbOk) {
        ++m_counts.skipped;
        if (m_firstError.isEmpty())
            m_firstError = m_writeError;
        return;
    }
    ++written;
    if (keptPhones)
        ++m_counts.phonesKept;
    if (!wholeNote)
        ++m_counts.notesShortened;
}

// ---- Texts --------------------------------------------------------------------

QString askDuplicatesText(bool noUpdate, const QString& categoryName)
{
    const QString category = (categoryName.trimmed().isEmpty() ? QStringLiteral("-- No Category --") : trimTrailing(categoryName))
        + QStringLiteral(" Category||");
    if (!noUpdate)
        return QStringLiteral("Existing records will be updated if encountered in the|") + category
            + QStringLiteral("     Yes - update duplicates if encountered|")
            + QStringLiteral("     No  - skip duplicates, I changed my mind|")
            + QStringLiteral("  Abort  - Cancel import and return to option choices");
    return QStringLiteral("Existing records will not be updated if encountered in the|") + category
        + QStringLiteral("     Yes - update duplicates, I changed my mind|")
        + QStringLiteral("     No  - skip duplicates if encountered|")
        + QStringLiteral("  Abort  - Cancel import and return to option choices");
}

QString importingText()
{
    return QStringLiteral("Contacts are being imported, and nothing else is saved until the import has ended. Try again then.");
}

QString importResultCaption(bool cancelled, bool stopped)
{
    // A stop by an error goes before a cancel when both are true.
    return stopped ? QStringLiteral("Import Stopped") : cancelled ? QStringLiteral("Import Cancelled") : QStringLiteral("Import Completed");
}

ImportReaderNotes importReaderNotes(const CsvReader& reader)
{
    return {reader.unclosedQuoteLines(), reader.afterQuoteLines(), reader.longLines(), reader.endMarkLines()};
}

namespace {

// "5, 9, 12" (at most ten numbers, then "...").
QString lineList(const QList<int>& lines)
{
    QStringList out;
    for (int i = 0; i < lines.size() && i < 10; ++i)
        out << QString::number(lines.at(i));
    if (lines.size() > 10)
        out << QStringLiteral("...");
    return out.join(QStringLiteral(", "));
}

} // namespace

QString importResultText(const ImportCounts& counts, bool cancelled, const ImportReaderNotes& notes, const QString& stopError)
{
    // The heading says how the run ended, as the caption does; a run that
    // stopped says why, and the counts are what was stored before it.
    const bool stored = counts.added > 0 || counts.updated > 0;
    QString text;
    // The error is put into the text before anything is added to it. When nothing was stored, the
    // sentence about no contacts follows it further down, without the word on a cancel.
    if (!stopError.isEmpty())
        text = (stored ? QStringLiteral("The import stopped part way: contacts could not be stored (%1). "
                                        "The lines after those counted below were not imported.||")
                       : QStringLiteral("The import stopped: contacts could not be stored (%1). "))
                   .arg(stopError.trimmed());
    if (stored) {
        // After a stop the heading is already there, so the counts are added below it.
        if (stopError.isEmpty())
            text = cancelled ? QStringLiteral("Import was cancelled. Contacts stored before it:||")
                             : QStringLiteral("Import completed with the following results:||");
        text += QStringLiteral("    Contacts Added = ") + QString::number(counts.added) + QStringLiteral("|    Contacts updated = ")
            + QString::number(counts.updated) + QStringLiteral("|    Contacts skipped = ") + QString::number(counts.skipped);
        if (counts.phonesKept > 0)
            text += QStringLiteral("|    Contacts with a phone number kept in the note = ") + QString::number(counts.phonesKept);
        if (counts.notesShortened > 0)
            text += QStringLiteral("|    Contacts whose note was too long and was shortened = ") + QString::number(counts.notesShortened);
    } else {
        text += stopError.isEmpty() && cancelled ? QStringLiteral("Import was cancelled. No contacts were added or updated")
                                                 : QStringLiteral("No contacts were added or updated");
    }
    // The reader's notes follow whatever the outcome was, also when no contact was stored, since
    // they may explain why lines came out differently than expected.
    if (!notes.unclosedQuoteLines.isEmpty())
        text += QStringLiteral("||A quoted field was not closed on line ") + lineList(notes.unclosedQuoteLines)
            + QStringLiteral("; it was read to the end of its line.");
    if (!notes.afterQuoteLines.isEmpty())
        text += QStringLiteral("||A closing quote was not followed by its comma on line ") + lineList(notes.afterQuoteLines)
            + QStringLiteral("; blanks there were left out, other characters kept in the field.");
    if (!notes.longLines.isEmpty())
        text += QStringLiteral("||Skipped as longer than ") + QString::number(CsvReader::kMaxLineChars)
            + QStringLiteral(" characters: line ") + lineList(notes.longLines) + QStringLiteral(".");
    if (!notes.endMarkLines.isEmpty())
        text += QStringLiteral("||An end-of-file mark (Ctrl+Z) stood inside the file on line ") + lineList(notes.endMarkLines)
            + QStringLiteral("; it was read as a character and the lines after it were read too.");
    return text;
}

} // namespace kn
