/*
 * Runs the JPEG and PCX decoders, the picture loader and the built-in pictures mostly against data
 * made here in code. JPEG data comes from a smooth picture written by Qt and is compared with its
 * source within a tolerance; PCX data is laid out byte by byte, so exact colours can be expected.
 * Damaged or unknown input must come back as an error or a null image. The icon tests measure
 * pixels and do not compare stored pictures.
 */
#include "core/look/ui/builtinpictures.h"
#include "platform/ui/jpegimage.h"
#include "platform/ui/pcximage.h"
#include "platform/ui/pictureloader.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kn;

namespace {

QByteArray jpegOf(const QImage& img, int quality = 95)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality);
    // EXPECT and not ASSERT, because an ASSERT needs a function that returns nothing.
    EXPECT_TRUE(writer.write(img));
    return bytes;
}

QImage smoothPicture()
{
    // The size keeps all channels within 0 to 255 without clamping: the last pixel (63, 47) is
    // 252, 235, 129. With no sharp edges, JPEG loss stays small enough to compare.
    QImage img(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(x * 4, y * 5, 255 - x * 2));
    return img;
}

// Largest difference in a single channel over the area of the first image: (10, 20, 30) against
// (12, 15, 30) gives 5. The second image must be at least as large as the first.
int worstDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

TEST(JpegDecoder, ReadsColourAndGreyPicturesWithinJpegTolerance)
{
    const QImage source = smoothPicture();
    const DecodedImage colour = decodeJpeg(jpegOf(source));
    ASSERT_TRUE(colour.ok()) << colour.error.toStdString();
    ASSERT_EQ(colour.image.size(), source.size());
    EXPECT_LE(worstDifference(colour.image, source), 12);

    const QImage grey = source.convertToFormat(QImage::Format_Grayscale8);
    const DecodedImage g = decodeJpeg(jpegOf(grey));
    ASSERT_TRUE(g.ok());
    EXPECT_LE(worstDifference(g.image, grey.convertToFormat(QImage::Format_RGB32)), 6);
    const QRgb p = g.image.pixel(10, 10);
    EXPECT_EQ(qRed(p), qGreen(p));
    EXPECT_EQ(qGreen(p), qBlue(p));
}

TEST(JpegDecoder, DamagedDataGivesAnErrorNotAPicture)
{
    const QByteArray whole = jpegOf(smoothPicture());
    const DecodedImage cut = decodeJpeg(whole.left(whole.size() / 2));
    EXPECT_FALSE(cut.ok());
    EXPECT_FALSE(cut.error.isEmpty());

    const DecodedImage headerOnly = decodeJpeg(whole.left(20));
    EXPECT_FALSE(headerOnly.ok());

    // The first three bytes are a true JPEG start, so the decoder has to fail on what follows and
    // not on the signature.
    QByteArray garbage = whole.left(3) + QByteArray(200, '\x55');
    const DecodedImage bad = decodeJpeg(garbage);
    EXPECT_FALSE(bad.ok());
    EXPECT_FALSE(bad.error.isEmpty());
}

// A PCX header for the given layout.
QByteArray pcxHeader(int bits, int planes, int width, int height, int bytesPerLine)
{
    QByteArray h(128, '\0');
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = 1;
    h[3] = char(bits);
    // PCX stores the last column and row, not the size, low byte first: a width of 300 is kept as
    // 299, bytes 0x2B and 0x01.
    h[8] = char((width - 1) & 0xFF);
    h[9] = char((width - 1) >> 8);
    h[10] = char((height - 1) & 0xFF);
    h[11] = char((height - 1) >> 8);
    h[65] = char(planes);
    h[66] = char(bytesPerLine & 0xFF);
    h[67] = char(bytesPerLine >> 8);
    return h;
}

TEST(PcxDecoder, PaletteAndColourPictures)
{
    // 4 x 2, 256 colours: row 0 = 1 1 1 2 (a run and a literal), row 1 = 200 x 4
    // (an index above 0xBF must be written as a run).
    QByteArray pal = pcxHeader(8, 1, 4, 2, 4);
    // A byte with both top bits set is a run whose length is its low six bits: 0xC3 0x01 gives
    // three 1s, 0xC4 0xC8 four 200s. Other bytes stand for themselves.
    pal += QByteArray("\xC3\x01\x02\xC4\xC8", 5);
    // One marker byte and 256 colours of three bytes each, 1 + 768. Colour i starts at 1 + 3 * i,
    // so the green of colour 200 is byte 602.
    QByteArray palette(769, '\0');
    palette[0] = 0x0C;
    palette[1 + 3 * 1] = char(255);                          // 1: red
    palette[1 + 3 * 2 + 2] = char(255);                      // 2: blue
    palette[1 + 3 * 200 + 1] = char(128);                    // 200: dark green
    pal += palette;
    const DecodedImage p = decodePcx(pal);
    ASSERT_TRUE(p.ok()) << p.error.toStdString();
    EXPECT_EQ(p.image.size(), QSize(4, 2));
    EXPECT_EQ(p.image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(p.image.pixel(2, 0), qRgb(255, 0, 0));
    EXPECT_EQ(p.image.pixel(3, 0), qRgb(0, 0, 255));
    EXPECT_EQ(p.image.pixel(1, 1), qRgb(0, 128, 0));

    // 2 x 1 true colour: three planes of two bytes.
    QByteArray rgb = pcxHeader(8, 3, 2, 1, 2);
    // These values are below 0xC0, so each is a literal. The planes follow one another as red,
    // green, blue: pixel 0 takes the first byte of each pair, 0x10, 0x30, 0x50.
    rgb += QByteArray("\x10\x20\x30\x40\x50\x60", 6);
    const DecodedImage c = decodePcx(rgb);
    ASSERT_TRUE(c.ok()) << c.error.toStdString();
    EXPECT_EQ(c.image.pixel(0, 0), qRgb(0x10, 0x30, 0x50));
    EXPECT_EQ(c.image.pixel(1, 0), qRgb(0x20, 0x40, 0x60));

    // 16 colours in four planes of one bit: pixel 0 uses planes 0 and 2 -> index 5.
    QByteArray ega = pcxHeader(1, 4, 8, 1, 2);
    // The 16-colour palette sits in the header from byte 16, three bytes a colour, so colour 5
    // starts at byte 31.
    ega[16 + 3 * 5] = char(0xAA);
    // Two bytes per plane, of which eight pixels use only the first. 0x80 is the leftmost pixel;
    // set in planes 0 and 2 it adds 1 + 4, index 5.
    ega += QByteArray("\x80\x00\x00\x00\x80\x00\x00\x00", 8);
    const DecodedImage e = decodePcx(ega);
    ASSERT_TRUE(e.ok()) << e.error.toStdString();
    EXPECT_EQ(e.image.pixel(0, 0), qRgb(0xAA, 0, 0));
    EXPECT_EQ(e.image.pixel(1, 0), qRgb(0, 0, 0));
}

TEST(PcxDecoder, CutOrUnsupportedDataGivesAnError)
{
    QByteArray cut = pcxHeader(8, 1, 4, 2, 4) + QByteArray("\xC3\x01", 2);
    EXPECT_FALSE(decodePcx(cut).ok());
    // Two planes of four bytes over two lines make exactly 16 bytes, so it is the layout that is
    // refused, not a lack of data.
    EXPECT_FALSE(decodePcx(pcxHeader(8, 2, 4, 2, 4) + QByteArray(16, '\1')).ok());
    EXPECT_FALSE(decodePcx(pcxHeader(8, 1, 4, 2, 1) + QByteArray(16, '\1')).ok());   // line too short
    EXPECT_FALSE(decodePcx(QByteArray(10, '\x0A')).ok());
}

TEST(PictureLoader, FilesBuiltInPicturesAndErrors)
{
    ktest::TempDataDir dir;
    // The ending is in capitals, so the loader must not depend on its case.
    const QString jpg = dir.file(QStringLiteral("photo.JPG"));
    {
        QFile f(jpg);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpegOf(smoothPicture()));
    }
    const LoadedPicture j = loadPicture(jpg);
    ASSERT_TRUE(j.ok()) << j.error.toStdString();
    EXPECT_EQ(j.image.size(), QSize(64, 48));

    const QString png = dir.file(QStringLiteral("p.png"));
    ASSERT_TRUE(smoothPicture().save(png));
    EXPECT_TRUE(loadPicture(png).ok());

    const QString broken = dir.file(QStringLiteral("broken.gif"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("GIF89a not really");
    }
    const LoadedPicture b = loadPicture(broken);
    EXPECT_FALSE(b.ok());
    EXPECT_TRUE(b.error.contains(broken));

    const LoadedPicture missing = loadPicture(dir.file(QStringLiteral("none.bmp")));
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error.contains(QStringLiteral("does not exist")));

    // Names that are not files (a device that never ends, a pipe nothing
    // writes to, a folder) are refused at once, not read.
    const QString pipe = dir.file(QStringLiteral("pipe.bmp"));
    // Opening a pipe for reading normally waits for a writer, so a loader that did not check first
    // could hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& notAFile : {QStringLiteral("/dev/zero"), pipe, dir.path()}) {
        const LoadedPicture p = loadPicture(notAFile);
        EXPECT_FALSE(p.ok()) << notAFile.toStdString();
        EXPECT_TRUE(p.error.contains(QStringLiteral("it is not a file"))) << p.error.toStdString();
    }

    // A file past the largest picture is refused by its size, never read.
    const QString huge = dir.file(QStringLiteral("huge.bmp"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kMaxPictureFileSize + 1));   // sparse: no disk taken
    }
    const LoadedPicture h = loadPicture(huge);
    EXPECT_FALSE(h.ok());
    // The file's zeros would not decode either, so the reason is checked too, to tell a refusal by
    // size from a failed read.
    EXPECT_TRUE(h.error.contains(QStringLiteral("too large"))) << h.error.toStdString();

    installBuiltinPictures();
    const LoadedPicture blue = loadPicture(QStringLiteral("~Blue.bmp"));
    ASSERT_TRUE(blue.ok());
    const LoadedPicture yellow = loadPicture(QStringLiteral("~Yellow.bmp"));
    ASSERT_TRUE(yellow.ok());
    // The drawer wallpapers differ in colour: blue is bluer than yellow.
    const QColor bc = blue.image.pixelColor(5, 5), yc = yellow.image.pixelColor(5, 5);
    EXPECT_GT(bc.blue() - bc.red(), yc.blue() - yc.red());
    EXPECT_FALSE(loadPicture(QStringLiteral("~NoSuchPicture.bmp")).ok());
}

TEST(BuiltinIcons, NamesMapToThemeIconsWithTheirColour)
{
    // An invalid QColor stands for no tint, an empty theme for a name served by no theme icon;
    // builtinIcon() must give an icon for these as well.
    struct Case {
        const char* name;
        const char* theme;
        QColor tint;
    };
    const Case cases[] = {
        {"~Help-16-64.ico", "help-browser-symbolic", QColor(0x1C, 0x71, 0xD8)},
        {"~CheckG-16-64.ico", "object-select-symbolic", QColor(0x26, 0xA2, 0x69)},
        {"~FlagSearchR-16-64.ico", "edit-find-symbolic", QColor(0xC0, 0x1C, 0x28)},
        {"~BoxEditbk-16-64.ico", "document-edit-symbolic", QColor(0x30, 0x30, 0x30)},
        {"~AddBkEdit-16-64.ico", "document-edit-symbolic", QColor()},
        {"~CalendarB-16-256.ico", "x-office-calendar-symbolic", QColor(0x1C, 0x71, 0xD8)},
        {"~Box2P-16-256.ico", "accessories-text-editor-symbolic", QColor(0x81, 0x3D, 0x9C)},
        {"~rndb-16.ico", "", QColor()},
    };
    for (const Case& c : cases) {
        const BuiltinIconSource s = builtinIconSource(QString::fromLatin1(c.name));
        EXPECT_EQ(s.themeName, QString::fromLatin1(c.theme)) << c.name;
        EXPECT_EQ(s.tint, c.tint) << c.name;
        EXPECT_FALSE(builtinIcon(QString::fromLatin1(c.name)).isNull()) << c.name;
    }
    EXPECT_TRUE(builtinIcon(QStringLiteral("plain.txt")).isNull());
}

// Every built-in name gives a real picture: a theme icon or the program's
// own, drawn with a shape (neither empty nor a filled tile); a name that is
// not built in gives none rather than a placeholder.
TEST(BuiltinIcons, EveryBuiltinPictureNameRendersARealPicture)
{
    const QStringList names = builtinPictureNames();
    // Keeps the loop below from passing on an empty or much shortened list.
    ASSERT_GT(names.size(), 150);
    // Sixteen cells of 40 pixels a row, rows rounded up: 160 names need 10 rows, 161 need 11.
    QImage sheet(40 * 16, 40 * ((names.size() + 15) / 16), QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int at = 0;
    for (const QString& name : names) {
        const BuiltinPictureKind kind = builtinPictureKind(name);
        EXPECT_NE(kind, BuiltinPictureKind::None) << name.toStdString();
        const QImage img = builtinPicture(name);
        ASSERT_FALSE(img.isNull()) << name.toStdString();
        // The 18th name, at 17, lands in column 1 of row 1, at x 44 and y 44, with 4 pixels around
        // it.
        painter.drawImage(QRect((at % 16) * 40 + 4, (at / 16) * 40 + 4, 32, 32), img);
        ++at;
        if (kind == BuiltinPictureKind::Wallpaper)
            continue;
        EXPECT_EQ(img.size(), QSize(64, 64)) << name.toStdString();
        int opaque = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                opaque += qAlpha(img.pixel(x, y)) > 128 ? 1 : 0;
        // Of 4096 pixels, more than 163 and fewer than 3686 must be opaque.
        const int area = img.width() * img.height();
        EXPECT_GT(opaque, area / 25) << name.toStdString() << ": nearly empty";
        EXPECT_LT(opaque, area * 9 / 10) << name.toStdString() << ": a filled tile";
    }
    painter.end();
    if (const QString dir = qEnvironmentVariable("KESTRELON_SHOTS"); !dir.isEmpty())
        sheet.save(dir + QStringLiteral("/builtin-icons.png"));
    // Shaped like built-in names, so the lookup must go by known names and not by the form alone.
    for (const char* unknown : {"~Nonsense-16-64.ico", "~Zebra.ico", "~Box9Q-32.ico"}) {
        EXPECT_EQ(builtinPictureKind(QString::fromLatin1(unknown)), BuiltinPictureKind::None) << unknown;
        EXPECT_TRUE(builtinPicture(QString::fromLatin1(unknown)).isNull()) << unknown;
    }
}

TEST(BuiltinIcons, OwnPicturesTakeTheColourOfTheirName)
{
    const QImage red = builtinPicture(QStringLiteral("~Box1R-32.ico"));
    const QImage green = builtinPicture(QStringLiteral("~Box1G-32.ico"));
    ASSERT_FALSE(red.isNull());
    ASSERT_FALSE(green.isNull());
    // The point (10, 50) must lie on the coloured part of the shape; on a fully clear pixel
    // neither comparison would hold.
    const QColor r = red.pixelColor(10, 50), g = green.pixelColor(10, 50);
    EXPECT_GT(r.red(), r.green());
    EXPECT_GT(g.green(), g.red());
    // The scroll toggles' "off" pictures are grey, the "on" ones coloured.
    const QColor on = builtinPicture(QStringLiteral("~rndUD-16.ico")).pixelColor(32, 18);
    const QColor off = builtinPicture(QStringLiteral("~rndUDD-16.ico")).pixelColor(32, 18);
    EXPECT_GT(on.blue() - on.red(), 50);
    EXPECT_LT(std::abs(off.blue() - off.red()), 10);
}

} // namespace
