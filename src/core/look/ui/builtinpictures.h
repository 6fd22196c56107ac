#pragma once
// The pictures built into the program, named with a leading "~": the drawer
// wallpapers ("~Yellow.bmp", "~Blue.bmp", ...) drawn here at first use, and
// the icons ("~Help-16-64.ico", "~FlagSearchR-16-64.ico", ...), taken from the
// installed icon theme and tinted in the colour their name carries, with a
// simple drawn picture where the theme has none.
#include <QIcon>
#include <QImage>
#include <QString>

namespace kn {

// A built-in picture by name ("~Blue.bmp"; the "~" may be left off). Icons
// are given at 64 x 64. Null for an unknown name.
QImage builtinPicture(const QString& name);

// A built-in icon by name; a null icon for a name that is not built in.
QIcon builtinIcon(const QString& name);

// The icon for any icon name a control may carry: a built-in one for "~..."
// names, else the picture file read through loadPicture().
QIcon iconFor(const QString& name);

// The theme icon a built-in icon name stands for, and the colour its name
// asks for (invalid: the theme's own colour). Empty name: none, drawn only.
struct BuiltinIconSpec {
    QString themeName;
    QColor tint;
    QString stem;      // the picture's stem without colour code and size
};
BuiltinIconSpec builtinIconSpec(const QString& name);

// Makes loadPicture() find the built-in pictures. Idempotent; the window
// preparation calls it.
void installBuiltinPictures();

} // namespace kn
