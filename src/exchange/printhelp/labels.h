#pragma once
// Mailing labels without their window: the four lines of a contact's label,
// the place of every label on a 3 x 10 label sheet and the labels a run
// prints. All lengths are thousandths of an inch, measured from the paper's
// top-left corner.
#include "core/dictionary/records.h"

#include <QObject>
#include <QRect>
#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kn {

class SqlDatabase;
class Storage;

inline constexpr int kLabelWidth = 2750;     // one label, three across
inline constexpr int kLabelHeight = 1000;    // ten down
inline constexpr int kLabelsAcross = 3;
inline constexpr int kLabelsDown = 10;
inline constexpr int kLabelsPerSheet = kLabelsAcross * kLabelsDown;
inline constexpr int kLabelAreaTop = 167;    // print area before the alignment offsets
inline constexpr int kLabelAreaLeft = 500;
inline constexpr int kLabelLineLeft = 146;   // text lines inside a label
inline constexpr std::array<int, 4> kLabelLineTops = {146, 323, 500, 656};
inline constexpr int kLabelLineWidth = 2490;
inline constexpr int kLabelLineHeight = 198;
inline constexpr int kLabelLineChars = 35;
inline constexpr int kMaxReturnLabels = 99999;  // the count field takes five digits

using LabelLines = std::array<QString, 4>;

// The four lines of a contact's label: name, first and second address line,
// "City, ST  ZIP"; empty lines closed up, each at most 35 characters. A city
// line that is too long loses characters of the city, never of the ZIP.
LabelLines addressLabelLines(const NotesRecord& contact);

// The top-left corner of the first label on a page of the given size: the
// sheet's usual place moved by the alignment offsets (down, right), kept so
// that all three columns and all ten rows stay on the paper.
QPoint labelSheetOrigin(QSize page, int labelsDown, int labelsRight);

// The labels a page holds from that corner: the whole sheet, three across and
// ten down, on Letter or A4; on smaller paper only the columns and rows that
// fit whole (at least one label), so that no label is cut or lost.
struct LabelGrid {
    int across = kLabelsAcross;
    int down = kLabelsDown;
};
LabelGrid labelGrid(QSize page, QPoint origin);

// The page (0 upward) and the cell of the label with this index (0 upward).
struct LabelPlace {
    int page = 0;
    QRect cell;
};
LabelPlace labelPlace(QPoint origin, int index, LabelGrid grid = {});
// Line n (0..3) of a label cell.
QRect labelLineRect(const QRect& cell, int line);
// Sheets needed for this many labels.
int labelSheets(int labels);

// The print menu's contacts text for a tag count, and whether printing is possible.
QString labelsContactsText(int tagCount);

// The return-label count as typed: a whole number 1..99999, else nullopt.
std::optional<int> returnLabelCount(const QString& typed);

// The labels a preview shows or a printout prints, read a sheet at a time.
class LabelSource {
public:
    virtual ~LabelSource() = default;
    // How many labels there are (so far, while a run is still reading).
    virtual int count() const = 0;
    // Labels first..first+n-1 (fewer at the end).
    virtual std::vector<LabelLines> read(int first, int n) = 0;
    // The same when they can be had without waiting for a read of the
    // files (a sheet a preview paints); else nullopt, and they are on their
    // way. At once by default.
    virtual std::optional<std::vector<LabelLines>> readIfReady(int first, int n) { return read(first, n); }
};

// Labels held in memory.
class LabelList final : public LabelSource {
public:
    explicit LabelList(std::vector<LabelLines> labels) : m_labels(std::move(labels)) {}
    int count() const override { return int(m_labels.size()); }
    std::vector<LabelLines> read(int first, int n) override;

private:
    std::vector<LabelLines> m_labels;
};

// The labels of a run over the Notes table (name order; contacts without a
// city or a first address line are left out). Mode 0: one label per tagged
// contact; mode 1: the first tagged contact `count` times.
std::vector<LabelLines> collectAddressLabels(Storage& storage, const std::function<bool(int32_t)>& isTagged,
                                             int returnMode, int count);

// The same run read a slice at a time, so that a progress window can show how
// far it is and cancel it between slices, and the preview can show the first
// sheets while the rest is read. A slice walks the name key alone and looks
// at the address of a tagged entry only; the run keeps the id of each label,
// and a sheet reads its labels' fields when it is shown. Nothing stays open
// between slices.
class AddressLabelRun final : public LabelSource {
public:
    // On the storage's connection.
    AddressLabelRun(Storage& storage, std::function<bool(int32_t)> isTagged, int returnMode, int count);
    // On a connection each call is given (countEntries first, for the share read).
    AddressLabelRun(std::function<bool(int32_t)> isTagged, int returnMode, int count);
    ~AddressLabelRun() override;
    AddressLabelRun(const AddressLabelRun&) = delete;
    AddressLabelRun& operator=(const AddressLabelRun&) = delete;

    // The entries the share read counts against.
    void countEntries(SqlDatabase& db);
    // Reads up to maxEntries further entries, stopping sooner once maxMs
    // milliseconds have passed (0 = no time limit; the addresses of tagged
    // entries it had no time to look at are looked at first by the next
    // step) or stop is set; false once the run is complete.
    bool step(int maxEntries, int maxMs = 0);
    bool step(SqlDatabase& db, int maxEntries, int maxMs = 0, const std::atomic<bool>* stop = nullptr);
    bool finished() const { return m_done; }
    // Entries read so far as a share of the table, 0..100.
    int percent() const;
    int count() const override;
    std::vector<LabelLines> read(int first, int n) override;
    std::vector<LabelLines> read(SqlDatabase& db, int first, int n);
    // Every label found, read at once.
    std::vector<LabelLines> takeLabels() { return read(0, count()); }

private:
    Storage* m_storage = nullptr;
    std::function<bool(int32_t)> m_isTagged;
    int m_returnMode;
    int m_count;
    int m_total = 0;
    int m_read = 0;
    bool m_done = false;
    // Where the last slice ended in the name key.
    bool m_started = false;
    int64_t m_lastDrawer = 0;
    QByteArray m_lastName;
    int32_t m_lastId = 0;
    std::vector<int32_t> m_ids;   // the entry of each label, in order
    bool m_walked = false;        // the name key is read to its end
    std::vector<int32_t> m_pending;   // tagged entries whose address is still to be looked at
    size_t m_pendingAt = 0;
};

// How long a slice of labels reads (and holds the entries' file: a write of
// the window's thread waits for it meanwhile).
inline constexpr int kLabelSliceMs = 20;

// A run of labels read on a thread of its own, on a connection of its own
// to the entries' file (read only), so that the window's thread reads no
// page of the files however cold they are: the window asks for the run's
// slices one after the other (next(), told back by sliceRead()), and for
// the labels of the sheets its preview shows (readIfReady(), read before
// the next slice and told back by labelsRead()). What it found is asked on
// the window's thread; isTagged is asked on the reading thread.
class AddressLabelReader final : public QObject, public LabelSource {
    Q_OBJECT
public:
    AddressLabelReader(Storage& storage, std::function<bool(int32_t)> isTagged, int returnMode, int count,
                       QObject* parent = nullptr);
    // Stops the thread and waits for it (a slice under way ends at its next entry).
    ~AddressLabelReader() override;

    // Reads the run's next slice of up to maxEntries entries (kLabelSliceMs at most).
    void next(int maxEntries);
    bool finished() const { return m_finished; }
    int percent() const { return m_percent; }
    int count() const override { return m_count; }
    // The labels of a sheet once they are read; else nullopt, and they are
    // asked for (labelsRead() follows).
    std::optional<std::vector<LabelLines>> readIfReady(int first, int n) override;
    // The labels read at once: the window waits for the thread (printing).
    std::vector<LabelLines> read(int first, int n) override;
    // Told of the connection the thread opens, on its thread, before it reads (tests).
    static void setReaderOpened(void (*told)(SqlDatabase& db));

signals:
    void sliceRead();
    void labelsRead();

private:
    struct Sheet {
        int first = 0;
        int n = 0;
        std::vector<LabelLines> labels;
    };
    void work();
    // On the window's thread: what the thread found, told.
    void sliceDone(int count, int percent, bool finished);

    AddressLabelRun m_run;       // the thread's alone
    QString m_notesPath;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;         // under m_lock
    int m_sliceAsked = 0;        // entries of a slice asked for, 0 none; under m_lock
    std::vector<std::pair<int, int>> m_sheetsAsked;   // under m_lock
    std::vector<Sheet> m_sheets; // read, the newest last; under m_lock
    std::atomic<bool> m_stopNow{false};
    // On the window's thread: what the last slice found.
    int m_count = 0;
    int m_percent = 0;
    bool m_finished = false;
};

} // namespace kn
