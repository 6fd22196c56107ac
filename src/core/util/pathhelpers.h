#pragma once
// Paths as the data keeps them and as the shell needs them. Stored paths are
// relative to the current folder (the program folder) where possible
// (".\docs\a.txt"); before a document is opened they are made absolute
// again. Both "\" and "/" separate folders. A path is absolute when it has a
// drive ("C:...") or, on this platform, begins with a single "/"; "\\" and
// "//" begin network paths. The current folder is QDir::currentPath() unless
// a caller passes one.
#include <QString>

namespace kn {

// The folder part of a file name: "C:\Data\a.txt" -> "C:\Data",
// "\a.txt" -> "", "a.txt" -> "a.txt" (a bare name is returned whole), a
// built-in resource ("~Help-16-64.ico") -> "".
QString pathNameOnly(const QString& name);

// An absolute path inside the current folder made relative to it:
// "<current>\docs\a.txt" -> ".\docs\a.txt", the current folder itself ->
// ".\" (or "./" for a "/" path). Whole folder names are compared, letter
// case included; every other path is returned unchanged (blanks around it
// removed).
QString shortenPath(const QString& path, const QString& currentFolder = {});

// A stored path made absolute: web, mail and call addresses (HTTP, FTP,
// CALLTO, MAILTO, anything with "@"), drive and network paths stay as they
// are; ".\x" and "..\x" are taken from the current folder; "\x" is put on
// the current folder's drive (a "/" path without drives stays as it is);
// anything else, such as a bare file name or a web address without a
// scheme, gives an empty text.
QString expandPath(const QString& path, const QString& currentFolder = {});

// The folder a file dialog starts in for a field holding `path`: the folder
// of the expanded path when it is absolute, else `defaultFolder` (trimmed).
// `path` receives its expanded form, unless it has none (a bare name keeps
// its text). A blank path gives the default folder and stays as it is.
QString setDefaultPath(QString& path, const QString& defaultFolder, const QString& currentFolder = {});

} // namespace kn
