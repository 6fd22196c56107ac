/*
 * Runs the life of a window context and carries notifications to it. ContextManager creates
 * contexts, runs the start hooks and posts notifications as events; Context::event unpacks each
 * one for the topmost window still alive. Ending a context runs the end hooks, takes it off the
 * list, signals ended and then discards its pending events, in that order. The settings functions
 * work on the context's own copy.
 */
#include "core/registry/context.h"

#include "core/look/lookrules.h"
#include "core/look/message.h"
#include "core/settings/drawerlook.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"

#include <QSysInfo>

#include <QCoreApplication>

namespace kn {

QEvent::Type NotifyEvent::eventType()
{
    // Registered once for the process, so the constructor of NotifyEvent and the test in
    // Context::event use the same id.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

ContextCursors::ContextCursors(Storage& s)
    : notes(s, NotesRecord::def(), QStringLiteral("Notes")),
      notes2(s, NotesRecord::def(), QStringLiteral("Notes2")),
      notes3(s, NotesRecord::def(), QStringLiteral("Notes3")),
      notes4(s, NotesRecord::def(), QStringLiteral("Notes4")),
      logFile(s, LogFileRecord::def(), QStringLiteral("LogFile")),
      logFile2(s, LogFileRecord::def(), QStringLiteral("LogFile2")),
      calcTokens(s, CalcTokenRecord::def(), QStringLiteral("CalcTokens")),
      tagSet(s, TagSetRecord::def(), QStringLiteral("TagSet_")),
      tagFile(s, TagFileRecord::def(), QStringLiteral("TagFile_")),
      tagFilePos(s, TagFilePosRecord::def(), QStringLiteral("TagFilePos_"))
{
}

Context::Context(Program& program, int threadNumber)
    : m_program(program), m_threadNumber(threadNumber), m_cursors(std::make_unique<ContextCursors>(program.storage()))
{
}

Context::~Context() = default;

void Context::pushWindow(QObject* window)
{
    // Taking the window out first means a repeated push moves it to the top instead of listing it
    // twice.
    removeWindow(window);
    m_windows.append(window);
}

void Context::removeWindow(QObject* window)
{
    m_windows.removeAll(QPointer<QObject>(window));
}

QObject* Context::topWindow() const
{
    for (auto it = m_windows.crbegin(); it != m_windows.crend(); ++it)
        if (*it)
            return it->data();
    return nullptr;
}

int Context::windowCount() const
{
    int n = 0;
    for (const auto& w : m_windows)
        n += w ? 1 : 0;
    return n;
}

bool Context::event(QEvent* e)
{
    if (e->type() == NotifyEvent::eventType()) {
        // Delivered to the window the context runs at this moment; with none open it is dropped.
        auto* n = static_cast<NotifyEvent*>(e);
        // If the top window does not implement NotifyTarget, the notification is dropped; no lower
        // window is tried.
        if (auto* target = dynamic_cast<NotifyTarget*>(topWindow()))
            target->notify(n->code, n->sender, n->parameter);
        return true;
    }
    return QObject::event(e);
}

namespace {
QString& systemFontName()
{
    static QString name;
    return name;
}
} // namespace

void setSystemFontName(const QString& family) { systemFontName() = family; }

SettingsEnvironment settingsEnvironment()
{
    SettingsEnvironment env;
    env.dataPath = appPaths().dataPath;
    env.winVersion = QSysInfo::prettyProductName();
    env.systemFont = systemFontName();
    env.message = [](const QString& caption, const QString& text) { myMessage(text, caption); };
    env.resetNoTheme = [](Settings& s, DrawerSettings& ns) { resetNoTheme(s, ns); };
    return env;
}

LoadResult loadSettings(Context& context)
{
    const LoadResult result = regValuesLoad(context.settings, 0, settingsEnvironment());
    // A name the file holds blank shows the drawer's default name in every
    // window, not only in the main window's.
    if (result != LoadResult::AlreadyLoaded)
        defaultDrawerNames(context.settings);
    return result;
}

SaveResult saveSettings(Context& context)
{
    return regValuesSave(context.settings, settingsEnvironment());
}

ContextManager::~ContextManager()
{
    // end() erases the entry it is given, which is what lets this loop finish.
    while (!m_contexts.empty())
        end(m_contexts.back().get());
}

Context* ContextManager::start()
{
    // Numbers count up from 1 and are not reused, so a number kept after its context ended does
    // not reach a newer one. Listing comes before the hooks, so they can look the context up.
    m_contexts.push_back(std::make_unique<Context>(m_program, m_next++));
    Context* c = m_contexts.back().get();
    for (auto& hook : m_startHooks)
        hook(*c);
    return c;
}

void ContextManager::end(Context* context)
{
    auto it = std::find_if(m_contexts.begin(), m_contexts.end(), [context](const auto& p) { return p.get() == context; });
    if (it == m_contexts.end())
        return;
    // Hooks run in reverse order of registration while the context is still listed; `it` is held
    // across them, so a hook must not start or end a context.
    for (auto hook = m_endHooks.rbegin(); hook != m_endHooks.rend(); ++hook)
        (*hook)(*context);
    // Off the list before ended() is emitted, so find() and notify() no longer reach this number,
    // while `owned` keeps the object alive until the function returns.
    std::unique_ptr<Context> owned = std::move(*it);
    m_contexts.erase(it);
    emit owned->ended();
    // Queued notifications go with the object.
    QCoreApplication::removePostedEvents(owned.get());
}

Context* ContextManager::find(int threadNumber) const
{
    for (const auto& c : m_contexts)
        if (c->threadNumber() == threadNumber)
            return c.get();
    return nullptr;
}

QList<Context*> ContextManager::all() const
{
    QList<Context*> out;
    for (const auto& c : m_contexts)
        out << c.get();
    return out;
}

bool ContextManager::notify(int targetThread, int code, int32_t parameter, int senderThread)
{
    Context* c = find(targetThread);
    if (!c)
        return false;
    QCoreApplication::postEvent(c, new NotifyEvent(code, senderThread, parameter));
    return true;
}

} // namespace kn
