// Arbitrary bytes as a tile strip or a background picture, and as the file dialog's preview of
// either. A load must succeed or fail with the game's error, never crash; a JPEG that decodes
// whole must give the same background through the crop decoder as through the whole picture,
// and one that fails must fail there too; a preview is none or within its box.
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/Jpeg.h"
#include "render/FieldPaint.h"
#include "render/LoadPictures.h"
#include "tests/WholeWay.h"

using namespace brikkado;

namespace {

std::string Write(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString name = dir.filePath("picture");
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    return name.toStdString();
}

// A picture small enough for the whole way (larger ones load only through the crop decoder).
bool WholeWouldTake(const std::string& name) {
    const TJPEGRows rows(name);
    return FitsJpegAllocationLimit(rows.Width(), rows.Height());
}

void Preview(const std::string& name) {
    const QImage preview = PreviewPicture(name, 160);
    if (!preview.isNull() && (preview.width() > 160 || preview.height() > 160)) std::abort();
}

void Bitmap(const std::string& name) {
    TBitmap strip;
    try {
        strip.LoadFromFile(name);
        if (strip.Width() < 1 || strip.Height() < 1) std::abort();
    } catch (const std::runtime_error&) {
    }
    LoadBlockBitmap(name);
    FieldPaint.UseBlockBitmaps = false;
    Preview(name);
}

void Jpeg(const std::string& name) {
    TJPEGImage picture;
    bool whole = true;
    try {
        picture.LoadFromFile(name);
    } catch (const std::runtime_error&) {
        whole = false;
    }
    for (const auto& [fw, fh] : {std::pair{7, 5}, std::pair{3, 11}}) {
        const bool cropped = LoadBackground(name, fw, fh);
        QImage expected;
        if (whole && test::WholeWayBackground(picture, fw, fh, expected)) {
            if (!cropped || FieldPaint.BackBitmap->Image() != expected) std::abort();
        } else if (!whole && cropped && WholeWouldTake(name)) {
            std::abort(); // the crop decoder took damage the whole picture refused
        }
        FieldPaint.BackBitmap.reset();
    }
    Preview(name);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv); // Qt's picture readers want one
    return 0;
}

// The first byte chooses the reader: even a tile strip, odd a background picture (the seed
// files start with 0 and 1).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string name = Write(data + 1, size - 1);
    if (data[0] % 2 == 0)
        Bitmap(name);
    else
        Jpeg(name);
    return 0;
}
