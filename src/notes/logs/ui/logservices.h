#pragma once
// What the log windows (the log browse, the log form and the entry form's log
// list) reach beyond themselves, filled by the program's wiring; an empty
// entry point leaves its button disabled. Also the looks the log lists share.
#include "core/registry/context.h"

#include <QColor>
#include <QString>

#include <functional>

class QAbstractItemView;
class QDateEdit;
class QFontMetrics;
class QPushButton;

namespace kn {

struct DrawerSettings;
struct LogFileRecord;
struct LogColumn;

// A log's picture for the image view: the fields of a viewer block that a log
// fills (its prefix is always "LOG").
struct LogImage {
    QString imageName;
    QString imageTitle;       // the log's description
    int32_t logSysId = 0;
    int32_t caller = 0;       // the context the image view tells
    int32_t category = 0;     // the drawer
    uint8_t noSync = 1;       // 1: the view offers no following
};

struct LogServices {
    // Brw:Categories in select mode on the caller's context: the choice in ctx.cat, response 1.
    std::function<void(Context&, QWidget* parent, std::function<void(int)> done)> categoryLookup;
    std::function<void(Context&, const QString& target, bool isFolder)> openDocument;
    // Win:Calculator with the drawer ("N_2"); the help document ("Logs").
    std::function<void(const QString& drawer)> calculator;
    std::function<void(Context&, const QString& document)> help;
    // MH::calendar from a date: done(the chosen date), 0 when none was chosen.
    std::function<void(Context&, QWidget* parent, int date, std::function<void(int)> done)> calendar;
    // Win:ImageView on a context of its own.
    std::function<void(Context&, const LogImage&)> imageView;
    // Tells the image view on context `follower` to show another log's picture
    // (notification 11); it is handed a copy of the block.
    std::function<void(Context&, int32_t follower, const LogImage&)> followImage;
};
LogServices& logServices();

// A log's block: its picture and description, the caller's context and the drawer.
LogImage logImageOf(const LogFileRecord& log, int32_t caller, int32_t drawer, uint8_t noSync);
// The image view of a log's picture when its file exists; false when it does not.
bool viewLogImage(Context& ctx, const LogImage& image);

// The green-bar look of a log list: odd rows NS:GRB1, even rows NS:GRB2, text
// NS:BROWSEUNCATF, the selected row NS:BROWSEGRID on NS:BROWSEGRIDF. The rows
// carry their colours themselves (the window's look keeps the list's own), and
// are coloured by position, so a sorted list keeps its bars.
struct GreenBar {
    QColor odd, even, text;
    QColor back(int row) const { return row % 2 == 0 ? odd : even; }   // row 0 is the first, odd row
};
GreenBar greenBarOf(const DrawerSettings& ns);
// The list's selected colours, through the window's look.
void applyGreenBar(QAbstractItemView* list, const DrawerSettings& ns);

// A log list column's width in pixels: its width in the format, but never
// narrower than its header or than the widest value its picture shows (a
// date, a time, the largest amount), so no value is cut.
int logColumnPixels(const LogColumn& column, const QFontMetrics& metrics, const DrawerSettings& ns);

// A calendar button beside a date field ("Select date"): the calendar starts
// at the field's date and a chosen date replaces it (a field that shows its
// minimum as a blank starts the calendar at 0).
QPushButton* calendarButton(Context& ctx, QDateEdit* field, const QString& name);

} // namespace kn
