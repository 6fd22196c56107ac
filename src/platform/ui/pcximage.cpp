/*
 * Turns the bytes of a PCX picture into a 32-bit QImage, or gives an error text and no image. The
 * header is checked first, then the size, then the depth and planes, which choose one of four
 * pixel layouts and its palette. After that each scan line is unpacked into a buffer that holds
 * its planes one after another, and the pixels are made from that buffer. Data that ends early
 * fails the whole picture: no half-filled image is returned.
 */
#include "platform/ui/pcximage.h"

#include <QVector>

namespace kn {

namespace {

constexpr int kHeaderSize = 128;
constexpr qint64 kMaxPixels = qint64(16384) * 16384;

// Low byte first, 0 to 65535: the bytes 0x40 0x01 give 320. The caller must know that at + 1 lies
// within the data.
int word(const QByteArray& d, int at) { return uchar(d[at]) | (uchar(d[at + 1]) << 8); }

DecodedImage fail(const QString& why)
{
    DecodedImage out;
    out.error = why;
    return out;
}

} // namespace

bool looksLikePcx(const QByteArray& data)
{
    if (data.size() < kHeaderSize || uchar(data[0]) != 0x0A)
        return false;
    const int version = uchar(data[1]);
    const int encoding = uchar(data[2]);
    return (version == 0 || version == 2 || version == 3 || version == 4 || version == 5) && encoding <= 1;
}

DecodedImage decodePcx(const QByteArray& data)
{
    // Also ensures the 128 header bytes that the fixed offsets below rely on.
    if (!looksLikePcx(data))
        return fail(QStringLiteral("not a PCX picture"));
    const bool rle = uchar(data[2]) == 1;
    const int bits = uchar(data[3]);
    const int xMin = word(data, 4), yMin = word(data, 6), xMax = word(data, 8), yMax = word(data, 10);
    const int planes = uchar(data[65]);
    const int bytesPerLine = word(data, 66);
    // The corners are inclusive: 0 and 319 give 320 pixels. A maximum below its minimum gives zero
    // or less, refused below.
    const int width = xMax - xMin + 1;
    const int height = yMax - yMin + 1;
    if (width <= 0 || height <= 0)
        return fail(QStringLiteral("the picture has no size"));
    // Multiplied in 64 bits: each side can reach 65536, and that product does not fit an int.
    if (qint64(width) * height > kMaxPixels)
        return fail(QStringLiteral("the picture is too large"));

    enum Kind { Indexed, Planar, Palette256, Rgb } kind;
    if ((bits == 1 || bits == 2 || bits == 4) && planes == 1)
        kind = Indexed;
    else if (bits == 1 && planes >= 2 && planes <= 4)
        kind = Planar;
    else if (bits == 8 && planes == 1)
        kind = Palette256;
    else if (bits == 8 && (planes == 3 || planes == 4))
        kind = Rgb;
    else
        return fail(QStringLiteral("the PCX layout (%1 bits, %2 planes) is not supported").arg(bits).arg(planes));
    // Keeps the pixel loop within each plane's bytes: 10 pixels of 1 bit need 2 bytes, so a line
    // of 1 byte (8 < 10) is refused.
    if (qint64(bytesPerLine) * 8 < qint64(width) * bits || bytesPerLine == 0)
        return fail(QStringLiteral("the PCX header is damaged"));

    // The 256-colour palette sits in the last 769 bytes, after a 0x0C marker.
    QVector<QRgb> palette(256);
    qsizetype dataEnd = data.size();
    if (kind == Palette256) {
        if (data.size() >= kHeaderSize + 769 && uchar(data[data.size() - 769]) == 0x0C) {
            // The pixel data now ends at the marker, so a short picture fails instead of taking
            // palette bytes for pixels.
            dataEnd = data.size() - 769;
            for (int i = 0; i < 256; ++i) {
                const qsizetype at = dataEnd + 1 + 3 * i;
                palette[i] = qRgb(uchar(data[at]), uchar(data[at + 1]), uchar(data[at + 2]));
            }
        } else {
            for (int i = 0; i < 256; ++i)
                palette[i] = qRgb(i, i, i);
        }
    } else if (kind == Indexed && bits == 1) {
        palette[0] = qRgb(0, 0, 0);
        palette[1] = qRgb(255, 255, 255);
    } else {
        for (int i = 0; i < 16; ++i)
            palette[i] = qRgb(uchar(data[16 + 3 * i]), uchar(data[17 + 3 * i]), uchar(data[18 + 3 * i]));
    }

    const qsizetype lineBytes = qsizetype(bytesPerLine) * planes;
    QByteArray line(lineBytes, '\0');
    qsizetype pos = kHeaderSize;
    // Kept outside the line loop, so that a run can go on into the next plane or the next scan
    // line.
    int runLeft = 0;
    uchar runValue = 0;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return fail(QStringLiteral("not enough memory for the picture"));

    for (int y = 0; y < height; ++y) {
        for (qsizetype i = 0; i < lineBytes; ++i) {
            if (!rle) {
                if (pos >= dataEnd)
                    return fail(QStringLiteral("the picture data is cut short"));
                line[i] = data[pos++];
                continue;
            }
            if (runLeft == 0) {
                if (pos >= dataEnd)
                    return fail(QStringLiteral("the picture data is cut short"));
                const uchar c = uchar(data[pos++]);
                // Both top bits set mark a run: 0xC5 0x20 gives five bytes of 0x20. A byte without
                // them stands for itself, once.
                if ((c & 0xC0) == 0xC0) {
                    if (pos >= dataEnd)
                        return fail(QStringLiteral("the picture data is cut short"));
                    runLeft = c & 0x3F;
                    runValue = uchar(data[pos++]);
                    if (runLeft == 0) {
                        // Undoes the loop's ++i, so that the next code fills this same position.
                        --i;   // an empty run holds nothing
                        continue;
                    }
                } else {
                    runLeft = 1;
                    runValue = c;
                }
            }
            line[i] = char(runValue);
            --runLeft;
        }
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto* l = reinterpret_cast<const uchar*>(line.constData());
        for (int x = 0; x < width; ++x) {
            switch (kind) {
            case Indexed: {
                const int perByte = 8 / bits;
                // The leftmost pixel has the highest bits: at 2 bits, x = 5 is the second pixel of
                // byte 1, shifted by 8 - 2 * 2 = 4.
                const int shift = 8 - bits * (x % perByte + 1);
                out[x] = palette[(l[x / perByte] >> shift) & ((1 << bits) - 1)];
                break;
            }
            case Planar: {
                int index = 0;
                // Each plane gives one bit of the index, plane 0 the lowest: 1, 0, 1 from three
                // planes make 5.
                for (int p = 0; p < planes; ++p)
                    index |= ((l[p * bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << p;
                out[x] = palette[index];
                break;
            }
            case Palette256:
                out[x] = palette[l[x]];
                break;
            case Rgb:
                // A fourth plane is unpacked with the line, as lineBytes counts it, but takes no
                // part in the colour.
                out[x] = qRgb(l[x], l[bytesPerLine + x], l[2 * bytesPerLine + x]);
                break;
            }
        }
    }
    DecodedImage result;
    result.image = image;
    return result;
}

} // namespace kn
