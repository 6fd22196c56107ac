/*
 * Gives the main window its category lookup and entry form openers, and hands the note form the
 * same lookup plus the caller's document and map hooks.
 */
#include "drawers/categories/ui/categorieswiring.h"

#include "drawers/categories/ui/categoriesbrowse.h"
#include "notes/ui/noteform.h"

namespace kn {

void wireEntryForms(MainWindowServices& services)
{
    auto lookup = [](Context& ctx, QWidget* parent, Done done) { openCategoryLookup(ctx, parent, std::move(done)); };
    services.categoryLookup = lookup;
    services.entryForm = [](Context& ctx, QWidget* parent, const EntryFormArgs& args, Done done) {
        openNoteForm(ctx, parent, args.name, args.drawerOrDate, args.dateOverride, std::move(done));
    };
    NoteFormServices& form = noteFormServices();
    form.categoryLookup = lookup;
    // An empty hook is skipped, so the note form keeps whatever opener it already holds.
    if (services.openDocument)
        form.openDocument = services.openDocument;
    if (services.mapQuest)
        form.mapQuest = services.mapQuest;
}

} // namespace kn
