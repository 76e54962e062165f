#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/Jpeg.h"
#include "render/FieldPaint.h"
#include "render/ScaleBMP.h"
#include "tests/BmpFiles.h"

namespace brikkado {
namespace {

class Background : public testing::Test {
protected:
    void TearDown() override { BackBitmap.reset(); }

    // A picture with detail everywhere, so that a crop one pixel off shows.
    std::string Jpeg(int w, int h, const char* name = "back.jpg") {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 7, y * 5, (x ^ y) * 3));
        const QString path = dir.filePath(name);
        image.save(path, "JPEG", 95);
        return path.toStdString();
    }

    static QImage Decoded(const std::string& name) {
        TJPEGImage jpeg;
        jpeg.LoadFromFile(name);
        return jpeg.Image();
    }

    QTemporaryDir dir;
};

TEST_F(Background, CropsTheLargestCentredPartWithTheFieldsProportions) {
    struct Case {
        int iw, ih, fw, fh;
        int left, top, cw, ch;
    } cases[] = {
        {800, 600, 320, 512, 212, 0, 375, 600},
        {640, 480, 320, 160, 0, 80, 640, 320},
        {100, 100, 30, 20, 0, 17, 100, 66},
        {101, 100, 100, 100, 0, 0, 100, 100}, // the odd column is dropped on the right
        {64, 48, 64, 48, 0, 0, 64, 48},
    };
    for (const auto& tc : cases) {
        const std::string name = Jpeg(tc.iw, tc.ih);
        ASSERT_TRUE(LoadBackground(name, tc.fw, tc.fh)) << tc.iw << "x" << tc.ih;
        ASSERT_TRUE(BackBitmap);
        EXPECT_EQ(BackBitmap->Width(), tc.fw);
        EXPECT_EQ(BackBitmap->Height(), tc.fh);
        EXPECT_EQ(BackBitmap->PixelFormat(), pfDevice);

        TBitmap crop, expected;
        crop.SetPixelFormat(pf24bit);
        crop.SetSize(tc.cw, tc.ch);
        crop.Canvas().Draw(0, 0, Decoded(name).copy(tc.left, tc.top, tc.cw, tc.ch));
        expected.SetSize(tc.fw, tc.fh);
        ScaleBitmap(&crop, &expected);
        expected.SetPixelFormat(pfDevice);
        EXPECT_EQ(BackBitmap->Image(), expected.Image()) << tc.iw << "x" << tc.ih;
    }
    // Same proportions and size: the picture itself.
    ASSERT_TRUE(LoadBackground(Jpeg(64, 48), 64, 48));
    EXPECT_EQ(BackBitmap->Image(), Decoded(Jpeg(64, 48)));
}

TEST_F(Background, AnyFailureLeavesNoBackground) {
    const std::string good = Jpeg(80, 60);
    QByteArray bytes;
    {
        QFile file(QString::fromStdString(good));
        file.open(QIODevice::ReadOnly);
        bytes = file.readAll();
    }
    QByteArray corrupt = bytes; // a stray restart marker inside the picture data
    corrupt[bytes.size() / 2] = char(0xFF);
    corrupt[bytes.size() / 2 + 1] = char(0xD3);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG");
    const std::pair<const char*, QByteArray> files[] = {
        {"text.jpg", "kein Bild"},
        {"png.jpg", png},
        {"truncated.jpg", bytes.left(bytes.size() / 2)},
        {"corrupt.jpg", corrupt},
        {"header.jpg", bytes.left(20)},
    };
    std::vector<std::tuple<std::string, int, int>> loads = {
        {"", 320, 512},         {dir.filePath("missing.jpg").toStdString(), 320, 512},
        {good, 0, 512},         {good, 320, 0},
        {good, -5, 10},         {Jpeg(1, 100, "thin.jpg"), 1000, 1}, // crop of 1 x 0
        {good, 200000, 200000},                                      // no memory for the result
    };
    for (const auto& [name, data] : files) {
        test::WriteFile(dir.filePath(name), data.toStdString());
        loads.emplace_back(dir.filePath(name).toStdString(), 32, 32);
    }
    for (const auto& [name, fw, fh] : loads) {
        ASSERT_TRUE(LoadBackground(good, 40, 30));
        EXPECT_FALSE(LoadBackground(name, fw, fh)) << name << " " << fw << "x" << fh;
        EXPECT_FALSE(BackBitmap) << name;
    }
}

TEST(Jpeg, ReadsJpegDataOnlyAndKeepsItsSize) {
    QTemporaryDir dir;
    const QString jpeg = dir.filePath("a.bmp"); // the name does not matter, the data does
    QImage(30, 20, QImage::Format_RGB32).save(jpeg, "JPEG");
    TJPEGImage image;
    image.LoadFromFile(jpeg.toStdString());
    EXPECT_EQ(image.Width(), 30);
    EXPECT_EQ(image.Height(), 20);
    const QString bmp = dir.filePath("b.jpg");
    QImage(30, 20, QImage::Format_RGB32).save(bmp, "BMP");
    EXPECT_THROW(image.LoadFromFile(bmp.toStdString()), std::runtime_error);
    EXPECT_EQ(image.Width(), 30);
}

// A photograph of 8000 x 6000 pixels loads; a file claiming more than the limit allows is
// refused from its header alone.
TEST(Jpeg, LoadsLargePhotographsAndRefusesHugeClaims) {
    QTemporaryDir dir;
    const QString large = dir.filePath("large.jpg");
    {
        QImage photo(8000, 6000, QImage::Format_RGB32);
        photo.fill(qRgb(40, 90, 160));
        ASSERT_TRUE(photo.save(large, "JPEG", 50));
    }
    TJPEGImage image;
    image.LoadFromFile(large.toStdString());
    EXPECT_EQ(image.Width(), 8000);
    EXPECT_EQ(image.Height(), 6000);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage(16, 16, QImage::Format_RGB32).save(&buffer, "JPEG");
    const qsizetype sof = bytes.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    for (const int at : {5, 7}) { // height and width: 20000 each
        bytes[sof + at] = char(20000 >> 8);
        bytes[sof + at + 1] = char(20000 & 0xFF);
    }
    test::WriteFile(dir.filePath("huge.jpg"), bytes.toStdString());
    EXPECT_THROW(image.LoadFromFile(dir.filePath("huge.jpg").toStdString()), std::runtime_error);
}

} // namespace
} // namespace brikkado
