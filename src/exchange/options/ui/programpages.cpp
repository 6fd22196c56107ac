/*
 * Fills four pages of the options window (calendar, contacts, system, e-mail) and moves values
 * between their controls and the registry settings. The constructor finds the pages by object
 * name, builds the controls, then runs load and refresh, so the pages must exist in the window
 * beforehand. load copies settings to controls, take copies them back, and refresh redraws what is
 * only shown: day colours, font sample and sun values. Most button handlers run take first, so
 * that what follows works from the values on screen. Chosen colours and the list font go straight
 * into the settings, which are their only store.
 */
#include "exchange/options/ui/programpages.h"

#include "core/look/lookrules.h"
#include "core/look/message.h"
#include "core/look/themefiles.h"
#include "core/registry/context.h"
#include "core/settings/drawerlook.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "core/startup/ui/selectcolor.h"
#include "core/util/ui/typedfield.h"
#include "exchange/email/ui/emailwindows.h"
#include "exchange/options/colourgroup.h"
#include "exchange/options/drawerpagerules.h"
#include "exchange/options/ui/optionswindows.h"
#include "platform/clock.h"
#include "platform/picture.h"
#include "platform/ui/systemcolour.h"
#include "platform/durablefile.h"

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace kn {

namespace {

// Builds a spin from the number's row in the specification table: no decimals gives a whole-number
// spin, otherwise a double spin. The caller gets the common base class, so spinValue and
// setSpinValue have to find the kind again by a cast.
QAbstractSpinBox* makeSpin(ProgramNumber n, QWidget* parent)
{
    const ProgramNumberSpec& s = programNumberSpec(n);
    QAbstractSpinBox* box = nullptr;
    if (s.decimals == 0) {
        auto* b = new BoundSpinBox(parent);
        b->setRange(int(s.min), int(s.max));
        box = b;
    } else {
        auto* b = new BoundDoubleSpinBox(parent);
        b->setDecimals(s.decimals);
        b->setRange(s.min, s.max);
        box = b;
    }
    box->setObjectName(QLatin1String(s.control));
    // Days to keep and days to repeat: a value not above 0 stands for 120
    // and 1 days; the spin shows it as soon as it is left.
    if (n == ProgramNumber::DaysToPurge || n == ProgramNumber::FutureDays) {
        // A blank record with both day counts at 0 makes programNumberShown give its substitute
        // value. The spin's replacement thus comes from the same rule that load uses, and the
        // numbers are not written a second time here.
        RegistrySettings none;
        none.daysToPurge = 0;
        none.futureDays = 0;
        showWhenNotPositive(box, int(programNumberShown(n, none)));
    }
    box->setMinimumWidth(s.decimals > 0 ? 120 : 80);
    box->setMaximumWidth(s.decimals > 0 ? 130 : 90);
    // The sun graphic adjustment has no edit menu.
    if (n != ProgramNumber::SunOffset)
        if (auto* edit = box->findChild<QLineEdit*>())
            attachEditMenu(edit);
    return box;
}

// The setting's value for a spin, including text still being typed: interpretText turns the
// pending text into the value without waiting for the focus to leave. It may emit valueChanged,
// which for the list font size runs fontSamples and so comes back here with the value already
// settled.
double spinValue(QAbstractSpinBox* box)
{
    if (!typedFieldRefusal(box))   // a text it cannot take leaves the value as it was
        box->interpretText();
    if (auto* d = qobject_cast<QDoubleSpinBox*>(box))
        return d->value();
    // The cast without a check holds because makeSpin creates only two kinds of spin, and the
    // double one was handled above. A third kind would need its own branch here and in
    // setSpinValue.
    return static_cast<QSpinBox*>(box)->value();
}

void setSpinValue(QAbstractSpinBox* box, double v)
{
    if (auto* d = qobject_cast<QDoubleSpinBox*>(box))
        d->setValue(v);
    else
        static_cast<QSpinBox*>(box)->setValue(int(v));
}

// The object name is how a control is found with findChild, so it has to stay as it is when the
// layout changes. The length limit also cuts text that is set from code, not only what is typed.
QLineEdit* makeEntry(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    attachEditMenu(e);
    return e;
}

QPushButton* lookupButton(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedWidth(32);
    return b;
}

QLabel* named(QLabel* label, const char* name)
{
    label->setObjectName(QLatin1String(name));
    return label;
}

// The current folder is read at each call, so the same path can come out differently once the
// process has changed its folder. Blanks around the path are dropped first.
QString shortened(const QString& path)
{
    return shortenPathToFolder(path.trimmed(), QDir::currentPath());
}

// A style sheet needs a real colour name, so the transparent marker is drawn as white. Only the
// drawing changes; the setting keeps the marker.
QString colourCss(int32_t colour)
{
    return resolvedColour(colour == kTransparent ? kWhite : colour).name();
}

// A non-blocking file or folder dialog; `chosen` gets the name when one is taken.
void openFileDialog(QWidget* parent, const QString& caption, const QString& start, const QString& filters,
                    bool folder, std::function<void(const QString&)> chosen)
{
    auto* d = new QFileDialog(parent, caption, start, filters);
    // open returns at once and no caller keeps the pointer, so the dialog has to delete itself
    // when it closes.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setFileMode(folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
    if (folder)
        d->setOption(QFileDialog::ShowDirsOnly);
    // The parent is the connection's context: once it is gone the callback is no longer called.
    // Other objects the callback uses may go earlier, which is why the callers hold them in a
    // QPointer.
    QObject::connect(d, &QFileDialog::fileSelected, parent, std::move(chosen));
    d->open();
}

} // namespace

// One set of services for the whole program, made at the first call. manageDates must be filled in
// before the window is built, because its button is enabled or disabled at that time; playSound is
// looked up at each test.
ProgramPageServices& programPageServices()
{
    static ProgramPageServices services;
    return services;
}

// The window owns the returned object as its child, so the caller must not delete it.
// programPagesOf finds the same object again later.
ProgramPages* fillProgramPages(Context& ctx, QWidget* window)
{
    return new ProgramPages(ctx, window);
}

// Looks only at the window's direct children, which is where the constructor puts the object. Null
// comes back for a null window and for one whose pages were not filled.
ProgramPages* programPagesOf(QWidget* window)
{
    return window ? window->findChild<ProgramPages*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Each page is optional: one that is not found is skipped, and load, take and the drawing methods
// test a control of that page before they touch it. load has to come before refresh, because the
// font sample takes its size from the spin and writes it into the settings.
ProgramPages::ProgramPages(Context& ctx, QWidget* window) : QObject(window), m_ctx(ctx), m_window(window)
{
    colourDialog = colourChoiceOf(m_ctx.program(), m_window);
    // The format the saved column widths were made for. take compares with it and does not update
    // it: opened with 0 and switched to 1, each take resets the columns again; switched back to 0,
    // take leaves them alone.
    m_contactFormatAtOpen = ctx.settings.registry.contactFormat;
    if (auto* tab = window->findChild<QWidget*>(QStringLiteral("DATESAPPS")))
        buildCalendar(tab);
    if (auto* tab = window->findChild<QWidget*>(QStringLiteral("CONTACTOPS")))
        buildContacts(tab);
    if (auto* tab = window->findChild<QWidget*>(QStringLiteral("GLOBAL")))
        buildSystem(tab);
    // The e-mail page is reached through its server entry, because buildEmail is what gives the
    // page its final object name.
    if (auto* server = window->findChild<QLineEdit*>(QStringLiteral("MYSERVER")))
        buildEmail(server->parentWidget());
    load();
    refresh();
}

// ---- Building ------------------------------------------------------------------

void ProgramPages::buildCalendar(QWidget* tab)
{
    auto* root = new QGridLayout(tab);
    auto* form = new QFormLayout;
    for (auto [n, label] : {std::pair{ProgramNumber::DaysToPurge, "&Default days appointments should be saved:"},
                            std::pair{ProgramNumber::FutureDays, "Default number of days to &repeat:"},
                            std::pair{ProgramNumber::TimeStep, "Time s&pin button minutes to increment:"}}) {
        // The array is indexed by the enum value, so each spin has a fixed place whichever page it
        // is on. Numbers without a spin, such as the mail port, which is a text entry, are skipped
        // by the null test in load and take.
        m_numbers[size_t(n)] = makeSpin(n, tab);
        form->addRow(QLatin1String(label), m_numbers[size_t(n)]);
    }
    root->addLayout(form, 0, 0);

    m_manageDates = new QPushButton(QStringLiteral("Manage all dates"), tab);
    m_manageDates->setObjectName(QStringLiteral("MANAGEDAYS"));
    m_manageDates->setEnabled(bool(programPageServices().manageDates));
    connect(m_manageDates, &QPushButton::clicked, this, [this] {
        take();
        if (!programPageServices().manageDates)
            return;
        // The dates window may report back after the options window has closed and taken this
        // object with it. The QPointer is null by then and the refresh is left out.
        programPageServices().manageDates(m_ctx, m_window, [p = QPointer(this)] {
            if (p)
                p->refresh();
        });
    });
    root->addWidget(m_manageDates, 1, 0, Qt::AlignLeft);

    auto* soundRow = new QHBoxLayout;
    soundRow->addWidget(new QLabel(QStringLiteral("Alarm sound file:"), tab));
    m_sound = makeEntry(tab, "PLAYSOUND", 250);
    soundRow->addWidget(m_sound, 1);
    auto* lookup = lookupButton(tab, "LOOKUPFILE:PLAYSOUND");
    soundRow->addWidget(lookup);
    auto* test = new QPushButton(QStringLiteral("Test alarm"), tab);
    test->setObjectName(QStringLiteral("TESTSOUND"));
    soundRow->addWidget(test);
    root->addLayout(soundRow, 3, 0, 1, 2);
    connect(m_sound, &QLineEdit::editingFinished, this, &ProgramPages::soundTyped);
    connect(lookup, &QPushButton::clicked, this, [this] {
        take();
        openFileDialog(m_window, QStringLiteral("Select Sound File"), appPaths().themePath,
                       QStringLiteral("WAV Files (*.WAV *.wav);;All Files (*)"), false,
                       [p = QPointer(this)](const QString& f) {
                           if (p)
                               p->chooseSoundFile(f);
                       });
    });
    connect(test, &QPushButton::clicked, this, &ProgramPages::testSound);

    // The day colours.
    auto* colourSide = new QVBoxLayout;
    m_defaultDays = new QCheckBox(QStringLiteral("Use default colors"), tab);
    m_defaultDays->setObjectName(QStringLiteral("USEDEFAULTDAYS"));
    colourSide->addWidget(m_defaultDays);
    m_dayColours = new QGroupBox(QStringLiteral("Colors"), tab);
    m_dayColours->setObjectName(QStringLiteral("APPOINTMENTCOLORS"));
    auto* grid = new QGridLayout(m_dayColours);
    // One table row gives the button, prompt, dialog title and settings field of a day colour.
    // calendarColours walks the same table with the same index, so the prompts and buttons must
    // stay in table order.
    const auto& fields = dayColourFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const DayColourField& f = fields[i];
        m_dayPrompts[i] = new QLabel(QLatin1String(f.prompt), m_dayColours);
        m_dayButtons[i] = new QPushButton(m_dayColours);
        m_dayButtons[i]->setObjectName(QLatin1String(f.control));
        m_dayButtons[i]->setFixedSize(40, 20);
        grid->addWidget(m_dayButtons[i], int(i), 0);
        grid->addWidget(m_dayPrompts[i], int(i), 1);
        const QString caption = QLatin1String(f.caption);
        // The handler keeps a pointer to the settings field, not the colour, so each click starts
        // the dialog from the colour set at that moment.
        connect(m_dayButtons[i], &QPushButton::clicked, this, [this, field = f.field, caption] {
            take();
            if (!colourDialog)
                return;
            // The answer comes later, when this object may be gone, hence the QPointer. The colour
            // is stored at once and only then drawn; take does not touch the day colours, so no
            // later step would bring it into the settings.
            colourDialog(m_ctx.settings.registry.*field, caption, [self = QPointer(this), field](int32_t colour) {
                if (!self)
                    return;
                self->m_ctx.settings.registry.*field = colour;
                self->calendarColours();
            });
        });
    }
    grid->setVerticalSpacing(2);
    colourSide->addWidget(m_dayColours);
    // Ticking the box applies the default colours to the settings themselves. Unticking only
    // enables the colour buttons again; the colours held before are not kept here and do not come
    // back.
    connect(m_defaultDays, &QCheckBox::toggled, this, [this](bool on) {
        // Only the day colours change: the drawer shown keeps its record.
        m_ctx.settings.registry.useDefaultDays = on ? 1 : 0;
        if (on)
            applyDefaultDayColours(m_ctx.settings.registry);
        m_dayColours->setEnabled(!on);
        calendarColours();
    });

    // The fixed sample month.
    auto* sample = new QWidget(tab);
    sample->setObjectName(QStringLiteral("SAMPLEMONTH"));
    auto* sg = new QGridLayout(sample);
    sg->setSpacing(1);
    auto* caption = named(new QLabel(sampleMonthCaption(), sample), "WORKINGDATE");
    caption->setAlignment(Qt::AlignCenter);
    sg->addWidget(caption, 0, 0, 1, 7);
    const char* const heads[] = {"S", "M", "T", "W", "T", "F", "S"};
    for (int c = 0; c < 7; ++c) {
        auto* h = new QLabel(QLatin1String(heads[c]), sample);
        h->setAlignment(Qt::AlignCenter);
        sg->addWidget(h, 1, c);
    }
    // Grid row 0 holds the caption and row 1 the weekday letters, so a day in sample row 0 goes to
    // grid row 2. The labels are appended in the order of sampleMonth, and calendarColours pairs
    // label and day by that index.
    for (const SampleDay& d : sampleMonth()) {
        auto* l = new QLabel(QString::number(d.day), sample);
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumWidth(24);
        if (d.today)
            l->setObjectName(QStringLiteral("ACTIVEDAY"));
        sg->addWidget(l, d.row + 2, d.column);
        m_sampleDays.append(l);
    }
    root->addWidget(sample, 2, 0, Qt::AlignLeft | Qt::AlignTop);
    colourSide->addStretch();
    // The colours take rows 0 to 2 of the right column, beside the numbers, the dates button and
    // the sample month. The sound row lies below them in row 3 across both columns, and the empty
    // row 4 takes the spare height.
    root->addLayout(colourSide, 0, 1, 3, 1);
    root->setRowStretch(4, 1);
}

void ProgramPages::buildContacts(QWidget* tab)
{
    auto* root = new QVBoxLayout(tab);
    auto* group = new QGroupBox(QStringLiteral("Contact browse format"), tab);
    group->setObjectName(QStringLiteral("CONTACTFORMAT"));
    auto* gl = new QVBoxLayout(group);
    m_contactFormat[0] = new QRadioButton(QStringLiteral("&Last name, First name"), group);
    m_contactFormat[1] = new QRadioButton(QStringLiteral("Last name, &First name, city,state, zip"), group);
    for (int i = 0; i < 2; ++i) {
        // The radio names count from 1 and the setting from 0: RADIO1 stands for contactFormat 0
        // and RADIO2 for 1. The mail application radios follow the same pattern.
        m_contactFormat[i]->setObjectName(QStringLiteral("CONTACTFORMAT:RADIO%1").arg(i + 1));
        gl->addWidget(m_contactFormat[i]);
    }
    root->addWidget(group);
    m_autoFormat = new QCheckBox(QStringLiteral("&Auto contact formatting"), tab);
    m_autoFormat->setObjectName(QStringLiteral("AUTOFORMAT"));
    root->addWidget(m_autoFormat);
    auto* reset = new QPushButton(QStringLiteral("Reset contacts browse column widths to default"), tab);
    reset->setObjectName(QStringLiteral("CONTACTSFORMATBUTTON"));
    connect(reset, &QPushButton::clicked, this, [this] {
        // Run before the reset, so that the reset sees the format now chosen on the page and not
        // the one stored last.
        take();
        resetContactFormat(m_ctx.settings.registry);
    });
    root->addWidget(reset, 0, Qt::AlignLeft);
    root->addStretch();
}

void ProgramPages::buildSystem(QWidget* tab)
{
    auto* root = new QHBoxLayout(tab);
    auto* left = new QVBoxLayout;

    auto* list = new QGroupBox(QStringLiteral("List box"), tab);
    auto* lg = new QGridLayout(list);
    lg->addWidget(new QLabel(QStringLiteral("Font name:"), list), 0, 0);
    m_listFont = named(new QLabel(list), "LNOTEFONTNAME");
    lg->addWidget(m_listFont, 0, 1);
    auto* chooseList = lookupButton(list, "LK:FFONT:2");
    lg->addWidget(chooseList, 0, 2);
    lg->addWidget(new QLabel(QStringLiteral("Font size:"), list), 1, 0);
    m_numbers[size_t(ProgramNumber::ListFontSize)] = makeSpin(ProgramNumber::ListFontSize, list);
    lg->addWidget(m_numbers[size_t(ProgramNumber::ListFontSize)], 1, 1, Qt::AlignLeft);
    m_listFontStyle = named(new QLabel(list), "LFONTSTYLETEXT");
    lg->addWidget(m_listFontStyle, 2, 1);
    lg->setColumnStretch(1, 1);
    left->addWidget(list);
    // The cast is right only while the specification gives the list font size no decimals; with
    // decimals makeSpin would build a double spin. The connection is made after both font labels
    // exist, since fontSamples writes to them.
    connect(static_cast<QSpinBox*>(m_numbers[size_t(ProgramNumber::ListFontSize)]), &QSpinBox::valueChanged, this,
            [this] { fontSamples(); });
    connect(chooseList, &QPushButton::clicked, this, [this] {
        take();
        const RegistrySettings& r = m_ctx.settings.registry;
        QFont start(r.lNoteFontName, r.lNoteFontSize);
        const FontStyle fs = fontStyleOf(r.lNoteFontStyle);
        // A stored weight outside 100 to 900 is brought to the nearest end before the cast, so 0
        // becomes 100 and 1000 becomes 900. fontSamples does the same, so dialog and sample agree.
        start.setWeight(QFont::Weight(std::clamp(fs.weight, 100, 900)));
        start.setItalic(fs.italic);
        start.setUnderline(fs.underline);
        start.setStrikeOut(fs.strikeOut);
        auto* d = new QFontDialog(start, m_window);
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setWindowTitle(QStringLiteral("Choose list font"));
        connect(d, &QFontDialog::fontSelected, this, [this](const QFont& f) {
            RegistrySettings& reg = m_ctx.settings.registry;
            reg.lNoteFontName = f.family().left(31);
            // A font measured in pixels reports a point size of -1; the clamp turns that into the
            // smallest allowed size instead of storing it.
            reg.lNoteFontSize = std::clamp(f.pointSize(), kFontSizeMin, kListFontSizeMax);
            reg.lNoteFontStyle = fontStyleValue({int(f.weight()), f.italic(), f.underline(), f.strikeOut()});
            // Name and style have to be stored before this line, because a changed size makes the
            // spin run fontSamples at once, which reads them from the settings. The direct call
            // after it covers an unchanged size, for which the spin sends no signal.
            setSpinValue(m_numbers[size_t(ProgramNumber::ListFontSize)], reg.lNoteFontSize);
            fontSamples();
        });
        d->open();
    });

    auto* lines = new QFormLayout;
    for (auto [n, label] : {std::pair{ProgramNumber::MouseWheel, "&Lines to scroll with mouse wheel:"},
                            std::pair{ProgramNumber::ExtraLineHeight, "E&xtra Line Height:"}}) {
        m_numbers[size_t(n)] = makeSpin(n, tab);
        lines->addRow(QLatin1String(label), m_numbers[size_t(n)]);
    }
    left->addLayout(lines);

    auto* global = new QGroupBox(QStringLiteral("Global defaults"), tab);
    auto* gg = new QGridLayout(global);
    struct PathRow {
        // A reference to the member pointer, so the loop below fills m_appDir, m_folderApp and
        // m_imageDir through the table. The rows are const, but the pointers they refer to can
        // still be assigned.
        QLineEdit*& entry;
        const char* name;
        const char* button;
        const char* label;
        const char* caption;
        bool folder;
    };
    const PathRow rows[] = {
        {m_appDir, "DEFAULTAPPDIR", "LK:DEFAULTAPPDIR", "&Default application folder:",
         "Select default application folder", true},
        {m_folderApp, "FOLDERAPP", "FOLDERAPP:LOOKUPFILE", "3rd &party folder application:",
         "Select New Folder Application", false},
        {m_imageDir, "DEFAULTIMAGEDIR", "IMAGEDIR:LOOKUP", "Default &image folder:", "Select image folder", true},
    };
    int row = 0;
    for (const PathRow& p : rows) {
        p.entry = makeEntry(global, p.name, 255);
        // Narrow enough for the page to fit a 1024 x 768 screen; wider screens stretch it.
        p.entry->setMinimumWidth(100);
        auto* label = new QLabel(QLatin1String(p.label), global);
        label->setBuddy(p.entry);
        gg->addWidget(label, row, 0);
        gg->addWidget(p.entry, row, 1);
        auto* b = lookupButton(global, p.button);
        gg->addWidget(b, row, 2);
        // The handlers run long after the local table is gone, so they capture a copy of the
        // pointer and never the row.
        QLineEdit* entry = p.entry;
        connect(entry, &QLineEdit::editingFinished, this, [entry] { entry->setText(shortened(entry->text())); });
        const QString caption = QLatin1String(p.caption);
        const bool folder = p.folder;
        connect(b, &QPushButton::clicked, this, [this, entry, caption, folder] {
            take();
            const QString filters = folder ? QString() : QStringLiteral("All Files (*);;Applications (*.exe)");
            // Only the application folder's dialog starts from the path in its entry; the other
            // two start in the current folder.
            const QString start = entry == m_appDir ? entry->text() : QStringLiteral("./");
            openFileDialog(m_window, caption, start, filters, folder, [entry = QPointer(entry)](const QString& f) {
                if (entry)
                    entry->setText(shortened(f));
            });
        });
        ++row;
    }
    gg->addWidget(new QLabel(QStringLiteral("Application screen font name:"), global), row, 0);
    // Until take runs, this label is where a newly chosen screen font is kept: the dialog writes
    // its text and take reads it back. Any extra wording in the label would end up in the setting.
    m_screenFont = named(new QLabel(global), "SCREENFONT");
    gg->addWidget(m_screenFont, row, 1);
    auto* chooseScreen = lookupButton(global, "SCREENFONT:2");
    gg->addWidget(chooseScreen, row++, 2);
    gg->addWidget(new QLabel(QStringLiteral("(Program restart required to see changes)"), global), row++, 0, 1, 3);
    m_noSkype = new QCheckBox(QStringLiteral(" Disable all CallTo:// operations"), global);
    m_noSkype->setObjectName(QStringLiteral("NOSKYPE"));
    gg->addWidget(m_noSkype, row++, 0, 1, 3);
    gg->setColumnStretch(1, 1);
    left->addWidget(global);
    left->addStretch();
    root->addLayout(left, 3);
    connect(chooseScreen, &QPushButton::clicked, this, [this] {
        auto* d = new QFontDialog(m_window);
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setWindowTitle(QStringLiteral("Application screen font name"));
        // Only the typeface is taken; it shows from the next start.
        connect(d, &QFontDialog::fontSelected, this, [this](const QFont& f) { m_screenFont->setText(f.family().left(31)); });
        d->open();
    });

    auto* sun = new QGroupBox(QStringLiteral("Sunrise / sunset"), tab);
    auto* sf = new QGridLayout(sun);
    m_usDaylight = new QCheckBox(QStringLiteral("&US daylight savings time"), sun);
    m_usDaylight->setObjectName(QStringLiteral("USDAYLIGHT"));
    sf->addWidget(m_usDaylight, 0, 0, 1, 2);
    // Rows are counted as they are used, since a note takes a row of its own. Longitude and
    // latitude fill rows 1 to 4, the zone and the graphic adjustment 5 and 6, so the five
    // read-only values begin at row 7.
    row = 1;
    for (auto [n, label, note] : {std::tuple{ProgramNumber::SunLong, "Lon&gitude:", "East positive, West negative"},
                                  std::tuple{ProgramNumber::SunLat, "La&titude:", "North positive, South negative"},
                                  std::tuple{ProgramNumber::Utc, "GMT Time &zone:", ""},
                                  std::tuple{ProgramNumber::SunOffset, "Sun graphic adjustment:", ""}}) {
        m_numbers[size_t(n)] = makeSpin(n, sun);
        auto* l = new QLabel(QLatin1String(label), sun);
        l->setBuddy(m_numbers[size_t(n)]);
        sf->addWidget(l, row, 0);
        sf->addWidget(m_numbers[size_t(n)], row++, 1);
        // A note spans both columns, so the numbers' column stays narrow.
        if (*note)
            sf->addWidget(new QLabel(QLatin1String(note), sun), row++, 0, 1, 2, Qt::AlignRight);
    }
    const char* const valueNames[] = {"Current Date:", "GMT Date:", "System Time:", "GMT Time:", "System Time Zone:"};
    const char* const valueControls[] = {"SUNDATE", "SUNGMTDATE", "SUNTIME", "SUNGMTTIME", "SUNZONE"};
    // refresh fills these labels by index, so the order of the names here and of the texts there
    // must stay the same.
    for (int i = 0; i < 5; ++i) {
        sf->addWidget(new QLabel(QLatin1String(valueNames[i]), sun), row, 0);
        m_sunValues[i] = named(new QLabel(sun), valueControls[i]);
        sf->addWidget(m_sunValues[i], row++, 1);
    }
    sf->setRowStretch(row, 1);
    root->addWidget(sun, 2);
}

void ProgramPages::buildEmail(QWidget* page)
{
    // The window made the page with its five entries; they move into this layout.
    m_server = page->findChild<QLineEdit*>(QStringLiteral("MYSERVER"));
    m_port = page->findChild<QLineEdit*>(QStringLiteral("MYEMAILPORT"));
    m_from = page->findChild<QLineEdit*>(QStringLiteral("MYFROM"));
    m_helo = page->findChild<QLineEdit*>(QStringLiteral("MYHELO"));
    m_user = page->findChild<QLineEdit*>(QStringLiteral("AUTHUSER"));
    // Nothing has been removed from the page yet, so an incomplete one keeps its own layout. The
    // mail radio buttons are not made either, and load and take use the first of them to tell
    // whether to handle this page.
    if (!m_server || !m_port || !m_from || !m_helo || !m_user)
        return;
    // The old captions are not reused: the new form makes its own. Left in place they would stay
    // on the page without a layout to position them.
    for (QLabel* old : page->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    // Qt does not give a widget a second layout while it still has one. Deleting the layout leaves
    // the entries alive, as they are children of the page and not of the layout.
    delete page->layout();
    page->setObjectName(QStringLiteral("EMAIL"));
    auto* root = new QVBoxLayout(page);
    root->addWidget(new QLabel(QStringLiteral("These options control the ability to send email from Kestrelon"), page));
    auto* app = new QGroupBox(QStringLiteral("Mail application"), page);
    app->setObjectName(QStringLiteral("USEDEFAULTMAIL"));
    auto* al = new QHBoxLayout(app);
    m_mailApp[0] = new QRadioButton(QStringLiteral("&Windows default mail"), app);
    m_mailApp[1] = new QRadioButton(QStringLiteral("&Internal mail"), app);
    for (int i = 0; i < 2; ++i) {
        m_mailApp[i]->setObjectName(QStringLiteral("USEDEFAULTMAIL:RADIO%1").arg(i + 1));
        al->addWidget(m_mailApp[i]);
    }
    al->addStretch();
    root->addWidget(app);

    auto* smtp = new QGroupBox(QStringLiteral(" Internal mail application settings"), page);
    auto* form = new QFormLayout(smtp);
    m_server->setMaxLength(255);
    m_from->setMaxLength(255);
    m_helo->setMaxLength(80);
    m_user->setMaxLength(35);
    m_port->setMaxLength(6);
    // A port outside 1 to 65535 stays for correction with its message; a blank is the default 25.
    checkNumberField(m_port, 1, 65535, true);
    m_port->setMaximumWidth(90);
    // Puts the default into a blank entry as soon as it is left. The number comes from
    // smtpPortFromText, which take uses as well, so what is shown and what is stored cannot
    // differ.
    connect(m_port, &QLineEdit::editingFinished, this, [this] {
        if (m_port->text().trimmed().isEmpty())
            m_port->setText(QString::number(smtpPortFromText(QString())));
    });
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(m_port);
    portRow->addWidget(new QLabel(QStringLiteral("(default = 25)"), smtp));
    portRow->addStretch();
    form->addRow(QStringLiteral("SMTP ser&ver:"), m_server);
    auto* portLabel = new QLabel(QStringLiteral("SMTP &port:"), smtp);
    portLabel->setBuddy(m_port);
    form->addRow(portLabel, portRow);
    form->addRow(QStringLiteral("&From:"), m_from);
    form->addRow(QStringLiteral("&Helo:"), m_helo);
    form->addRow(QStringLiteral("&User Name:"), m_user);
    root->addWidget(smtp);
    // The security group belongs to the window and is optional. It must be added again when
    // present, because the layout that placed it has just been deleted.
    if (auto* security = page->findChild<QGroupBox*>(QStringLiteral("SMTPSECURITYGROUP")))
        root->addWidget(security);
    root->addWidget(new QLabel(QStringLiteral("The internal mail client requires a connection to your SMTP server."), page));
    auto* note = new QLabel(QStringLiteral("Leave the user name blank when your server needs no log-on. The password is "
                                           "asked for once per run, kept in memory only, and asked for again after "
                                           "the options are saved."),
                            page);
    note->setWordWrap(true);
    root->addWidget(note);
    root->addStretch();
}

// ---- Values ----------------------------------------------------------------------

void ProgramPages::load()
{
    const RegistrySettings& r = m_ctx.settings.registry;
    for (ProgramNumber n : kProgramNumbers)
        if (QAbstractSpinBox* box = m_numbers[size_t(n)])
            setSpinValue(box, programNumberShown(n, r));
    if (m_sound) {
        m_sound->setText(r.playSound);
        // Without the blocker, ticking the box here would run its handler, which applies the
        // default colours to the settings while they are only being shown. The handler's other
        // work, enabling or disabling the colour group, is therefore done by hand below.
        const QSignalBlocker block(m_defaultDays);
        m_defaultDays->setChecked(r.useDefaultDays == 1);
        m_dayColours->setEnabled(r.useDefaultDays != 1);
    }
    if (m_autoFormat) {
        m_contactFormat[r.contactFormat == 1 ? 1 : 0]->setChecked(true);
        m_autoFormat->setChecked(r.autoFormat == 1);
    }
    if (m_listFont) {
        m_appDir->setText(r.defaultAppDir);
        m_folderApp->setText(r.folderApp);
        m_imageDir->setText(r.defaultImageDir);
        m_screenFont->setText(r.screenFont);
        m_noSkype->setChecked(r.noSkype == 1);
        m_usDaylight->setChecked(r.usDaylight == 1);
    }
    if (m_mailApp[0]) {
        m_mailApp[r.useDefaultMail == 1 ? 1 : 0]->setChecked(true);
        m_server->setText(r.myServer);
        m_port->setText(QString::number(int(programNumberShown(ProgramNumber::SmtpPort, r))));
        m_from->setText(r.myFrom);
        m_helo->setText(r.myHelo);
        m_user->setText(r.authUser);
    }
}

// Stores the values on screen, whether or not a field has been left yet. It can be called
// repeatedly and at any time; controls of a page that was not built leave their settings alone.
void ProgramPages::take()
{
    RegistrySettings& r = m_ctx.settings.registry;
    for (ProgramNumber n : kProgramNumbers)
        if (QAbstractSpinBox* box = m_numbers[size_t(n)])
            setProgramNumber(n, r, spinValue(box));
    if (m_sound) {
        r.playSound = acceptedSoundFile(m_sound->text(), r.playSound);
        r.useDefaultDays = m_defaultDays->isChecked() ? 1 : 0;
    }
    if (m_autoFormat) {
        r.contactFormat = m_contactFormat[1]->isChecked() ? 1 : 0;
        r.autoFormat = m_autoFormat->isChecked() ? 1 : 0;
        // The list's saved columns belong to the format they were made for.
        if (r.contactFormat != m_contactFormatAtOpen)
            resetContactFormat(r);
    }
    if (m_listFont) {
        // Shortened here as well, because the entry's own shortening runs only when it is left,
        // and take may come while the text is still being typed.
        r.defaultAppDir = shortened(m_appDir->text());
        r.folderApp = shortened(m_folderApp->text());
        r.defaultImageDir = shortened(m_imageDir->text());
        r.screenFont = m_screenFont->text().left(31);
        r.noSkype = m_noSkype->isChecked() ? 1 : 0;
        r.usDaylight = m_usDaylight->isChecked() ? 1 : 0;
    }
    if (m_mailApp[0]) {
        r.useDefaultMail = m_mailApp[1]->isChecked() ? 1 : 0;
        if (!typedFieldRefusal(m_port)) {   // a port it cannot take leaves the setting as it was
            const int port = smtpPortFromText(m_port->text());
            // The entry is rewritten with the number that gets stored, so a blank turns into the
            // default on screen too.
            m_port->setText(QString::number(port));
            // The cast loses nothing for a port within the entry's limits, since 65535 is also the
            // largest value of 16 bits.
            r.myEmailPort = uint16_t(port);
        }
        r.myServer = m_server->text().trimmed();
        r.myFrom = m_from->text().trimmed();
        r.myHelo = m_helo->text().trimmed();
        r.authUser = m_user->text().trimmed();
    }
}

// The sun values are those of the moment of the call and do not run on by themselves. All five
// come from a single clock reading, so local and GMT values belong together; the zone has two
// decimals, so 5.5 hours reads 5.50.
void ProgramPages::refresh()
{
    calendarColours();
    fontSamples();
    if (m_sunValues[0]) {
        const SunPageValues v = sunPageValues(m_ctx.program().clock().now());
        m_sunValues[0]->setText(formatDate(v.localDate, u"D17"));
        m_sunValues[1]->setText(formatDate(v.gmtDate, u"D17"));
        m_sunValues[2]->setText(formatTime(v.localTime, u"T7"));
        m_sunValues[3]->setText(formatTime(v.gmtTime, u"T7"));
        m_sunValues[4]->setText(QString::number(v.zoneHours, 'f', 2));
    }
}

// Redraws prompts, buttons and sample month from the settings, not from the controls, so a new
// colour has to be stored before this is called. Each style sheet is replaced as a whole, and
// nothing of the former colour remains.
void ProgramPages::calendarColours()
{
    if (!m_sound)
        return;
    const RegistrySettings& r = m_ctx.settings.registry;
    const int32_t screenText = m_ctx.settings.ns.screenText;
    const auto& fields = dayColourFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const int32_t colour = r.*fields[i].field;
        // The selected day's colour is a back colour: its prompt shows it so,
        // as the sample does, where pale text would not read.
        if (fields[i].field == &RegistrySettings::currentDayColor)
            m_dayPrompts[i]->setStyleSheet(QStringLiteral("background: %1; color: %2; padding: 0 2px;")
                                               .arg(colourCss(colour), colourCss(screenText)));
        else
            m_dayPrompts[i]->setStyleSheet(QStringLiteral("color: %1;").arg(colourCss(colour)));
        // The window's look makes buttons flat; a border keeps the colour drawn.
        m_dayButtons[i]->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid #808080; }"
                                                      "QPushButton:disabled { border: 1px dotted #a0a0a0; }")
                                           .arg(colourCss(colour)));
    }
    const auto& days = sampleMonth();
    for (qsizetype i = 0; i < m_sampleDays.size(); ++i) {
        const SampleDay& d = days[size_t(i)];
        QString css = QStringLiteral("color: %1;").arg(colourCss(sampleDayColour(r, d)));
        // Today's cell keeps the text colour set above and also gets the selected day's colour as
        // its background, the same field that is drawn as a background on its prompt.
        if (d.today)
            css += QStringLiteral("background: %1; border: 1px solid %2;")
                       .arg(colourCss(r.currentDayColor), colourCss(screenText));
        m_sampleDays[i]->setStyleSheet(css);
    }
}

// Shows the list font's name, style and look on the labels. It also stores the size from the spin,
// so each step of the spin reaches the settings at once, without waiting for take.
void ProgramPages::fontSamples()
{
    if (!m_listFont)
        return;
    RegistrySettings& r = m_ctx.settings.registry;
    r.lNoteFontSize = int32_t(spinValue(m_numbers[size_t(ProgramNumber::ListFontSize)]));
    m_listFont->setText(r.lNoteFontName);
    QFont f(r.lNoteFontName, r.lNoteFontSize);
    const FontStyle fs = fontStyleOf(r.lNoteFontStyle);
    f.setWeight(QFont::Weight(std::clamp(fs.weight, 100, 900)));
    f.setItalic(fs.italic);
    f.setUnderline(fs.underline);
    f.setStrikeOut(fs.strikeOut);
    m_listFont->setFont(f);
    m_listFontStyle->setText(fontStyleText(r.lNoteFontStyle));
}

// ---- Sound -------------------------------------------------------------------------

void ProgramPages::soundTyped()
{
    const QString typed = m_sound->text().trimmed();
    if (!typed.isEmpty() && !isWavFileName(typed))
        myMessage(QStringLiteral("Sound file must be a WAV file."), QStringLiteral("Unsuported sound type"));
}

void ProgramPages::chooseSoundFile(const QString& chosen)
{
    QString& setting = m_ctx.settings.registry.playSound;
    // A copy, because setting is a reference to the stored name and is overwritten below, while
    // updateFile still needs the earlier name.
    const QString kept = setting;
    if (!isWavFileName(chosen)) {
        myMessage(QStringLiteral("Sound file must be a WAV file."), QStringLiteral("Unsuported sound type"));
        m_sound->setText(kept);
        return;
    }
    QString field = chosen;
    // The theme folder is created before updateFile is handed its path, as it may not exist yet.
    makePathDurably(appPaths().themePath);
    setting = updateFile(kept, field, appPaths().themePath, {}, QDir::currentPath());
    // The entry shows the name updateFile returned, not the one picked in the dialog. take reads
    // the entry, so leaving the picked path there would offer it as a new value for the setting.
    m_sound->setText(setting);
}

// Plays the sound that is on the page now, saved or not: take brings the typed name in, and the
// shortened result is shown again. Without a name or a playing service nothing is played, but the
// settings are updated all the same.
void ProgramPages::testSound()
{
    take();
    RegistrySettings& r = m_ctx.settings.registry;
    if (!r.playSound.isEmpty())
        r.playSound = shortened(r.playSound);
    m_sound->setText(r.playSound);
    const auto& play = programPageServices().playSound;
    if (!play || r.playSound.isEmpty())
        return;
    // A copy of the name, so that the second playing 600 milliseconds later uses the same file
    // even if the setting has changed meanwhile. The service is looked up again then, as it may
    // have been emptied.
    const QString file = r.playSound;
    play(file);
    m_ctx.program().clock().singleShot(600, this, [file] {
        if (programPageServices().playSound)
            programPageServices().playSound(file);
    });
}

} // namespace kn
