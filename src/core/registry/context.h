#pragma once
// A window context: what the program calls a thread. Every window that opens
// "on a thread of its own" gets a new context; forms and lookups run on their
// caller's context. A context owns its record buffers and cursors, its copy of
// the settings, its current drawer, its request and response bytes and its
// error status. Notifications to a context are queued events that its most
// recently opened window still open takes.
#include "core/dictionary/cursor.h"
#include "core/dictionary/memorytables.h"
#include "core/settings/settings.h"

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <unordered_map>

namespace kn {

class Program;

// What a window fills before it registers.
struct ThreadInfo {
    int32_t ownSysId = 0;
    int32_t threadNumber = 0;
    int32_t wType = 0;
    int32_t parentId = 0;
    int32_t primaryId = 0;
};

// The e-mail hand-over of a context.
struct EmailGroup {
    QString subject, to, cc, attachment, messageText, bcc, signature;
};

// Thread request and response bytes.
enum Request : uint8_t { NoRequest = 0, InsertRecord = 1, ChangeRecord = 2, DeleteRecord = 3, SelectRecord = 4, ViewRecord = 6 };
enum Response : uint8_t { NoResponse = 0, RequestCompleted = 1, RequestCancelled = 2 };

// A window that takes notifications. Windows implement it and push themselves
// on their context while they are open.
class NotifyTarget {
public:
    virtual ~NotifyTarget() = default;
    virtual void notify(int code, int senderThread, int32_t parameter) = 0;
};

class NotifyEvent final : public QEvent {
public:
    static QEvent::Type eventType();
    NotifyEvent(int code, int sender, int32_t parameter)
        : QEvent(eventType()), code(code), sender(sender), parameter(parameter) {}
    const int code;
    const int sender;
    const int32_t parameter;
};

// The file managers' view of a context: one cursor per table and further cursor.
struct ContextCursors {
    explicit ContextCursors(Storage& s);
    Cursor<NotesRecord> notes, notes2, notes3, notes4;
    Cursor<LogFileRecord> logFile, logFile2;
    Cursor<CalcTokenRecord> calcTokens;
    Cursor<TagSetRecord> tagSet;
    Cursor<TagFileRecord> tagFile;
    Cursor<TagFilePosRecord> tagFilePos;
};

class Context final : public QObject {
    Q_OBJECT
public:
    Context(Program& program, int threadNumber);
    ~Context() override;

    Program& program() const { return m_program; }
    int threadNumber() const { return m_threadNumber; }
    ContextCursors& cursors() { return *m_cursors; }

    // The per-context record copies of the in-memory tables.
    ThreadQRecord thr;
    CategoryRecord cat;
    CategoryTypeRecord cty;
    DocRecord doc;
    ThreadInfo threadInfo;
    EmailGroup email;

    // This context's copy of the settings group and the nine drawer records,
    // loaded by its first window (loadSettings) and saved by saveSettings.
    Settings settings;

    int currentDrawer = 0;
    uint8_t request = NoRequest;
    uint8_t response = NoResponse;
    int errorCode = 0;
    QString errorText;

    // Values of the follower protocol.
    int32_t followPostIt = 0, followImage = 0, followDayView = 0;

    // Per-context extension data that later parts attach (for example the
    // settings copy), created on first use and freed with the context.
    template <class T>
    T& attached()
    {
        auto& slot = m_attached[typeKey<T>()];
        if (!slot)
            slot = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
        return *static_cast<T*>(slot.get());
    }

    // The windows open on this context, the most recent last.
    void pushWindow(QObject* window);
    void removeWindow(QObject* window);
    QObject* topWindow() const;
    int windowCount() const;

    void setError(int code, const QString& text) { errorCode = code; errorText = text; }

signals:
    void ended();

protected:
    bool event(QEvent* e) override;

private:
    template <class T>
    static const void* typeKey()
    {
        static const char key = 0;
        return &key;
    }

    Program& m_program;
    const int m_threadNumber;
    std::unique_ptr<ContextCursors> m_cursors;
    QList<QPointer<QObject>> m_windows;
    std::unordered_map<const void*, std::shared_ptr<void>> m_attached;
};

// The settings environment of the running program: the data directory, the
// system's version text and the program's message box.
SettingsEnvironment settingsEnvironment();
// The desktop's own font, the default of the settings' font fields (set by
// the program before the first settings load; empty in tests).
void setSystemFontName(const QString& family);
// Loads the context's settings once (the first window of a context calls it).
LoadResult loadSettings(Context& context);
// Writes the context's settings back to the settings file.
SaveResult saveSettings(Context& context);

// All live contexts of the process, by thread number.
class ContextManager {
public:
    explicit ContextManager(Program& program) : m_program(program) {}
    ~ContextManager();

    // Starts a new context (the per-thread set-up) with the next thread number.
    Context* start();
    // Ends a context (the per-thread tear-down); its queued notifications are dropped.
    void end(Context* context);
    Context* find(int threadNumber) const;
    QList<Context*> all() const;

    // Queues a notification to a context. False (and nothing else) when the
    // context has ended. The sender never waits.
    bool notify(int targetThread, int code, int32_t parameter, int senderThread);

    // Runs set-up steps of later parts on every new context, and tear-down at its end.
    void addStartHook(std::function<void(Context&)> hook) { m_startHooks.push_back(std::move(hook)); }
    void addEndHook(std::function<void(Context&)> hook) { m_endHooks.push_back(std::move(hook)); }

private:
    Program& m_program;
    int m_next = 1;
    std::vector<std::unique_ptr<Context>> m_contexts;
    std::vector<std::function<void(Context&)>> m_startHooks, m_endHooks;
};

} // namespace kn
