#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio> // before the decoder's header, which needs FILE
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include <jpeglib.h>

#include "platform/Jpeg.h"
#include "render/FieldPaint.h"
#include "render/LoadPictures.h"
#include "render/ScaleBMP.h"
#include "tests/BmpFiles.h"
#include "tests/WholeWay.h"

namespace brikkado {
namespace {

class Background : public testing::Test {
protected:
    void TearDown() override { FieldPaint.BackBitmap.reset(); }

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

// The crop alone: wider or taller than the field, an odd surplus dropped right or below, no
// pixel left, and products past the 32-bit range.
TEST(CentredCrop, TheLargestCentredPartWithTheFieldsProportions) {
    const struct {
        std::int64_t iw, ih, fw, fh;
        TCrop crop;
    } cases[] = {
        {1280, 960, 320, 512, {340, 0, 600, 960}},
        {640, 480, 320, 160, {0, 80, 640, 320}},
        {101, 100, 100, 100, {0, 0, 100, 100}},
        {100, 51, 2, 1, {0, 0, 100, 50}},
        {3, 1000, 1000, 1, {0, 500, 3, 0}}, // no row left
        {1000, 3, 1, 1000, {500, 0, 0, 3}}, // no column left
        {60000, 60000, 16384, 3, {0, 29995, 60000, 10}},
        {3000000, 2000000, 9, 16000, {1499437, 0, 1125, 2000000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CentredCrop(c.iw, c.ih, c.fw, c.fh), c.crop) << c.iw << "x" << c.ih;
}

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
        ASSERT_TRUE(FieldPaint.BackBitmap);
        EXPECT_EQ(FieldPaint.BackBitmap->Width(), tc.fw);
        EXPECT_EQ(FieldPaint.BackBitmap->Height(), tc.fh);
        EXPECT_EQ(FieldPaint.BackBitmap->PixelFormat(), pfDevice);

        TBitmap crop, expected;
        crop.SetPixelFormat(pf24bit);
        crop.SetSize(tc.cw, tc.ch);
        crop.Canvas().Draw(0, 0, Decoded(name).copy(tc.left, tc.top, tc.cw, tc.ch));
        expected.SetSize(tc.fw, tc.fh);
        ScaleBitmap(&crop, &expected);
        expected.SetPixelFormat(pfDevice);
        EXPECT_EQ(FieldPaint.BackBitmap->Image(), expected.Image()) << tc.iw << "x" << tc.ih;
    }
    // Same proportions and size: the picture itself.
    ASSERT_TRUE(LoadBackground(Jpeg(64, 48), 64, 48));
    EXPECT_EQ(FieldPaint.BackBitmap->Image(), Decoded(Jpeg(64, 48)));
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
        EXPECT_FALSE(FieldPaint.BackBitmap) << name;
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

#ifdef __linux__
// A file of the system's that says it is empty and never ends is read only up to the limit.
TEST(Jpeg, AFileThatNeverEndsIsReadOnlyToTheLimit) {
    TJPEGImage image;
    EXPECT_THROW(image.LoadFromFile("/proc/self/pagemap"), std::runtime_error);
}
#endif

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

// A JPEG from the reference encoder: configure sets what differs from its defaults, sample
// gives the byte at index i of row y.
QByteArray CompressedJpeg(int w, int h, J_COLOR_SPACE space, int components,
                          const std::function<void(jpeg_compress_struct&)>& configure,
                          const std::function<JSAMPLE(std::size_t i, int y)>& sample) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    configure(info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(std::size_t(w) * std::size_t(components));
    for (int y = 0; y < h; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = sample(i, y);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

// A JPEG written by the reference encoder: RGB, or CMYK as Photoshop stores it (inverted),
// with the given progressive scans, or sequential when there are none.
QByteArray EncodedJpeg(int w, int h, bool cmyk, const std::vector<jpeg_scan_info>& scans = {}) {
    const int components = cmyk ? 4 : 3;
    return CompressedJpeg(
        w, h, cmyk ? JCS_CMYK : JCS_RGB, components,
        [&](jpeg_compress_struct& info) {
            info.write_Adobe_marker = cmyk;
            if (!scans.empty()) {
                info.scan_info = scans.data();
                info.num_scans = int(scans.size());
            }
        },
        [&](std::size_t i, int y) {
            const int x = int(i) / components, c = int(i) % components;
            return JSAMPLE((x * 7 + y * 5 + c * 60) & 0xFF);
        });
}

// A valid progression of 1 + 63 * split + 63 / 63 * (3 - split) scans: the DC of all three
// components, then the AC band of each, coefficient by coefficient for the first split ones.
std::vector<jpeg_scan_info> Progression(int split) {
    std::vector<jpeg_scan_info> scans = {{3, {0, 1, 2, 0}, 0, 0, 0, 0}};
    for (int c = 0; c < 3; ++c) {
        if (c < split)
            for (int k = 1; k <= 63; ++k) scans.push_back({1, {c, 0, 0, 0}, k, k, 0, 0});
        else
            scans.push_back({1, {c, 0, 0, 0}, 1, 63, 0, 0});
    }
    return scans;
}

// A JPEG of detail everywhere with the given sampling of its colour (h and v of the first
// component; 0 for grey), sequential or progressive.
QByteArray SampledJpeg(int w, int h, int hSample, int vSample, bool progressive, unsigned seed) {
    const bool grey = hSample == 0;
    return CompressedJpeg(
        w, h, grey ? JCS_GRAYSCALE : JCS_RGB, grey ? 1 : 3,
        [&](jpeg_compress_struct& info) {
            jpeg_set_quality(&info, 90, TRUE);
            if (!grey) {
                info.comp_info[0].h_samp_factor = hSample;
                info.comp_info[0].v_samp_factor = vSample;
            }
            if (progressive) jpeg_simple_progression(&info);
        },
        [&](std::size_t i, int y) {
            return JSAMPLE((i * 13 + unsigned(y) * 7 + seed + (i * unsigned(y)) % 61) & 0xFF);
        });
}

// Decoding only the crop, row by row into the scaler, must give the bytes of the whole way.
QImage WholeWayBackground(const std::string& name, int fw, int fh) {
    TJPEGImage picture;
    picture.LoadFromFile(name);
    QImage result;
    test::WholeWayBackground(picture, fw, fh, result);
    return result;
}

TEST(Jpeg, TheCropDecodedAloneGivesTheBytesOfTheWholeWay) {
    QTemporaryDir dir;
    std::mt19937 rng(21);
    const auto pick = [&](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };
    const int samplings[][2] = {{1, 1}, {2, 1}, {2, 2}, {0, 0}, {1, 2}};
    for (int round = 0; round < 120; ++round) {
        const auto& [hs, vs] = samplings[round % 5];
        const bool progressive = round % 3 == 0;
        // Every tenth a picture large enough for the scaler's second thread.
        const bool large = round % 10 == 9;
        const int w = large ? pick(1100, 1400) : pick(1, 260);
        const int h = large ? pick(1000, 1200) : pick(1, 260);
        // (its crop nearly the whole picture, so above a megapixel)
        const int fw = large ? pick(200, 1600) : pick(1, 300);
        const int fh = large ? std::max(1, fw * h / w + pick(-20, 20)) : pick(1, 300);
        const std::string name = dir.filePath("p.jpg").toStdString();
        test::WriteFile(QString::fromStdString(name),
                        SampledJpeg(w, h, hs, vs, progressive, unsigned(round)).toStdString());
        const std::string what = std::to_string(w) + "x" + std::to_string(h) + " " +
                                 std::to_string(hs) + ":" + std::to_string(vs) +
                                 (progressive ? " progressive" : "") + " on " + std::to_string(fw) +
                                 "x" + std::to_string(fh);
        if (const TCrop crop = CentredCrop(w, h, fw, fh); crop.Width < 1 || crop.Height < 1) {
            EXPECT_FALSE(LoadBackground(name, fw, fh)) << what;
            continue;
        }
        ASSERT_TRUE(LoadBackground(name, fw, fh)) << what;
        ASSERT_EQ(FieldPaint.BackBitmap->Image(), WholeWayBackground(name, fw, fh)) << what;
    }
    FieldPaint.BackBitmap.reset();
}

QImage QtDecoded(const QByteArray& bytes) {
    return QImage::fromData(bytes, "JPEG").convertToFormat(QImage::Format_RGB32);
}

// Warnings that leave the picture whole are no damage: stray bytes before a marker, a JFIF
// revision of the future. Colour, grey and CMYK decode to the pixels Qt's reader gives.
TEST(Jpeg, DecodesWhatOtherProgramsWriteAsQtDoes) {
    QTemporaryDir dir;
    QByteArray rgb;
    {
        QBuffer buffer(&rgb);
        buffer.open(QIODevice::WriteOnly);
        QImage picture(40, 30, QImage::Format_RGB32);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) picture.setPixel(x, y, qRgb(x * 6, y * 8, (x ^ y) * 4));
        picture.save(&buffer, "JPEG", 90);
    }
    QByteArray grey;
    {
        QBuffer buffer(&grey);
        buffer.open(QIODevice::WriteOnly);
        QImage::fromData(rgb).convertToFormat(QImage::Format_Grayscale8).save(&buffer, "JPEG", 90);
    }
    QByteArray stray = rgb;
    stray.insert(stray.indexOf("\xFF\xDB"), "\x12\x34\x56", 3);
    QByteArray future = rgb;
    future[future.indexOf("JFIF") + 5] = char(3);
    const std::pair<const char*, QByteArray> files[] = {
        {"stray bytes before a marker", stray},
        {"JFIF 3.01", future},
        {"grey", grey},
        {"CMYK", EncodedJpeg(24, 16, true)},
    };
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        const QString name = dir.filePath("a.jpg");
        test::WriteFile(name, bytes.toStdString());
        TJPEGImage image;
        ASSERT_NO_THROW(image.LoadFromFile(name.toStdString()));
        EXPECT_EQ(image.Image(), QtDecoded(bytes == stray || bytes == future ? rgb : bytes));
    }
}

// A file of more progressive scans than any encoder writes is refused, however valid.
TEST(Jpeg, RefusesMoreScansThanEncodersWrite) {
    QTemporaryDir dir;
    const QString name = dir.filePath("scans.jpg");
    static_assert(1 + 63 + 2 <= MaxJpegScans && 1 + 63 * 2 + 1 > MaxJpegScans);
    TJPEGImage image;
    test::WriteFile(name, EncodedJpeg(64, 48, false, Progression(1)).toStdString());
    ASSERT_NO_THROW(image.LoadFromFile(name.toStdString()));
    EXPECT_EQ(image.Image(), QtDecoded(EncodedJpeg(64, 48, false, Progression(1))));
    const QByteArray many = EncodedJpeg(64, 48, false, Progression(2));
    ASSERT_FALSE(QtDecoded(many).isNull());
    test::WriteFile(name, many.toStdString());
    EXPECT_THROW(image.LoadFromFile(name.toStdString()), std::runtime_error);
    EXPECT_EQ(image.Width(), 64);
}

// The file dialog's preview reads pictures as the game does, within its limits: a strip and a
// photograph are shown small, each pixel the picture's at its place; what the game's readers
// refuse (too many scans, a huge claim, a cut JPEG file, no picture at all) shows nothing.
TEST(Preview, ShowsWhatTheGameReadsAndNothingElse) {
    QTemporaryDir dir;
    const auto file = [&](const char* name, const QByteArray& bytes) {
        test::WriteFile(dir.filePath(name), bytes.toStdString());
        return dir.filePath(name).toStdString();
    };
    QByteArray photo;
    {
        QImage image(320, 160, QImage::Format_RGB32);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 320; ++x)
                image.setPixel(x, y, qRgb(x < 160 ? 250 : 0, y < 80 ? 250 : 0, 40));
        QBuffer buffer(&photo);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 100);
    }
    const QImage shown = PreviewPicture(file("photo.jpg", photo), 160);
    ASSERT_EQ(shown.size(), QSize(160, 80));
    TJPEGImage whole;
    whole.LoadFromFile(dir.filePath("photo.jpg").toStdString());
    for (const QPoint at : {QPoint(0, 0), QPoint(159, 79), QPoint(37, 61), QPoint(100, 20)})
        EXPECT_EQ(shown.pixel(at), whole.Image().pixel(at * 2)) << at.x() << "," << at.y();

    const auto stripBytes = [] {
        return QByteArray::fromStdString(
            test::BmpBytes(4, 36, 24, [](int, int y) { return std::uint32_t(qRgb(y, 0, 0)); }));
    };
    const std::string strip = file("strip.bmp", stripBytes());
    TBitmap bitmap;
    bitmap.LoadFromFile(strip);
    EXPECT_EQ(PreviewPicture(strip, 160), bitmap.Image());

    QByteArray huge = photo, hugeBitmap = stripBytes();
    const qsizetype sof = huge.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    for (const int at : {5, 7}) { // height and width: 20000 each
        huge[sof + at] = char(20000 >> 8);
        huge[sof + at + 1] = char(20000 & 0xFF);
    }
    for (const int at : {18, 22}) { // the same in a bitmap's header, far past its limit
        hugeBitmap[at] = char(20000 & 0xFF);
        hugeBitmap[at + 1] = char(20000 >> 8);
    }
    const std::pair<const char*, QByteArray> refused[] = {
        {"scans.jpg", EncodedJpeg(64, 48, false, Progression(2))},
        {"huge.jpg", huge},
        {"huge.bmp", hugeBitmap},
        {"cut.jpg", photo.left(photo.size() / 3)},
        {"text.jpg", "kein Bild"},
        {"empty.bmp", ""},
    };
    for (const auto& [name, bytes] : refused)
        EXPECT_TRUE(PreviewPicture(file(name, bytes), 160).isNull()) << name;
    EXPECT_TRUE(PreviewPicture(dir.filePath("missing.jpg").toStdString(), 160).isNull());
}

} // namespace
} // namespace brikkado
