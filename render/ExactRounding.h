// The scaler's arithmetic: every value carried from one step to the next is single
// precision; inside one formula the intermediates are extended (64-bit mantissa) and rounded
// once, at the end. The fast paths work in double and prove, value by value, that they round
// to the same single as extended would; only where they cannot is the formula redone.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

namespace brikkado::exact {

// The results are fixed bit for bit by extended intermediates of exactly 64 mantissa bits,
// the x87 format that g++ and clang give long double on x86. A port to a compiler or processor
// without it (MSVC makes long double a plain double, ARM a 128-bit or 64-bit one) must supply
// a type with a 64-bit mantissa here, in software if need be, or the pictures change.
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the scaler needs extended intermediates with a 64-bit mantissa");

inline float Single(Extended v) {
    return static_cast<float>(v);
}

// Toward zero; every value truncated here is non-negative.
inline int Trunc(float v) {
    return static_cast<int>(v);
}

// The threshold below which a piece of a span adds nothing, as an extended constant.
inline constexpr Extended MinPiece = 0.001L;

// Adding and subtracting these rounds a non-negative value below them to an integer, a half
// to the even neighbour (the default rounding mode), at the type's own precision.
inline constexpr double TwoTo52 = 4503599627370496.0;
inline constexpr Extended TwoTo63 = 9223372036854775808.0L;

// Why double may stand in for extended. The formulas are a * b + c or a * b + c * d, whose
// products of singles (or bytes) are exact in double. So double rounds the exact sum x once,
// to 53 bits, and extended once, to 64. Rounding either further to single gives the same
// single, unless the 53-bit sum lies exactly halfway between two singles without being x
// itself: a 64-bit value on such a midpoint rounds to it in 53 bits too, and off the midpoints
// both fall between the same two singles. Only then is the formula worked out in extended.
//
// Whether a double lies halfway between two singles: the 29 bits below single's 24 are 1000...
inline bool IsSingleMidpoint(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x1FFFFFFF) == 0x10000000;
}

// Whether a + b == sum exactly (the error term of the classic two-sum is zero).
inline bool SumIsExact(double a, double b, double sum) {
    const double bb = sum - a;
    return (a - (sum - bb)) + (b - bb) == 0;
}

// a + b rounded to single as extended would round it; inExtended() works the formula out in
// extended for the rare sums that need it.
template <typename InExtended> float SumToSingle(double a, double b, InExtended inExtended) {
    const double sum = a + b;
    const bool redo = (int(IsSingleMidpoint(sum)) & int(!SumIsExact(a, b, sum))) != 0; // no branch
    if (__builtin_expect(redo, 0)) return Single(inExtended());
    return float(sum);
}

// The sums of the box reduction need no check at all while they stay below 2^20 on the grid
// of 2^-33 (pieces exceed 0.001, so they and all sums of their products with whole bytes lie
// on it): p * piece + s then has at most 53 bits, double holds it exactly, as extended does,
// and the one rounding to single is the same. A fused multiply-add in single precision rounds
// that exact value once too. That holds for a factor up to this limit: 255 * (4000 + 1) < 2^20.
inline constexpr float ExactBoxFactorLimit = 4000.0f;

// Rounds to the nearest integer, a half to the even neighbour, then clamps to a byte.
inline std::uint8_t RoundToByte(double v) {
    const double r = (v + TwoTo52) - TwoTo52;
    return std::uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
}
inline std::uint8_t RoundToByte(Extended v) {
    const Extended r = (v + TwoTo63) - TwoTo63;
    return std::uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
}

// Whether a double quotient lies exactly halfway between two integers: the same argument one
// level down, for the rounding of a quotient to a byte.
inline bool IsIntegerMidpoint(double q) {
    const double twice = 2 * q;
    return (twice + TwoTo52) - TwoTo52 == twice && std::int64_t(twice) % 2 != 0;
}

// A sum divided by its weight and rounded to a byte as extended would round it: only a double
// quotient exactly halfway between two integers is worked out again.
inline std::uint8_t QuotientToByte(float v, float divisor) {
    const double q = double(v) / divisor;
    return IsIntegerMidpoint(q) ? RoundToByte(Extended(v) / Extended(divisor)) : RoundToByte(q);
}

} // namespace brikkado::exact
