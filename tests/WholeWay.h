// The background the whole way, as it was made before the crop decoder: the whole picture
// decoded, its centred crop copied out, then scaled. The crop decoder is held to it.
#pragma once

#include <QImage>

#include <cstdint>

#include "platform/Jpeg.h"
#include "render/LoadPictures.h"
#include "render/ScaleBMP.h"

namespace brikkado::test {

// The picture's background for a field of fw x fh; false when the crop has no pixel.
inline bool WholeWayBackground(const TJPEGImage& picture, int fw, int fh, QImage& out) {
    const TCrop part = CentredCrop(picture.Width(), picture.Height(), fw, fh);
    if (part.Width < 1 || part.Height < 1) return false;
    TBitmap crop, result;
    crop.SetPixelFormat(pf24bit);
    crop.SetSize(int(part.Width), int(part.Height));
    crop.Canvas().Draw(-int(part.Left), -int(part.Top), picture);
    result.SetPixelFormat(pf24bit);
    result.SetSize(fw, fh);
    ScaleBitmap(&crop, &result);
    result.SetPixelFormat(pfDevice);
    out = result.Image();
    return true;
}

} // namespace brikkado::test
