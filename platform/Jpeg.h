// A JPEG picture, decoded at full size in full colour.
#pragma once

#include <string>

#include "platform/Graphics.h"

namespace brikkado {

// Largest decoded picture accepted, in MiB at 4 bytes a pixel: a 8000 x 6000 photograph
// (183 MiB) loads; a file that claims more is refused before anything is allocated.
inline constexpr int JpegAllocationLimitMiB = 256;
// Most progressive scans accepted. Real encoders write a dozen or so; each scan costs a pass
// over the whole picture, so a file of thousands would hold up the start for minutes.
inline constexpr int MaxJpegScans = 100;

class TJPEGImage final : public TGraphic {
public:
    // Reads JPEG data only, whatever the file's name, and never turns the picture by its
    // orientation tag. Throws on failure, damaged data included (warnings that leave the
    // picture whole are none), and leaves the picture as it was.
    void LoadFromFile(const std::string& name);

    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }
    const QImage& Image() const override { return FImage; }

private:
    QImage FImage;
};

} // namespace brikkado
