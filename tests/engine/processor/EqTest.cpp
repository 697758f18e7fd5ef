#include "engine/dsp/FloatCompare.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

using namespace testing_helpers;

namespace
{
/** Steady-state gain of the whole block path at one frequency, from a long sine. */
double measureGain (TovakAudioProcessor& processor, double frequency, double rate)
{
    juce::MidiBuffer midi;
    const int blockSize = 512;
    const int blocks = (int) (rate / blockSize) + 1;
    double sumIn = 0, sumOut = 0;

    for (int block = 0; block < blocks; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        fillSine (buffer, frequency, rate, 0.01f, (long) block * blockSize);
        juce::AudioBuffer<float> input (buffer);
        processor.processBlock (buffer, midi);

        if (block > blocks / 2)
            for (int i = 0; i < blockSize; ++i)
            {
                sumIn += juce::square ((double) input.getSample (0, i));
                sumOut += juce::square ((double) buffer.getSample (0, i));
            }
    }

    return std::sqrt (sumOut / sumIn);
}

/** Magnitude of the RBJ peaking filter, worked out from its transfer function. */
double peakingMagnitude (double f, double centre, double q, double gainDb, double rate)
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w0 = juce::MathConstants<double>::twoPi * centre / rate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const std::complex<double> z = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / rate);
    const auto num = (1.0 + alpha * a) + (-2.0 * std::cos (w0)) * z + (1.0 - alpha * a) * z * z;
    const auto den = (1.0 + alpha / a) + (-2.0 * std::cos (w0)) * z + (1.0 - alpha / a) * z * z;
    return std::abs (num / den);
}
} // namespace

TEST (Eq, FlatBandsPassTheSignalUnchanged)
{
    auto processor = makePrepared (44100.0, 512);
    setRaw (*processor, "output", 0.0f);

    // The identity is exact: with A = 1 numerator and denominator are equal.
    for (int channel = 0; channel < 2; ++channel)
        for (int band = 0; band < 5; ++band)
        {
            const auto coefficients = processor->getEqFilter (channel, band).getCoefficients();
            const auto* c = coefficients.coefficients;
            EXPECT_FLOAT_EQ (c[0], 1.0f);
            EXPECT_FLOAT_EQ (c[1], c[3]);
            EXPECT_FLOAT_EQ (c[2], c[4]);
        }
}

namespace
{
/** The block path with the blend at 0 and the output at 0 dB, one EQ band set. */
std::unique_ptr<TovakAudioProcessor> makeEqualised (double rate, const char* band, float gainDb)
{
    auto processor = makePrepared (rate, 512);
    setRaw (*processor, "output", 0.0f);
    setRaw (*processor, "blend", 0.0f);

    if (band != nullptr)
        setRaw (*processor, band, gainDb);

    return processor;
}

struct BandCase
{
    const char* id;
    double centre, q;
    float gainDb;
    double rate;
    std::vector<double> frequencies;
};
} // namespace

// The gain one band adds over the flat path (which holds the DC blocker and
// the drive stage) follows the peaking filter's response: +12 dB at the sub
// band's centre is a gain of 3.98, -6 dB at any centre 0.501.
TEST (Eq, EachBandFollowsThePeakingResponse)
{
    const BandCase cases[] {
        { "eqsub", 55, 0.72, 12.0f, 44100.0, { 55.0, 120.0, 350.0, 1200.0, 4500.0 } },
        { "eqsub", 55, 0.72, -6.0f, 48000.0, { 55.0 } },
        { "eqbody", 120, 1.0, -6.0f, 48000.0, { 120.0 } },
        { "eqlowmid", 350, 1.0, -6.0f, 48000.0, { 350.0 } },
        { "eqpresence", 1200, 1.0, -6.0f, 48000.0, { 1200.0 } },
        { "eqair", 4500, 0.72, -6.0f, 48000.0, { 4500.0 } },
    };

    for (auto& c : cases)
        for (auto f : c.frequencies)
        {
            SCOPED_TRACE (::testing::Message() << c.id << " at " << c.gainDb << " dB, " << f << " Hz");
            const auto expected = peakingMagnitude (f, c.centre, c.q, c.gainDb, c.rate);

            if (float_compare::exactlyEqual (f, c.centre))
            {
                EXPECT_NEAR (expected, std::pow (10.0, c.gainDb / 20.0), 1.0e-9) << "a peaking filter's gain at its centre";
            }

            const auto gain = measureGain (*makeEqualised (c.rate, c.id, c.gainDb), f, c.rate)
                              / measureGain (*makeEqualised (c.rate, nullptr, 0.0f), f, c.rate);
            EXPECT_NEAR (gain, expected, 0.02 * expected);
        }
}

TEST (Eq, AirBandStaysStableAtLowRates)
{
    auto processor = makePrepared (8000.0, 256);
    setRaw (*processor, "eqair", 12.0f);
    juce::MidiBuffer midi;

    for (int block = 0; block < 100; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::Random random (block);
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, random.nextFloat() * 2.0f - 1.0f);
        processor->processBlock (buffer, midi);
        ASSERT_TRUE (allFinite (buffer));
        ASSERT_LT (peak (buffer), 20.0f);
    }
}
