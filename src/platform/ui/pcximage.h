#pragma once
// PCX pictures (ZSoft Paintbrush) decoded into a QImage: 1, 2 and 4 bits per
// pixel with the header's 16-colour palette (one plane, or up to four planes
// of one bit), 8 bits with the 256-colour palette at the end of the file (or
// grey without one), and 24-bit colour as three planes of 8 bits.
#include "platform/ui/jpegimage.h"

namespace kn {

DecodedImage decodePcx(const QByteArray& data);

// True when the data begins like a PCX file.
bool looksLikePcx(const QByteArray& data);

} // namespace kn
