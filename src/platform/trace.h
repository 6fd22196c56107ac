#pragma once
// The debug trace. With "/LOG" on the command line every start-up value, every
// settings step and every changed control property is written as one line
// "[KND] [procedure] text" to standard error; without it nothing is written.
#include <QString>

namespace kn {

void setTraceEnabled(bool on);
bool traceEnabled();

// Writes "[KND] [" + procedure + "] " + text when the trace is on.
void writeTrace(const QString& procedure, const QString& text);

// Where trace lines go; standard error unless a test redirects them.
using TraceSink = void (*)(const QString& line);
void setTraceSink(TraceSink sink);

} // namespace kn
