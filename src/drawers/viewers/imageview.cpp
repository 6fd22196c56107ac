#include "drawers/viewers/imageview.h"

#include "core/registry/registry.h"

namespace kn {

QSize scaledPictureSize(QSize natural, int maxWidth, int maxHeight)
{
    if (natural.width() <= 0 || natural.height() <= 0 || maxWidth <= 0 || maxHeight <= 0)
        return {};
    // Compared crosswise in 64 bits, so no ratio is ever divided by zero.
    const qint64 w = natural.width(), h = natural.height();
    if (qint64(maxWidth) * h > qint64(maxHeight) * w) {
        // The height limits.
        const int width = int(qMax<qint64>(1, (qint64(maxHeight) * w + h / 2) / h));
        return {width, maxHeight};
    }
    const int height = int(qMax<qint64>(1, (qint64(maxWidth) * h + w / 2) / w));
    return {maxWidth, height};
}

int imageViewType(const ViewerBlock& block)
{
    return block.imagePrefix.trimmed().compare(QLatin1String("LOG"), Qt::CaseInsensitive) == 0 ? WinLogImage : WinNoteImage;
}

} // namespace kn
