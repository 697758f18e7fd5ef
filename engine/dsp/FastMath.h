#pragma once

#include <cmath>

/** Inline replacements for the library's tanh and sin on the audio path: the
    library calls cost several times more and cannot be vectorised. Both keep
    their error far below anything audible; the bounds are tested. */
namespace fast_math
{
/** tanh (x) by a rational function of degree 13 / 6 on [-7.9, 7.9] (1 beyond,
    where tanh differs from 1 by less than a float's resolution near 1).
    Absolute error below 5e-7 for every finite x; odd, and exactly 0 at 0. */
inline float tanh (float x) noexcept
{
    constexpr float limit = 7.90531110763549805f;
    x = x < -limit ? -limit : (x > limit ? limit : x);

    if (std::abs (x) < 0.0004f)
        return x;

    const auto x2 = x * x;
    auto p = -2.76076847742355e-16f;
    p = p * x2 + 2.00018790482477e-13f;
    p = p * x2 - 8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;
    p *= x;

    auto q = 1.19825839466702e-06f;
    q = q * x2 + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;
    return p / q;
}

/** sin (x) for |x| up to a few hundred radians: reduction to [-pi, pi] with a
    two-part 2 pi (whole turns counted in an int, so |x| below 1e9), a fold
    into [-pi/2, pi/2] and an odd polynomial of degree 11.
    Absolute error below 5e-7 for |x| <= 32; the reduction's rounding grows
    slowly with |x| beyond. */
inline float sin (float x) noexcept
{
    constexpr float inverseTwoPi = 0.159154943091895335769f;
    constexpr float twoPiHigh = 6.28125f;                       // exact in a float
    constexpr float twoPiLow = 0.00193530717958647692528676f;  // 2 pi - twoPiHigh
    constexpr float pi = 3.14159265358979323846f;
    constexpr float halfPi = 1.57079632679489661923f;

    const auto scaled = x * inverseTwoPi;
    // The whole turns go through a 32-bit int (|x| far below 1e9): vector
    // units convert floats to 32-bit integers, so loops over arrays vectorise.
    const auto turns = (float) (int) (scaled + (scaled < 0.0f ? -0.5f : 0.5f));
    auto r = (x - turns * twoPiHigh) - turns * twoPiLow;

    if (r > halfPi)
        r = pi - r;
    else if (r < -halfPi)
        r = -pi - r;

    const auto r2 = r * r;
    auto p = -2.3889859e-08f;
    p = p * r2 + 2.7525562e-06f;
    p = p * r2 - 1.9840874e-04f;
    p = p * r2 + 8.3333310e-03f;
    p = p * r2 - 1.6666667e-01f;
    return r + r * r2 * p;
}
} // namespace fast_math
