// The background the whole way, as it was made before the crop decoder: the whole picture
// decoded, its centred crop copied out, then scaled. The crop decoder is held to it.
#pragma once

#include <QImage>

#include <cstdint>

#include "platform/Jpeg.h"
#include "render/ScaleBMP.h"

namespace brikkado::test {

// The picture's background for a field of fw x fh; false when the crop has no pixel.
inline bool WholeWayBackground(const TJPEGImage& picture, int fw, int fh, QImage& out) {
    const std::int64_t iw = picture.Width(), ih = picture.Height();
    std::int64_t cw = iw, ch = iw * fh / fw;
    if (ch > ih) {
        cw = ih * fw / fh;
        ch = ih;
    }
    if (cw < 1 || ch < 1) return false;
    TBitmap crop, result;
    crop.SetPixelFormat(pf24bit);
    crop.SetSize(int(cw), int(ch));
    crop.Canvas().Draw(int((cw - iw) / 2), int((ch - ih) / 2), picture);
    result.SetPixelFormat(pf24bit);
    result.SetSize(fw, fh);
    ScaleBitmap(&crop, &result);
    result.SetPixelFormat(pfDevice);
    out = result.Image();
    return true;
}

} // namespace brikkado::test
