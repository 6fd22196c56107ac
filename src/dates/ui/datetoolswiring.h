#pragma once
// The date tools' side of the program's wiring: the main window's sun times,
// time-range picker and day view, the entry form's date-and-time button, the
// repeat tab's calendar, and what the day view reaches beyond itself. The main
// code calls it once, after the entry forms, viewers, tags and e-mail are wired:
//
//   kn::wireDateTools(services, program, kn::noteFormServices(), &kn::startViewer);
//
// The entry form's services and the viewer start (desktop note 'P', image view
// 'I') come from the layers above and are passed in.
#include "core/dictionary/managers.h"
#include "core/startup/program.h"
#include "dates/suntimes.h"
#include "dates/ui/calendarwindow.h"
#include "dates/ui/dayviewwindow.h"
#include "dates/ui/repeattab.h"
#include "dates/ui/timepickwindow.h"

namespace kn {

// Win:TimePick on an entry buffer: OK puts the date and times into it (never a
// date of 0) and answers 1; anything else answers 2 and changes nothing. The
// picker is titled with the caller's window caption (the entry form's own).
inline void pickEntryTimes(Context& ctx, QWidget* parent, NotesRecord& entry, std::function<void(int)> done)
{
    NotesRecord* target = &entry;
    const QString caption = parent ? parent->window()->windowTitle() : entry.nName;
    openTimePick(ctx, parent, {entry.nDate, entry.time, entry.timeUntil}, caption,
                 [target, done = std::move(done)](bool ok, TimePickValues v) {
                     if (ok) {
                         target->nDate = v.date;
                         target->time = v.begin;
                         target->timeUntil = v.end;
                     }
                     if (done)
                         done(ok ? RequestCompleted : RequestCancelled);
                 });
}

// The main window's adjust: the entry read again, picked, and written back
// through the Notes file manager (its hooks run) whether or not it changed.
inline void adjustStoredEntry(Context& ctx, QWidget* parent, int32_t sysId, std::function<void(int)> done)
{
    Managers& m = managers(ctx);
    m.notes.rec().sysId = sysId;
    if (sysId == 0 || m.notes.tryFetch(SysIdKey) != DbOk)
        return;
    const NotesRecord entry = m.notes.rec();
    openTimePick(ctx, parent, {entry.nDate, entry.time, entry.timeUntil}, entry.nName,
                 [&ctx, entry, done = std::move(done)](bool ok, TimePickValues v) {
                     Managers& mm = managers(ctx);
                     mm.notes.rec().sysId = entry.sysId;
                     if (mm.notes.tryFetch(SysIdKey) != DbOk)
                         return;
                     if (ok) {
                         mm.notes.rec().nDate = v.date;
                         mm.notes.rec().time = v.begin;
                         mm.notes.rec().timeUntil = v.end;
                     }
                     const bool written = mm.notes.update() == DbOk;
                     if (done && written)
                         done(RequestCompleted);
                 });
}

template <class MainServices, class FormServices, class StartViewer>
void wireDateTools(MainServices& services, Program& program, FormServices& form, StartViewer startViewer)
{
    form.timePick = [](Context& ctx, QWidget* parent, NotesRecord& entry, auto done) { pickEntryTimes(ctx, parent, entry, std::move(done)); };
    services.sunTimes = [](Context& ctx, int date) {
        SunTimesGroup g = sunTimesGroupFor(ctx.settings.registry, date);
        return sunTimes(g);
    };
    services.timePick = [](Context& ctx, QWidget* parent, NotesRecord& entry, auto done) {
        adjustStoredEntry(ctx, parent, entry.sysId, std::move(done));
    };
    services.dayView = [&program](Context& ctx, int workingDate) { startDayView(program, workingDate, ctx.threadNumber()); };
    repeatTabServices().calendar = [](Context& ctx, QWidget* parent, int date, std::function<void(int)> done) {
        openCalendar(ctx, parent, date, std::move(done));
    };

    DayViewServices& dv = dayViewServices();
    if (services.entryForm)
        dv.entryForm = [form = services.entryForm](Context& ctx, QWidget* parent, int32_t date, std::function<void(int)> done) {
            form(ctx, parent, {QString(), date, 0}, std::move(done));
        };
    dv.openDocument = services.openDocument;
    // The day view's send window runs on a context of its own with the
    // recipient handed over, as the entry form's does: the main window's
    // variant would build the message from the day view's empty buffer.
    dv.sendEmail = form.sendEmail ? form.sendEmail : services.sendEmail;
    dv.mailSubject = services.mailSubject;
    dv.postIt = [startViewer](Context& ctx, const NotesRecord& e) { startViewer(ctx, QChar(u'P'), e, 0); };
    dv.imageView = [startViewer](Context& ctx, const NotesRecord& e) { startViewer(ctx, QChar(u'I'), e, 0); };
    if (services.logForm)
        dv.logForm = services.logForm;
    if (services.multiTag)
        dv.moveEntry = services.multiTag;
}

} // namespace kn
