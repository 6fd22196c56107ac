/*
 * Two window-modal dialogs work on the tagged entries: one changes their category or drawer, the
 * other deletes them. OK leads to a MultiTagRun, which runUnderProgress starts; at its end a
 * callback sets the response, closes the window and calls finish, which answers the caller once.
 * The destructors call finish too, so a window that goes without a run answers RequestCancelled.
 * Until its work is over a window refuses to close, because it owns the run that the progress
 * callbacks hold by reference. The move window also restores the drawer it found in the shared
 * context.
 */
#include "drawers/tags/ui/multitag.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/look/ui/progresswindow.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/ui/windowplace.h"
#include "core/registry/ui/windowsetup.h"
#include "core/settings/settings.h"
#include "drawers/categories/ui/categoriesbrowse.h"
#include "drawers/quicknote/ui/quicknote.h"
#include "drawers/tags/tagmanager.h"
#include "drawers/tags/ui/multitagnotetype.h"
#include "drawers/ui/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kn {

namespace {

const QString kMoveProcedure = QStringLiteral("Win:MultiTag");
const QString kDeleteProcedure = QStringLiteral("Win:MultiTagDelete");

void noChange()
{
    myMessage(QStringLiteral("No change was performed!"), QStringLiteral("Notice"), QStringLiteral("Exclamation"));
}

// Both buttons become children of d, which deletes them. Neither is connected here: the caller
// wires the returned OK and the button handed out through cancelOut.
QPushButton* okCancel(QDialog* d, QVBoxLayout* layout, QPushButton** cancelOut)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(QStringLiteral("&OK"), d);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setToolTip(QStringLiteral("Accept operation"));
    ok->setProperty("kn_Icon", QStringLiteral("OK.ICO"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), d);
    cancel->setObjectName(QStringLiteral("CANCEL"));
    cancel->setToolTip(QStringLiteral("Cancel Operation"));
    cancel->setProperty("kn_Icon", QStringLiteral("CLOSE.ICO"));
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    *cancelOut = cancel;
    return ok;
}

QLabel* text(QDialog* d, const char* name)
{
    auto* l = new QLabel(d);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

PrepareOptions standardLook()
{
    return {};
}

void setFontSize(QWidget* w, int size)
{
    QFont f = w->font();
    f.setPointSize(size);
    w->setFont(f);
}

// How often the progress window shows how far the running slice has come.
constexpr int kProgressMs = 100;

// Runs the slices of run while a progress window, modal to owner (itself
// modal to the window that opened it), shows how far it has come; its
// Cancel stops the run after the slice under way. Once the run has ended the
// progress window goes, then() runs and the run's messages are shown. A run
// of one entry shows no progress window.
void runUnderProgress(QDialog* owner, Context& ctx, MultiTagRun& run, const QString& title, std::function<void()> then)
{
    // Stays null for a run of one entry. The window deletes itself on close, so the callbacks
    // below check this pointer before they use it.
    QPointer<ProgressWindow> progress;
    if (run.total() > 1) {
        progress = new ProgressWindow(owner, title);
        progress->setAttribute(Qt::WA_DeleteOnClose);
        prepareWindow(progress, ctx);
        // With owner as the context object the connection ends with the window that holds run. The
        // button is disabled at the first press, as the run goes on until its slice is done and a
        // second press would add nothing.
        QObject::connect(progress, &ProgressWindow::cancelPressed, owner, [&run, progress] {
            if (progress)
                progress->cancelButton()->setEnabled(false);
            run.cancel();
        });
        // As a child of the progress window the timer goes with it and needs no stop of its own.
        auto* timer = new QTimer(progress);
        timer->setInterval(kProgressMs);
        QObject::connect(timer, &QTimer::timeout, progress, [&run, progress] {
            // The product is taken in 64 bits, since reached() * 100 would overflow an int from
            // 21,474,837 entries on. The division rounds down: 3 of 8 gives 37. The test of
            // total() keeps the division from a zero.
            if (progress && run.total() > 0)
                progress->setPercent(int(int64_t(run.reached()) * 100 / run.total()));
        });
        timer->start();
        progress->open();
    }
    run.start([&run, progress, then = std::move(then)]() mutable {
        if (progress) {
            // Cut the signals first, so that taking the window down cannot reach run.cancel() on a
            // run that has already ended.
            QObject::disconnect(progress, nullptr, nullptr, nullptr);
            progress->hide();
            progress->deleteLater();
        }
        // The window closes and tells its caller first, so that the list
        // behind the run's message already shows what the run left; the run
        // itself goes with the window only once the events are back at its
        // level, after the message.
        then();
        run.report();
    });
}

} // namespace

// ---- "Move" -----------------------------------------------------------------------

MultiTagWindow::MultiTagWindow(Context& ctx, QWidget* parent, MultiTagHooks hooks, MultiTagDone done)
    : QDialog(parent), m_ctx(ctx), m_hooks(std::move(hooks)), m_done(std::move(done))
{
    setObjectName(QStringLiteral("MultiTag"));
    setWindowTitle(QStringLiteral("Move"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    if (!m_hooks.categoryLookup)
        m_hooks.categoryLookup = [](Context& c, QWidget* p, std::function<void(int)> d) {
            c.request = SelectRecord;
            openCategoryLookup(c, p, std::move(d));
        };
    if (!m_hooks.pickDrawer)
        m_hooks.pickDrawer = [](Context& c, QWidget* p, int drawer, std::function<void(int, int)> d) {
            openChangeNoteType(c, p, drawer, std::move(d));
        };

    // finish puts this drawer back, whatever the windows opened from here do to currentDrawer in
    // the shared context.
    m_savedDrawer = m_ctx.currentDrawer;
    const int tags = tagManager().tagCount(kMainTagTable);
    // The count shown is not the bare number of tags: with fewer than two tagged the change goes
    // to the selected entry alone.
    m_count = multiTagChangeCount(tags);

    auto* layout = new QVBoxLayout(this);
    m_msg1 = text(this, "MSG1");
    m_msg2 = text(this, "MSG2");
    m_msg2->setText(multiTagChangeText(tags));
    layout->addWidget(m_msg1);
    layout->addWidget(m_msg2);
    auto* group = new QGroupBox(QStringLiteral("Move options"), this);
    group->setObjectName(QStringLiteral("LOC:OPTIONS"));
    auto* g = new QVBoxLayout(group);
    m_radio1 = new QRadioButton(QStringLiteral(" Change note cate&gory"), group);
    m_radio1->setObjectName(QStringLiteral("LOC:OPTIONS:RADIO1"));
    m_radio2 = new QRadioButton(QStringLiteral("&Move to different drawer"), group);
    m_radio2->setObjectName(QStringLiteral("LOC:OPTIONS:RADIO2"));
    g->addWidget(m_radio1);
    g->addWidget(m_radio2);
    layout->addWidget(group);
    QPushButton* cancel = nullptr;
    m_ok = okCancel(this, layout, &cancel);

    prepareWindow(this, m_ctx, standardLook());
    setFontSize(this, 10);
    // The toggled handlers are connected only further down, so this check calls none of them;
    // m_option and the colours are therefore set by hand.
    m_radio1->setChecked(true);
    m_option = 1;
    const Look look = Look::of(m_ctx.settings, m_ctx.currentDrawer);
    setRadioColors(group, look);
    for (QRadioButton* r : {m_radio1, m_radio2})
        connect(r, &QRadioButton::toggled, this, [this, group, look](bool) {
            // A switch toggles both buttons and so runs this handler twice. It asks m_radio2
            // instead of using the signal's argument, so the order of the two calls does not
            // matter.
            m_option = m_radio2->isChecked() ? 2 : 1;
            setRadioColors(group, look);
        });
    const bool moveAllowed = multiTagMoveAllowed(m_ctx.currentDrawer);
    m_msg1->setText(multiTagHeading(m_ctx.currentDrawer));
    // Where the current drawer allows no move, the second option cannot be clicked and m_option
    // stays 1, so OK leads to the category change.
    m_radio2->setEnabled(moveAllowed);
    connect(m_ok, &QPushButton::clicked, this, &MultiTagWindow::pressOk);
    connect(cancel, &QPushButton::clicked, this, &MultiTagWindow::pressCancel);
    setUpWindow(this, {.place = kMoveProcedure, .near = parent});
}

// m_response is RequestCancelled until a run has ended, so this answers for a window closed early.
// After a run finish has already been called and this call does nothing.
MultiTagWindow::~MultiTagWindow()
{
    finish(m_response);
}

void MultiTagWindow::pressOk()
{
    if (m_working)
        return;
    changeAll();
}

void MultiTagWindow::pressCancel()
{
    if (m_working)
        return;
    close();
}

void MultiTagWindow::closeEvent(QCloseEvent* e)
{
    if (m_working) {
        e->ignore();   // a lookup or the change is still running
        return;
    }
    QDialog::closeEvent(e);
}

// Asks for the new category or drawer and hands the answer to changeEach. The question is put
// once, starting from the selected entry's values, and its answer goes for the whole run. With no
// selected entry (id 0) the window closes without a message.
void MultiTagWindow::changeAll()
{
    Managers& m = managers(m_ctx);
    m_selectedId = m.notes.rec().sysId;
    if (m_selectedId == 0) {
        close();
        return;
    }
    // The read takes its key from the record buffer, which is why the id is written back into
    // rec() before each later read that restores the selection.
    if (m.notes.tryFetch(SysIdKey) != DbOk) {
        myMessage(QStringLiteral("No change was performed because no record selected."), QStringLiteral("Error"),
                  QStringLiteral("Exclamation"));
        m.notes.rec().sysId = m_selectedId;
        m.notes.tryFetch(SysIdKey);
        close();
        return;
    }
    const NotesRecord entry = m.notes.rec();
    // From here on OK, Cancel and closing are refused until workDone clears the flag. Every answer
    // of the lookups below has to end in workDone, through noChangeDone or the end of the run, or
    // the window could not be closed any more.
    m_working = true;
    // The lookup answers later through a callback; if this window has been destroyed by then, the
    // pointer is null and the answer is dropped.
    QPointer<MultiTagWindow> self(this);
    if (m_option == 1) {
        // The lookup gets a fresh record holding only the entry's category id. The choice comes
        // back in the same m_ctx.cat, so that is read in the callback and not before.
        m_ctx.cat = CategoryRecord{};
        m_ctx.cat.sysId = entry.category;
        m_hooks.categoryLookup(m_ctx, this, [self](int response) {
            if (!self)
                return;
            const CategoryRecord& cat = self->m_ctx.cat;
            // The category described as "Uncategorized" is passed on as 0 instead of its own id.
            // Choosing the category the entry already has still starts a run, unlike the move
            // below, where the same drawer counts as no change.
            if (response == RequestCompleted)
                self->changeEach(MultiTagChange::Category,
                                 cat.decription.trimmed() == QStringLiteral("Uncategorized") ? 0 : cat.sysId);
            else
                self->noChangeDone();
        });
    } else {
        // The drawer is the low byte of nDate: 0x0205 gives 5. The answer is cut to a byte in the
        // same way before the two are compared.
        const int from = entry.nDate & 0xFF;
        m_hooks.pickDrawer(m_ctx, this, from, [self, from](int drawer, int response) {
            if (!self)
                return;
            if (response != RequestCompleted || (drawer & 0xFF) == from)
                self->noChangeDone();
            else
                self->changeEach(MultiTagChange::Move, drawer & 0xFF);
        });
    }
}

// m_response is left at RequestCancelled, which the destructor then reports to the caller.
void MultiTagWindow::noChangeDone()
{
    noChange();
    workDone();
}

// The run is kept in a member because it outlives this call: start returns while slices are still
// to come, and the callbacks refer to the run until the window goes.
void MultiTagWindow::changeEach(MultiTagChange kind, int32_t value)
{
    m_run = MultiTagRun::change(m_ctx, m_selectedId, kind, value);
    runUnderProgress(this, m_ctx, *m_run,
                     kind == MultiTagChange::Move ? QStringLiteral("Moving Records") : QStringLiteral("Changing Records"), [this] {
                         // One entry done is enough for RequestCompleted: a run cancelled after 3
                         // of 10 has changed data, and the caller must hear of it.
                         m_response = m_run->outcome().done > 0 ? RequestCompleted : RequestCancelled;
                         // workDone comes first, so that the selected entry is current again when
                         // finish calls the caller. Its close() only schedules the deletion of the
                         // window, so the members can still be used afterwards.
                         workDone();
                         finish(m_response);
                     });
}

// The caller's current record is the selected entry again; the window closes.
void MultiTagWindow::workDone()
{
    Managers& m = managers(m_ctx);
    m.notes.rec().sysId = m_selectedId;
    m.notes.tryFetch(SysIdKey);
    // Cleared before close(), since closeEvent ignores the close while it is set.
    m_working = false;
    close();
}

// Called at the end of a run and again from the destructor; the first call counts. The drawer and
// its settings are restored before the caller's callback runs, so the caller finds the context as
// it was. A saved drawer of 0 has no settings to read.
void MultiTagWindow::finish(int response)
{
    if (m_finished)
        return;
    m_finished = true;
    m_ctx.currentDrawer = m_savedDrawer;
    if (m_savedDrawer > 0)
        getNSettings(m_ctx.settings, m_savedDrawer);
    m_ctx.response = uint8_t(response);
    if (m_done) {
        // Moved out of the member first, so the function being called no longer depends on this
        // window's lifetime.
        auto done = std::move(m_done);
        done(response);
    }
}

// ---- "Delete multiple records?" ---------------------------------------------------

MultiTagDeleteWindow::MultiTagDeleteWindow(Context& ctx, QWidget* parent, ResetGeneratedFn resetGenerated, MultiTagDone done)
    : QDialog(parent), m_ctx(ctx), m_resetGenerated(std::move(resetGenerated)), m_done(std::move(done))
{
    setObjectName(QStringLiteral("MultiTagDelete"));
    setWindowTitle(QStringLiteral("Delete multiple records?"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    m_count = tagManager().tagCount(kMainTagTable);

    auto* layout = new QVBoxLayout(this);
    m_msg1 = text(this, "MSG1");
    m_msg2 = text(this, "MSG2");
    layout->addWidget(m_msg1);
    layout->addWidget(m_msg2);
    QPushButton* cancel = nullptr;
    m_ok = okCancel(this, layout, &cancel);
    m_msg2->setText(multiTagDeleteText(m_count));
    // Here the number of tags itself decides; the selected entry does not stand in when too few
    // are tagged.
    m_ok->setEnabled(multiTagDeleteAllowed(m_count));

    prepareWindow(this, m_ctx, standardLook());
    setFontSize(this, 10);
    m_msg1->setText(multiTagDeleteHeading(m_count));
    connect(m_ok, &QPushButton::clicked, this, &MultiTagDeleteWindow::pressOk);
    connect(cancel, &QPushButton::clicked, this, &MultiTagDeleteWindow::pressCancel);
    setUpWindow(this, {.place = kDeleteProcedure, .near = parent});
}

MultiTagDeleteWindow::~MultiTagDeleteWindow()
{
    finish(m_response);
}

// Callable without a click, so the button's state is checked again. m_run is not reset after a
// run, so one window deletes at most once.
void MultiTagDeleteWindow::pressOk()
{
    if (!m_ok->isEnabled() || m_run)
        return;
    m_run = MultiTagRun::remove(m_ctx, m_resetGenerated);
    runUnderProgress(this, m_ctx, *m_run, QStringLiteral("Deleting Records"), [this] {
        m_response = m_run->outcome().done > 0 ? RequestCompleted : RequestCancelled;
        // A flag of its own is needed because m_run must stay alive after the end, to show its
        // messages. Set before close(), or closeEvent would refuse.
        m_ended = true;
        close();
        finish(m_response);
    });
}

void MultiTagDeleteWindow::pressCancel()
{
    if (m_run && !m_ended)
        return;   // a run in progress is cancelled in its progress window
    close();
}

void MultiTagDeleteWindow::closeEvent(QCloseEvent* e)
{
    if (m_run && !m_ended) {
        e->ignore();   // the delete is still running
        return;
    }
    QDialog::closeEvent(e);
}

// Answers once, like the move window's finish, but leaves currentDrawer and the settings alone.
void MultiTagDeleteWindow::finish(int response)
{
    if (m_finished)
        return;
    m_finished = true;
    m_ctx.response = uint8_t(response);
    if (m_done) {
        auto done = std::move(m_done);
        done(response);
    }
}

MultiTagWindow* openMultiTag(Context& ctx, QWidget* parent, MultiTagHooks hooks, MultiTagDone done)
{
    auto* w = new MultiTagWindow(ctx, parent, std::move(hooks), std::move(done));
    // open() returns at once without an event loop of its own; the result arrives through the done
    // callback.
    w->open();
    return w;
}

MultiTagDeleteWindow* openMultiTagDelete(Context& ctx, QWidget* parent, ResetGeneratedFn resetGenerated, MultiTagDone done)
{
    auto* w = new MultiTagDeleteWindow(ctx, parent, std::move(resetGenerated), std::move(done));
    w->open();
    return w;
}

void wireMultiTag(MainWindowServices& services)
{
    services.multiTag = [](Context& ctx, QWidget* parent, Done done) {
        openMultiTag(ctx, parent, {}, std::move(done));
    };
    services.multiTagDelete = [reset = services.resetGenerated](Context& ctx, QWidget* parent, Done done) {
        openMultiTagDelete(ctx, parent, reset, std::move(done));
    };
    // The quick note takes a single number, so the response is folded into it: OK on drawer 3
    // gives 3, and Cancel gives 0 although the window itself hands back the drawer it was opened
    // with.
    quickNoteServices().changeNoteType = [](Context& ctx, QWidget* parent, std::function<void(int)> done) {
        openChangeNoteType(ctx, parent, ctx.currentDrawer, [done = std::move(done)](int drawer, int response) {
            done(response == RequestCompleted ? drawer : 0);
        });
    };
}

} // namespace kn
