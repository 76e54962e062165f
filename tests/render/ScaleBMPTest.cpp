/*
 * Checks ScaleBitmap in two ways: against small tables with results worked out by hand, and
 * against Reference, a plain second implementation it must match in every byte. Grey tables pass
 * through GreyBytes and Picture into a source bitmap, and Scale reads the result back as a table;
 * the big comparison hands raw bytes to Picture and reads them back with Bytes. Reference
 * resamples each source row across first and then combines rows, choosing copy, box mean or linear
 * blend for width and height separately. The switch for the processor extensions is shared state,
 * so the fixture that changes it turns it on again.
 */
#include "render/ScaleBMP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace brikkado {
namespace {

using Grey = std::vector<std::vector<int>>; // rows of grey values

// The bytes are packed rows, top row first, three to a pixel without padding, so there must be at
// least 3 * w * h of them. Copying row by row leaves the distance between scan lines to the
// bitmap.
std::unique_ptr<TBitmap> Picture(int w, int h, const std::vector<std::uint8_t>& bytes) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(w, h);
    for (int y = 0; y < h; ++y) std::copy_n(bytes.data() + 3 * w * y, 3 * w, b->ScanLine(y));
    return b;
}

// Takes just the 3 * Width bytes of pixels from each scan line, so whatever follows them in a row
// cannot upset a comparison. The bitmap must already be in 24-bit format.
std::vector<std::uint8_t> Bytes(const TBitmap& b) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < b.Height(); ++y)
        out.insert(out.end(), b.ScanLine(y), b.ScanLine(y) + 3 * b.Width());
    return out;
}

std::vector<std::uint8_t> GreyBytes(const Grey& rows) {
    std::vector<std::uint8_t> out;
    for (const auto& row : rows)
        for (int v : row) out.insert(out.end(), 3, std::uint8_t(v));
    return out;
}

// The table needs at least one row, and rows of equal length. The target is left in its start-up
// format on purpose: that it ends up as 24-bit is part of what is checked.
Grey Scale(const Grey& rows, int dw, int dh) {
    auto src = Picture(int(rows[0].size()), int(rows.size()), GreyBytes(rows));
    auto dst = std::make_unique<TBitmap>();
    dst->SetSize(dw, dh);
    ScaleBitmap(src.get(), dst.get());
    EXPECT_EQ(dst->PixelFormat(), pf24bit);
    Grey out(dh, std::vector<int>(dw));
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            const std::uint8_t* p = dst->ScanLine(y) + 3 * x;
            EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "channels mixed at " << x << "," << y;
            out[y][x] = p[0];
        }
    return out;
}

// In the first case each target pixel covers 3 / 2 = 1.5 source pixels: (10 + 0.5 * 20) / 1.5 =
// 13.3 gives 13, and (0.5 * 20 + 30) / 1.5 = 26.7 gives 27. In the linear cases the middle pixel
// lies at 1 * (2 - 1) / (3 - 1) = 0.5, so 10 and 23 give 16.5, which goes down to 16, while 10 and
// 21 give 15.5, which goes up to 16.
TEST(ScaleBitmap, WorkedExamples) {
    struct Case {
        const char* what;
        Grey source;
        int dw, dh;
        Grey expected;
    } cases[] = {
        {"box 3 to 2", {{10, 20, 30}}, 2, 1, {{13, 27}}},
        {"linear 2 to 3, 16.5 to even", {{10, 23}}, 3, 1, {{10, 16, 23}}},
        {"linear 2 to 3, 15.5 to even", {{10, 21}}, 3, 1, {{10, 16, 21}}},
        {"box 4x4 to 2x2, block means rounded half to even",
         {{20, 21, 22, 23}, {0, 1, 2, 3}, {10, 11, 5, 5}, {11, 12, 5, 5}},
         2,
         2,
         {{10, 12}, {11, 5}}},
        {"to one pixel: the mean", {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}, 1, 1, {{50}}},
        // The mean of the single-precision row averages, not the exact 114.5.
        {"to one pixel: single-precision rows",
         {{183, 87, 227}, {185, 128, 65}, {113, 81, 170}, {1, 63, 71}},
         1,
         1,
         {{115}}},
        {"linear 2x2 to 3x3",
         {{0, 255}, {255, 0}},
         3,
         3,
         {{0, 128, 255}, {128, 128, 128}, {255, 128, 0}}},
        {"one pixel wide, wider", {{7}, {9}}, 3, 2, {{7, 7, 7}, {9, 9, 9}}},
        {"one column, taller", {{7}, {9}}, 1, 3, {{7}, {8}, {9}}},
        {"only the width shrinks", {{10, 20, 30}, {0, 0, 90}}, 2, 2, {{13, 27}, {0, 60}}},
        {"only the height grows", {{10, 0}, {23, 255}}, 2, 3, {{10, 0}, {16, 128}, {23, 255}}},
        {"equal sizes copy", {{1, 2}, {3, 4}}, 2, 2, {{1, 2}, {3, 4}}},
    };
    for (const auto& tc : cases) EXPECT_EQ(Scale(tc.source, tc.dw, tc.dh), tc.expected) << tc.what;
}

TEST(ScaleBitmap, ChannelsStayApartAndTheSourceBecomes24Bit) {
    auto src = std::make_unique<TBitmap>(); // device format on purpose
    src->SetSize(2, 1);
    src->Canvas().BrushColor = 0x00FF0000; // blue
    src->Canvas().FillRect({1, 0, 2, 1});
    auto dst = std::make_unique<TBitmap>();
    dst->SetSize(3, 1);
    ScaleBitmap(src.get(), dst.get());
    EXPECT_EQ(src->PixelFormat(), pf24bit);
    // White, then white blended with blue, then blue; bytes blue, green, red.
    EXPECT_EQ(Bytes(*dst), (std::vector<std::uint8_t>{255, 255, 255, 255, 128, 128, 255, 0, 0}));
}

// The bitmap serves once as source and once as target. Its format must stay pfDevice, so a null
// partner has to be noticed before either bitmap is converted to 24-bit.
TEST(ScaleBitmap, NullArgumentsChangeNothing) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(2, 2);
    ScaleBitmap(b.get(), nullptr);
    ScaleBitmap(nullptr, b.get());
    EXPECT_EQ(b->PixelFormat(), pfDevice);
    EXPECT_EQ(b->Width(), 2);
}

// The resampling as written down, step by step in extended precision with every carried
// value stored as single, for comparing the scaler's shortcuts against.
class Reference {
public:
    Reference(const std::vector<std::uint8_t>& src, int sw, int sh, int dw, int dh)
        : Src(src), SW(sw), SH(sh), DW(dw), DH(dh), Out(std::size_t(3) * dw * dh) {}

    // One call per object: the slots are cleared here but Row is not, so a second run could take a
    // cleared slot for a finished row.
    std::vector<std::uint8_t> Run() {
        using E = long double;
        if (DW == SW)
            Mode = 0;
        else if (DW < SW)
            Mode = 2, HF = float(E(SW) / E(DW));
        else
            Mode = 1, HF = float(E(SW - 1) / E(DW - 1));
        for (auto& s : Slot) s.assign(3 * DW, 0.0f);
        Acc.assign(3 * DW, 0.0f);
        if (DH == SH) {
            for (int y = 0; y < DH; ++y) Store(Get(y), y, 1);
        } else if (DH < SH) {
            const float vf = float(E(SH) / E(DH));
            float a = 0;
            for (int y = 0; y < DH; ++y) {
                const float d = float(E(y + 1) * vf);
                std::fill(Acc.begin(), Acc.end(), 0.0f);
                float w = 0;
                for (bool last = false; !last;) {
                    // Walks from a to d in pieces that end at whole source rows, each weighted by
                    // its height. The last piece is cut off at d, and the next target row starts
                    // there, so no part is counted twice.
                    const int e = int(a);
                    float f = float(e + 1);
                    if (f >= d) f = d, last = true;
                    const float piece = float(E(f) - E(a));
                    if (piece > 0.001L && e < SH) {
                        const std::vector<float>& l = Get(e);
                        for (int i = 0; i < 3 * DW; ++i) Acc[i] = float(E(l[i]) * piece + Acc[i]);
                        w = float(E(w) + piece);
                    }
                    a = f;
                }
                Store(Acc, y, w);
                a = d;
            }
        } else {
            const float vf = float(E(SH - 1) / E(DH - 1));
            for (int y = 0; y < DH; ++y) {
                const float pos = float(E(y) * vf);
                const int i = int(pos);
                if (pos == float(i) || i + 1 >= SH) {
                    Store(Get(i), y, 1);
                    continue;
                }
                const float frac = float(E(pos) - i), inv = float(1 - E(frac));
                const std::vector<float>& l0 = Get(i);
                // The first product is stored as single before the second is added, unlike the
                // blend in Horizontal, which rounds once after the sum. Joining the two loops into
                // one expression could change the last bit.
                for (int k = 0; k < 3 * DW; ++k) Acc[k] = float(E(l0[k]) * inv);
                const std::vector<float>& l1 = Get(i + 1);
                for (int k = 0; k < 3 * DW; ++k) Acc[k] = float(E(l1[k]) * frac + Acc[k]);
                Store(Acc, y, 1);
            }
        }
        return Out;
    }

private:
    // Keeps the two rows used last. The slot nearer to y is tried first; if it does not hold y,
    // the farther one is overwritten. With rows 0 and 1 held, asking for 2 replaces 0. The
    // returned reference is good only until its slot is refilled.
    const std::vector<float>& Get(int y) {
        int n = std::abs(y - Row[1]) < std::abs(y - Row[0]) ? 1 : 0;
        if (Row[n] == y) return Slot[n];
        n = 1 - n;
        Row[n] = y;
        Horizontal(Slot[n], y);
        return Slot[n];
    }

    void Horizontal(std::vector<float>& line, int y) {
        using E = long double;
        const std::uint8_t* p = Src.data() + std::size_t(3) * SW * y;
        if (Mode == 0) {
            for (int i = 0; i < 3 * DW; ++i) line[i] = p[i];
        } else if (Mode == 2) {
            float a = 0;
            for (int x = 0; x < DW; ++x) {
                const float d = float(E(x + 1) * HF);
                float s[3] = {0, 0, 0}, w = 0;
                for (bool last = false; !last;) {
                    const int e = int(a);
                    float f = float(e + 1);
                    if (f >= d) f = d, last = true;
                    const float piece = float(E(f) - E(a));
                    // Slivers of 0.001 or less are dropped: from 2001 to 2000 pixels the factor is
                    // 1.0005, so the first target pixel takes source pixel 0 alone. The test of e
                    // keeps a d rounded past the end from reading beyond the row.
                    if (piece > 0.001L && e < SW) {
                        for (int c = 0; c < 3; ++c) s[c] = float(E(p[3 * e + c]) * piece + s[c]);
                        w = float(E(w) + piece);
                    }
                    a = f;
                }
                // Divides by the weight really added rather than by HF, so dropped slivers do not
                // darken the pixel.
                for (int c = 0; c < 3; ++c) line[3 * x + c] = float(E(s[c]) / w);
                a = d;
            }
        } else {
            for (int x = 0; x < DW; ++x) {
                const float pos = float(E(x) * HF);
                const int i = int(pos);
                for (int c = 0; c < 3; ++c) {
                    // The second condition keeps pixel i + 1 from being read past the end of the
                    // row when i is the last one.
                    if (pos == float(i) || i + 1 >= SW) {
                        line[3 * x + c] = p[3 * i + c];
                    } else {
                        const float frac = float(E(pos) - i), inv = float(1 - E(frac));
                        line[3 * x + c] =
                            float(E(p[3 * i + c]) * inv + E(p[3 * (i + 1) + c]) * frac);
                    }
                }
            }
        }
    }

    void Store(const std::vector<float>& line, int y, float divisor) {
        for (int i = 0; i < 3 * DW; ++i) {
            const long double v =
                divisor == 1 ? (long double)line[i] : line[i] / (long double)divisor;
            // Halves go to the even neighbour in the default rounding mode: 10.5 becomes 10 and
            // 11.5 becomes 12. Adding 0.5 and truncating would fail the worked examples.
            const long double r = std::nearbyint(v);
            Out[std::size_t(3) * DW * y + i] = std::uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
        }
    }

    // Held by reference, so the caller's bytes must outlive this object.
    const std::vector<std::uint8_t>& Src;
    // Mode is the way across: 0 copies, 1 blends linearly, 2 takes box means. HF is set for the
    // last two only.
    int SW, SH, DW, DH, Mode = 0;
    float HF = 0;
    std::vector<float> Slot[2], Acc;
    // The source row each slot holds; -1 means none yet.
    int Row[2] = {-1, -1};
    std::vector<std::uint8_t> Out;
};

// Switches the processor extensions in the test; they are on again for whatever runs next,
// whether the test passes or not.
class ScaleBitmapWays : public testing::Test {
protected:
    void TearDown() override { ScalerUsesExtensions(true); }
};

TEST_F(ScaleBitmapWays, MatchStepByStepResamplingBitForBit) {
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };
    struct Size {
        int sw, sh, dw, dh;
    };
    std::vector<Size> sizes = {{2001, 3, 2000, 2},
                               {3, 2001, 2, 1999},
                               {7, 5, 1, 1},
                               {1, 1, 9, 4},
                               {97, 61, 320, 17},
                               {640, 8, 37, 8},
                               {8003, 2, 2, 1},
                               {9000, 1, 1, 1},  // factors past 4000
                               {64, 64, 32, 32}, // many means halfway between two bytes
                               // a megapixel and more: rows resampled across on two threads
                               // that share each row's pixels (none for the first below)
                               {1100, 1000, 5, 3},
                               {1100, 1000, 333, 250},
                               {1024, 1024, 1500, 700},
                               {1200, 900, 1200, 1900}};
    for (int i = 0; i < 60; ++i)
        sizes.push_back({pick(1, 60), pick(1, 60), pick(1, 90), pick(1, 90)});
    for (const bool wide : {true, false}) {
        // The label follows what the switch returns, not what was asked for.
        SCOPED_TRACE(ScalerUsesExtensions(wide) ? "with extensions" : "SSE2 and x87 only");
        for (const auto& [sw, sh, dw, dh] : sizes) {
            std::vector<std::uint8_t> bytes(std::size_t(3) * sw * sh);
            // About a quarter of the bytes are forced to 0 or 255, to strain rounding and clamping
            // at both ends of the range.
            for (auto& b : bytes) b = std::uint8_t(rng() % 4 == 0 ? 255 * (rng() % 2) : rng());
            auto src = Picture(sw, sh, bytes);
            auto dst = std::make_unique<TBitmap>();
            dst->SetPixelFormat(pf24bit);
            dst->SetSize(dw, dh);
            ScaleBitmap(src.get(), dst.get());
            ASSERT_EQ(Bytes(*dst), Reference(bytes, sw, sh, dw, dh).Run())
                << sw << "x" << sh << " -> " << dw << "x" << dh;
        }
    }
}

// The last target column lies at 12 * (5 - 1) / (13 - 1) = 4 and the last row at 10 * (4 - 1) /
// (11 - 1) = 3, exactly on the source's last pixels, so the corners must come through unblended.
TEST(ScaleBitmap, EnlargementsKeepTheCornerPixels) {
    std::mt19937 rng(3);
    Grey src(4, std::vector<int>(5));
    for (auto& row : src)
        for (int& v : row) v = int(rng() % 256);
    const Grey out = Scale(src, 13, 11);
    EXPECT_EQ(out[0][0], src[0][0]);
    EXPECT_EQ(out[0][12], src[0][4]);
    EXPECT_EQ(out[10][0], src[3][0]);
    EXPECT_EQ(out[10][12], src[3][4]);
}

} // namespace
} // namespace brikkado
