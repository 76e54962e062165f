// Pictures and drawing surfaces with exact pixel rules: a filled rectangle includes its left
// and top edges and excludes its right and bottom edges, a line includes its start point and
// excludes its end point, and whatever falls outside a picture is clipped.
#pragma once

#include <QColor>
#include <QImage>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Limits.h"

namespace brikkado {

// 0x00BBGGRR: red in the lowest byte, the top byte 0.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

// Right and bottom are excluded.
struct TRect {
    int Left, Top, Right, Bottom;
};

inline bool IsEmpty(const TRect& r) {
    return r.Left >= r.Right || r.Top >= r.Bottom;
}
inline TRect Intersection(const TRect& a, const TRect& b) {
    return {a.Left > b.Left ? a.Left : b.Left, a.Top > b.Top ? a.Top : b.Top,
            a.Right < b.Right ? a.Right : b.Right, a.Bottom < b.Bottom ? a.Bottom : b.Bottom};
}
// The smallest rectangle holding both; an empty one holds nothing.
inline TRect Union(const TRect& a, const TRect& b) {
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return {a.Left < b.Left ? a.Left : b.Left, a.Top < b.Top ? a.Top : b.Top,
            a.Right > b.Right ? a.Right : b.Right, a.Bottom > b.Bottom ? a.Bottom : b.Bottom};
}
inline bool Inside(const TRect& inner, const TRect& outer) {
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

enum TPixelFormat {
    pfDevice, // the screen's format: 32 bits a pixel (QImage::Format_RGB32)
    pf24bit,  // 3 bytes a pixel, blue, green, red (QImage::Format_BGR888)
};

// Anything that can be drawn onto a canvas.
class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual const QImage& Image() const = 0;
};

// A drawing surface. The pen is solid black and one pixel wide.
class TCanvas {
public:
    virtual ~TCanvas() = default;

    TColor BrushColor = clWhite;

    virtual void FillRect(const TRect& rect) = 0;
    void MoveTo(int x, int y) {
        FPenX = x;
        FPenY = y;
    }
    // From the pen position to (x, y), (x, y) itself not drawn; the pen then rests there.
    virtual void LineTo(int x, int y) = 0;
    // A plain copy of the picture's pixels at its own size, its top-left corner at (x, y).
    void Draw(int x, int y, const QImage& picture) {
        Draw(x, y, picture, {0, 0, picture.width(), picture.height()});
    }
    void Draw(int x, int y, const TGraphic& graphic) { Draw(x, y, graphic.Image()); }
    // The same for the part of the picture inside part, its top-left corner at (x, y).
    virtual void Draw(int x, int y, const QImage& picture, const TRect& part) = 0;

protected:
    int FPenX = 0, FPenY = 0;
};

// Calls plot(x, y) for every pixel of the line from (x0, y0) to (x1, y1), the end excluded.
// Horizontal and vertical lines are what the game draws; others follow Bresenham.
template <typename Plot> void LinePixels(int x0, int y0, int x1, int y1, Plot plot) {
    const int dx = x1 > x0 ? x1 - x0 : x0 - x1, sx = x0 < x1 ? 1 : -1;
    const int dy = y1 > y0 ? y1 - y0 : y0 - y1, sy = y0 < y1 ? 1 : -1;
    int err = dx - dy;
    while (x0 != x1 || y0 != y1) {
        plot(x0, y0);
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x0 += sx;
        }
        if (e2 < dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// A picture over a QImage. A new or resized picture is white where it has no old content.
// Row 0 is the top row; rows are padded to 32 bits (step by BytesPerLine).
class TBitmap final : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }
    bool Empty() const { return FImage.isNull(); }
    // Throws when the picture cannot be allocated.
    void SetSize(int width, int height);
    // The same for a picture that is drawn all over before any of it is read (a back buffer,
    // a scaled picture): nothing of the old content is kept, and the new pixels are left as
    // the allocation gives them, so that the memory is touched only where it is drawn.
    void SetSizeUnpainted(int width, int height);
    // How SetSize allocates the pixels: a null image when there is no memory for them. The
    // tests make it fail.
    static std::function<QImage(int width, int height, QImage::Format format)> Allocate;

    TPixelFormat PixelFormat() const { return FPixelFormat; }
    // Converts the content.
    void SetPixelFormat(TPixelFormat format);

    std::uint8_t* ScanLine(int y) { return FImage.scanLine(y); }
    const std::uint8_t* ScanLine(int y) const { return FImage.constScanLine(y); }
    qsizetype BytesPerLine() const { return FImage.bytesPerLine(); }

    TCanvas& Canvas() { return *FCanvas; }
    // While set, the canvas draws only inside clip; the rest of the picture stays as it is.
    void SetClip(const TRect& clip) { FClip = clip; }
    void ClearClip() { FClip = NoClip; }

    // Reads a Windows bitmap file (nothing else, whatever its name); the picture then has the
    // device format. Throws on failure and leaves the picture as it was.
    void LoadFromFile(const std::string& name);

    const QImage& Image() const override { return FImage; }

private:
    class TBitmapCanvas;
    QImage FImage;
    static constexpr TRect NoClip = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    TPixelFormat FPixelFormat = pfDevice;
    std::unique_ptr<TCanvas> FCanvas;
    TRect FClip = NoClip;
};

// The same colour for Qt's widgets and back.
inline QColor QColorOf(TColor c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
inline TColor TColorOf(const QColor& c) {
    return TColor(c.red()) | TColor(c.green()) << 8 | TColor(c.blue()) << 16;
}

// A colour as a pixel of the device format.
inline std::uint32_t DevicePixel(TColor c) {
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The QImage format behind a pixel format.
QImage::Format ImageFormat(TPixelFormat format);

// Copies one row of n pixels between the two picture formats (QImage::Format_RGB32 and
// QImage::Format_BGR888), as converting the picture would.
void CopyPixels(const std::uint8_t* src, QImage::Format from, std::uint8_t* dst, QImage::Format to,
                int n);

} // namespace brikkado
