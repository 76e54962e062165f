#include "render/LoadPictures.h"

#include <QFile>

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/Jpeg.h"
#include "render/RowsAhead.h"
#include "render/ScaleBMP.h"

namespace brikkado {

int LoadBlockBitmap(const std::string& name) {
    TFieldPaint& paint = FieldPaint;
    ++paint.PictureLoads;
    paint.UseBlockBitmaps = false;
    if (name.empty()) return 0;
    auto strip = std::make_unique<TBitmap>();
    try {
        strip->LoadFromFile(name);
    } catch (const std::exception&) {
        return 0;
    }
    // Each tile is as tall as the strip is wide, whatever the strip's height: the tiles
    // together must keep to the limit the strip itself keeps to.
    const std::int64_t w = strip->Width();
    if (w < MinTileSize || MaxColors * w * w * 4 > std::int64_t(TileSetLimitMiB) << 20) return 0;
    // No memory for the tiles is an error of its own, for the caller to show; the old tiles
    // stay until these are whole.
    std::array<std::unique_ptr<TBitmap>, MaxColors> tiles;
    for (int k = 0; k < MaxColors; ++k) {
        tiles[k] = std::make_unique<TBitmap>();
        tiles[k]->SetPixelFormat(pfDevice);
        tiles[k]->SetSize(int(w), int(w));
        tiles[k]->Canvas().Draw(0, int(-k * w), *strip);
    }
    paint.BlockBitmaps = std::move(tiles);
    paint.UseBlockBitmaps = true;
    return int(w);
}

// The picture is decoded only where the crop lies, row by row straight into the scaler: a
// photograph of any size costs memory for its width and the field, not for its area.
void DropBackground() {
    ++FieldPaint.PictureLoads;
    FieldPaint.BackBitmap.reset();
}

bool LoadBackground(const std::string& name, int fieldWidth, int fieldHeight) {
    TFieldPaint& paint = FieldPaint;
    DropBackground();
    if (name.empty()) return false;
    try {
        // The picture's own pixels first: the decoder then takes only what is left.
        auto result = std::make_unique<TBitmap>();
        result->SetSizeUnpainted(fieldWidth, fieldHeight); // the scaler writes every pixel
        TJPEGRows picture(name);
        if (fieldWidth < 1 || fieldHeight < 1) return false;
        const TCrop crop = CentredCrop(picture.Width(), picture.Height(), fieldWidth, fieldHeight);
        const int cw = int(crop.Width), ch = int(crop.Height);
        if (cw < 1 || ch < 1) return false;

        picture.SetWindow(int(crop.Left), int(crop.Top), cw, ch);
        // Decoded on a thread of its own, a few rows ahead of the scaler, each straight into
        // its slot.
        struct TDecodedRow {
            std::vector<std::uint8_t> Bytes;
            const std::uint8_t* Window = nullptr;
        };
        TRowsAhead<TDecodedRow> rows(
            ch, TDecodedRow{std::vector<std::uint8_t>(picture.RowBytes())},
            [&](int r, TDecodedRow& row) { row.Window = picture.Row(r, row.Bytes.data()); },
            [&] { picture.Finish(); });
        ScaleRowsToDevice({cw, ch, [&rows](int y) { return rows.Take(y).Window; }}, result.get());
        rows.Finish();
        paint.BackBitmap = std::move(result);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// Each pixel of the preview is the picture's pixel at its place: a few rows of the picture
// are decoded, the rest passed over.
QImage PreviewOfJpeg(const std::string& name, int box) {
    TJPEGRows picture(name);
    const int w = picture.Width(), h = picture.Height();
    if (!FitsJpegAllocationLimit(w, h)) return {};
    const QSize size = QSize(w, h).scaled(std::min(w, box), std::min(h, box), Qt::KeepAspectRatio);
    const int pw = std::max(size.width(), 1), ph = std::max(size.height(), 1);
    picture.SetWindow(0, 0, w, h);
    std::vector<std::uint8_t> row(picture.RowBytes());
    QImage preview(pw, ph, QImage::Format_RGB32);
    for (int y = 0; y < ph; ++y) {
        const std::uint8_t* line = picture.Row(int(std::int64_t(y) * h / ph), row.data());
        auto* out = reinterpret_cast<QRgb*>(preview.scanLine(y));
        for (int x = 0; x < pw; ++x) {
            const std::uint8_t* p = line + 3 * (std::int64_t(x) * w / pw);
            out[x] = qRgb(p[2], p[1], p[0]);
        }
    }
    return preview;
}

QImage PreviewOfBitmap(const std::string& name, int box) {
    TBitmap bitmap;
    bitmap.LoadFromFile(name);
    const QImage& image = bitmap.Image();
    if (image.width() <= box && image.height() <= box) return image;
    return image.scaled(box, box, Qt::KeepAspectRatio, Qt::FastTransformation);
}

} // namespace

QImage PreviewPicture(const std::string& name, int box) {
    QFile file(QString::fromStdString(name));
    char magic[2] = {};
    if (!file.open(QIODevice::ReadOnly) || file.read(magic, 2) != 2) return {};
    file.close();
    try {
        if (magic[0] == 'B' && magic[1] == 'M') return PreviewOfBitmap(name, box);
        if (std::uint8_t(magic[0]) == 0xFF && std::uint8_t(magic[1]) == 0xD8)
            return PreviewOfJpeg(name, box);
    } catch (const std::exception&) {
    }
    return {};
}

} // namespace brikkado
