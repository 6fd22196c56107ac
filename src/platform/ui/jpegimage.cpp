/*
 * Decodes a JPEG from memory row by row into a 32-bit QImage. libjpeg reports failure through
 * callbacks, so decodeJpeg sets a jump point first; the callbacks and its own checks leave a
 * message in ErrorManager and jump back there, where everything is released and the message
 * becomes the error.
 */
#include "platform/ui/jpegimage.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace kn {

namespace {

// Pictures above this many pixels are refused rather than allocated.
constexpr qint64 kMaxPixels = qint64(16384) * 16384;

// libjpeg knows only the address of pub. It must stay the first member, because the callbacks cast
// that pointer back to the whole ErrorManager.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return; its default one ends the process.
[[noreturn]] void onError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are ignored, except the ones that mean the data is incomplete:
// libjpeg would otherwise make up the missing part of the picture.
void onMessage(j_common_ptr cinfo, int level)
{
    // Negative levels are warnings about corrupt data; zero and above are trace messages.
    if (level >= 0)
        return;
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        if (code == JWRN_JPEG_EOF)
            std::snprintf(err->message, sizeof err->message, "the picture data is cut short");
        else
            (*cinfo->err->format_message)(cinfo, err->message);
        std::longjmp(err->jump, 1);
    }
}

} // namespace

bool looksLikeJpeg(const QByteArray& data)
{
    // The casts matter where char is signed: a 0xFF byte would compare as -1.
    return data.size() >= 3 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8 && uchar(data[2]) == 0xFF;
}

DecodedImage decodeJpeg(const QByteArray& data)
{
    DecodedImage out;
    if (!looksLikeJpeg(data)) {
        out.error = QStringLiteral("not a JPEG picture");
        return out;
    }

    jpeg_decompress_struct cinfo;
    ErrorManager err;
    // Creating the decompressor can itself fail and jump. Zeroed, the struct has a null memory
    // manager, which jpeg_destroy_decompress accepts.
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    err.message[0] = 0;

    // Everything that must survive a longjmp lives outside the decoding scope.
    QImage* volatile result = new QImage();
    // setjmp gives 0 on the first pass; a longjmp comes back here with 1 and takes the cleanup
    // path.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete result;
        out.error = QString::fromLocal8Bit(err.message);
        if (out.error.isEmpty())
            out.error = QStringLiteral("the picture data is damaged");
        return out;
    }

    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);

    // libjpeg turns YCCK into CMYK but not into RGB, so both kinds are read as four inks and
    // converted below.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    if (cmyk)
        cinfo.out_color_space = JCS_CMYK;
    else if (grey)
        cinfo.out_color_space = JCS_GRAYSCALE;
    else
        cinfo.out_color_space = JCS_RGB;

    // Checked before jpeg_start_decompress, which allocates the working buffers. The limit is on
    // the product, not on each side: 20000 x 10000 is 200000000 pixels and passes under 268435456.
    if (qint64(cinfo.image_width) * cinfo.image_height > kMaxPixels || cinfo.image_width == 0
        || cinfo.image_height == 0) {
        std::snprintf(err.message, sizeof err.message, "the picture is too large (%u x %u)", cinfo.image_width,
                      cinfo.image_height);
        std::longjmp(err.jump, 1);
    }

    jpeg_start_decompress(&cinfo);
    const int w = int(cinfo.output_width);
    const int h = int(cinfo.output_height);
    *result = QImage(w, h, QImage::Format_RGB32);
    // QImage signals a failed allocation by being null; scanLine would then give no row to write
    // to.
    if (result->isNull()) {
        std::snprintf(err.message, sizeof err.message, "not enough memory for the picture");
        std::longjmp(err.jump, 1);
    }
    // An Adobe CMYK picture stores its inks inverted.
    const bool inverted = cmyk && cinfo.saw_Adobe_marker;
    // The row buffer belongs to libjpeg's pool, so an error jump leaks nothing.
    JSAMPARRAY rowBuffer = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                     JDIMENSION(w * cinfo.output_components), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the read, because jpeg_read_scanlines moves output_scanline on.
        const int y = int(cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, rowBuffer, 1);
        auto* line = reinterpret_cast<QRgb*>(result->scanLine(y));
        const uchar* s = rowBuffer[0];
        for (int x = 0; x < w; ++x) {
            if (grey) {
                line[x] = qRgb(s[x], s[x], s[x]);
            } else if (cmyk) {
                int c = s[4 * x], m = s[4 * x + 1], yl = s[4 * x + 2], k = s[4 * x + 3];
                if (!inverted) {
                    c = 255 - c; m = 255 - m; yl = 255 - yl; k = 255 - k;
                }
                // Here 255 means no ink, so each ink is scaled by the black: c = 128 with k = 128
                // gives red 128 * 128 / 255 = 64, and plain CMYK 0, 0, 0, 0, flipped above, gives
                // white.
                line[x] = qRgb(c * k / 255, m * k / 255, yl * k / 255);
            } else {
                line[x] = qRgb(s[3 * x], s[3 * x + 1], s[3 * x + 2]);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // QImage shares its pixels by reference count, so this copies no picture data and they outlive
    // the delete.
    out.image = *result;
    delete result;
    return out;
}

} // namespace kn
