// A JPEG picture, decoded at full size in full colour; and a JPEG file decoded a window at a
// time, for pictures whose whole would cost too much memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Graphics.h"
#include "platform/Limits.h"

namespace brikkado {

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

// The rows of a window of a JPEG file, decoded from the file as they are asked for, in the
// pixels TJPEGImage gives, 3 bytes each (blue, green, red). Only the window's columns (to
// whole blocks of the format) and rows are decoded to pixels; the file is read in small
// pieces. Memory grows with the picture's width, not its area, except for progressive files,
// whose coefficients the decoder holds whole (within its memory limit).
class TJPEGRows {
public:
    // Opens the file and reads its header; throws when it is no JPEG file or damaged.
    explicit TJPEGRows(const std::string& name);
    ~TJPEGRows();
    TJPEGRows(const TJPEGRows&) = delete;
    TJPEGRows& operator=(const TJPEGRows&) = delete;

    int Width() const;
    int Height() const;

    // The window's rows from now on: left and top in the picture, the size at least 1 x 1
    // and within it. Once only.
    void SetWindow(int left, int top, int width, int height);
    // What a buffer for Row needs, once the window is set.
    std::size_t RowBytes() const;
    // Row y of the window decoded into buffer (RowBytes() long), y never less than the one
    // asked before (rows between are passed over): answers where in buffer the window's row
    // starts. Throws on damaged data.
    const std::uint8_t* Row(int y, std::uint8_t* buffer);
    // The rest of the file is checked as TJPEGImage checks it; throws when it is damaged.
    void Finish();

private:
    class TStream;
    std::unique_ptr<TStream> FStream;
};

} // namespace brikkado
