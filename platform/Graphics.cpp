#include "platform/Graphics.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/Memory.h"
#include "platform/Processor.h"

namespace brikkado {

// Only pf24bit gets three bytes a pixel; any other value falls to the 32-bit layout.
QImage::Format ImageFormat(TPixelFormat format) {
    return format == pf24bit ? QImage::Format_BGR888 : QImage::Format_RGB32;
}

namespace {

#if BRIKKADO_X86
// Sixteen 32-bit pixels into 48 bytes of blue, green, red with byte shuffles, where the
// processor has them; answers how many pixels it packed.
__attribute__((target("ssse3"))) int PackPixelsShuffled(const std::uint8_t* src, std::uint8_t* dst,
                                                        int n) {
    // Gathers the three colour bytes of four pixels in the low 12 bytes; -1 zeroes the top four,
    // so that neighbours can be joined with OR.
    const __m128i drop = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int i = 0;
    // A round reads 64 bytes and writes 48, so it runs only while 16 whole pixels are left and
    // stays within both rows.
    for (; i + 16 <= n; i += 16, src += 64, dst += 48) {
        const auto* in = reinterpret_cast<const __m128i*>(src);
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(in), drop);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), drop);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), drop);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), drop);
        auto* out = reinterpret_cast<__m128i*>(dst);
        // The 12-byte groups close up into 16-byte blocks: all of a with 4 bytes of b, then 8 of b
        // with 8 of c, then 4 of c with all of d.
        _mm_storeu_si128(out, _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(out + 1, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(out + 2, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    return i;
}

int PackPixelsFast(const std::uint8_t* src, std::uint8_t* dst, int n) {
    return ProcessorFeatures().Ssse3 ? PackPixelsShuffled(src, dst, n) : 0;
}
#else
int PackPixelsFast(const std::uint8_t*, std::uint8_t*, int) {
    return 0;
}
#endif

} // namespace

// Copies one row of n pixels between the two picture formats.
void CopyPixels(const std::uint8_t* src, QImage::Format from, std::uint8_t* dst, QImage::Format to,
                int n) {
    if (from == to) {
        std::memcpy(dst, src, std::size_t(n) * (to == QImage::Format_RGB32 ? 4 : 3));
    } else if (to == QImage::Format_BGR888) {
        // Three stages share a row: with n = 23 the shuffles pack 16 pixels, the word loop 4 and
        // the byte loop the last 3. Without shuffles i starts at 0.
        int i = PackPixelsFast(src, dst, n);
        src += 4 * i;
        dst += 3 * i;
        // Four pixels at a time: the blue, green, red bytes of four words packed into three.
        for (; i + 4 <= n; i += 4, src += 16, dst += 12) {
            // Copying through local words avoids any demand on the alignment of src and dst, which
            // 3-byte pixels cannot meet.
            std::uint32_t p[4], out[3];
            std::memcpy(p, src, sizeof p);
            out[0] = (p[0] & 0xFFFFFF) | (p[1] << 24);
            out[1] = ((p[1] >> 8) & 0xFFFF) | (p[2] << 16);
            out[2] = ((p[2] >> 16) & 0xFF) | (p[3] << 8);
            std::memcpy(dst, out, sizeof out);
        }
        for (; i < n; ++i, src += 4, dst += 3) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    } else {
        auto* out = reinterpret_cast<std::uint32_t*>(dst);
        // The top byte is set to FF, as the 32-bit format expects: bytes 10, 20, 30 (hex) become
        // FF302010.
        for (int i = 0; i < n; ++i, src += 3)
            out[i] =
                0xFF000000u | (std::uint32_t(src[2]) << 16) | (std::uint32_t(src[1]) << 8) | src[0];
    }
}

// Draws straight into the bitmap's rows.
class TBitmap::TBitmapCanvas final : public TCanvas {
public:
    using TCanvas::Draw;
    explicit TBitmapCanvas(TBitmap& owner) : FOwner(owner) {}

    // Right and bottom are excluded. An empty or reversed rectangle, or a null image, leaves
    // nothing after clipping and returns before any pixel is addressed.
    void FillRect(const TRect& rect) override {
        QImage& image = FOwner.FImage;
        const TRect area = Area();
        const int left = std::max(rect.Left, area.Left), right = std::min(rect.Right, area.Right);
        const int top = std::max(rect.Top, area.Top), bottom = std::min(rect.Bottom, area.Bottom);
        if (left >= right || top >= bottom) return;
        const int n = right - left;
        // One detach for the whole rectangle; scanLine() would check on every row.
        const qsizetype stride = image.bytesPerLine();
        std::uint8_t* row = image.bits() + top * stride;
        if (image.format() == QImage::Format_RGB32) {
            const std::uint32_t pixel = DevicePixel(BrushColor);
            if (n == 1) { // a vertical line
                for (int y = top; y < bottom; ++y, row += stride)
                    reinterpret_cast<std::uint32_t*>(row)[left] = pixel;
            } else {
                for (int y = top; y < bottom; ++y, row += stride)
                    std::fill_n(reinterpret_cast<std::uint32_t*>(row) + left, n, pixel);
            }
        } else {
            // The colour has red in its low byte and blue in its third, the reverse of the row's
            // byte order: 0x0000FF is stored as 0, 0, 255.
            const std::uint8_t bgr[3] = {std::uint8_t(BrushColor >> 16),
                                         std::uint8_t(BrushColor >> 8), std::uint8_t(BrushColor)};
            std::uint8_t* first = row + 3 * left;
            // The top row is built pixel by pixel and must be complete before the rows below are
            // copied from it.
            for (int i = 0; i < n; ++i) std::memcpy(first + 3 * i, bgr, 3);
            for (int y = top + 1; y < bottom; ++y)
                std::memcpy(first + (y - top) * stride, first, std::size_t(n) * 3);
        }
    }

    void LineTo(int x, int y) override {
        // The end point is excluded, so a line runs from its start to one short of its end.
        auto span = [](int from, int to) {
            // Going backwards the start still counts and the end does not: from 5 to 2 gives {3,
            // 6}, the pixels 3, 4, 5. Equal ends give an empty range.
            return from < to ? std::pair{from, to} : std::pair{to + 1, from + 1};
        };
        // FillRect paints with BrushColor, so it is black for the line and put back afterwards.
        const TColor brush = BrushColor;
        BrushColor = clBlack;
        if (FPenY == y) {
            const auto [left, right] = span(FPenX, x);
            FillRect({left, y, right, y + 1});
        } else if (FPenX == x) {
            const auto [top, bottom] = span(FPenY, y);
            FillRect({x, top, x + 1, bottom});
        } else {
            // Slanted lines go pixel by pixel through FillRect, which clips each one.
            LinePixels(FPenX, FPenY, x, y, [&](int px, int py) {
                FillRect({px, py, px + 1, py + 1});
            });
        }
        BrushColor = brush;
        MoveTo(x, y);
    }

    void Draw(int x, int y, const QImage& picture, const TRect& part) override {
        QImage& image = FOwner.FImage;
        if (picture.isNull() || image.isNull()) return;
        const QImage* src = &picture;
        QImage converted;
        if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_BGR888) {
            // Should the conversion fail, the null result has width 0 and the clipping below ends
            // the call.
            converted = picture.convertToFormat(QImage::Format_RGB32);
            src = &converted;
        }
        // Clip the part to the picture, then the destination to the image.
        const int partLeft = std::max(part.Left, 0), partTop = std::max(part.Top, 0);
        // What is cut off the part's left or top moves the destination along, so the rest lands
        // where it would have: part.Left = -3 with x = 10 starts at 13.
        x += partLeft - part.Left;
        y += partTop - part.Top;
        const int partRight = std::min(part.Right, src->width());
        const int partBottom = std::min(part.Bottom, src->height());
        const TRect area = Area();
        const int left = std::max(x, area.Left);
        const int right = std::min(x + partRight - partLeft, area.Right);
        const int top = std::max(y, area.Top);
        const int bottom = std::min(y + partBottom - partTop, area.Bottom);
        if (left >= right || top >= bottom) return;
        const int srcBytes = src->format() == QImage::Format_RGB32 ? 4 : 3;
        const int dstBytes = image.format() == QImage::Format_RGB32 ? 4 : 3;
        // Skips source columns that fall left of the drawable area: with x = -5, left = 0 and
        // partLeft = 0 copying starts at column 5.
        const int srcLeft = partLeft + left - x;
        const qsizetype srcStride = src->bytesPerLine(), dstStride = image.bytesPerLine();
        const std::uint8_t* from = src->constBits() + (partTop + top - y) * srcStride;
        std::uint8_t* to = image.bits() + top * dstStride;
        // The block copy includes the padding at the row ends, so both pictures must be used at
        // full width with equal strides; otherwise it would overwrite pixels beside the area.
        if (src->format() == image.format() && srcStride == dstStride && left == 0 &&
            srcLeft == 0 && right == image.width() && right - left == src->width()) {
            // Whole rows of equal layout: one copy, which the C library streams when large.
            std::memcpy(to, from, std::size_t(bottom - top) * std::size_t(dstStride));
            return;
        }
        for (int row = top; row < bottom; ++row, from += srcStride, to += dstStride)
            CopyPixels(from + srcBytes * srcLeft, src->format(), to + dstBytes * left,
                       image.format(), right - left);
    }

private:
    // The pixels drawing may touch: the picture's, within the clip.
    TRect Area() const {
        // The clip may reach beyond the picture, or miss it altogether; callers must therefore
        // test for an empty result.
        const TRect& c = FOwner.FClip;
        return {std::max(c.Left, 0), std::max(c.Top, 0), std::min(c.Right, FOwner.FImage.width()),
                std::min(c.Bottom, FOwner.FImage.height())};
    }

    // Refers to the bitmap, not to its image, since the image is replaced on every resize or load.
    TBitmap& FOwner;
};

TBitmap::TBitmap() : FCanvas(std::make_unique<TBitmapCanvas>(*this)) {}

TBitmap::~TBitmap() = default;

// A picture that would leave the process too little memory is refused as one the system has
// no memory for: what Qt and the window system still need is kept free.
std::function<QImage(int, int, QImage::Format)> TBitmap::Allocate = [](int width, int height,
                                                                       QImage::Format format) {
    const std::int64_t bytes =
        std::int64_t(width) * height * (format == QImage::Format_BGR888 ? 3 : 4);
    return MemoryFits(bytes) ? QImage(width, height, format) : QImage();
};

// Keeps the top left part that fits both sizes and makes new area white: 10 x 10 resized to 20 x 5
// keeps 10 x 5. A size of zero or less drops the image.
void TBitmap::SetSize(int width, int height) {
    if (width == Width() && height == Height()) return;
    if (width <= 0 || height <= 0) {
        FImage = QImage();
        return;
    }
    QImage image = Allocate(width, height, ImageFormat(FPixelFormat));
    if (image.isNull())
        throw std::runtime_error("Nicht genug Speicher für ein Bild von " + std::to_string(width) +
                                 " x " + std::to_string(height) + " Pixeln.");
    image.fill(Qt::white);
    // Holds on to the previous pixels while FImage is replaced; when there were none, Draw returns
    // at once.
    const QImage old = FImage;
    FImage = image;
    Canvas().Draw(0, 0, old);
}

void TBitmap::SetSizeUnpainted(int width, int height) {
    if (width == Width() && height == Height()) return;
    FImage = QImage(); // the old pixels go before the new ones come
    if (width <= 0 || height <= 0) return;
    FImage = Allocate(width, height, ImageFormat(FPixelFormat));
    if (FImage.isNull())
        throw std::runtime_error("Nicht genug Speicher für ein Bild von " + std::to_string(width) +
                                 " x " + std::to_string(height) + " Pixeln.");
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == FPixelFormat) return;
    if (!FImage.isNull()) {
        QImage converted = FImage.convertToFormat(ImageFormat(format));
        if (converted.isNull()) throw std::runtime_error("Nicht genug Speicher für ein Bild.");
        FImage = converted;
    }
    // Set only after the conversion succeeded, so format and image stay in step. Without an image
    // it just decides what the next SetSize allocates.
    FPixelFormat = format;
}

void TBitmap::LoadFromFile(const std::string& name) {
    // The reader would complain about a file it cannot open on the console; a FIFO or a
    // device would never end.
    const QFileInfo file(QString::fromStdString(name));
    if (!file.isFile() || !file.isReadable())
        throw std::runtime_error("Die Bitmap-Datei „" + name + "“ kann nicht gelesen werden.");
    QImageReader reader(file.filePath(), "bmp");
    // The file is read as a BMP whatever its content looks like; another kind of picture fails in
    // read().
    reader.setAutoDetectImageFormat(false);
    // A static setting of Qt's: it holds for every image reader in the process, not just this one.
    reader.setAllocationLimit(BitmapAllocationLimitMiB);
    QImage image;
    if (!reader.read(&image))
        throw std::runtime_error("Die Bitmap-Datei „" + name + "“ kann nicht gelesen werden (" +
                                 reader.errorString().toStdString() + ").");
    // Whatever depth the file has, the image becomes 32-bit, which matches the pfDevice set below.
    image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) throw std::runtime_error("Nicht genug Speicher für ein Bild.");
    FImage = image;
    FPixelFormat = pfDevice;
}

} // namespace brikkado
