#pragma once
// The tag side of the program's wiring: the main window's tag entry points
// (tag, untag and flip the selected entry, find the next or previous tagged
// one, tag, flip or untag the whole list, load and save tag lists), the
// tagged ids the viewer runs go over and the bulk e-mail's walk of the tags.
//
//   kn::MainWindowServices services;
//   kn::wireTags(services);
#include "core/registry/context.h"
#include "drawers/tags/ui/taglistservices.h"

class QDialog;
class QWidget;

namespace kn {

struct MainWindowServices;

void wireTags(MainWindowServices& services);

// One tag action on the main window's list: "TagOne", "UntagOne", "FlipOne",
// "NextTag", "PrevTag", "TagAll", "FlipAll", "UntagAll". ":menu" after the
// name: chosen from the list's menu (the selection stays on the row);
// ":click" after "FlipOne": a click on the row's tag icon (no further move).
void runTagAction(Context& ctx, const TagListServices& window, const QString& action);
// "TagAll" and "FlipAll" run a slice at a time on the window's event loop;
// whether one is still running over this window's list.
bool listTagRunGoing(const QWidget* window);
// Loading a tag list runs a step at a time on the window's event loop;
// saving one into a list, or deleting a list from "Browse tag lists", runs
// off the window's thread (TagListWrite) while the program's windows take
// no input. Whether one is still running over this window (the main window,
// or the tag lists' browse for a delete).
bool tagListRunGoing(const QWidget* window);
// A save or delete of a tag list still going after this long shows its
// progress window with Cancel (1 s; a test may set less).
int& tagListProgressAfterMs();
// Next and Prev flag that cannot find the row by the tags' ids alone read the
// list a step at a time on the window's event loop; whether one is going.
bool taggedWalkGoing(const QWidget* window);

// "Browse tag lists": the lists of the current drawer. In select mode
// (ctx.request 4) it ends with ctx.response 1 and the chosen list in the
// context's TagSet_ buffer, or 2 when closed. Shown window-modal; `done`
// runs when it closes.
QDialog* openTagSetBrowse(Context& ctx, QWidget* parent, std::function<void(int response)> done);

// The name of one tag list, added (`insert`) or changed, window-modal over
// the tag lists; `done` gets the name on OK only.
QDialog* openTagSetName(Context& ctx, QWidget* parent, bool insert, const QString& description,
                        std::function<void(const QString& description)> done);

// MainWindow:LoadTags and MainWindow:SaveTags.
void loadTags(Context& ctx, const TagListServices& window);
void saveTags(Context& ctx, const TagListServices& window);

} // namespace kn
