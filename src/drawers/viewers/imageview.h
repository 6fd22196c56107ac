#pragma once
// The rules of the image view without its widgets: the size a picture is shown
// at, and the registry type of a view.
#include "drawers/viewers/viewerblock.h"

#include <QSize>

namespace kn {

// The largest size that fits maxWidth x maxHeight and keeps the picture's
// proportions (pictures are enlarged as well as reduced). An empty size when
// there is nothing to show: a picture without width or height, or no room.
QSize scaledPictureSize(QSize natural, int maxWidth, int maxHeight);

// Window type 8 ("Log Image") for a block of kind "LOG", else 9 ("Note Image").
int imageViewType(const ViewerBlock& block);

} // namespace kn
