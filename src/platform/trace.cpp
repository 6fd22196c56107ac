/*
 * Builds a line for each trace call while tracing is on and passes it to the sink, or to standard
 * error when none is set.
 */
#include "platform/trace.h"

#include <atomic>
#include <cstdio>

namespace kn {
namespace {
std::atomic<bool> g_traceOn{false};
std::atomic<TraceSink> g_sink{nullptr};
} // namespace

void setTraceEnabled(bool on) { g_traceOn = on; }
bool traceEnabled() { return g_traceOn; }
void setTraceSink(TraceSink sink) { g_sink = sink; }

void writeTrace(const QString& procedure, const QString& text)
{
    if (!g_traceOn)
        return;
    const QString line = QStringLiteral("[KND] [") + procedure + QStringLiteral("] ") + text;
    // Loaded once, so the pointer tested is the one called.
    if (TraceSink sink = g_sink.load()) {
        sink(line);
        return;
    }
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace kn
