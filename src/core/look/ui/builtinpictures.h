#pragma once
// The pictures built into the program, named with a leading "~": the drawer
// wallpapers ("~Yellow.bmp", "~Blue.bmp", ...) drawn here at first use, and
// the icons ("~Help-16-64.ico", "~FlagSearchR-16-64.ico", ...), taken from the
// installed freedesktop icon theme and tinted in the colour their name
// carries, or, where no theme icon fits, the program's own SVG pictures
// compiled in as resources (icons/). A name that is not built in has no
// picture.
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

namespace kn {

// A built-in picture by name ("~Blue.bmp"; the "~" may be left off). Icons
// are given at 64 x 64. Null for an unknown name.
QImage builtinPicture(const QString& name);

// A built-in icon by name; a null icon for a name that is not built in.
QIcon builtinIcon(const QString& name);

// The picture any icon name a control may carry stands for: a built-in one
// for "~..." names, else the picture file read through loadPicture(). Null
// when there is none.
QImage pictureFor(const QString& name);
// The icon of that picture; a null icon when there is none.
QIcon iconFor(const QString& name);

// The theme icon or own picture a built-in icon name stands for, and the
// colour its name asks for (invalid: the picture's own colours). Both names
// empty: no such built-in icon.
struct BuiltinIconSource {
    QString themeName;
    QString ownPicture;   // file name of the program's own picture
    QColor tint;
    QString stem;         // the picture's stem without colour code and size
};
BuiltinIconSource builtinIconSource(const QString& name);

// How a built-in picture is made; None for a name that is not built in, or
// whose theme icon is not installed.
enum class BuiltinPictureKind { None, Wallpaper, ThemeIcon, OwnIcon };
BuiltinPictureKind builtinPictureKind(const QString& name);

// Every built-in picture name the program uses, with its leading "~".
QStringList builtinPictureNames();

// An icon of the installed freedesktop theme by its name ("dialog-warning"),
// a symbolic one drawn in `tint` when that is given.
QIcon desktopThemeIcon(const QString& themeName, const QColor& tint = {});

// Makes loadPicture() find the built-in pictures. Idempotent; the window
// preparation calls it.
void installBuiltinPictures();

} // namespace kn
