/*
 * Checks fast_math::tanh and fast_math::sin against the standard library's double versions. A
 * shared grid sweep holds the worst absolute error below 5e-7, over ±40 for tanh and ±32 for sin.
 * Point tests pin tanh's oddness, its exact zero, its bound of 1 and its value at infinity, and
 * pin sin at landmarks that include inputs several periods out.
 */
#include "engine/dsp/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The audio path's tanh and sin against the library's, computed in double:
// the largest error over every float input on a fine grid from -limit to limit.
template <typename Fast, typename Exact>
double worstErrorUpTo (double limit, Fast fast, Exact exact)
{
    double worst = 0.0;

    // Steps of 0.00003 over ±40 give about 2.7 million inputs. Each is rounded to float once, so
    // both functions see the same value.
    for (double x = -limit; x <= limit; x += 0.00003)
    {
        const auto input = (float) x;
        worst = std::max (worst, std::abs ((double) fast (input) - exact ((double) input)));
    }

    return worst;
}

TEST (FastMath, TanhStaysWithinItsStatedErrorEverywhere)
{
    EXPECT_LT (worstErrorUpTo (40.0, [] (float x) { return fast_math::tanh (x); }, [] (double x) { return std::tanh (x); }), 5.0e-7);
}

TEST (FastMath, TanhIsOddExactAtZeroAndNeverPassesOne)
{
    EXPECT_EQ (fast_math::tanh (0.0f), 0.0f);
    // At 1e-30 the true tanh rounds to x itself in float, so the input must come back unchanged.
    EXPECT_EQ (fast_math::tanh (1.0e-30f), 1.0e-30f);

    for (auto x : { 0.001f, 0.3f, 1.0f, 2.5f, 7.0f, 9.0f, 1.0e6f, std::numeric_limits<float>::max() })
    {
        EXPECT_EQ (fast_math::tanh (-x), -fast_math::tanh (x)) << x;
        EXPECT_LE (std::abs (fast_math::tanh (x)), 1.0f) << x;
    }

    // Infinity must give the same saturated value as 100, so it cannot produce a NaN.
    EXPECT_EQ (fast_math::tanh (std::numeric_limits<float>::infinity()), fast_math::tanh (100.0f));
}

TEST (FastMath, SinStaysWithinItsStatedErrorOverTheOscillatorsRange)
{
    EXPECT_LT (worstErrorUpTo (32.0, [] (float x) { return fast_math::sin (x); }, [] (double x) { return std::sin (x); }), 5.0e-7);
}

TEST (FastMath, SinAtItsLandmarks)
{
    constexpr double pi = 3.14159265358979323846;
    const struct { double x; double expected; } landmarks[] {
        { 0.0, 0.0 }, { pi / 6.0, 0.5 }, { pi / 2.0, 1.0 }, { pi, 0.0 }, { 1.5 * pi, -1.0 },
        { 2.0 * pi, 0.0 }, { -pi / 2.0, -1.0 }, { 6.5 * pi, 1.0 }, { -5.5 * pi, 1.0 },
    };

    for (const auto& landmark : landmarks)
        EXPECT_NEAR (fast_math::sin ((float) landmark.x), landmark.expected, 5.0e-7) << landmark.x;
}
