// Build tool: draws the pictures the game ships with into the folder given as argument:
// the tile strips Default32.bmp and Symbole32.bmp, the background DefaultBack.jpg, and the
// program icon at every size a desktop asks for (icons/<size>.png, icons/scalable.svg) and
// as Brikkado.ico.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/FieldPaint.h"

namespace {

constexpr int Tile = 32;

QColor Mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                            a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// A raised block: light upper and left edges, dark lower and right ones, a soft gradient.
// The edge is 3 pixels wide on a 32-pixel block, and as wide in proportion on others.
void DrawBlock(QPainter& p, const QRect& r, const QColor& base) {
    QLinearGradient face(0, r.top(), 0, r.bottom() + 1);
    face.setColorAt(0, Mix(base, Qt::white, 0.25));
    face.setColorAt(1, Mix(base, Qt::black, 0.15));
    p.fillRect(r, face);
    const QColor light = Mix(base, Qt::white, 0.55), dark = Mix(base, Qt::black, 0.45);
    const int n = r.width(), edge = std::max(1, (3 * n + 16) / 32);
    for (int i = 0; i < edge; ++i) {
        p.fillRect(r.left() + i, r.top() + i, n - 2 * i, 1, light);
        p.fillRect(r.left() + i, r.top() + i, 1, n - 2 * i, light);
        p.fillRect(r.left() + i, r.top() + n - 1 - i, n - 2 * i, 1, dark);
        p.fillRect(r.left() + n - 1 - i, r.top() + i, 1, n - 2 * i, dark);
    }
}

void DrawBlock(QPainter& p, int top, const QColor& base) {
    DrawBlock(p, QRect(0, top, Tile, Tile), base);
}

// The icon: a stepped pile of red, green and blue blocks with black outlines, three on the
// ground, two on them, one on top, drawn pixel by pixel so that every size stays crisp and
// the small ones keep to few colours (11: clear, black, three of each colour's shades).
struct TPileBlock {
    int Column, Row, Colour; // Row 0 on top; Colour an index of the game's default colours
};
constexpr TPileBlock Pile[6] = {{0, 0, 3}, {0, 1, 2}, {1, 1, 3}, {0, 2, 1}, {1, 2, 2}, {2, 2, 3}};

QImage AppIcon(int size) {
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    const int cell = (size - 1) / 3;          // the outlines between blocks are shared
    const int top = size - 1 - 3 * cell;      // the pile stands on the bottom edge
    const int bevel = std::max(1, size / 32); // the light and dark inner edges
    for (const TPileBlock& b : Pile) {
        const QColor base = brikkado::QColorOf(brikkado::DefaultColors[b.Colour]);
        const QColor light = Mix(base, Qt::white, 0.5), dark = Mix(base, Qt::black, 0.4);
        const int x0 = b.Column * cell, y0 = top + b.Row * cell;
        for (int y = 0; y <= cell; ++y)
            for (int x = 0; x <= cell; ++x) {
                QColor c = base;
                if (x == 0 || y == 0 || x == cell || y == cell)
                    c = Qt::black;
                else if (cell > 4 && (x <= bevel || y <= bevel) && x < cell - bevel &&
                         y < cell - bevel)
                    c = light;
                else if (cell > 4 && (x >= cell - bevel || y >= cell - bevel))
                    c = dark;
                icon.setPixelColor(x0 + x, y0 + y, c);
            }
    }
    return icon;
}

// The same pile as a scalable picture.
QByteArray AppIconSvg() {
    QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                     "viewBox=\"0 0 64 64\">\n";
    const auto hex = [](const QColor& c) { return c.name().toUtf8(); };
    for (const TPileBlock& b : Pile) {
        const QColor base = brikkado::QColorOf(brikkado::DefaultColors[b.Colour]);
        const QByteArray x = QByteArray::number(1 + b.Column * 20),
                         y = QByteArray::number(3 + b.Row * 20);
        svg += "  <g transform=\"translate(" + x + " " + y + ")\">" +
               "<rect width=\"20\" height=\"20\" fill=\"" + hex(base) + "\"/>" +
               "<path d=\"M1 1H19L17 3H3V17L1 19Z\" fill=\"" + hex(Mix(base, Qt::white, 0.5)) +
               "\"/>" + "<path d=\"M19 1V19H1L3 17H17V3Z\" fill=\"" +
               hex(Mix(base, Qt::black, 0.4)) + "\"/>" +
               "<rect width=\"20\" height=\"20\" fill=\"none\" stroke=\"#000000\" "
               "stroke-width=\"1\"/></g>\n";
    }
    return svg + "</svg>\n";
}

// Nine simple shapes, one a tile, for players who tell some colours apart poorly.
void DrawSymbol(QPainter& p, int k, int top, const QColor& base) {
    const bool lightTile = base.lightnessF() > 0.6;
    p.setPen(QPen(lightTile ? QColor(40, 40, 40) : QColor(20, 20, 20, 160), 1.2));
    p.setBrush(lightTile ? QColor(40, 40, 40) : QColor(255, 255, 255, 230));
    const QPointF c(Tile / 2.0, top + Tile / 2.0);
    const double r = 8.5;
    QPainterPath path;
    switch (k) {
    case 0:
        path.addEllipse(c, r, r);
        break;
    case 1:
        path.addRect(c.x() - r + 1, c.y() - r + 1, 2 * r - 2, 2 * r - 2);
        break;
    case 2:
        path.moveTo(c.x(), c.y() - r);
        path.lineTo(c.x() + r, c.y() + r * 0.8);
        path.lineTo(c.x() - r, c.y() + r * 0.8);
        break;
    case 3:
        path.moveTo(c.x(), c.y() - r);
        path.lineTo(c.x() + r, c.y());
        path.lineTo(c.x(), c.y() + r);
        path.lineTo(c.x() - r, c.y());
        break;
    case 4: // plus
        path.addRect(c.x() - 3, c.y() - r, 6, 2 * r);
        path.addRect(c.x() - r, c.y() - 3, 2 * r, 6);
        path.setFillRule(Qt::WindingFill);
        break;
    case 5: { // cross
        QPainterPath bar;
        bar.addRect(-3, -r - 1, 6, 2 * r + 2);
        for (const double angle : {45.0, -45.0})
            path.addPath(QTransform().translate(c.x(), c.y()).rotate(angle).map(bar));
        path.setFillRule(Qt::WindingFill);
        break;
    }
    case 6: // ring
        path.addEllipse(c, r, r);
        path.addEllipse(c, r - 4, r - 4);
        break;
    case 7: // star
        for (int i = 0; i < 10; ++i) {
            const double a = -M_PI / 2 + i * M_PI / 5, len = i % 2 ? r * 0.45 : r + 1;
            const QPointF pt(c.x() + len * std::cos(a), c.y() + len * std::sin(a));
            if (i == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        break;
    default: // two bars
        path.addRect(c.x() - r, c.y() - 6, 2 * r, 4);
        path.addRect(c.x() - r, c.y() + 2, 2 * r, 4);
        break;
    }
    path.closeSubpath();
    p.drawPath(path.simplified()); // overlapping bars: one outline
}

QImage Strip(bool symbols) {
    QImage strip(Tile, brikkado::MaxColors * Tile, QImage::Format_RGB32);
    QPainter p(&strip);
    for (int k = 0; k < brikkado::MaxColors; ++k) {
        const QColor base = brikkado::QColorOf(brikkado::DefaultColors[k + 1]);
        DrawBlock(p, k * Tile, base);
        if (symbols) {
            p.setRenderHint(QPainter::Antialiasing);
            DrawSymbol(p, k, k * Tile, base);
            p.setRenderHint(QPainter::Antialiasing, false);
        }
    }
    return strip;
}

// Deep blue dusk with a few soft out-of-focus lights: calm, dark, and no hard edges.
QImage Background() {
    QImage back(1280, 960, QImage::Format_RGB32);
    QPainter p(&back);
    QLinearGradient sky(0, 0, 0, back.height());
    sky.setColorAt(0, QColor(16, 32, 52));
    sky.setColorAt(0.6, QColor(22, 48, 64));
    sky.setColorAt(1, QColor(30, 40, 44));
    p.fillRect(back.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(20261222);
    for (int i = 0; i < 40; ++i) {
        const QPointF c(random.bounded(back.width()), random.bounded(back.height()));
        const double r = 40 + random.bounded(160);
        QRadialGradient glow(c, r);
        glow.setColorAt(0, QColor(120, 170, 200, 30));
        glow.setColorAt(1, QColor(120, 170, 200, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, r, r);
    }
    return back;
}

// A 16-colour picture of an icon file, as Windows has always read them: the header, the
// palette, the colour indexes and the transparency mask, rows bottom up, each padded to 32 bits.
QByteArray SixteenColours(const QImage& image) {
    QList<QRgb> palette = {qRgb(0, 0, 0)}; // the clear pixels' index; the mask makes them clear
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) == 255 && !palette.contains(c | 0xFF000000u))
                palette << (c | 0xFF000000u);
        }
    if (palette.size() > 16) qFatal("the icon has %d colours", int(palette.size()));
    while (palette.size() < 16) palette << qRgb(0, 0, 0);
    const int w = image.width(), h = image.height();
    const int colourRow = (w * 4 + 31) / 32 * 4, maskRow = (w + 31) / 32 * 4;
    QByteArray out;
    auto u16 = [&](int v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto u32 = [&](int v) { u16(v & 0xFFFF), u16(v >> 16); };
    u32(40), u32(w), u32(2 * h), u16(1), u16(4), u32(0), u32((colourRow + maskRow) * h);
    u32(0), u32(0), u32(16), u32(0);
    for (const QRgb c : palette)
        out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(colourRow, '\0');
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            const int index = qAlpha(c) == 255 ? int(palette.indexOf(c | 0xFF000000u)) : 0;
            row[x / 2] = char(row[x / 2] | (x % 2 ? index : index << 4));
        }
        out += row;
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskRow, '\0');
        for (int x = 0; x < w; ++x)
            if (qAlpha(image.pixel(x, y)) != 255) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out += row;
    }
    return out;
}

// An icon file, largest picture first: 16 colours up to 32 pixels, PNG above.
QByteArray Icon(const QList<QImage>& sizes) {
    QByteArray header, data;
    auto u16 = [](QByteArray& a, int v) { a.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto u32 = [&](QByteArray& a, int v) { u16(a, v & 0xFFFF), u16(a, v >> 16); };
    u16(header, 0), u16(header, 1), u16(header, int(sizes.size()));
    const int dataStart = 6 + 16 * int(sizes.size());
    for (const QImage& image : sizes) {
        const bool small = image.width() <= 32;
        QByteArray picture;
        if (small) {
            picture = SixteenColours(image);
        } else {
            QBuffer buffer(&picture);
            buffer.open(QIODevice::WriteOnly);
            image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
        }
        header.append(char(image.width() & 0xFF)).append(char(image.height() & 0xFF));
        header.append(char(small ? 16 : 0)).append('\0');
        u16(header, 1), u16(header, small ? 4 : 32), u32(header, int(picture.size()));
        u32(header, dataStart + int(data.size()));
        data += picture;
    }
    return header + data;
}

bool Save(const QString& dir, const char* name, const QByteArray& bytes) {
    QFile file(dir + "/" + name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString out = argv[1];
    bool ok =
        QDir(out).mkpath("icons") && Save(out, "Default32.bmp", Encoded(Strip(false), "BMP")) &&
        Save(out, "Symbole32.bmp", Encoded(Strip(true), "BMP")) &&
        Save(out, "DefaultBack.jpg", Encoded(Background(), "JPEG")) &&
        Save(out, "icons/scalable.svg", AppIconSvg()) &&
        Save(out, "Brikkado.ico", Icon({AppIcon(256), AppIcon(48), AppIcon(32), AppIcon(16)}));
    for (const int size : {BRIKKADO_ICON_SIZES})
        ok = ok && Save(out, QString("icons/%1.png").arg(size).toUtf8().constData(),
                        Encoded(AppIcon(size), "PNG"));
    if (!ok) std::fprintf(stderr, "%s: could not make the pictures in %s\n", argv[0], argv[1]);
    return ok ? 0 : 1;
}
