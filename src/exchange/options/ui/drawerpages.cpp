/*
 * Builds and runs the head, Notes tab and Log tab of the options window for one drawer record.
 * load puts the record into the controls and take reads them back; the handlers in between call
 * takeFields before they apply a rule to the record, so unsaved edits are not lost. After a direct
 * change to the record they call storeDrawer(false), and plain storeDrawer() when the change is
 * still only in the controls. Check boxes and radios are wired to clicked, which setChecked does
 * not emit, so showing a record does not set off their handlers.
 */
#include "exchange/options/ui/drawerpages.h"

#include "core/look/lookrules.h"
#include "core/look/message.h"
#include "core/look/ui/builtinpictures.h"
#include "core/look/ui/lookcontrols.h"
#include "core/registry/context.h"
#include "core/startup/paths.h"
#include "exchange/options/drawerpagerules.h"
#include "platform/ui/nestedloop.h"
#include "platform/ui/pictureloader.h"
#include "platform/ui/systemcolour.h"

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace kn {

// One shared, changeable set of dialogs, returned by reference so that a caller can put its own in
// place. chooseFont tests its entry before the call but the file and folder pickers do not, so
// those two must stay set.
DrawerPageDialogs& drawerPageDialogs()
{
    // The window waits on the choice: it closes only once it has the answer.
    static DrawerPageDialogs dialogs{
        [](QWidget* parent, const QString& title, const QString& folder, const QString& filters) {
            const NestedLoopScope waiting;
            return QFileDialog::getOpenFileName(parent, title, folder, filters);
        },
        [](QWidget* parent, const QString& title, const QString& folder) {
            const NestedLoopScope waiting;
            return QFileDialog::getExistingDirectory(parent, title, folder);
        },
        [](QWidget* parent, const QString& title, QFont& font) { return chooseFont(parent, title, font); }};
    return dialogs;
}

namespace {

// A check box bound to a one-byte field of the drawer record.
struct BoundCheck {
    QCheckBox* box;
    // A pointer to the member, not to a byte, so the same binding works on whichever record load
    // or take is given.
    uint8_t DrawerSettings::*field;
};

// One of the two fonts of the Notes tab.
struct FontFields {
    // Pointers to members let one set of functions serve both the proportional and the fixed pitch
    // font. The three widgets are null until buildFont fills them in.
    QString DrawerSettings::*name;
    int32_t DrawerSettings::*size;
    int32_t DrawerSettings::*style;
    QLabel* sample = nullptr;
    BoundSpinBox* sizeSpin = nullptr;
    QLabel* styleText = nullptr;
};

// QColor::name() gives "#rrggbb" without the alpha, so a fully transparent colour has to be named
// explicitly or it would be painted solid.
QString cssColour(int32_t colour)
{
    const QColor c = resolvedColour(colour);
    return c.alpha() == 0 ? QStringLiteral("transparent") : c.name();
}

QFont fontOf(const QString& family, int size, int32_t style)
{
    QFont f(family.trimmed());
    // Qt accepts only point sizes above 0; with another value the font keeps its default size.
    if (size > 0)
        f.setPointSize(size);
    const FontStyle fs = fontStyleOf(style);
    // QFont takes weights from 1 to 1000, so a stored weight of 0 becomes 1.
    f.setWeight(QFont::Weight(std::clamp(fs.weight, 1, 1000)));
    f.setItalic(fs.italic);
    f.setUnderline(fs.underline);
    f.setStrikeOut(fs.strikeOut);
    return f;
}

// The widgets belong to their parent pages, and this object only points at them. It keeps a
// reference to the window, which must outlive it.
class DrawerPages final : public QObject, public OptionsPage {
public:
    explicit DrawerPages(OptionsWindow& window);
    void load(Settings& s) override;
    void take(Settings& s) override;

private:
    Settings& settings() { return m_w.context().settings; }
    QCheckBox* check(QWidget* parent, const char* name, const QString& text, uint8_t DrawerSettings::*field);
    QLineEdit* entry(QWidget* parent, const char* name, int maxLength);
    QRadioButton* radio(QGroupBox* group, const char* name, const QString& text, const QString& letter);
    void buildHead(QWidget* head);
    void buildNotes(QWidget* page);
    void buildLog(QWidget* page);
    QGroupBox* buildFont(QWidget* parent, FontFields& f, const QString& caption, const char* nameField,
                         const char* button, const char* spin, const char* styleField);

    void showFontSample(const FontFields& f, int size);
    void showStates(const Settings& s);
    void look();
    void pickIcon();
    void pickWallpaper();
    void pickFile(PictureField kind, QString DrawerSettings::*field, const QString& title, const QString& filters);
    void pickFolder(QLineEdit* field, const QString& title);
    void chooseFont(FontFields& f);
    void afterTimeUnits();

    OptionsWindow& m_w;
    // Filled by check() while the pages are built, then walked by load and take, so a box made
    // through check() needs no code of its own in either.
    std::vector<BoundCheck> m_checks;
    // Head.
    QLabel* m_namePrompt = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_icon = nullptr;
    QCheckBox *m_defaultIcon = nullptr, *m_noTheme = nullptr;
    // Notes.
    QCheckBox* m_useDefaultColors = nullptr;
    QLabel* m_noThemeString = nullptr;
    QGroupBox* m_colourGroup = nullptr;
    // In the order of drawerColourButtons(); load pairs the two lists by index.
    std::vector<QPushButton*> m_colourButtons;
    QGroupBox* m_dataGroup = nullptr;
    QWidget* m_docRow = nullptr;
    QLineEdit* m_docDir = nullptr;
    FontFields m_font{&DrawerSettings::fontName, &DrawerSettings::fontSize, &DrawerSettings::fontStyle};
    FontFields m_fFont{&DrawerSettings::fFontName, &DrawerSettings::fFontSize, &DrawerSettings::fFontStyle};
    QCheckBox *m_noWallpaper = nullptr, *m_defaultWallpaper = nullptr, *m_tileWallpaper = nullptr;
    QPushButton* m_wallpaper = nullptr;
    QLabel* m_wallpaperImage = nullptr;
    // Log.
    QLineEdit *m_logDesc = nullptr, *m_logDir = nullptr;
    QGroupBox* m_unitsAs = nullptr;
    QGroupBox* m_logRange = nullptr;
    QCheckBox *m_logTime = nullptr, *m_logExpense = nullptr, *m_timeIsTenths = nullptr;
    BoundDoubleSpinBox* m_rate = nullptr;
    QLabel* m_ratePrompt = nullptr;
};

// The controls are all created here, so load can fill any of them without testing for null.
DrawerPages::DrawerPages(OptionsWindow& window) : m_w(window)
{
    buildHead(window.page(QStringLiteral("HEAD")));
    buildNotes(window.page(QStringLiteral("NOTES")));
    buildLog(window.page(QStringLiteral("LOG")));
}

// Makes the box and, when a field is given, binds it. The field then holds 1 for ticked and 0 for
// unticked after take.
QCheckBox* DrawerPages::check(QWidget* parent, const char* name, const QString& text, uint8_t DrawerSettings::*field)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    if (field)
        m_checks.push_back({box, field});
    return box;
}

QLineEdit* DrawerPages::entry(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    attachOptionsEditMenu(e);
    return e;
}

// Ticks the radio of `letter` in the group; none when no radio has it, so a
// radio ticked for the previous drawer never stays.
void showLetter(QGroupBox* group, const QString& letter)
{
    // Qt won't let the ticked radio of an exclusive group be unticked by setChecked(false).
    // Exclusivity is therefore lifted while each radio is set, which allows a group with none
    // ticked.
    for (auto* r : group->findChildren<QRadioButton*>()) {
        r->setAutoExclusive(false);
        r->setChecked(r->property("kn_letter").toString() == letter);
        r->setAutoExclusive(true);
    }
}

// The letter of the ticked radio; empty when none is ticked.
QString checkedLetter(const QGroupBox* group)
{
    for (auto* r : group->findChildren<QRadioButton*>())
        if (r->isChecked())
            return r->property("kn_letter").toString();
    return {};
}

// The letter is kept as a property on the radio, where showLetter and checkedLetter find it, so
// the caption can change freely.
QRadioButton* DrawerPages::radio(QGroupBox* group, const char* name, const QString& text, const QString& letter)
{
    auto* r = new QRadioButton(text, group);
    r->setObjectName(QLatin1String(name));
    r->setProperty("kn_letter", letter);
    return r;
}

// ---- Head ------------------------------------------------------------------------

void DrawerPages::buildHead(QWidget* head)
{
    // The cast is not checked at run time: the window's pages must come with a QBoxLayout already
    // set.
    auto* l = static_cast<QBoxLayout*>(head->layout());
    m_namePrompt = new QLabel(QStringLiteral("Drawer name:"), head);
    m_namePrompt->setObjectName(QStringLiteral("NNAME:PROMPT"));
    // The limit of 36 characters is also what a theme file keeps of a drawer name.
    m_name = entry(head, "NS:NNAME", 36);
    m_name->setMinimumWidth(m_name->fontMetrics().averageCharWidth() * 25);
    m_namePrompt->setBuddy(m_name);
    m_icon = new QPushButton(head);
    m_icon->setObjectName(QStringLiteral("IMAGEICON"));
    m_icon->setToolTip(QStringLiteral("Click to change the icon"));
    m_icon->setIconSize(QSize(32, 32));
    m_icon->setFixedSize(44, 44);
    connect(m_icon, &QPushButton::clicked, this, &DrawerPages::pickIcon);
    m_defaultIcon = check(head, "NS:DEFAULTICON", QStringLiteral("Use default icon"), &DrawerSettings::defaultIcon);
    // Ticking stores the drawer at once. Unticking only restyles the page, and the change waits in
    // the box until the next take.
    connect(m_defaultIcon, &QCheckBox::clicked, this, [this](bool on) {
        look();
        if (on)
            m_w.storeDrawer();
    });
    m_noTheme = check(head, "NS:NOTHEME", QStringLiteral("No theme"), &DrawerSettings::noTheme);
    m_noTheme->setToolTip(
        QStringLiteral("Use the colors defines by your personal Windows theme. Wallpapers can still be selected."));
    // The order matters: the fields are taken first so other edits are in the record, then
    // setNoTheme changes it. Taking them afterwards could write old control values over that
    // change.
    connect(m_noTheme, &QCheckBox::clicked, this, [this](bool on) {
        m_w.takeFields();
        setNoTheme(settings(), on);
        m_w.storeDrawer(false);
    });
    l->addWidget(m_namePrompt);
    l->addWidget(m_name);
    l->addWidget(m_icon);
    l->addWidget(m_defaultIcon);
    l->addWidget(m_noTheme);
}

// ---- Notes tab --------------------------------------------------------------------

void DrawerPages::buildNotes(QWidget* page)
{
    auto* columns = new QHBoxLayout;
    static_cast<QBoxLayout*>(page->layout())->addLayout(columns);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    // Colours.
    auto* colours = left;
    m_useDefaultColors = check(page, "NS:USEDEFAULTCOLORS", QStringLiteral("Use default colors"),
                               &DrawerSettings::useDefaultColors);
    connect(m_useDefaultColors, &QCheckBox::clicked, this, [this](bool on) {
        // The page's edits are kept: they are stored before the record is
        // fetched again.
        m_w.storeDrawer();
        setDefaultColours(settings(), on, m_w.context().currentDrawer);
        m_w.storeDrawer(false);
    });
    m_noThemeString = new QLabel(QStringLiteral("All colors are set by Windows"), page);
    m_noThemeString->setObjectName(QStringLiteral("NOTHEMESTRING"));
    colours->addWidget(m_useDefaultColors);
    colours->addWidget(m_noThemeString);
    m_colourGroup = new QGroupBox(QStringLiteral("Colors"), page);
    m_colourGroup->setObjectName(QStringLiteral("COLORGROUP"));
    auto* cg = new QGridLayout(m_colourGroup);
    auto* transparent = check(m_colourGroup, "NS:BROWSETRANSPARENT", QStringLiteral("Transparent browse"),
                              &DrawerSettings::browseTransparent);
    transparent->setToolTip(QStringLiteral("Browse rows use transparent background with colored text."));
    // Only the styling follows the click; the value itself reaches the record through take.
    connect(transparent, &QCheckBox::clicked, this, [this] { look(); });
    cg->addWidget(transparent, 0, 0, 1, 4);
    int row = 1;
    // A start value that no caption is expected to equal, so the first group is handled as new
    // even if its name is empty.
    QString lastGroup = QStringLiteral("-");
    int col = 0;
    for (const ColourButton& b : drawerColourButtons()) {
        const QString group = QLatin1String(b.group);
        if (group != lastGroup) {
            // Leaves a row that is only partly filled; after a full row the counter has already
            // moved on.
            if (col != 0)
                ++row;
            col = 0;
            if (!group.isEmpty()) {
                auto* caption = new QLabel(group, m_colourGroup);
                QFont f = caption->font();
                f.setBold(true);
                caption->setFont(f);
                cg->addWidget(caption, row++, 0, 1, 6);
            }
            lastGroup = group;
        }
        auto* button = new QPushButton(m_colourGroup);
        button->setObjectName(QLatin1String(b.name));
        button->setFixedSize(36, 20);
        // The button keeps its own look: it shows the colour.
        button->setToolTip(QStringLiteral("NOFIX") + QLatin1String(b.label));
        auto* label = new QLabel(QLatin1String(b.label), m_colourGroup);
        label->setBuddy(button);
        // Each colour uses two grid columns, button then label. The third colour of a row has col
        // 2 and lands in columns 4 and 5, which is why a caption spans six.
        cg->addWidget(button, row, col * 2);
        cg->addWidget(label, row, col * 2 + 1);
        // A named group wraps after three colours, the unnamed one after two. Four colours in a
        // named group therefore take two rows, and the next group starts below the second.
        if (++col == 3 || (group.isEmpty() && col == 2)) {
            col = 0;
            ++row;
        }
        // The tab is copied into the handler, so it does not depend on the loop's reference b.
        connect(button, &QPushButton::clicked, this, [this, tab = b.tab] { m_w.editColours(tab); });
        m_colourButtons.push_back(button);
    }
    cg->setColumnStretch(5, 1);
    colours->addWidget(m_colourGroup);

    // Data to store.
    m_dataGroup = new QGroupBox(QStringLiteral("Data to store"), page);
    m_dataGroup->setObjectName(QStringLiteral("DATAGROUP"));
    auto* dg = new QGridLayout(m_dataGroup);
    const std::pair<const char*, uint8_t DrawerSettings::*> hides[] = {
        {"Disable contact data", &DrawerSettings::hideContact}, {"Disable note", &DrawerSettings::hideNote},
        {"Disable log", &DrawerSettings::hideLog}, {"Disable applications", &DrawerSettings::hideApplications},
        {"Disable image", &DrawerSettings::hideImage}, {"Disable encryption", &DrawerSettings::disableEncryption}};
    // Runs parallel to hides: entry i of both describes the same box, so they must be extended
    // together, along with the loop's count.
    const char* const names[] = {"NS:HIDECONTACT", "NS:HIDENOTE",  "NS:HIDELOG",
                                 "NS:HIDEAPPLICATIONS", "NS:HIDEIMAGE", "NS:DISABLEENCRYPTION"};
    for (int i = 0; i < 6; ++i) {
        QCheckBox* box = check(m_dataGroup, names[i], QLatin1String(hides[i].first), hides[i].second);
        dg->addWidget(box, i, 0);   // one column: the page fits a 1024-pixel screen
        // "Disable log" hides the log tab: the page is stored and shown again.
        if (hides[i].second == &DrawerSettings::hideLog)
            connect(box, &QCheckBox::clicked, this, [this] { m_w.storeDrawer(); });
        else
            connect(box, &QCheckBox::clicked, this, [this] { look(); });
    }
    right->addWidget(m_dataGroup);

    // Document folder.
    m_docRow = new QWidget(page);
    auto* dr = new QGridLayout(m_docRow);
    dr->setContentsMargins(0, 0, 0, 0);
    auto* docPrompt = new QLabel(QStringLiteral("Default document folder:"), m_docRow);
    docPrompt->setObjectName(QStringLiteral("DOCDIR:PROMPT"));
    m_docDir = entry(m_docRow, "NS:DOCDIR", 255);
    docPrompt->setBuddy(m_docDir);
    auto* docPick = new QPushButton(QStringLiteral(" Select folder"), m_docRow);
    docPick->setObjectName(QStringLiteral("LK:NS:DOCDIR"));
    // The line edit is passed to pickFolder, which the log folder's button shares.
    connect(docPick, &QPushButton::clicked, this,
            [this] { pickFolder(m_docDir, QStringLiteral("Select default document folder")); });
    auto* docImages = check(m_docRow, "NS:DOCDIRIMAGES", QStringLiteral("Images too"), &DrawerSettings::docDirImages);
    connect(docImages, &QCheckBox::clicked, this, [this] { look(); });
    dr->addWidget(docPrompt, 0, 0, 1, 3);
    dr->addWidget(m_docDir, 1, 0, 1, 3);
    dr->addWidget(docPick, 2, 0, Qt::AlignLeft);
    dr->addWidget(docImages, 2, 1, Qt::AlignLeft);
    dr->setColumnStretch(2, 1);
    right->addWidget(m_docRow);

    // Fonts.
    left->addWidget(buildFont(page, m_font, QStringLiteral("Note proportional font"), "NS:FONTNAME", "REDFONT:B",
                              "NS:FONTSIZE", "FONTSTYLETEXT"));
    left->addWidget(buildFont(page, m_fFont, QStringLiteral("Note / Calculator fixed pitch font"), "NS:FFONTNAME",
                              "REDLK:FFONT", "NS:FFONTSIZE", "FFONTSTYLETEXT"));
    left->addStretch();

    // Wallpaper.
    auto* wallpaper = new QGroupBox(QStringLiteral("Wallpaper"), page);
    wallpaper->setObjectName(QStringLiteral("WALLPAPERGROUP"));
    auto* wl = new QGridLayout(wallpaper);
    m_noWallpaper = check(wallpaper, "NS:NOWALLPAPER", QStringLiteral("No wallpaper"), &DrawerSettings::noWallpaper);
    // Same order as the "No theme" box: take the edits, let the rule change the record, then store
    // it without reading the boxes first.
    connect(m_noWallpaper, &QCheckBox::clicked, this, [this](bool on) {
        m_w.takeFields();
        setNoWallpaper(settings().ns, on);
        m_w.storeDrawer(false);
    });
    m_defaultWallpaper = check(wallpaper, "NS:DEFAULTWALLPAPER", QStringLiteral("Use default wallpaper"),
                               &DrawerSettings::defaultWallpaper);
    m_tileWallpaper = check(wallpaper, "NS:TILEWALLPAPER", QStringLiteral("Tile wallpaper"),
                            &DrawerSettings::tileWallpaper);
    // Storing here lets the wallpaper shown follow the new switch, since these handlers don't
    // change the record themselves.
    for (QCheckBox* box : {m_defaultWallpaper, m_tileWallpaper})
        connect(box, &QCheckBox::clicked, this, [this] { m_w.storeDrawer(); });
    m_wallpaper = new QPushButton(wallpaper);
    m_wallpaper->setObjectName(QStringLiteral("WALLPAPER"));
    m_wallpaper->setToolTip(QStringLiteral("NOFIXClick to change the wallpaper"));
    m_wallpaper->setFixedSize(84, 64);
    m_wallpaperImage = new QLabel(m_wallpaper);
    m_wallpaperImage->setObjectName(QStringLiteral("WALLPAPER:IMAGE"));
    // Leaves a rim of 4 pixels inside the 84 by 64 button: 4 + 76 + 4 and 4 + 56 + 4.
    m_wallpaperImage->setGeometry(4, 4, 76, 56);
    // The picture is stretched to fill the label and does not keep its proportions.
    m_wallpaperImage->setScaledContents(true);
    // Without this the label would receive the clicks meant for the button beneath it.
    m_wallpaperImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_wallpaper, &QPushButton::clicked, this, &DrawerPages::pickWallpaper);
    wl->addWidget(m_noWallpaper, 0, 0);
    wl->addWidget(m_defaultWallpaper, 1, 0);
    wl->addWidget(m_tileWallpaper, 2, 0);
    // The picture below the boxes: the page's right column stays narrow
    // enough for a 1024-pixel screen.
    wl->addWidget(m_wallpaper, 3, 0, Qt::AlignLeft);
    wl->setColumnStretch(0, 1);
    right->addWidget(wallpaper);
    right->addStretch();
}

// Builds the controls for one font and stores them in f. The handlers keep a reference to f, so it
// must be a member that lives as long as this object, as m_font and m_fFont do.
QGroupBox* DrawerPages::buildFont(QWidget* parent, FontFields& f, const QString& caption, const char* nameField,
                                  const char* button, const char* spin, const char* styleField)
{
    auto* group = new QGroupBox(caption, parent);
    auto* g = new QGridLayout(group);
    f.sample = new QLabel(group);
    f.sample->setObjectName(QLatin1String(nameField));
    f.sample->setMinimumHeight(28);
    f.sample->setAutoFillBackground(false);
    auto* choose = new QPushButton(QStringLiteral("Font..."), group);
    choose->setObjectName(QLatin1String(button));
    choose->setToolTip(QStringLiteral("Choose note display font"));
    connect(choose, &QPushButton::clicked, this, [this, &f] { chooseFont(f); });
    f.sizeSpin = new BoundSpinBox(group);
    f.sizeSpin->setObjectName(QLatin1String(spin));
    // Set before valueChanged is connected. Changing the range can move the value, and
    // showFontSample would then use f.styleText, which does not exist yet.
    f.sizeSpin->setRange(kFontSizeMin, kFontSizeMax);
    // Typing "12" reports the value once the entry is finished, not first a 1 and then a 12.
    f.sizeSpin->setKeyboardTracking(false);
    attachOptionsEditMenu(f.sizeSpin);
    connect(f.sizeSpin, &QSpinBox::valueChanged, this, [this, &f](int size) { showFontSample(f, size); });
    f.styleText = new QLabel(group);
    f.styleText->setObjectName(QLatin1String(styleField));
    auto* sizePrompt = new QLabel(QStringLiteral("Font size:"), group);
    sizePrompt->setBuddy(f.sizeSpin);
    g->addWidget(f.sample, 0, 0, 1, 3);
    g->addWidget(choose, 0, 3);
    g->addWidget(sizePrompt, 1, 0);
    g->addWidget(f.sizeSpin, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Text style:"), group), 1, 2, Qt::AlignRight);
    g->addWidget(f.styleText, 1, 3);
    g->setColumnStretch(2, 1);
    return group;
}

// ---- Log tab ----------------------------------------------------------------------

void DrawerPages::buildLog(QWidget* page)
{
    auto* grid = new QGridLayout;
    static_cast<QBoxLayout*>(page->layout())->addLayout(grid);
    static_cast<QBoxLayout*>(page->layout())->addStretch();

    auto* descPrompt = new QLabel(QStringLiteral("Default &log description:"), page);
    m_logDesc = entry(page, "NS:LOGDESC", 255);
    descPrompt->setBuddy(m_logDesc);
    auto* evalDesc = check(page, "NS:EVALLOGDESC", QStringLiteral("Default description is an e&xpression"),
                           &DrawerSettings::evalLogDesc);
    auto* dirPrompt = new QLabel(QStringLiteral("Log document &folder:"), page);
    m_logDir = entry(page, "NS:LOGDIR", 255);
    dirPrompt->setBuddy(m_logDir);
    auto* dirPick = new QPushButton(QStringLiteral(" Select folder"), page);
    dirPick->setObjectName(QStringLiteral("LK:REDLOGDIR"));
    connect(dirPick, &QPushButton::clicked, this,
            [this] { pickFolder(m_logDir, QStringLiteral("Select default log document directory")); });
    auto* dirImages = check(page, "NS:LOGDIRIMAGES", QStringLiteral("&Images too"), &DrawerSettings::logDirImages);
    for (QCheckBox* box : {evalDesc, dirImages})
        connect(box, &QCheckBox::clicked, this, [this] { look(); });
    grid->addWidget(descPrompt, 0, 0);
    grid->addWidget(m_logDesc, 0, 1, 1, 2);
    grid->addWidget(evalDesc, 1, 1, 1, 2);
    grid->addWidget(dirPrompt, 2, 0);
    grid->addWidget(m_logDir, 2, 1);
    grid->addWidget(dirPick, 2, 2);
    grid->addWidget(dirImages, 3, 1, 1, 2);

    m_unitsAs = new QGroupBox(QStringLiteral("Time units as"), page);
    m_unitsAs->setObjectName(QStringLiteral("NS:UNITSAS"));
    auto* ul = new QVBoxLayout(m_unitsAs);
    const char* const units[][3] = {{"UNITSAS:T", "&Time", "T"}, {"UNITSAS:H", "&Hours", "H"},
                                    {"UNITSAS:M", "&Miles", "M"}, {"UNITSAS:K", "&Kilometers", "K"}};
    // Each row holds the object name, the caption and the letter stored in the record.
    for (const auto& u : units) {
        QRadioButton* r = radio(m_unitsAs, u[0], QLatin1String(u[1]), QLatin1String(u[2]));
        ul->addWidget(r);
        // The fields are taken before setUnitsAs applies the letter, and afterTimeUnits then
        // checks the combination and may show a refusal.
        connect(r, &QRadioButton::clicked, this, [this, letter = QString(QLatin1String(u[2]))] {
            m_w.takeFields();
            setUnitsAs(settings().ns, letter);
            afterTimeUnits();
        });
    }
    auto* boxes = new QVBoxLayout;
    // The field's sense is inverted against its name: 1 means time is disabled, and showStates
    // reads 0 as time being on. logExpense works the same way.
    m_logTime = check(page, "NS:LOGTIME", QStringLiteral("&Disable time"), &DrawerSettings::logTime);
    m_logExpense = check(page, "NS:LOGEXPENSE", QStringLiteral("Disable ex&penses"), &DrawerSettings::logExpense);
    m_timeIsTenths = check(page, "NS:TIMEISTENTHS", QStringLiteral("&Units have one decimal place"),
                           &DrawerSettings::timeIsTenths);
    auto* logDocument = check(page, "NS:LOGDOCUMENT", QStringLiteral("Disa&ble document"), &DrawerSettings::logDocument);
    auto* logPicture = check(page, "NS:LOGPICTURE", QStringLiteral("Disable ima&ge"), &DrawerSettings::logPicture);
    // Both boxes bear on which units are allowed, so they go through the same check as the unit
    // radios.
    for (QCheckBox* box : {m_logTime, m_timeIsTenths})
        connect(box, &QCheckBox::clicked, this, [this] {
            m_w.takeFields();
            afterTimeUnits();
        });
    // The rule for the rate runs on the record first; showStates then greys the rate and shows 0
    // when expenses are off.
    connect(m_logExpense, &QCheckBox::clicked, this, [this] {
        m_w.takeFields();
        expenseRate(settings().ns);
        showStates(settings());
        look();
    });
    for (QCheckBox* box : {logDocument, logPicture})
        connect(box, &QCheckBox::clicked, this, [this] { look(); });
    for (QCheckBox* box : {m_logTime, m_logExpense, m_timeIsTenths, logDocument, logPicture})
        boxes->addWidget(box);
    boxes->addStretch();

    m_logRange = new QGroupBox(QStringLiteral("Default log display date range"), page);
    m_logRange->setObjectName(QStringLiteral("NS:LOGRANGE"));
    // Wide enough for its caption.
    m_logRange->setMinimumWidth(m_logRange->fontMetrics().horizontalAdvance(m_logRange->title()) + 40);
    auto* rl = new QVBoxLayout(m_logRange);
    const char* const ranges[][3] = {
        {"LOGRANGE:A", "&All", "A"}, {"LOGRANGE:Y", "&Year", "Y"}, {"LOGRANGE:M", "Mo&nth", "M"}};
    for (const auto& r : ranges) {
        QRadioButton* b = radio(m_logRange, r[0], QLatin1String(r[1]), QLatin1String(r[2]));
        rl->addWidget(b);
        // Nothing is set here by letter: take finds the ticked radio and passes it to
        // chooseLogRange. Only the radio colours need refreshing.
        connect(b, &QRadioButton::clicked, this, [this] {
            m_w.takeFields();
            setRadioColors(m_logRange, Look::of(settings(), settings().ns.id));
        });
    }
    auto* options = new QHBoxLayout;
    options->addWidget(m_unitsAs);
    options->addLayout(boxes);
    options->addWidget(m_logRange);
    options->addStretch();
    grid->addLayout(options, 4, 0, 1, 3);

    m_ratePrompt = new QLabel(QStringLiteral("Default expense rat&e:"), page);   // Alt R is the reset button
    m_rate = new BoundDoubleSpinBox(page);
    m_rate->setObjectName(QStringLiteral("NS:RATE"));
    m_rate->setDecimals(2);
    // The limit is kept in hundredths, like the stored rate, and the box works in whole units with
    // two decimals, hence the division by 100.
    m_rate->setRange(-double(kRateLimit) / 100.0, double(kRateLimit) / 100.0);
    m_rate->setGroupSeparatorShown(true);
    m_rate->setAlignment(Qt::AlignRight);
    m_rate->setMinimumWidth(m_rate->fontMetrics().horizontalAdvance(QStringLiteral("-9,999,999.99")) + 40);
    attachOptionsEditMenu(m_rate);
    m_ratePrompt->setBuddy(m_rate);
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(m_rate);
    rateRow->addStretch();
    grid->addWidget(m_ratePrompt, 5, 0);
    grid->addLayout(rateRow, 5, 1, 1, 2);

    auto* reset = new QPushButton(QStringLiteral("&Reset log browse format column widths to defaul values"), page);
    reset->setObjectName(QStringLiteral("BROWSERESET"));
    // Clears the layouts in the record only; there is nothing on this page to redraw for it.
    connect(reset, &QPushButton::clicked, this, [this] {
        m_w.takeFields();
        clearLogLayouts(settings().ns);
    });
    grid->addWidget(reset, 6, 0, 1, 3, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
}

// ---- Showing and taking the record ----------------------------------------------------

void DrawerPages::load(Settings& s)
{
    const DrawerSettings& ns = s.ns;
    // The last drawer number is the system drawer: its name appears in the prompt instead of an
    // edit field, and the icon, data and document folder choices are hidden.
    const bool system = ns.id == kDrawerCount;
    m_name->setText(ns.nName);
    m_name->setVisible(!system);
    m_namePrompt->setText(system ? QStringLiteral("Drawer name:   ") + ns.nName.trimmed()
                                 : QStringLiteral("Drawer name:"));
    m_defaultIcon->setVisible(!system);
    m_dataGroup->setVisible(!system);
    m_docRow->setVisible(!system);
    // Only 1 counts as ticked. A stored 2 shows as unticked and is written back as 0 by the next
    // take.
    for (const BoundCheck& c : m_checks)
        c.box->setChecked(ns.*c.field == 1);
    m_docDir->setText(ns.docDir);
    for (FontFields* f : {&m_font, &m_fFont}) {
        // The signal is held so the sample is drawn once, by the call below. That call uses the
        // box's own value, so a stored size outside the range is shown, and later taken, as the
        // nearest bound.
        const QSignalBlocker hold(f->sizeSpin);
        f->sizeSpin->setValue(ns.*f->size);
        showFontSample(*f, f->sizeSpin->value());
    }
    m_logDesc->setText(ns.logDesc);
    m_logDir->setText(ns.logDir);
    showLetter(m_logRange, shownLogRange(ns.logRange));
    {
        const QSignalBlocker hold(m_rate);
        // The rate is stored in hundredths: 1250 is shown as 12.50.
        m_rate->setValue(double(ns.rate) / 100.0);
    }
    m_icon->setIcon(iconFor(ns.icon));
    // The label gets an empty pixmap when wallpaper is switched off or the picture can't be
    // loaded, so the previous drawer's picture does not linger.
    const LoadedPicture wallpaper = loadPicture(ns.wallpaper);
    m_wallpaperImage->setPixmap(ns.noWallpaper == 1 || !wallpaper.ok() ? QPixmap()
                                                                        : QPixmap::fromImage(wallpaper.image));
    for (size_t i = 0; i < m_colourButtons.size(); ++i)
        bgColorButton(m_colourButtons[i], ns.*drawerColourButtons()[i].field);
    showStates(s);
}

// The controls that follow the record's switches: hidden, greyed, the units.
void DrawerPages::showStates(const Settings& s)
{
    const DrawerSettings& ns = s.ns;
    const bool noTheme = ns.noTheme == 1;
    m_colourGroup->setVisible(!noTheme);
    m_useDefaultColors->setVisible(!noTheme);
    m_noThemeString->setVisible(noTheme);
    m_colourGroup->setEnabled(ns.useDefaultColors == 0);
    // The radios compare their letter exactly, so padding in the stored text has to go first.
    showLetter(m_unitsAs, ns.unitsAs.trimmed());
    m_logTime->setChecked(ns.logTime == 1);
    m_timeIsTenths->setChecked(ns.timeIsTenths == 1);
    const bool timeOn = ns.logTime == 0;
    m_unitsAs->setEnabled(timeOn);
    m_timeIsTenths->setEnabled(timeOn);
    const bool expenses = ns.logExpense == 0;
    m_rate->setEnabled(expenses);
    m_ratePrompt->setEnabled(expenses);
    // The zero is not just for show: the next take reads the box and stores a rate of 0. The
    // signal is held because this is not an edit by the user.
    if (!expenses) {
        const QSignalBlocker hold(m_rate);
        m_rate->setValue(0);
    }
    // The arrow cursor marks the cases in which pickWallpaper and pickIcon ignore a click, so
    // these tests should change together with theirs.
    const bool wallpaperFixed = ns.noWallpaper == 1 || ns.defaultWallpaper == 1;
    m_wallpaper->setCursor(wallpaperFixed ? Qt::ArrowCursor : Qt::PointingHandCursor);
    m_icon->setCursor(ns.defaultIcon == 1 || ns.id == kDrawerCount ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

// Copies the controls into s.ns. Colours, pictures, font names and font styles are left out
// because no control here holds them; they are changed in the record itself.
void DrawerPages::take(Settings& s)
{
    DrawerSettings& ns = s.ns;
    // Drawer 9's rows that are hidden hold what was loaded.
    for (const BoundCheck& c : m_checks)
        ns.*c.field = c.box->isChecked() ? 1 : 0;
    ns.docDir = m_docDir->text().trimmed();
    // Must come after the loop over the boxes: for the system drawer it overrides what the hidden
    // icon box gave, and the name stays as loaded.
    if (ns.id != kDrawerCount)
        ns.nName = m_name->text();
    else
        ns.defaultIcon = 1;   // drawer 9 always shows its own icon
    // "No theme" wins: with both boxes ticked, useDefaultColors ends up 0.
    if (ns.noTheme == 1)
        ns.useDefaultColors = 0;
    ns.fontSize = m_font.sizeSpin->value();
    ns.fFontSize = m_fFont.sizeSpin->value();
    ns.logDesc = m_logDesc->text();
    ns.logDir = m_logDir->text().trimmed();
    // With no radio ticked the record keeps its letter, so a stored letter that matches no radio
    // is not wiped out.
    if (const QString units = checkedLetter(m_unitsAs); !units.isEmpty())
        ns.unitsAs = units;
    // load shows the range through shownLogRange, so the ticked letter need not be the stored
    // text. chooseLogRange decides what the record gets.
    if (const QString range = checkedLetter(m_logRange); !range.isEmpty())
        chooseLogRange(ns, range);
    // Rounded, not cut off: 0.29 * 100 is 28.999999999999996 in a double, which truncation would
    // store as 28 instead of 29.
    ns.rate = DecimalCents(std::llround(m_rate->value() * 100.0));
}

// ---- Handlers -------------------------------------------------------------------------

void DrawerPages::look()
{
    Settings& s = settings();
    checkBoxState(&m_w, Look::of(s, s.ns.id));
}

// The size comes as an argument because the spin box can hold one that is not in the record yet;
// family, style and colours come from the record.
void DrawerPages::showFontSample(const FontFields& f, int size)
{
    const DrawerSettings& ns = settings().ns;
    f.sample->setText(ns.*f.name);
    f.sample->setFont(fontOf(ns.*f.name, size, ns.*f.style));
    // kTransparent is tested before the lookup, so that background does not depend on how
    // resolvedColour treats it.
    f.sample->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; }")
                                .arg(cssColour(ns.fg), ns.bg == kTransparent ? QStringLiteral("transparent")
                                                                              : cssColour(ns.bg)));
    f.styleText->setText(fontStyleText(ns.*f.style));
}

// Changes the record directly and then brings the spin box and sample in line. A cancelled dialog
// leaves the font as it was.
void DrawerPages::chooseFont(FontFields& f)
{
    // Brings the size in the spin box into the record, from which the dialog's starting font is
    // made.
    m_w.takeFields();
    DrawerSettings& ns = settings().ns;
    // The last argument tells the helper whether this is the fixed pitch font, found by comparing
    // the member pointer.
    QFont font = fontForDialog(ns.*f.name, ns.*f.size, ns.*f.style, f.name == &DrawerSettings::fFontName);
    if (!drawerPageDialogs().font || !drawerPageDialogs().font(&m_w, QStringLiteral("Choose note display font"), font))
        return;
    ns.*f.name = font.family().left(31);
    // pointSize() is -1 for a font sized in pixels, which the clamp turns into the smallest size.
    ns.*f.size = std::clamp(font.pointSize(), kFontSizeMin, kFontSizeMax);
    ns.*f.style = storedFontStyle(font);
    const QSignalBlocker hold(f.sizeSpin);
    f.sizeSpin->setValue(ns.*f.size);
    showFontSample(f, ns.*f.size);
}

void DrawerPages::pickIcon()
{
    // The button stays enabled while the default icon is in use, so the click has to be dropped
    // here. The system drawer's icon can't be changed at all.
    if (m_defaultIcon->isChecked() || settings().ns.id == kDrawerCount)
        return;
    pickFile(PictureField::Icon, &DrawerSettings::icon, QStringLiteral("Select the normal icon"),
             QStringLiteral("All Files (*.*);;Icon files (*.ico);;BMP files (*.bmp);;GIF files (*.gif);;JPG files (*.jpg)"));
}

void DrawerPages::pickWallpaper()
{
    if (m_noWallpaper->isChecked() || m_defaultWallpaper->isChecked())
        return;
    pickFile(PictureField::Wallpaper, &DrawerSettings::wallpaper, QStringLiteral("Select Wallpaper"),
             QStringLiteral("All Files (*.*);;BMP files (*.bmp);;GIF files (*.gif);;JPG files (*.jpg)"));
}

// A picture file into the theme folder and the field; the drawer is stored
// (and shows the picture) when one was taken.
void DrawerPages::pickFile(PictureField kind, QString DrawerSettings::*field, const QString& title,
                           const QString& filters)
{
    // Edits on the page go into the record before the dialog opens, because the store below uses
    // the record and not the controls.
    m_w.takeFields();
    const QString chosen = drawerPageDialogs().file(&m_w, title, appPaths().themePath, filters);
    DrawerSettings& ns = settings().ns;
    const PicturePick pick = pickPicture(kind, ns.*field, chosen, appPaths().themePath);
    if (!pick.refusal.isEmpty())
        myMessage(pick.refusal, pick.refusalCaption, QStringLiteral("ICON:Exclamation"));
    // Assigned even when nothing was chosen or the file was refused, so pickPicture has to return
    // the present value in those cases.
    ns.*field = pick.value;
    if (pick.changed)
        m_w.storeDrawer(false);
}

void DrawerPages::pickFolder(QLineEdit* field, const QString& title)
{
    m_w.takeFields();
    const QString chosen = drawerPageDialogs().folder(&m_w, title, field->text().trimmed());
    // An empty result means the dialog was cancelled, and the field keeps its text.
    if (chosen.isEmpty())
        return;
    const SettingsEnvironment env = settingsEnvironment();
    // Uses the environment's own shortening when it has one, otherwise shortens against the
    // current directory.
    field->setText(env.shortenPath ? env.shortenPath(chosen) : shortenPathToFolder(chosen, QDir::currentPath()));
    // setText changes only the control, so the fields are taken again to bring the new folder into
    // the record.
    m_w.takeFields();
}

// Expects the fields to have been taken already. timeUnits may correct the record, and the
// controls are updated before the refusal appears, so the user sees the corrected choice behind
// the message.
void DrawerPages::afterTimeUnits()
{
    Settings& s = settings();
    const TimeUnitsState state = timeUnits(s.ns);
    showStates(s);
    if (state.refused)
        myMessage(timeUnitsRefusal(), timeUnitsRefusalCaption(), QStringLiteral("ICON:Exclamation"));
    setRadioColors(m_unitsAs, Look::of(s, s.ns.id));
    look();
}

} // namespace

// The window must already have its HEAD, NOTES and LOG pages, since the constructor builds into
// them straight away.
std::unique_ptr<OptionsPage> makeDrawerPages(OptionsWindow& window)
{
    return std::make_unique<DrawerPages>(window);
}

} // namespace kn
