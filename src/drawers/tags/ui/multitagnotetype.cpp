/*
 * Shows the six note drawers as buttons and answers with one of them. A press on a drawer only
 * sets m_chosen, and refresh then restyles the buttons from it; OK, Cancel, any other closing and
 * the destructor all lead to finish, where the first call decides the answer. Position i ties
 * together kNoteDrawerButtons, kIcons and the member arrays, while drawer numbers serve for the
 * settings and the answer.
 */
#include "drawers/tags/ui/multitagnotetype.h"

#include "core/look/ui/builtinpictures.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/ui/windowsetup.h"
#include "core/settings/settings.h"
#include "drawers/mainlogic.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kn {

namespace {

// What a drawer without an icon of its own shows: defaultIcon while chosen, smallIcon otherwise.
// refresh also compares defaultIcon with the stored icon, so changing a name here changes which
// stored icons count as the default.
struct NoteDrawerIcons {
    const char* defaultIcon;
    const char* smallIcon;
};

// In the order of kNoteDrawerButtons (7, 3, 1, 5, 4, 6).
constexpr std::array<NoteDrawerIcons, 6> kIcons = {{
    {"~Box2R-16-256.ico", "~Box1R-32.ico"},
    {"~Box2O-16-256.ico", "~Box1O-32.ico"},
    {"~Box2Bk-16-256.ico", "~Box1Bk-32.ico"},
    {"~Box2G-16-256.ico", "~Box1G-32.ico"},
    {"~Box2B-16-256.ico", "~Box1B-32.ico"},
    {"~Box2P-16-256.ico", "~Box1P-32.ico"},
}};

// Red is in the lowest byte, as in a Windows COLORREF: 0x00FF8000 gives red 0, green 128, blue
// 255. The top byte is ignored.
QColor colourOf(int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Drawers count from 1 and the records from 0: drawer 3 is element 2. Null for a number outside
// the records, which callers must check.
const DrawerSettings* drawerRecord(const Settings& s, int drawer)
{
    if (drawer < 1 || size_t(drawer) > s.drawers.size())
        return nullptr;
    return &s.drawers[size_t(drawer - 1)];
}

} // namespace

ChangeNoteTypeWindow::ChangeNoteTypeWindow(Context& ctx, QWidget* parent, int drawer, NoteTypeDone done)
    : QDialog(parent), m_ctx(ctx), m_passed(drawer), m_chosen(drawer), m_done(std::move(done))
{
    setObjectName(QStringLiteral("ChangeNoteType"));
    setWindowTitle(QStringLiteral("Select move destination icon"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    // The names in the loop below and the icons in refresh come from these settings.
    if (!m_ctx.settings.loaded())
        loadSettings(m_ctx);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // i + 1 is the number shown and used for the shortcut, d the drawer behind it. The member
    // arrays and kIcons hold six entries each, so kNoteDrawerButtons cannot grow without them.
    for (size_t i = 0; i < kNoteDrawerButtons.size(); ++i) {
        const int d = kNoteDrawerButtons[i];
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("NOTE") + QString::number(i + 1));
        b->setToolTip(QStringLiteral("(Alt-") + QString::number(i + 1) + QLatin1Char(')'));
        b->setShortcut(QKeySequence(QStringLiteral("Alt+") + QString::number(i + 1)));
        b->setIconSize(QSize(32, 32));
        auto* name = new QLabel(QStringLiteral("Note ") + QString::number(i + 1), this);
        name->setObjectName(QStringLiteral("NOTE") + QString::number(i + 1) + QStringLiteral("ST"));
        // A drawer without a record, or with a blank name, keeps the numbered label.
        if (const DrawerSettings* r = drawerRecord(m_ctx.settings, d); r && !r->nName.trimmed().isEmpty())
            name->setText(r->nName.trimmed());
        connect(b, &QPushButton::clicked, this, [this, d] { choose(d); });
        grid->addWidget(b, 0, int(i), Qt::AlignHCenter);
        grid->addWidget(name, 1, int(i), Qt::AlignHCenter);
        m_buttons[i] = b;
        m_names[i] = name;
    }
    layout->addLayout(grid);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setToolTip(QStringLiteral("Accept operation"));
    ok->setProperty("kn_Icon", QStringLiteral("OK.ICO"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("CANCEL"));
    cancel->setToolTip(QStringLiteral("Cancel Operation"));
    cancel->setProperty("kn_Icon", QStringLiteral("CLOSE.ICO"));
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &ChangeNoteTypeWindow::pressOk);
    connect(cancel, &QPushButton::clicked, this, &ChangeNoteTypeWindow::pressCancel);
    // QDialog rejects on Escape and when a visible window is closed, so both count as Cancel.
    connect(this, &QDialog::rejected, this, [this] { finish(RequestCancelled); });

    // Done before refresh, which takes its text colour from settings.ns.
    if (m_ctx.currentDrawer > 0)
        getNSettings(m_ctx.settings, m_ctx.currentDrawer);
    prepareWindow(this, m_ctx);
    setUpWindow(this, {});
    // Comes after prepareWindow, so that the fonts and colours set for each drawer are the ones
    // that stand.
    refresh();
}

ChangeNoteTypeWindow::~ChangeNoteTypeWindow()
{
    finish(RequestCancelled);
}

// Null for a drawer that has no button, such as 2. drawerName searches in the same way.
QPushButton* ChangeNoteTypeWindow::drawerButton(int drawer) const
{
    for (size_t i = 0; i < kNoteDrawerButtons.size(); ++i)
        if (kNoteDrawerButtons[i] == drawer)
            return m_buttons[i];
    return nullptr;
}

QLabel* ChangeNoteTypeWindow::drawerName(int drawer) const
{
    for (size_t i = 0; i < kNoteDrawerButtons.size(); ++i)
        if (kNoteDrawerButtons[i] == drawer)
            return m_names[i];
    return nullptr;
}

void ChangeNoteTypeWindow::choose(int drawer)
{
    m_chosen = drawer;
    refresh();
}

void ChangeNoteTypeWindow::refresh()
{
    const QColor text = colourOf(m_ctx.settings.ns.screenText);
    for (size_t i = 0; i < kNoteDrawerButtons.size(); ++i) {
        const int d = kNoteDrawerButtons[i];
        const bool chosen = d == m_chosen;
        QFont f = m_names[i]->font();
        f.setPointSize(chosen ? 12 : 9);
        f.setWeight(chosen ? QFont::Bold : QFont::Normal);
        m_names[i]->setFont(f);
        QPalette p = m_names[i]->palette();
        p.setColor(QPalette::WindowText, text);
        m_names[i]->setPalette(p);

        const DrawerSettings* r = drawerRecord(m_ctx.settings, d);
        const QString own = r ? r->icon.trimmed() : QString();
        const QString defaultIcon = QString::fromLatin1(kIcons[i].defaultIcon);
        QString icon = QString::fromLatin1(kIcons[i].smallIcon);
        // An icon of the drawer's own that differs from the default is shown whether chosen or
        // not. One equal to the default, in any case of letters, shows only while chosen, and the
        // small picture otherwise: a stored "~BOX2R-16-256.ICO" on the first button gives way to
        // "~Box1R-32.ico" when another drawer is chosen.
        if (!own.isEmpty() && (own.compare(defaultIcon, Qt::CaseInsensitive) != 0 || chosen))
            icon = own;
        else if (own.isEmpty() && chosen)
            icon = defaultIcon;
        // A press changes the picture of two drawers at most, so the others are not loaded again.
        // m_shownIcon starts empty, so the first refresh sets them all.
        if (icon != m_shownIcon[i]) {
            m_buttons[i]->setIcon(iconFor(icon));
            m_shownIcon[i] = icon;
        }
    }
}

void ChangeNoteTypeWindow::pressOk()
{
    // Must come before close(): closing a visible dialog emits rejected, whose handler would
    // otherwise answer RequestCancelled first.
    finish(RequestCompleted);
    close();
}

void ChangeNoteTypeWindow::pressCancel()
{
    finish(RequestCancelled);
    close();
}

void ChangeNoteTypeWindow::finish(int response)
{
    if (m_finished)
        return;
    // Set before the callback runs, so that a further call during it, or later from the
    // destructor, gives no second answer.
    m_finished = true;
    m_ctx.response = uint8_t(response);
    const int drawer = response == RequestCompleted ? m_chosen : m_passed;
    if (m_done) {
        auto done = std::move(m_done);
        done(drawer, response);
    }
}

ChangeNoteTypeWindow* openChangeNoteType(Context& ctx, QWidget* parent, int drawer, NoteTypeDone done)
{
    auto* w = new ChangeNoteTypeWindow(ctx, parent, drawer, std::move(done));
    w->open();
    return w;
}

} // namespace kn
