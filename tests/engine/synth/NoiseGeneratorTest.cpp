/*
 * Tests that NoiseGenerator, seeded through setSeed, repeats juce::Random's float sequence bit for
 * bit. It also checks that its output stays in [0, 1) with a uniform mean and mean square.
 */
#include "engine/synth/NoiseGenerator.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

TEST (NoiseGenerator, RepeatsJuceRandomForTheSameSeed)
{
    // Seeds include zero, a negative value and a large 64-bit value.
    for (juce::int64 seed : { 0LL, 1LL, 28LL, 127LL, 0x7fffffffffffLL, -5LL })
    {
        SCOPED_TRACE (seed);
        juce::Random reference (seed);
        NoiseGenerator noise;
        noise.setSeed (seed);

        for (int i = 0; i < 100000; ++i)
            ASSERT_EQ (noise.nextFloat(), reference.nextFloat()) << "value " << i;
    }
}

TEST (NoiseGenerator, StaysInTheUnitIntervalWithAFlatMean)
{
    NoiseGenerator noise;
    noise.setSeed (40);
    double sum = 0.0, sumOfSquares = 0.0;
    // Over 2^20 samples, a tolerance of 0.002 on both moments.
    constexpr int count = 1 << 20;

    for (int i = 0; i < count; ++i)
    {
        const auto value = noise.nextFloat();
        ASSERT_GE (value, 0.0f);
        ASSERT_LT (value, 1.0f);
        sum += value;
        sumOfSquares += (double) value * value;
    }

    // Uniform on [0, 1): mean 1/2, mean square 1/3.
    EXPECT_NEAR (sum / count, 0.5, 0.002);
    EXPECT_NEAR (sumOfSquares / count, 1.0 / 3.0, 0.002);
}
