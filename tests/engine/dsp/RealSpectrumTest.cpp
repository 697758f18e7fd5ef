/*
 * Tests RealSpectrum's real-frame magnitudes, its complex transform and its inverse against the
 * defining DFT sum evaluated in double. directMagnitudes is the reference for the real path. Noise
 * frames at several orders check accuracy, with a tolerance scaled to the expected bin size and to
 * the order. Hand-worked 8-point frames pin exact spectra. The complex test reads its results in
 * bit-reversed order and expects the inverse to return the input scaled by n.
 */
#include "engine/dsp/RealSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
/** |X[k]| by the defining sum, in double. */
std::vector<double> directMagnitudes (const std::vector<float>& frame)
{
    const auto n = (int) frame.size();
    // Only bins 0 to n/2 are produced, since a real frame's spectrum mirrors itself; n = 8 gives 5
    // bins.
    std::vector<double> result ((size_t) (n / 2 + 1));

    for (int k = 0; k <= n / 2; ++k)
    {
        std::complex<double> sum;

        for (int t = 0; t < n; ++t)
            sum += (double) frame[(size_t) t] * std::polar (1.0, -2.0 * M_PI * (double) k * t / n);

        result[(size_t) k] = std::abs (sum);
    }

    return result;
}
} // namespace

TEST (RealSpectrum, MatchesTheDefiningSumOfNoise)
{
    for (int order : { 2, 3, 6, 11 })
    {
        SCOPED_TRACE (order);
        RealSpectrum spectrum (order);
        const auto n = spectrum.getSize();
        // The transform size is 2^order, so order 11 gives 2048 points.
        ASSERT_EQ (n, 1 << order);

        // Seeding by order gives each size its own noise, repeatable from run to run.
        std::mt19937 generator (7u + (unsigned) order);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        std::vector<float> frame ((size_t) n);
        for (auto& x : frame)
            x = uniform (generator);

        std::vector<float> magnitudes ((size_t) (n / 2 + 1));
        spectrum.magnitudes (frame.data(), magnitudes.data());
        const auto expected = directMagnitudes (frame);

        // Noise of n samples in [-1, 1] has magnitudes around sqrt (n / 3);
        // float rounding over log2 n stages stays far below 1e-5 of that.
        const auto scale = std::sqrt (n / 3.0);
        for (int k = 0; k <= n / 2; ++k)
            EXPECT_NEAR (magnitudes[(size_t) k], expected[(size_t) k], 1.0e-5 * scale * order) << "bin " << k;
    }
}

TEST (RealSpectrum, HandWorkedFrames)
{
    RealSpectrum spectrum (3);
    float magnitudes[5];

    // A unit impulse has a flat spectrum of 1.
    const float impulse[8] { 1, 0, 0, 0, 0, 0, 0, 0 };
    spectrum.magnitudes (impulse, magnitudes);
    for (auto m : magnitudes)
        EXPECT_NEAR (m, 1.0f, 1.0e-6f);

    // A constant of 1 puts everything in bin 0 (the sum, 8).
    const float constant[8] { 1, 1, 1, 1, 1, 1, 1, 1 };
    spectrum.magnitudes (constant, magnitudes);
    EXPECT_NEAR (magnitudes[0], 8.0f, 1.0e-5f);
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR (magnitudes[k], 0.0f, 1.0e-5f) << k;

    // cos (2 pi 2 t / 8): n / 2 = 4 in bin 2; alternating signs: 8 in bin 4.
    const float cosine[8] { 1, 0, -1, 0, 1, 0, -1, 0 };
    spectrum.magnitudes (cosine, magnitudes);
    const float expectedCosine[5] { 0, 0, 4, 0, 0 };
    for (int k = 0; k <= 4; ++k)
        EXPECT_NEAR (magnitudes[k], expectedCosine[k], 1.0e-5f) << k;

    const float alternating[8] { 1, -1, 1, -1, 1, -1, 1, -1 };
    spectrum.magnitudes (alternating, magnitudes);
    EXPECT_NEAR (magnitudes[4], 8.0f, 1.0e-5f);
    // An alternating frame cancels in every bin except 4; bin 1 is checked as a sample of that.
    EXPECT_NEAR (magnitudes[1], 0.0f, 1.0e-5f);
}

TEST (RealSpectrum, ComplexTransformMatchesTheDefiningSumAndInvertsItself)
{
    for (int order : { 3, 4, 8 })
    {
        SCOPED_TRACE (order);
        const RealSpectrum spectrum (order);
        // The complex transform runs on half the real size, 2^(order - 1) points, so its bit
        // reversal uses order - 1 bits.
        const auto n = spectrum.getSize() / 2;
        const auto bits = order - 1;

        std::mt19937 generator (11u + (unsigned) order);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        std::vector<float> re ((size_t) n), im ((size_t) n);
        for (int t = 0; t < n; ++t)
        {
            re[(size_t) t] = uniform (generator);
            im[(size_t) t] = uniform (generator);
        }

        std::vector<float> outRe ((size_t) n), outIm ((size_t) n);
        spectrum.transformComplex (re.data(), im.data(), outRe.data(), outIm.data());

        // Complex noise of n points in [-1, 1] has bins around sqrt (2 n / 3).
        const auto tolerance = 1.0e-5 * std::sqrt (2.0 * n / 3.0) * order;

        for (int k = 0; k < n; ++k)
        {
            std::complex<double> sum;

            for (int t = 0; t < n; ++t)
                sum += std::complex<double> (re[(size_t) t], im[(size_t) t]) * std::polar (1.0, -2.0 * M_PI * (double) k * t / n);

            // Bin k sits at the bit reversal of k.
            auto at = 0;
            // For order 4: n = 8 and bits = 3, so k = 1 (001) lands at 4 (100) and k = 3 (011)
            // lands at 6 (110).
            for (int b = 0; b < bits; ++b)
                at |= ((k >> b) & 1) << (bits - 1 - b);

            EXPECT_NEAR (outRe[(size_t) at], sum.real(), tolerance) << "bin " << k;
            EXPECT_NEAR (outIm[(size_t) at], sum.imag(), tolerance) << "bin " << k;
        }

        // Back again: n times the points.
        std::vector<float> backRe ((size_t) n), backIm ((size_t) n);
        // The bit-reversed output is passed straight back in, and the results are compared in
        // natural order.
        spectrum.inverseComplex (outRe.data(), outIm.data(), backRe.data(), backIm.data());

        for (int t = 0; t < n; ++t)
        {
            // The division by n is needed because the inverse applies no 1/n scaling of its own.
            EXPECT_NEAR (backRe[(size_t) t] / (float) n, re[(size_t) t], 1.0e-6 * order) << "point " << t;
            EXPECT_NEAR (backIm[(size_t) t] / (float) n, im[(size_t) t], 1.0e-6 * order) << "point " << t;
        }
    }
}
