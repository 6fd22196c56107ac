#pragma once
// Message boxes in tests and automation. When the environment variable
// KESTRELON_MESSAGE_LOG names a file, every message box appends one line to
// that file and answers its default button without showing anything.
#include <QString>
#include <QStringList>

namespace kn {

// The file named by KESTRELON_MESSAGE_LOG, or empty when boxes are shown.
QString messageLogPath();

// Appends "caption<TAB>text<TAB>button|button|..." (line breaks of the text
// written as "|") to the message log. Returns false when it cannot be written.
bool appendMessageLog(const QString& caption, const QString& text, const QStringList& buttons);

} // namespace kn
