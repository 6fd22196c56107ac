#pragma once
// JPEG pictures decoded with libjpeg into a QImage.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace kn {

struct DecodedImage {
    QImage image;      // null when the picture could not be read
    QString error;     // why, when image is null
    bool ok() const { return !image.isNull(); }
};

// Decodes a JPEG held in memory: greyscale, colour (YCbCr or RGB) and CMYK
// pictures. A picture that is cut short, damaged or larger than the program
// shows gives an error, never a partly filled picture.
DecodedImage decodeJpeg(const QByteArray& data);

// True when the data begins like a JPEG (FF D8 FF).
bool looksLikeJpeg(const QByteArray& data);

} // namespace kn
