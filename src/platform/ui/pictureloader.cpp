/*
 * Gets a picture by name, from the installed source for names with "~" or else from a file, and
 * decodes the file's bytes by their content. loadPicture checks the file and reads it within the
 * size limit, then hands the bytes to decodePicture, which picks the decoder. Each failure comes
 * back as a null image with a full sentence made by failure().
 */
#include "platform/ui/pictureloader.h"

#include "platform/durablefile.h"
#include "platform/ui/pcximage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>

namespace kn {

namespace {

// Guards g_source, which is replaced and copied only while this is held.
QMutex g_sourceLock;
BuiltinPictureSource g_source;

// `why` comes without its full stop, which is added here: "The picture a.bmp could not be read:
// the file is empty."
LoadedPicture failure(const QString& name, const QString& why)
{
    LoadedPicture p;
    p.error = QStringLiteral("The picture ") + name + QStringLiteral(" could not be read: ") + why + u'.';
    return p;
}

} // namespace

// An empty function takes the source away: names with "~" then fail as unknown pictures.
void setBuiltinPictureSource(BuiltinPictureSource source)
{
    QMutexLocker lock(&g_sourceLock);
    g_source = std::move(source);
}

LoadedPicture decodePicture(const QByteArray& data, const QString& name)
{
    if (data.isEmpty())
        return failure(name, QStringLiteral("the file is empty"));
    DecodedImage d;
    if (looksLikeJpeg(data)) {
        // JPEG content wins over the name, while a name in .pcx sends other data to the PCX
        // decoder, whose error is then the one shown.
        d = decodeJpeg(data);
    } else if (looksLikePcx(data) || name.trimmed().endsWith(QLatin1String(".pcx"), Qt::CaseInsensitive)) {
        d = decodePcx(data);
    } else {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, QFileInfo(name).suffix().toLatin1().toLower());
        // The content decides, so a PNG picture named .bmp is still read as PNG.
        reader.setDecideFormatFromContent(true);
        // In megabytes: 256 * 4 = 1024. The limit is static in Qt, so it holds for every
        // QImageReader of the process.
        reader.setAllocationLimit(int(kMaxPictureFileSize / (1024 * 1024)) * 4);
        d.image = reader.read();
        if (d.image.isNull())
            d.error = reader.errorString();
    }
    if (!d.ok())
        return failure(name, d.error);
    LoadedPicture p;
    p.image = d.image;
    return p;
}

LoadedPicture loadPicture(const QString& path)
{
    const QString name = path.trimmed();
    if (name.isEmpty())
        return failure(QStringLiteral("\"\""), QStringLiteral("no file name was given"));
    if (name.startsWith(u'~')) {
        BuiltinPictureSource source;
        {
            QMutexLocker lock(&g_sourceLock);
            // Copied so that the call below runs without the lock: a source that installs another
            // one would otherwise deadlock.
            source = g_source;
        }
        LoadedPicture p;
        if (source)
            p.image = source(name);
        if (p.image.isNull())
            return failure(name, QStringLiteral("there is no such built-in picture"));
        return p;
    }
    QFile file(name);
    if (!file.exists())
        return failure(name, QStringLiteral("the file does not exist"));
    // A device has no size and never ends (a wallpaper of /dev/zero grew the
    // program by gigabytes), and a pipe holds the opening until something
    // writes to it: only a file is read, and never past the largest size.
    if (!QFileInfo(name).isFile())
        return failure(name, QStringLiteral("it is not a file"));
    if (file.size() > kMaxPictureFileSize)
        return failure(name, QStringLiteral("the file is too large"));
    if (!file.open(QIODevice::ReadOnly))
        return failure(name, file.errorString());
    QByteArray data;
    bool tooLarge = false;
    // The limit is applied again, as the file may have grown since its size was asked.
    if (!readUpTo(file, kMaxPictureFileSize, &data, &tooLarge))
        return failure(name, tooLarge ? QStringLiteral("the file is too large") : file.errorString());
    return decodePicture(data, name);
}

} // namespace kn
