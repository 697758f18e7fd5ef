#include "engine/dsp/RampedBiquad.h"

#include <gtest/gtest.h>

// The EQ's filters hold their sound: with fixed coefficients they filter as
// juce::IIRFilter does, sample for sample, through coefficient changes and
// across blocks of any length.
TEST (RampedBiquad, FiltersAsJuceIIRFilterDoes)
{
    const juce::IIRCoefficients settings[] { juce::IIRCoefficients::makePeakFilter (48000.0, 55.0, 0.72, 3.98f),
                                             juce::IIRCoefficients::makePeakFilter (48000.0, 4500.0, 0.72, 0.25f) };
    juce::IIRFilter reference;
    RampedBiquad filter;
    juce::Random random (7);
    const int blockLengths[] { 1, 7, 64, 512, 33 };

    for (int round = 0; round < 10; ++round)
    {
        const auto& coefficients = settings[round % 2];
        reference.setCoefficients (coefficients);
        filter.setCoefficients (coefficients);

        for (auto length : blockLengths)
        {
            std::vector<float> expected ((size_t) length), actual ((size_t) length);

            for (auto& x : expected)
                x = random.nextFloat() * 2.0f - 1.0f;

            actual = expected;
            reference.processSamples (expected.data(), length);
            filter.process (actual.data(), length);

            for (int i = 0; i < length; ++i)
                ASSERT_EQ (actual[(size_t) i], expected[(size_t) i]) << "round " << round << ", block of " << length << ", sample " << i;
        }
    }
}

// While its coefficients move, the filter runs through the sets between the
// two ends and lands on the new one: afterwards it filters as a filter set
// to the new coefficients with the same recent input does.
TEST (RampedBiquad, MovesToNewCoefficientsAndStaysThere)
{
    const auto from = juce::IIRCoefficients::makePeakFilter (48000.0, 120.0, 1.0, 0.4f);
    const auto to = juce::IIRCoefficients::makePeakFilter (48000.0, 120.0, 1.0, 2.5f);
    RampedBiquad moving, settled;
    moving.setCoefficients (from);
    settled.setCoefficients (to);

    std::vector<float> tone (9600), copy;

    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * (double) i / 48000.0);

    copy = tone;
    moving.processMovingTo (tone.data(), 960, to);
    moving.process (tone.data() + 960, (int) tone.size() - 960);
    settled.process (copy.data(), (int) copy.size());

    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (moving.getCoefficients().coefficients[k], to.coefficients[k]);

    // The filter's memory of the ramp fades slowly (its poles lie near 0.99
    // at 120 Hz): 170 ms on, within 5e-4 of a tone of 2.4.
    for (size_t i = 8000; i < tone.size(); ++i)
        ASSERT_NEAR (tone[i], copy[i], 5.0e-4f) << i;
}
