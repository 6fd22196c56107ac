#pragma once
// The one way the program reads a picture to show it. JPEG pictures are
// decoded with libjpeg, PCX pictures by the program's own decoder, other
// formats (BMP, GIF, PNG, ICO, ...) through Qt's image readers. A name that
// begins with "~" names a picture built into the program; the look installs
// the source of those pictures. A picture that cannot be read gives an error
// text, never a crash.
#include "platform/ui/jpegimage.h"

#include <functional>

namespace kn {

struct LoadedPicture {
    QImage image;    // null when the picture could not be read
    QString error;   // the message to show when it could not: names the file and the reason
    bool ok() const { return !image.isNull(); }
};

// Reads a picture file (or a built-in picture, "~name").
LoadedPicture loadPicture(const QString& path);

// Decodes picture data of any supported kind; `name` is used for the format
// guess and in the error text.
LoadedPicture decodePicture(const QByteArray& data, const QString& name);

// The source of the built-in pictures: gives the picture for a name with its
// leading "~" (a null image when there is no such picture).
using BuiltinPictureSource = std::function<QImage(const QString& name)>;
void setBuiltinPictureSource(BuiltinPictureSource source);

// Files larger than this are not read.
inline constexpr qint64 kMaxPictureFileSize = qint64(256) * 1024 * 1024;

} // namespace kn
