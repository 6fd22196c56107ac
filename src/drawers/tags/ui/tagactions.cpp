#include "drawers/tags/ui/tagactions.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/look/ui/helpbutton.h"
#include "core/look/ui/listheader.h"
#include "core/look/ui/progresswindow.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/ui/windowsetup.h"
#include "core/settings/settings.h"
#include "core/startup/program.h"
#include "drawers/tags/tagging.h"
#include "drawers/tags/tagmanager.h"
#include "drawers/tags/tagsets.h"
#include "drawers/ui/mainwindow.h"
#include "drawers/viewers/viewerstarts.h"
#include "exchange/email/ui/emailwindows.h"
#include "platform/daynumber.h"
#include "platform/picture.h"
#include "platform/ui/inputhold.h"

#include <QApplication>
#include <QPointer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include <sqlite3.h>

namespace kn {

namespace {

class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// Draws the tag marks anew and gives the list the focus, keeping its row.
void showTags(const TagListServices& w)
{
    w.repaintList();
    w.focusList();
    w.refreshDisplay();
}

// Where a walk to the next or previous tagged entry ended: the row found
// selected, or the message that there is none.
void showWalkEnd(const TagListServices& w, int found)
{
    if (found < 0) {
        MessageRequest m;
        m.text = QStringLiteral("There are no more tagged records!");
        m.icon = QStringLiteral("Exclamation");
        m.buttons = messageButtons(MessageButton::Ok);
        myMessage(m);
        w.focusList();
        return;
    }
    w.selectRow(found);
    w.refreshDisplay();
}

// A walk to the next or previous tagged entry that takes more than one step,
// a step at a time on the window's event loop with the wait cursor shown, so
// that keys and clicks are answered while it runs. A change of the list
// meanwhile ends it where it is.
class TaggedWalkSlices final : public QObject {
public:
    TaggedWalkSlices(const TagListServices& w, std::unique_ptr<TaggedWalk> walk)
        : QObject(w.window), m_services(w), m_walk(std::move(walk))
    {
        setObjectName(name());
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        connect(&m_timer, &QTimer::timeout, this, &TaggedWalkSlices::slice);
        m_timer.start(0);
    }
    ~TaggedWalkSlices() override
    {
        if (m_waiting)
            QGuiApplication::restoreOverrideCursor();
    }
    static QString name() { return QStringLiteral("kn_TaggedWalkSlices"); }

private:
    void slice()
    {
        if (m_services.model().query() != m_walk->query()) {
            m_timer.stop();
            deleteLater();
            return;
        }
        if (m_walk->step())
            return;
        m_timer.stop();
        QGuiApplication::restoreOverrideCursor();
        m_waiting = false;
        deleteLater();
        showWalkEnd(m_services, m_walk->found());
    }

    TagListServices m_services;
    std::unique_ptr<TaggedWalk> m_walk;
    QTimer m_timer;
    bool m_waiting = true;
};

// Tags or flips the whole list a slice at a time on the window's event loop,
// with the wait cursor shown, and draws the tag marks anew at the end: the
// window answers between slices. A change of the list meanwhile (a drawer
// switch, a filter) ends the run where it is; a new run replaces one still going.
class ListTagSlices final : public QObject {
public:
    static constexpr int kEntriesASlice = 20000;   // ids read from the list's key: some 10 ms

    ListTagSlices(Storage& storage, const TagListServices& w, bool flip)
        : QObject(w.window), m_services(w), m_run(storage, w.model().query(), flip)
    {
        setObjectName(name());
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        connect(&m_timer, &QTimer::timeout, this, &ListTagSlices::slice);
        m_timer.start(0);
    }
    ~ListTagSlices() override { QGuiApplication::restoreOverrideCursor(); }
    static QString name() { return QStringLiteral("kn_ListTagSlices"); }

private:
    void slice()
    {
        if (m_services.model().query() != m_run.query()) {
            m_timer.stop();
            deleteLater();
            return;
        }
        if (m_run.step(kEntriesASlice))
            return;
        m_timer.stop();
        showTags(m_services);
        deleteLater();
    }

    TagListServices m_services;
    ListTagRun m_run;
    QTimer m_timer;
};

// Loads a list into table 1 a step at a time on the window's event loop
// with the wait cursor shown; the tag marks are drawn anew at the end. One
// run over a window's tag lists at a time: a new save or load ends the one
// going (a save going is cancelled, its list as it was).
class TagListSlices final : public QObject {
public:
    TagListSlices(const TagListServices& w, std::unique_ptr<TagListLoad> load)
        : QObject(w.window), m_services(w), m_load(std::move(load))
    {
        setObjectName(name());
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        connect(&m_timer, &QTimer::timeout, this, &TagListSlices::slice);
        m_timer.start(0);
    }
    ~TagListSlices() override
    {
        if (m_waiting)
            QGuiApplication::restoreOverrideCursor();
    }
    static QString name() { return QStringLiteral("kn_TagListSlices"); }

private:
    void slice()
    {
        if (m_load->step())
            return;
        m_timer.stop();
        QGuiApplication::restoreOverrideCursor();
        m_waiting = false;
        deleteLater();
        showTags(m_services);
    }

    TagListServices m_services;
    std::unique_ptr<TagListLoad> m_load;
    QTimer m_timer;
    bool m_waiting = true;
};

// ", with its 30,000 ids", or nothing when the count is not known.
QString idsText(int count)
{
    return count < 0 ? QString() : QStringLiteral(", with its %1 ids").arg(formatNumber(qint64(count), u"N13").trimmed());
}

// What stopped a save or delete of a tag list, in the box's words.
QString whatStopped(Context& ctx, const TagListWrite& run)
{
    if (run.failure().category == SQLITE_FULL)
        return QStringLiteral("the disk that holds the data folder %1 is full").arg(QDir::toNativeSeparators(ctx.program().storage().dataDir()));
    return run.failureText();
}

// The box after a save or delete of a tag list that did not end as asked:
// why, and that the list is as it was.
void tellTagListOutcome(Context& ctx, const TagListWrite& run, const QString& description)
{
    const QString list = QStringLiteral("\"%1\"").arg(description.trimmed());
    const QString kept = idsText(run.count());
    switch (run.outcome()) {
    case TagListWrite::Outcome::Cancelled:
        myMessage(run.removing() ? QStringLiteral("The tag list %1 was not deleted: the delete was cancelled. It is as it was%2.").arg(list, kept)
                                 : QStringLiteral("The tags were not saved: the save was cancelled. The tag list %1 is as it was%2.").arg(list, kept),
                  QStringLiteral("Notice"), QStringLiteral("Information"));
        return;
    case TagListWrite::Outcome::Failed:
        myMessage(run.removing() ? QStringLiteral("The tag list %1 could not be deleted: %2. It is as it was%3.").arg(list, whatStopped(ctx, run), kept)
                                 : QStringLiteral("The tags could not be saved: %1. The tag list %2 is as it was%3.").arg(whatStopped(ctx, run), list, kept),
                  QStringLiteral("Error"));
        return;
    default:
        return;
    }
}

// Saves table 1 into a tag list, or deletes a list, off the window's thread
// (TagListWrite): the program's windows take no input meanwhile, and a run
// that takes longer than a second shows its progress window, whose Cancel
// leaves the list as it was. At the end the box says what stopped a run
// that did not end as asked, and then() runs.
class TagListWriteRun final : public QObject {
public:
    TagListWriteRun(Context& ctx, QWidget* over, std::unique_ptr<TagListWrite> run, QString description, std::function<void()> then)
        : QObject(over), m_ctx(ctx), m_over(over), m_run(std::move(run)), m_description(std::move(description)), m_then(std::move(then)),
          m_hold(std::make_unique<InputHold>())
    {
        setObjectName(TagListSlices::name());
        // A timer of the run's own: it goes with the run, fired or not.
        m_showProgress.setSingleShot(true);
        connect(&m_showProgress, &QTimer::timeout, this, [this] { showProgress(); });
        m_showProgress.start(std::max(0, tagListProgressAfterMs()));
        m_run->start([this] { ended(); });
    }
    ~TagListWriteRun() override
    {
        if (m_progress)
            delete m_progress.data();
    }

private:
    void showProgress()
    {
        if (!m_run->running())
            return;
        // The progress window takes input in place of the hold; it is modal
        // over the window the run was started from.
        m_hold.reset();
        m_progress = new ProgressWindow(m_over, m_run->removing() ? QStringLiteral("Delete tag list") : QStringLiteral("Save tags"));
        m_progress->setWindowModality(Qt::WindowModal);
        prepareWindow(m_progress, m_ctx);
        connect(m_progress, &ProgressWindow::cancelPressed, this, [this] {
            if (m_progress)
                m_progress->cancelButton()->setEnabled(false);
            m_run->cancel();
        });
        auto* timer = new QTimer(m_progress);
        timer->setInterval(100);
        connect(timer, &QTimer::timeout, m_progress, [this] {
            if (m_progress && m_run->total() > 0)
                m_progress->setPercent(int(int64_t(m_run->reached()) * 100 / m_run->total()));
        });
        timer->start();
        m_progress->open();
    }
    void ended()
    {
        m_hold.reset();
        if (m_progress) {
            QObject::disconnect(m_progress, nullptr, this, nullptr);
            m_progress->hide();
            m_progress->deleteLater();
        }
        // Gone from the window's children first: the box and what follows
        // see no run going.
        setParent(nullptr);
        deleteLater();
        tellTagListOutcome(m_ctx, *m_run, m_description);
        if (m_then)
            m_then();
    }

    Context& m_ctx;
    QPointer<QWidget> m_over;
    std::unique_ptr<TagListWrite> m_run;
    QString m_description;
    std::function<void()> m_then;
    std::unique_ptr<InputHold> m_hold;
    QTimer m_showProgress;
    QPointer<ProgressWindow> m_progress;
};

void startTagListLoad(const TagListServices& w, std::unique_ptr<TagListLoad> load)
{
    delete w.window->findChild<QObject*>(TagListSlices::name(), Qt::FindDirectChildrenOnly);
    new TagListSlices(w, std::move(load));
}

void startTagListWrite(Context& ctx, QWidget* over, std::unique_ptr<TagListWrite> run, const QString& description,
                       std::function<void()> then)
{
    delete over->findChild<QObject*>(TagListSlices::name(), Qt::FindDirectChildrenOnly);
    new TagListWriteRun(ctx, over, std::move(run), description, std::move(then));
}

int yesNo(const QString& text, const QString& caption)
{
    MessageRequest q;
    q.text = text;
    q.caption = caption;
    q.icon = QStringLiteral("Question");
    q.buttons = messageButtons(MessageButton::Yes | MessageButton::No);
    q.defaultButton = MessageButton::Yes;
    return myMessage(q);
}

int today(Context& ctx)
{
    return dayNumberFromDate(ctx.program().clock().today());
}

} // namespace

void runTagAction(Context& ctx, const TagListServices& w, const QString& action)
{
    const QString name = action.section(u':', 0, 0);
    const QString how = action.section(u':', 1);
    TagManager& tm = tagManager();
    EntryListModel& model = w.model();
    const int row = w.currentRow();
    Storage& storage = ctx.program().storage();

    if (name == u"TagOne" || name == u"UntagOne" || name == u"FlipOne") {
        if (row < 0 || row >= model.rowCount())
            return;
        const int32_t id = model.entryAt(row).sysId;
        if (name == u"TagOne")
            tm.setTag(kMainTagTable, id);
        else if (name == u"UntagOne")
            tm.clearTag(kMainTagTable, id);
        else
            tm.flipTag(kMainTagTable, id);
        // Repeated keystrokes tag successive rows; from the menu or a click
        // on the icon the selection stays.
        if (how.isEmpty() && row + 1 < model.rowCount())
            w.selectRow(row + 1);
        showTags(w);
        return;
    }
    if (name == u"NextTag" || name == u"PrevTag") {
        // A walk still going is replaced by the new one.
        if (w.window)
            delete w.window->findChild<QObject*>(TaggedWalkSlices::name(), Qt::FindDirectChildrenOnly);
        const int32_t fromId = row >= 0 && row < model.rowCount() ? model.entryAt(row).sysId : 0;
        auto walk = std::make_unique<TaggedWalk>(storage, model.query(), row, fromId, name == u"NextTag");
        {
            WaitCursor wait;
            walk->step();
        }
        if (walk->finished())
            showWalkEnd(w, walk->found());
        else if (w.window)
            new TaggedWalkSlices(w, std::move(walk));
        return;
    }
    if (name == u"TagAll" || name == u"FlipAll") {
        if (w.window)
            delete w.window->findChild<QObject*>(ListTagSlices::name(), Qt::FindDirectChildrenOnly);
        new ListTagSlices(storage, w, name == u"FlipAll");
        return;
    }
    if (name == u"UntagAll") {
        // A flag or flip of the whole list still going ends first.
        if (w.window)
            delete w.window->findChild<QObject*>(ListTagSlices::name(), Qt::FindDirectChildrenOnly);
        tm.freeTags(kMainTagTable);
        showTags(w);
    }
}

bool listTagRunGoing(const QWidget* window)
{
    return window && window->findChild<QObject*>(ListTagSlices::name(), Qt::FindDirectChildrenOnly);
}

int& tagListProgressAfterMs()
{
    static int ms = 1000;
    return ms;
}

bool tagListRunGoing(const QWidget* window)
{
    return window && window->findChild<QObject*>(TagListSlices::name(), Qt::FindDirectChildrenOnly);
}

bool taggedWalkGoing(const QWidget* window)
{
    return window && window->findChild<QObject*>(TaggedWalkSlices::name(), Qt::FindDirectChildrenOnly);
}

// ---- Tag lists -------------------------------------------------------------------

// "Update Records...": the name of one tag list.
QDialog* openTagSetName(Context& ctx, QWidget* parent, bool insert, const QString& description,
                        std::function<void(const QString&)> done)
{
    auto* d = new QDialog(parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("ST::UpdateTagSet"));
    d->setWindowTitle(insert ? QStringLiteral("Record will be Added") : QStringLiteral("Record will be Changed"));
    auto* lay = new QVBoxLayout(d);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Description:"), d));
    auto* edit = new QLineEdit(description, d);
    edit->setObjectName(QStringLiteral("TS_:DESCRIPTION"));
    edit->setMaxLength(250);
    row->addWidget(edit, 1);
    lay->addLayout(row);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CANCEL"));
    QPushButton* help = box->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("HELP"));
    help->setToolTip(QStringLiteral("Help\r\n(F1 Key)"));
    connectHelpButton(help, ctx, QStringLiteral("Drawers"));
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    lay->addWidget(box);
    prepareWindow(d, ctx);
    setUpWindow(d, {});
    QObject::connect(d, &QDialog::accepted, d, [edit, done = std::move(done)] {
        if (done)
            done(edit->text());
    });
    d->open();
    return d;
}

namespace {

class TagSetBrowse : public QDialog {
public:
    TagSetBrowse(Context& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx)
    {
        setObjectName(QStringLiteral("ST::SelectTagSet"));
        m_mode = ctx.request;
        ctx.request = 0;
        ctx.response = 0;
        m_drawer = ctx.currentDrawer;
        if (ctx.settings.ns.id != m_drawer)
            getNSettings(ctx.settings, m_drawer);
        setWindowTitle(QStringLiteral("Browse tag lists for ") + ctx.settings.ns.nName.trimmed());
        auto* lay = new QVBoxLayout(this);
        m_list = new QTableWidget(0, 3, this);
        m_list->setObjectName(QStringLiteral("LIST"));
        m_list->setHorizontalHeaderLabels({QStringLiteral("Last Saved"), QStringLiteral("Count"), QStringLiteral("Description")});
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_list->verticalHeader()->hide();
        m_list->horizontalHeader()->setStretchLastSection(true);
        lay->addWidget(m_list, 1);
        auto* buttons = new QHBoxLayout;
        const struct { const char16_t* name; const char16_t* text; const char16_t* tip; } defs[] = {
            {u"HELP", u"Help", u"Help\r\n(F1 Key)"},
            {u"SELECT", u"&Select (Alt S)", u"Select tag list"},
            {u"INSERT", u"&Insert (Alt I)", u"Add tag list"},
            {u"CHANGE", u"Ch&ange (Alt A)", u"Change list name"},
            {u"DELETE", u"&Delete (Alt D)", u"Delete tag list"},
            {u"CLOSE", u"&Cancel", u"Close\n(Alt C)"},
        };
        for (const auto& b : defs) {
            auto* pb = new QPushButton(QString::fromUtf16(b.text), this);
            pb->setObjectName(QString::fromUtf16(b.name));
            pb->setToolTip(QString::fromUtf16(b.tip));
            pb->setAutoDefault(false);
            buttons->addWidget(pb);
        }
        lay->addLayout(buttons);
        connectHelpButton(button(u"HELP"), m_ctx, QStringLiteral("Drawers"));
        connect(button(u"SELECT"), &QPushButton::clicked, this, [this] { choose(); });
        connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] { choose(); });
        connect(button(u"INSERT"), &QPushButton::clicked, this, [this] { insertList(); });
        connect(button(u"CHANGE"), &QPushButton::clicked, this, [this] { changeList(); });
        connect(button(u"DELETE"), &QPushButton::clicked, this, [this] { deleteList(); });
        connect(button(u"CLOSE"), &QPushButton::clicked, this, &QDialog::reject);
        button(u"SELECT")->setVisible(m_mode == SelectRecord);
        resize(520, 320);
        // The drawer's look, as every window of the drawer has it.
        installListHeader(m_list);
        m_list->horizontalHeader()->setStretchLastSection(true);
        prepareWindow(this, ctx.settings, m_drawer);
        setListLook(m_list, Look::of(ctx.settings, m_drawer));
        setUpWindow(this, {});
        fill(0);
    }

    void done(int r) override
    {
        m_ctx.response = r == QDialog::Accepted ? RequestCompleted : RequestCancelled;
        QDialog::done(r);
    }

private:
    QPushButton* button(const char16_t* name) { return findChild<QPushButton*>(QString::fromUtf16(name)); }

    int16_t current() const
    {
        const int r = m_list->currentRow();
        return r >= 0 && r < int(m_sets.size()) ? m_sets[size_t(r)].tbl : int16_t(0);
    }

    void fill(int16_t select)
    {
        m_sets = tagSetsOf(m_ctx, m_drawer);
        m_list->setRowCount(int(m_sets.size()));
        int selRow = m_sets.empty() ? -1 : 0;
        for (int r = 0; r < int(m_sets.size()); ++r) {
            const TagSetRecord& s = m_sets[size_t(r)];
            const QString date = s.date ? formatDate(s.date, u"D17").trimmed() : QString();
            m_list->setItem(r, 0, new QTableWidgetItem(date));
            m_list->setItem(r, 1, new QTableWidgetItem(QString::number(s.count)));
            m_list->setItem(r, 2, new QTableWidgetItem(s.description));
            if (s.tbl == select)
                selRow = r;
        }
        if (selRow >= 0)
            m_list->selectRow(selRow);
        const bool any = !m_sets.empty();
        button(u"SELECT")->setVisible(any && m_mode == SelectRecord);
        button(u"CHANGE")->setVisible(any);
        button(u"DELETE")->setVisible(any);
    }

    void choose()
    {
        const int16_t n = current();
        if (n == 0 || m_mode != SelectRecord)
            return;
        managers(m_ctx).tagSet.cursor().rec() = m_sets[size_t(m_list->currentRow())];
        accept();
    }

    void insertList()
    {
        openTagSetName(m_ctx, this, true, QString(), [this](const QString& description) {
            fill(addTagSet(m_ctx, m_drawer, description, today(m_ctx)));
        });
    }

    void changeList()
    {
        const int16_t n = current();
        if (n == 0)
            return;
        openTagSetName(m_ctx, this, false, m_sets[size_t(m_list->currentRow())].description,
                       [this, n](const QString& description) {
                           renameTagSet(m_ctx, n, description);
                           fill(n);
                       });
    }

    void deleteList()
    {
        const int16_t n = current();
        if (n == 0)
            return;
        if (!RelationManager::confirmDelete())
            return;
        QPointer<TagSetBrowse> self(this);
        startTagListWrite(m_ctx, this, TagListWrite::remove(m_ctx, n), m_sets[size_t(m_list->currentRow())].description, [self] {
            if (self)
                self->fill(0);
        });
    }

    Context& m_ctx;
    int m_mode = 0;
    int m_drawer = 0;
    QTableWidget* m_list = nullptr;
    std::vector<TagSetRecord> m_sets;
};

} // namespace

QDialog* openTagSetBrowse(Context& ctx, QWidget* parent, std::function<void(int)> done)
{
    auto* d = new TagSetBrowse(ctx, parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowModality(Qt::WindowModal);
    QObject::connect(d, &QDialog::finished, d, [&ctx, done = std::move(done)](int) {
        if (done)
            done(ctx.response);
    });
    d->open();
    return d;
}

void loadTags(Context& ctx, const TagListServices& window)
{
    ctx.request = SelectRecord;
    QPointer<QWidget> w(window.window);
    openTagSetBrowse(ctx, window.window, [&ctx, w, window](int response) {
        if (response != RequestCompleted || !w)
            return;
        const int16_t list = managers(ctx).tagSet.cursor().rec().tbl;
        bool clearFirst = false;
        if (tagManager().firstTag(kMainTagTable) != 0)
            clearFirst = yesNo(QStringLiteral("Clear browse tags first?"), QStringLiteral("Preparing to Load Tags")) == MessageButton::Yes;
        startTagListLoad(window, std::make_unique<TagListLoad>(ctx, list, clearFirst));
    });
}

void saveTags(Context& ctx, const TagListServices& window)
{
    ctx.request = SelectRecord;
    QPointer<QWidget> w(window.window);
    openTagSetBrowse(ctx, window.window, [&ctx, w, window](int response) {
        if (response != RequestCompleted || !w)
            return;
        const int16_t list = managers(ctx).tagSet.cursor().rec().tbl;
        bool clearFirst = false;
        if (savedTagsFirst(ctx, list) != 0)
            clearFirst = yesNo(QStringLiteral("Clear previously saved tags first?"), QStringLiteral("Preparing to Save Tags")) == MessageButton::Yes;
        startTagListWrite(ctx, window.window, TagListWrite::save(ctx, list, clearFirst, today(ctx)),
                          managers(ctx).tagSet.cursor().rec().description, [window] { showTags(window); });
    });
}

void wireTags(MainWindowServices& services)
{
    services.tags.count = [] { return tagManager().tagCount(kMainTagTable); };
    services.tags.isTagged = [](int32_t id) { return tagManager().isTagged(kMainTagTable, id); };
    services.tags.freeTags = [] { tagManager().freeTags(kMainTagTable); };
    services.tags.clearTag = [](int32_t id) { tagManager().clearTag(kMainTagTable, id); };
    services.tagAction = runTagAction;
    services.loadTags = loadTags;
    services.saveTags = saveTags;
    viewerStartServices().taggedIds = [] { return tagManager().ids(kMainTagTable); };
    // The bulk e-mail walks the tags as they are at each step.
    emailServices().tags.after = [](int32_t id) { return tagManager().tagAfter(kMainTagTable, id); };
}

} // namespace kn
