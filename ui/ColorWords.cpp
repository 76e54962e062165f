#include "ui/ColorWords.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brikkado {

namespace {

struct TLab {
    double L, A, B;
};

double Linear(int channel) {
    const double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// CIE L*a*b* of an sRGB colour, where equal distances look about equally far apart.
TLab LabOf(int red, int green, int blue) {
    const double r = Linear(red), g = Linear(green), b = Linear(blue);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const auto f = [](double t) {
        return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
    };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

struct TNamed {
    const char* Word;
    int Red, Green, Blue;
};

constexpr TNamed Named[] = {
    {"Schwarz", 0, 0, 0},        {"Dunkelgrau", 96, 96, 96},  {"Grau", 160, 160, 160},
    {"Hellgrau", 211, 211, 211}, {"Weiß", 255, 255, 255},     {"Dunkelrot", 128, 0, 0},
    {"Rot", 210, 0, 0},          {"Rosa", 255, 160, 180},     {"Orange", 255, 140, 0},
    {"Braun", 130, 80, 30},      {"Beige", 240, 210, 170},    {"Gelb", 240, 220, 0},
    {"Oliv", 128, 128, 0},       {"Hellgrün", 130, 230, 100}, {"Grün", 0, 180, 0},
    {"Dunkelgrün", 0, 90, 0},    {"Türkis", 0, 200, 200},     {"Hellblau", 170, 210, 250},
    {"Blau", 0, 0, 210},         {"Dunkelblau", 0, 0, 110},   {"Violett", 130, 40, 180},
    {"Magenta", 200, 0, 200},    {"Nachtblau", 20, 30, 60},
};

// WCAG's relative luminance.
double Luminance(const QColor& c) {
    return 0.2126 * Linear(c.red()) + 0.7152 * Linear(c.green()) + 0.0722 * Linear(c.blue());
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString ColorWord(TColor c) {
    const TLab lab = LabOf(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    const TNamed* best = nullptr;
    double nearest = std::numeric_limits<double>::max();
    for (const TNamed& named : Named) {
        const TLab to = LabOf(named.Red, named.Green, named.Blue);
        const double d = std::hypot(lab.L - to.L, lab.A - to.A, lab.B - to.B);
        if (d < nearest) nearest = d, best = &named;
    }
    return QString::fromUtf8(best->Word);
}

} // namespace brikkado
