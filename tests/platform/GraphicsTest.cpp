/*
 * Checks drawing on bitmaps, their sizes and formats, and the reading of BMP files. Small pictures
 * are drawn or loaded, turned into text by Picture and compared with the text expected, so an edge
 * that is off by one pixel shows as a wrong letter. The drawing tests lean on new pixels being
 * white, and several repeat their cases in pfDevice and pf24bit, which must give the same picture.
 */
#include "platform/Graphics.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/BmpFiles.h"
#include "tests/Pictures.h"

namespace brikkado {
namespace {

using test::Picture;
using test::PictureText;

// Nothing is painted here: the white comes from SetSize, as the first check of the FillRect test
// confirms.
std::unique_ptr<TBitmap> White(int w, int h, TPixelFormat format = pfDevice) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(format);
    b->SetSize(w, h);
    return b;
}

TEST(BitmapCanvas, FillRectIncludesLeftTopExcludesRightBottomAndClips) {
    for (TPixelFormat format : {pfDevice, pf24bit}) {
        TBitmap b;
        b.SetPixelFormat(format);
        b.SetSize(5, 4);
        EXPECT_EQ(Picture(b), (PictureText{"wwwww", "wwwww", "wwwww", "wwwww"}));
        b.Canvas().BrushColor = FieldPaint.Colors[1];
        b.Canvas().FillRect({1, 1, 3, 3});
        b.Canvas().BrushColor = FieldPaint.Colors[2];
        // Of this rectangle only columns 3 and 4 of row 0 lie on the 5 x 4 bitmap.
        b.Canvas().FillRect({3, -5, 9, 1});
        b.Canvas().FillRect({2, 2, 2, 9}); // empty
        EXPECT_EQ(Picture(b), (PictureText{"wwwBB", "wAAww", "wAAww", "wwwww"})) << format;
    }
}

// Direction matters because the end point stays unpainted: from (3, 2) to (0, 2) the pixels 3, 2
// and 1 are black and 0 is not. A line that ends where it starts paints nothing.
TEST(BitmapCanvas, LinesIncludeTheStartExcludeTheEndAndClip) {
    struct Case {
        int x0, y0, x1, y1;
        PictureText picture;
    } cases[] = {
        {0, 0, 3, 0, {"kkkw", "wwww", "wwww"}},  {3, 2, 0, 2, {"wwww", "wwww", "wkkk"}},
        {1, -1, 1, 3, {"wkww", "wkww", "wkww"}}, {2, 2, 2, 0, {"wwww", "wwkw", "wwkw"}},
        {-1, 2, 9, 2, {"wwww", "wwww", "kkkk"}}, {0, 0, 3, 3, {"kwww", "wkww", "wwkw"}},
        {2, 1, 2, 1, {"wwww", "wwww", "wwww"}},
    };
    for (const auto& tc : cases) {
        for (TPixelFormat format : {pfDevice, pf24bit}) {
            auto bOwner = White(4, 3, format);
            TBitmap& b = *bOwner;
            b.Canvas().MoveTo(tc.x0, tc.y0);
            b.Canvas().LineTo(tc.x1, tc.y1);
            EXPECT_EQ(Picture(b), tc.picture)
                << tc.x0 << "," << tc.y0 << " " << tc.x1 << "," << tc.y1;
        }
    }
    // The pen rests at the end point, and lines leave the brush as it was.
    auto bOwner = White(3, 3);
    TBitmap& b = *bOwner;
    b.Canvas().BrushColor = FieldPaint.Colors[3];
    b.Canvas().MoveTo(2, 0);
    b.Canvas().LineTo(2, 2);
    // Starts at (2, 2), which the line before left white, so joined lines have no gap at the
    // corner. Its own end at -1 is outside, so column 0 is painted.
    b.Canvas().LineTo(-1, 2);
    EXPECT_EQ(Picture(b), (PictureText{"wwk", "wwk", "kkk"}));
    EXPECT_EQ(b.Canvas().BrushColor, FieldPaint.Colors[3]);
}

TEST(BitmapCanvas, DrawCopiesPixelsBetweenFormatsAndClips) {
    const QImage source = test::ImageOf({"AB", "CD"});
    for (TPixelFormat from : {pfDevice, pf24bit})
        for (TPixelFormat to : {pfDevice, pf24bit}) {
            TBitmap src;
            src.SetPixelFormat(from);
            src.SetSize(2, 2);
            src.Canvas().Draw(0, 0, source);
            auto dstOwner = White(3, 3, to);
            TBitmap& dst = *dstOwner;
            // Only B lands on the bitmap, at (0, 2): A and C fall off the left side, and the lower
            // row falls off the bottom.
            dst.Canvas().Draw(-1, 2, src);
            // Column 2 is the last one, so A and C are drawn and B and D are cut off.
            dst.Canvas().Draw(2, 0, src);
            EXPECT_EQ(Picture(dst), (PictureText{"wwA", "wwC", "Bww"})) << from << to;
            // The part asks for columns 1 to 4 of a picture two wide, which leaves B and D for
            // column 0.
            dst.Canvas().Draw(0, 0, source, {1, 0, 5, 2}); // a part, clipped to the picture
            EXPECT_EQ(Picture(dst), (PictureText{"BwA", "DwC", "Bww"})) << from << to;
        }
}

TEST(BitmapCanvas, WideRowsConvertLikeQt) {
    // 37 = 2 * 16 + 4 + 1, so a row goes through each piece size and a single last pixel.
    QImage source(37, 3, QImage::Format_RGB32); // pieces of 16 and 4 pixels, and the rest
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 37; ++x) source.setPixel(x, y, qRgb(x * 19, y * 80 + x, 255 - x * 7));
    TBitmap packed;
    packed.SetPixelFormat(pf24bit);
    packed.SetSize(37, 3);
    packed.Canvas().Draw(0, 0, source);
    EXPECT_EQ(packed.Image(), source.convertToFormat(QImage::Format_BGR888));
    TBitmap back;
    back.SetSize(37, 3);
    // The way back from 24 bits must restore the source exactly.
    back.Canvas().Draw(0, 0, packed);
    EXPECT_EQ(back.Image(), source);
}

TEST(Bitmap, ResizingKeepsTheContentAndWhitensTheRest) {
    auto bOwner = White(2, 1);
    TBitmap& b = *bOwner;
    b.Canvas().BrushColor = FieldPaint.Colors[1];
    b.Canvas().FillRect({0, 0, 2, 1});
    b.SetSize(3, 2);
    EXPECT_EQ(Picture(b), (PictureText{"AAw", "www"}));
    b.SetPixelFormat(pf24bit);
    EXPECT_EQ(b.Image().format(), QImage::Format_BGR888);
    EXPECT_EQ(b.ScanLine(0)[0], 0x00); // blue, green, red of #C00000
    EXPECT_EQ(b.ScanLine(0)[2], 0xC0);
    EXPECT_EQ(Picture(b), (PictureText{"AAw", "www"}));
    // One side of zero is enough to make the bitmap empty, whatever the other is.
    b.SetSize(0, 5);
    EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, ASizeThatCannotBeAllocatedThrows) {
    TBitmap b;
    // 200000 x 200000 is 40 thousand million pixels, a number that does not fit in 32 bits either.
    // The failure must come as an exception, not as a bitmap that looks sized.
    EXPECT_THROW(b.SetSize(200000, 200000), std::runtime_error);
    EXPECT_TRUE(b.Empty());
}

// Gives each test a temporary folder of its own, which is deleted together with dir.
class BitmapFile : public testing::Test {
protected:
    QString Path(const char* name) { return dir.filePath(name); }
    std::string Name(const char* name) { return Path(name).toStdString(); }
    QTemporaryDir dir;
};

TEST_F(BitmapFile, ReadsEveryColourDepth) {
    // A chessboard of 0 and 1. For 1 and 8 bits these numbers are the pixels themselves, for 24
    // and 32 bits colour looks them up first.
    auto index = [](int x, int y) { return std::uint32_t((x + y) % 2); };
    const QRgb palette[2] = {qRgb(0xC0, 0, 0), qRgb(0, 0xC0, 0)};
    auto colour = [&](int x, int y) { return std::uint32_t(palette[index(x, y)]); };
    const PictureText expected = {"ABA", "BAB"};
    for (int bits : {1, 8, 24, 32}) {
        const bool indexed = bits <= 8;
        // Palette entries from 2 on are black, so a wrongly read index in the 8-bit file would
        // show as 'k'.
        test::WriteFile(Path("strip.bmp"),
                        test::BmpBytes(3, 2, bits, indexed ? std::function(index) : colour,
                                       [&](int i) { return i < 2 ? palette[i] : qRgb(0, 0, 0); }));
        TBitmap b;
        b.LoadFromFile(Name("strip.bmp"));
        EXPECT_EQ(b.PixelFormat(), pfDevice) << bits;
        EXPECT_EQ(Picture(b), expected) << bits;
    }
}

TEST_F(BitmapFile, RefusesWhatIsNoReadableBitmap) {
    const std::string good = test::BmpBytes(4, 4, 24, [](int, int) { return 0u; });
    std::string badDepth = good;
    badDepth[28] = 7; // bits per pixel
    std::string huge = good;
    // Width and height are stored lowest byte first: A0 86 01 00 is 0x186A0 = 100000. The pixel
    // data is still that of a 4 x 4 picture.
    for (int at : {18, 22}) { // 100000 x 100000
        huge[at] = char(0xA0), huge[at + 1] = char(0x86), huge[at + 2] = 1, huge[at + 3] = 0;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A valid picture of another kind under a .bmp name: the content decides, not the ending.
    test::ImageOf({"AB"}).save(&buffer, "PNG");

    const std::pair<const char*, std::string> files[] = {
        {"text.bmp", "Dies ist kein Bild.\n"},
        {"empty.bmp", ""},
        {"header.bmp", good.substr(0, 20)},
        {"depth.bmp", badDepth},
        {"huge.bmp", huge},
        {"png.bmp", png.toStdString()},
    };
    for (const auto& [name, bytes] : files) {
        test::WriteFile(Path(name), bytes);
        TBitmap b;
        // A size to recognise the bitmap by, since a failed load must not have touched it.
        b.SetSize(1, 1);
        EXPECT_THROW(b.LoadFromFile(Name(name)), std::runtime_error) << name;
        EXPECT_EQ(b.Width(), 1) << name; // left as it was
    }
    TBitmap b;
    EXPECT_THROW(b.LoadFromFile(Name("missing.bmp")), std::runtime_error);
}

} // namespace
} // namespace brikkado
