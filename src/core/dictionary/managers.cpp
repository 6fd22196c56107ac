/*
 * Builds the set of file and relation managers that a window context works with and keeps it in a
 * slot attached to that context. The constructor ties the file managers to their cursors or
 * in-memory tables, then installs the record rules on them as hooks. managers() hands out the set,
 * building it on first request; the start and end hooks that installDictionary registers build it
 * early and free it.
 */
#include "core/dictionary/managers.h"

#include "core/startup/program.h"

namespace kn {

namespace {

// The per-context slot that holds the managers.
struct ManagersSlot {
    std::unique_ptr<Managers> managers;
};

} // namespace

Managers::Managers(Context& context)
    : ctx(context),
      categoriesDiskCursor(context.program().storage(), categoriesDiskDef(), QStringLiteral("CategoriesDisk")),
      notes(context, context.cursors().notes),
      notes2(context, context.cursors().notes2, &notes),
      notes3(context, context.cursors().notes3, &notes),
      notes4(context, context.cursors().notes4, &notes),
      logFile(context, context.cursors().logFile),
      logFile2(context, context.cursors().logFile2, &logFile),
      categoriesDisk(context, categoriesDiskCursor),
      calcTokens(context, context.cursors().calcTokens),
      tagSet(context, context.cursors().tagSet),
      tagFile(context, context.cursors().tagFile),
      tagFilePos(context, context.cursors().tagFilePos),
      categories(context, context.program().tables().categories, context.cat, QStringLiteral("Categories"),
                 [](const CategoryRecord& a, const CategoryRecord& b) { return a.sysId == b.sysId; }, &CategoryRecord::sysId),
      remind(context, context.program().tables().remind, remindBuffer, QStringLiteral("Remind"),
             [](const RemindRecord& a, const RemindRecord& b) { return a.sysId == b.sysId; }),
      weekends(context, context.program().tables().weekends, weekendBuffer, QStringLiteral("Weekends"),
               [](const WeekendRecord& a, const WeekendRecord& b) { return a.code.trimmed() == b.code.trimmed(); }),
      relations(*this)
{
    // The hooks keep a pointer to this object, so they go in last, once the members are built, and
    // the object must stay where it is.
    installRecordRules(*this);
}

int Managers::primeLogFor(int32_t entrySysId)
{
    // The LogFile defaults copy newLogEntry into the log's mynSysId during primeRecord, so it must
    // be set first. Back at 0, it cannot leak into a log primed by another route.
    newLogEntry = entrySysId;
    const int rc = logFile.primeRecord();
    newLogEntry = 0;
    return rc;
}

Managers& managers(Context& ctx)
{
    auto& slot = ctx.attached<ManagersSlot>();
    if (!slot.managers)
        slot.managers = std::make_unique<Managers>(ctx);
    return *slot.managers;
}

void dictionaryInit(Context& ctx) { managers(ctx); }

void dictionaryKill(Context& ctx) { ctx.attached<ManagersSlot>().managers.reset(); }

void installDictionary(ContextManager& contexts)
{
    contexts.addStartHook([](Context& c) { dictionaryInit(c); });
    contexts.addEndHook([](Context& c) { dictionaryKill(c); });
}

} // namespace kn
