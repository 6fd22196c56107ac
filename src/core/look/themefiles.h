#pragma once
// Files of a drawer's theme: copying a chosen wallpaper, icon or sound file
// into the theme directory, and the picture types that can go to the
// clipboard.
#include <QString>

#include <functional>

namespace kn {

// Asks the user a question with Yes and No (No the default); true for Yes.
// Empty: the program's message box.
using ThemeQuestion = std::function<bool(const QString& text, const QString& caption)>;

// Copies the file named in `field` into the theme directory and returns the
// value to store: the copied file's path, shortened against the current folder
// (the program folder). The name in the theme directory is the file's base
// name, so a name can never reach outside the theme directory. When the theme
// directory holds a file of that name the user is asked before it is
// replaced; the copy replaces it in one rename (synced with its folder), so
// the old file stays whole until the new one stands. An empty
// name or a missing file returns `previous`; on a refusal or a failure
// `field` gets `previous` back and `previous` is returned. A file already in
// the theme directory is taken as it is.
QString updateFile(const QString& previous, QString& field, const QString& themeDir,
                   const ThemeQuestion& ask = {}, const QString& currentFolder = {});

// The clipboard check of a picture file: empty when its type (the last three
// letters of the trimmed name, upper-cased) is BMP, PCX, GIF or JPG; otherwise
// the warning text to show with the caption "Warning".
QString clipboardPictureRefusal(const QString& fileName);

} // namespace kn
