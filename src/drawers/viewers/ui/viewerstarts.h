#pragma once
// The viewers' side of the program's wiring: the entry points of the main
// window that open viewers, the map link and the picture copy, and the
// services the viewers reach beyond themselves.
//
//   kn::MainWindowServices services;
//   ...
//   kn::wireViewers(program, services);   // after services.openDocument and the entry form
#include "core/registry/context.h"
#include "drawers/viewers/viewerblock.h"

#include <QString>

#include <functional>

class QWidget;

namespace kn {

struct MainWindowServices;
class Program;

// What the desktop note reaches beyond itself. A button whose entry point is
// empty is shown disabled; the part that builds the tool fills it in.
struct ViewerServices {
    // SendTheEMail ("N2" drawer, recipient) or Win:GetMailSubject (recipient).
    std::function<void(Context&, QWidget* parent, const QString& drawer, const QString& recipient)> sendEmail;
    std::function<void(Context&, QWidget* parent, const QString& recipient)> mailSubject;
    // Frm:LogFile with request 1 for the context's current entry.
    std::function<void(Context&, QWidget* parent, std::function<void(int)> done)> logForm;
    // Win:Encryption in decrypt mode on a copy of `entry`, window-modal to the
    // viewer: done(1, the copy with its text decrypted), else done(2 or 4, the copy).
    std::function<void(Context&, QWidget* parent, const NotesRecord& entry,
                       std::function<void(int result, const NotesRecord& copy)> done)> decrypt;
    // Win:TimerOptions on the desktop note's timer; done when it closed.
    std::function<void(Context&, QWidget* parent, std::function<void()> done)> timerOptions;
    // FRM:MyNotes on the viewer's context (request in ctx.request); empty: the entry form itself.
    std::function<void(Context&, QWidget* parent, const QString& name, int drawerOrDate, std::function<void(int)> done)> entryForm;
};
ViewerServices& viewerServices();

// Src:OpenDocument with the context's settings (calling links, folder program).
void openViewerLink(Context& ctx, const QString& target, bool isFolder);

// Src:MapQuest: the entry's address on the web map; nothing without a city.
void openMapLink(Context& ctx, const NotesRecord& entry);

// Src:Image2ClipBoard for a picture file that is not shown anywhere.
bool copyImageFile(const QString& path);

// Fills the viewer starts (desktop note, image view, the busy cursor) and the
// main window's showTagged, showNextTagged, mapQuest and copyImage entry
// points, a reminder's desktop note when none is set, and the day view's
// leading of its own desktop notes and image views.
void wireViewers(Program& program, MainWindowServices& services);

} // namespace kn
