#pragma once
// Comma-separated text files: the one reader and writer of them. The writer
// ends lines with CR LF, quotes every field, doubles quotes and turns a text's
// line breaks into "|"; it writes UTF-8 without a byte-order mark. The reader
// takes what other programs write too: a file of valid UTF-8 (with or without
// a byte-order mark) is read as UTF-8, UTF-16 with its byte-order mark as
// UTF-16, any other as Windows-1252; a file holding a zero byte is refused as
// binary. The text starts after its byte-order marks, however many times the
// mark was written. A quoted field may hold line breaks, so one record may
// span lines, as many as it takes when its closing quote follows; a quote
// that no proper closing quote follows takes the rest of its line. Blanks
// between a closing quote and its separator are left out, other characters
// there join the field (as other spreadsheet readers take them).
// A line holds at most 16,000 characters: a longer one is skipped and noted.
// An end-of-file mark (Ctrl-Z) ends the text only where nothing but line
// breaks follows it; inside the file it is an ordinary character, and one
// outside a quoted field is noted.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <algorithm>
#include <functional>
#include <memory>

namespace kn {

// ---- Pictures ------------------------------------------------------------

// How a column's display picture treats its value, by its first two characters.
enum class CsvPictureKind { Text, Number, Format };
CsvPictureKind csvPictureKind(const QString& picture);
// "Alpha-num" / "Numeric" / the picture itself: the import list's wording.
QString importDisplayPicture(const QString& picture);
// "Alpha-numeric" / "Numeric" / the picture itself: the export window's wording.
QString exportDisplayPicture(const QString& picture);
// A field's display form turned back into its stored value through a
// formatting picture (digits of a pattern, the day number of a date ...);
// text and number pictures leave it as it is.
QString deformatCsvField(const QString& field, const QString& picture, int currentYear);

// ---- Reading -------------------------------------------------------------

enum CsvFieldResult { CsvNoField = 0, CsvQuotedField = 1, CsvPlainField = 2 };

class CsvReader {
public:
    // The longest line read, in characters.
    static constexpr int kMaxLineChars = 16000;
    // How much of a file is held at once: records are read through a window
    // that moves along the file, so a large file is never held whole.
    static constexpr qint64 kWindowBytes = 1 << 20;

    // Opens the file and checks its encoding; false with the error's number
    // and text (number 0: the content is refused, the text says why; a
    // device, a pipe or a socket is refused so, unopened).
    bool open(const QString& path);
    // Reads the given bytes as the file's content (tests, benchmarks); false
    // when they are refused as the file would be.
    bool openBytes(QByteArray bytes, const QString& name = QString());
    void close();
    bool isOpen() const { return m_open; }
    const QString& fileName() const { return m_fileName; }
    int errorNumber() const { return m_errorNumber; }
    const QString& errorText() const { return m_errorText; }

    qint64 size() const { return m_size; }
    bool isUtf8() const { return m_utf8; }
    // The window's size for files opened after this (tests step it down to a few bytes).
    void setWindowBytes(qint64 bytes) { m_windowBytes = bytes < 8 ? 8 : bytes; }
    // The bytes read from the file since it was opened, its check included:
    // the reader's work, which grows as the file does however its records
    // are shaped (through a window of a few bytes, every byte looked at
    // again beyond the window is read again).
    qint64 bytesRead() const { return m_bytesRead; }

    // Reads the next record; returns its bytes (line breaks included, and
    // those of any too long line skipped before it), 0 at the end.
    qint64 nextLine();
    // Reads on toward the end of the next record, at most about `bytes` of
    // the file, and tells whether nextLine() now returns without reading
    // further (a window reads a large record in slices this way). Each byte
    // is read once however many calls it takes.
    bool readAhead(qint64 bytes);
    // How far the reading has gone, in bytes from the file's start (a
    // progress figure while a large record is read): halfway between where
    // the record's end is looked for and how far a closing quote was looked
    // for ahead of it, so it only grows while one record is read.
    qint64 readingAt() const { return m_scan.active ? (m_scan.pos + std::max(m_scan.pos, m_scan.reach)) / 2 : m_next; }
    // How many too long lines the last nextLine() skipped.
    int skippedLines() const { return m_skippedNow; }
    // Goes back one record and reads it again; 0 when the first record read
    // is the current one.
    qint64 prevLine();
    // The next field of the record; CsvNoField when the record is used up
    // (blanks to its end count as used up). With `keep` at 0 or more only
    // the field's leading blanks and line breaks and then at least `keep`
    // characters of it are kept (a field of megabytes costs what is kept;
    // the rest is passed over); fieldCut() then tells whether what was left
    // out held more than blanks and line breaks.
    CsvFieldResult nextField(QString& field, qsizetype keep = -1);
    bool fieldCut() const { return m_fieldCut; }
    // Forgets the records read and starts again before the first one.
    void rewind();

    // 1-based number of the file line on which the current record starts.
    int lineNumber() const { return m_lineNumber; }
    // File lines whose quoted field had no closing quote (taken to the end of
    // the line), in the order met; each line once.
    const QList<int>& unclosedQuoteLines() const { return m_unclosed; }
    // File lines on which something other than the separator followed a
    // closing quote (blanks there are left out; other characters up to the
    // separator join the field), in the order met; each line once.
    const QList<int>& afterQuoteLines() const { return m_afterClose; }
    // File lines skipped for holding more than kMaxLineChars characters, in
    // the order met; each line once.
    const QList<int>& longLines() const { return m_longLines; }
    // File lines on which an end-of-file mark stood outside a quoted field
    // with more text after it, each line once.
    const QList<int>& endMarkLines() const { return m_endMarks; }

private:
    static constexpr qint64 kNeedMore = -1;
    static constexpr qint64 kTooLong = -2;
    static constexpr qint64 kPaused = -3;
    // A quoted field longer than this has its closing quote noted while the
    // record is found, so reading the field later goes straight to it.
    static constexpr qint64 kFarClose = 1 << 16;
    // The finding of a record's end, resumable: where it stands and what it
    // found so far, all in file offsets, so the window may move on meanwhile.
    struct Scan {
        enum class At { FieldStart, Plain, Quoted, AfterClose, AfterCloseBlanks };
        bool active = false;
        bool done = false;       // next/contentEnd hold the record's end
        bool noRecord = false;   // done: only too long lines were left
        qint64 origin = 0;       // where the reading began (m_next then)
        qint64 start = 0;        // the record's first byte (after any too long lines)
        int startLine = 0;       // and its line
        qint64 pos = 0;          // the next byte to look at
        At at = At::FieldStart;
        qint64 open = 0;         // At::Quoted: the field's opening quote
        qint64 lineStart = 0;
        int line = 0;
        qint64 knownClose = -1;  // a proper closing quote already found ahead
        qint64 reach = 0;        // how far a closing quote was looked for
        qint64 contentEnd = 0;   // the record's end before its line break
        qint64 next = 0;         // where the record after it starts
        int breaks = 0;          // line breaks inside quoted fields
        qint64 longLineStart = 0;   // kTooLong: where the too long line starts
        int longLine = 0;           // and its number
        qint64 skippedBytes = 0;    // too long lines left out before the record
        int skippedLines = 0;
        QList<int> unclosed, afterClose, endMarks;
        QList<QPair<qint64, qint64>> farCloses;   // opening and closing quote of long fields
    };
    // Starts finding the record at m_next.
    void startScan();
    // Goes on finding the record's end with at most `budget` bytes read
    // (none: no limit); kPaused when the budget ran out, kTooLong when one
    // of its lines is longer than a line may be, else where the next
    // record starts.
    qint64 scanRecord(qint64& budget);
    qint64 scanInWindow(qint64& budget);
    struct LoneQuote {
        qint64 at = 0;   // m_size when there is none
        char after = 0;  // the byte after it, 0 at the end
    };
    // The first lone quote at or after `from`; false (the search kept for
    // the next call from the same place) when the budget ran out first.
    bool loneQuoteFrom(qint64 from, qint64& budget, LoneQuote& found);
    // Characters of the bytes [from, to) of the window.
    qint64 charsIn(qint64 from, qint64 to) const;
    // Where the line after the one that holds `from` starts.
    qint64 skipLine(qint64 from);
    // Holds the whole content in memory (UTF-16 becomes UTF-8); false when refused.
    bool takeBytes(QByteArray bytes);
    // Reads `len` bytes of the file at `at` into `to`: the bytes read, -1 when it cannot.
    qint64 readFile(qint64 at, char* to, qint64 len);
    // Makes the window hold the file from `from` on, at least `bytes` of it
    // (less at the end of the file).
    void ensureWindow(qint64 from, qint64 bytes);
    bool checkFile();
    QString decode(const char* p, qint64 len) const;
    // The byte at `at` (in the file), the window moved to it when needed;
    // -1 past the text's end.
    int byteAt(qint64 at);

    QFile m_file;                // open while a file is read (none for openBytes)
    QByteArray m_buf;            // the window: the file's bytes from m_bufStart on
    qint64 m_bufStart = 0;
    qint64 m_bytesRead = 0;
    qint64 m_size = 0;           // the text's bytes (up to an end-of-file mark)
    qint64 m_windowBytes = kWindowBytes;
    QString m_fileName;
    bool m_open = false;
    bool m_utf8 = true;
    int m_errorNumber = 0;
    QString m_errorText;
    qint64 m_bodyStart = 0;      // after the byte-order marks
    qint64 m_next = 0;           // where the next record starts
    qint64 m_recStart = 0, m_recEnd = 0;   // the current record, without its line break
    qint64 m_pos = -1;           // next field's start; -1 = the record is used up
    QList<QPair<qint64, qint64>> m_farCloses;   // of the current record
    Scan m_scan;                 // the record after the current one, being found
    QByteArray m_fieldBytes;     // the kept part of the field being read
    bool m_fieldCut = false;
    QList<qint64> m_positions;   // starts of the records read since the last rewind
    QList<int> m_lineNumbers;
    int m_lineNumber = 0, m_nextLineNumber = 1;
    QList<int> m_unclosed;
    QList<int> m_afterClose;
    QList<int> m_longLines;
    QList<int> m_endMarks;
    int m_skippedNow = 0;
    qint64 m_lookFrom = -1;      // the last look for a closing quote: from where
    qint64 m_lookAt = -1;        // how far it has read (while unfinished)
    bool m_lookDone = false;
    qint64 m_lookChunk = 0;      // the next read's size past the window
    LoneQuote m_look;            // and what it found
    QByteArray m_lookBuf;
};

// ---- Writing -------------------------------------------------------------

// A display picture read once, for writing many fields by it.
class CsvFieldPicture {
public:
    explicit CsvFieldPicture(const QString& picture);
    CsvPictureKind kind() const { return m_kind; }
    // A value as a formatting picture shows it, its quotes doubled.
    QString shown(const QString& value) const;

private:
    CsvPictureKind m_kind;
    QString m_format;       // the picture as formatting applies it
    int m_width = -1;       // a pattern's full width; -1 for another kind
    QString m_emptyShown;   // a pattern's blank value, shown once for all
};

class CsvWriter {
public:
    // Asked when a line cannot be written: caption, text; true = try again.
    std::function<bool(const QString& caption, const QString& text)> retryWrite;
    // Told of every other file failure: caption, text.
    std::function<void(const QString& caption, const QString& text)> reportError;

    ~CsvWriter();
    // Creates (or replaces) the file and opens it for writing.
    bool create(const QString& path);
    const QString& fileName() const { return m_fileName; }
    void startLine();
    // Appends one field by its picture; header = the names of the header line.
    void appendField(const QString& value, const QString& picture, bool header = false);
    void appendField(const QString& value, const CsvFieldPicture& picture, bool header = false);
    // Writes the line and CR LF; false when the user gave the line up. Once
    // the user has given one line up, a later line that cannot be written
    // either is given up without asking again (a full disk would otherwise
    // ask once for every line left).
    bool addLine();
    const QString& line() const { return m_line; }
    void close();
    // Whether a line or the close failed, and the first failure's cause
    // ("No space left on device"): the file is not complete.
    bool failed() const { return !m_failure.isEmpty(); }
    const QString& failure() const { return m_failure; }

private:
    QString errorText() const;
    bool writeLine(const char* bytes, qint64 size);
    void noteFailure();
    void appendText(QStringView text, bool header);
    QFile m_file;
    QString m_fileName;
    QString m_line;
    QByteArray m_bytes;   // the line as written
    bool m_firstField = true;
    bool m_lineGivenUp = false;   // the user gave a line up: later failures are not asked about
    QString m_failure;
};

// "Error #n - text" of a file failure.
QString csvErrorText(int number, const QString& text);

} // namespace kn
