#pragma once
// The options window (drawer page and e-mail page, the nine drawer buttons,
// OK saves, Cancel forgets), the colour window with its live sample, the
// chart of standard colours and the theme import/export window.
#include "core/startup/ui/selectcolor.h"
#include "exchange/options/colourgroup.h"
#include "exchange/options/optionsrules.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace kn {

class Context;

// What the options and colour windows need from above: Src:CallHelpDoc,
// which opens the help document of that base name. Empty: the help buttons
// are disabled.
struct OptionsServices {
    std::function<void(Context&, const QString& document)> helpDoc;
};
OptionsServices& optionsServices();

// The right-click menu "Cut|Copy|Paste|Delete|Select All" of an entry or a
// spin of the options window; the chosen item acts on the field's whole value.
void attachOptionsEditMenu(QWidget* field);
// What the menu's item does to the field.
void optionsEditMenuAction(QWidget* field, const QString& item);

// Spins of the options window: a number outside the range may be typed, and
// stays on screen with the spin's message when the spin is left (the window
// kit's typed fields), rather than being refused key by key or brought into
// the range in silence.
template <class Base>
class BoundSpin : public Base {
public:
    explicit BoundSpin(QWidget* parent = nullptr) : Base(parent) {}
    QValidator::State validate(QString& text, int& pos) const override
    {
        const QValidator::State state = Base::validate(text, pos);
        if (state != QValidator::Invalid)
            return state;
        bool ok = false;
        this->locale().toDouble(number(text), &ok);
        return ok ? QValidator::Intermediate : state;
    }

private:
    QString number(QString text) const
    {
        if (!this->prefix().isEmpty() && text.startsWith(this->prefix()))
            text.remove(0, this->prefix().size());
        if (!this->suffix().isEmpty() && text.endsWith(this->suffix()))
            text.chop(this->suffix().size());
        return text.trimmed();
    }
};
using BoundSpinBox = BoundSpin<QSpinBox>;
using BoundDoubleSpinBox = BoundSpin<QDoubleSpinBox>;

// A page builder of the options window: it fills one or more of the window's
// pages (see OptionsWindow::page) once, shows the edited drawer's record and
// the settings group whenever a drawer page loads, and puts its controls'
// values back into them (the update step) before the window stores the
// edited drawer, switches drawer or page, or saves.
class OptionsPage {
public:
    virtual ~OptionsPage() = default;
    virtual void load(Settings& s) = 0;
    virtual void take(Settings& s) = 0;
};

// Win:Config on the caller's context, window-modal to parent; mode 1 opens
// on the e-mail page. `done` runs once the window closed.
QDialog* openOptionsWindow(Context& ctx, QWidget* parent, int mode, std::function<void()> done);

class OptionsWindow final : public QDialog {
    Q_OBJECT
public:
    OptionsWindow(Context& ctx, int mode, QWidget* parent);

    void showDrawer(int drawer);
    void showEmailPage();
    void pressOk();
    void pressCancel();
    int editedDrawer() const;
    bool onEmailPage() const;
    QTabWidget* drawerTabs() const { return m_tabs; }
    Context& context() const { return m_ctx; }

    // A page for a builder to fill, with a QVBoxLayout (made at the first
    // call): the tabs of the drawer page "NOTES", "LOG", "DATESAPPS",
    // "CONTACTOPS", "GLOBAL", and the e-mail page "EMAIL"; "HEAD", the row
    // above the tabs, has a QHBoxLayout.
    QWidget* page(const QString& name) const;
    void addPage(std::unique_ptr<OptionsPage> page);
    // The update step: the controls' values into the buffer and the group; a
    // value typed into a spin is first brought into the spin's range.
    void takeFields();
    // Config:StoreDrawer: the controls into the buffer (unless a handler
    // changed the buffer after its own update step), the buffer into its
    // queue record, and the page shown again from it.
    void storeDrawer(bool takeFirst = true);
    // Config:EditColors: the colour window on page `tab` (1..5); after its OK
    // that page's colours are stored.
    void editColours(int tab);
    void pressHelp();

protected:
    void changeEvent(QEvent* e) override;

private:
    void build();
    void loadDrawerPage();
    void importExport();

    Context& m_ctx;
    LogLayoutSnapshot m_snapshot;
    bool m_loadingPage = false;   // a drawer's page is being shown
    QStackedWidget* m_pages = nullptr;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_head = nullptr;
    QPushButton* m_help = nullptr;
    QList<QPushButton*> m_drawerButtons;
    QWidget* m_emailPage = nullptr;
    std::vector<std::unique_ptr<OptionsPage>> m_builders;
};

// Win:OptionColors: edits `group` on page `tab`; done(0) after OK, done(1)
// otherwise. The group is the caller's: it takes the values only after OK.
class ColourWindow final : public QDialog {
    Q_OBJECT
public:
    ColourWindow(const Settings& s, const QString& drawerName, ColourGroup& group, int tab, QWidget* parent);
    void refreshSample();
    QPushButton* colourButton(const char* field) const;
    // The help button opens this (disabled while empty).
    void setHelp(std::function<void()> helpDoc);
    // The colour buttons' dialog: the program's, given by the window that opens this one.
    ColourChoice colourDialog;
    // Escape and the close box: as Cancel (result 1).
    void reject() override;

private:
    void chooseColour(int32_t ColourGroup::*field, const QString& caption);

    ColourGroup& m_group;
    TransparentBoxes m_boxes;
    QString m_listFont;
    int m_listFontSize = 0;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_sample = nullptr;
    QCheckBox *m_borderT = nullptr, *m_noteT = nullptr, *m_uncatT = nullptr;
    QPushButton* m_help = nullptr;
    std::function<void()> m_helpDoc;
};

// Paints a colour button: "T" on a transparent button for -1, else the colour.
void bgColorButton(QPushButton* button, int32_t colour);

// Win:ColorTest: the chart of standard colours, a window of its own.
QWidget* openColourChart();

// Win:ImportExportNSettings for the options window's edited drawer.
QDialog* openThemeWindow(Settings& s, int drawer, const QString& themeDir, QWidget* parent,
                         std::function<void()> done);

} // namespace kn
