#pragma once
// The options window's program settings pages: the appointment options
// (drawer 8), the contact options (drawer 2), the system defaults (drawer 9)
// and the e-mail page. They edit the context's settings group; the window's
// OK writes it with the drawer records, its Cancel forgets it.
//
//   kn::fillProgramPages(ctx, optionsWindow);                 // once, when built
//   kn::programPagesOf(optionsWindow)->take();                // the update step
//   kn::programPagesOf(optionsWindow)->refresh();             // a page refresh
#include "core/startup/ui/selectcolor.h"
#include "exchange/options/programsettings.h"

#include <QObject>

#include <functional>

class QAbstractSpinBox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace kn {

class Context;

// What the pages reach above the exchange area. An empty entry shows its
// button disabled (the sound test then plays nothing).
struct ProgramPageServices {
    // "Manage all dates": the appointments browse on the caller's context.
    std::function<void(Context&, QWidget* parent, std::function<void()> done)> manageDates;
    // The reminder sound player.
    std::function<void(const QString& file)> playSound;
};
ProgramPageServices& programPageServices();

class ProgramPages final : public QObject {
    Q_OBJECT
public:
    // Fills the tabs "DATESAPPS", "CONTACTOPS" and "GLOBAL" and the e-mail
    // page (the page holding "MYSERVER") of `window`, and loads them.
    ProgramPages(Context& ctx, QWidget* window);

    // The group into the controls, with the load rules for stored bad values.
    void load();
    // The controls into the group: typed numbers outside their range are
    // brought to the nearest bound and shown so; a refused sound name is not
    // taken; a changed contact format resets the contact list's layout.
    void take();
    // The calendar colours and the system page's clock values.
    void refresh();

    // The name a sound-file dialog returned: a WAV file is copied into the
    // theme folder and the field names the copy; any other file is refused
    // with a message and the previous name returns.
    void chooseSoundFile(const QString& chosen);
    // "Test alarm": plays the sound file twice, 0.6 s apart.
    void testSound();

    // The colour dialog (the program's by default).
    ColourChoice colourDialog;

private:
    void buildCalendar(QWidget* tab);
    void buildContacts(QWidget* tab);
    void buildSystem(QWidget* tab);
    void buildEmail(QWidget* page);
    void calendarColours();
    void fontSamples();
    void soundTyped();

    Context& m_ctx;
    QWidget* m_window;
    QAbstractSpinBox* m_numbers[kProgramNumbers.size()] = {};
    // Calendar.
    QLineEdit* m_sound = nullptr;
    QCheckBox* m_defaultDays = nullptr;
    QGroupBox* m_dayColours = nullptr;
    QPushButton* m_dayButtons[10] = {};
    QLabel* m_dayPrompts[10] = {};
    QList<QLabel*> m_sampleDays;
    QPushButton* m_manageDates = nullptr;
    // Contacts.
    QRadioButton* m_contactFormat[2] = {};
    QCheckBox* m_autoFormat = nullptr;
    int16_t m_contactFormatAtOpen = 0;
    // System.
    QLabel* m_listFont = nullptr;
    QLabel* m_listFontStyle = nullptr;
    QLineEdit *m_appDir = nullptr, *m_folderApp = nullptr, *m_imageDir = nullptr;
    QLabel* m_screenFont = nullptr;
    QCheckBox *m_noSkype = nullptr, *m_usDaylight = nullptr;
    QLabel* m_sunValues[5] = {};
    // E-mail.
    QRadioButton* m_mailApp[2] = {};
    QLineEdit *m_port = nullptr, *m_server = nullptr, *m_from = nullptr, *m_helo = nullptr, *m_user = nullptr;
};

// Fills the pages of an options window; they live as long as the window.
ProgramPages* fillProgramPages(Context& ctx, QWidget* window);
// The window's pages, or nullptr.
ProgramPages* programPagesOf(QWidget* window);

} // namespace kn
