/*
 * Tests the five-band peaking EQ by driving the whole processor with long sines and measuring
 * steady-state RMS gain. Each result is a ratio between a processor with one band set and an
 * otherwise identical flat one. That ratio divides out the rest of the path, leaving the band's
 * own response to compare with the RBJ peaking formula. Further tests check that flat bands give
 * identity coefficients and that the air band stays finite and bounded at an 8 kHz rate.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

namespace
{
/** Steady-state gain of the whole block path at one frequency, from a long sine. */
double measureGain (TovakAudioProcessor& processor, double frequency, double rate)
{
    juce::MidiBuffer midi;
    const int blockSize = 512;
    // About one second of audio: at 44100 Hz this is 86 + 1 = 87 blocks.
    const int blocks = (int) (rate / blockSize) + 1;
    double sumIn = 0, sumOut = 0;

    for (int block = 0; block < blocks; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        // The start sample keeps the sine's phase continuous across blocks.
        fillSine (buffer, frequency, rate, 0.01f, (long) block * blockSize);
        // A copy is needed because processBlock overwrites the buffer in place.
        juce::AudioBuffer<float> input (buffer);
        processor.processBlock (buffer, midi);

        // Only blocks past the midpoint are summed (44 to 86 at 44100 Hz), so the filters'
        // start-up transient is excluded.
        if (block > blocks / 2)
            for (int i = 0; i < blockSize; ++i)
            {
                sumIn += juce::square ((double) input.getSample (0, i));
                sumOut += juce::square ((double) buffer.getSample (0, i));
            }
    }

    // RMS ratio of output to input on channel 0.
    return std::sqrt (sumOut / sumIn);
}

/** Magnitude of the RBJ peaking filter, worked out from its transfer function. */
double peakingMagnitude (double f, double centre, double q, double gainDb, double rate)
{
    // A is 10^(gain/40), so the centre gain is A squared: +12 dB gives A = 1.995 and a gain of
    // 3.98.
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w0 = juce::MathConstants<double>::twoPi * centre / rate;
    const double alpha = std::sin (w0) / (2.0 * q);
    // z is e^(-j omega) at the test frequency, so the z terms below are z^-1 and z^-2.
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
            // With A = 1 both polynomials match, so c[0] (b0 over a0) is 1 and the feedforward
            // pair equals the feedback pair.
            EXPECT_FLOAT_EQ (c[0], 1.0f);
            EXPECT_FLOAT_EQ (c[1], c[3]);
            EXPECT_FLOAT_EQ (c[2], c[4]);
        }
}

TEST (Eq, SubBandBoostAt55Hz)
{
    // +12 dB is a gain of 3.98 (A = 1.995) at the centre; the mode stage adds
    // the DC blocker and the 0.974 drive gain, measured once with the EQ flat.
    auto flat = makePrepared (44100.0, 512);
    setRaw (*flat, "output", 0.0f);
    setRaw (*flat, "blend", 0.0f);
    const auto reference55 = measureGain (*flat, 55.0, 44100.0);

    auto boosted = makePrepared (44100.0, 512);
    setRaw (*boosted, "output", 0.0f);
    setRaw (*boosted, "blend", 0.0f);
    setRaw (*boosted, "eqsub", 12.0f);
    // 3.981 is 10^(12/20), the full +12 dB at the centre.
    EXPECT_NEAR (measureGain (*boosted, 55.0, 44100.0) / reference55, 3.981, 0.03);

    for (auto f : { 120.0, 350.0, 1200.0, 4500.0 })
    {
        auto p = makePrepared (44100.0, 512);
        setRaw (*p, "output", 0.0f);
        setRaw (*p, "blend", 0.0f);
        setRaw (*p, "eqsub", 12.0f);
        // A fresh flat reference at each frequency divides out the DC blocker and drive there; the
        // tolerance is 2% of the formula's value.
        auto q = makePrepared (44100.0, 512);
        setRaw (*q, "output", 0.0f);
        setRaw (*q, "blend", 0.0f);
        const auto expected = peakingMagnitude (f, 55.0, 0.72, 12.0, 44100.0);
        EXPECT_NEAR (measureGain (*p, f, 44100.0) / measureGain (*q, f, 44100.0), expected, 0.02 * expected) << f;
    }
}

TEST (Eq, EveryBandPeaksAtItsCentre)
{
    struct Case { const char* id; double centre, q; };
    const Case cases[] { { "eqsub", 55, 0.72 }, { "eqbody", 120, 1.0 }, { "eqlowmid", 350, 1.0 }, { "eqpresence", 1200, 1.0 }, { "eqair", 4500, 0.72 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto flat = makePrepared (48000.0, 512);
        setRaw (*flat, "output", 0.0f);
        setRaw (*flat, "blend", 0.0f);
        auto cut = makePrepared (48000.0, 512);
        setRaw (*cut, "output", 0.0f);
        setRaw (*cut, "blend", 0.0f);
        setRaw (*cut, c.id, -6.0f);
        // -6 dB at the centre is 10^(-6/20) = 0.501.
        EXPECT_NEAR (measureGain (*cut, c.centre, 48000.0) / measureGain (*flat, c.centre, 48000.0), 0.501, 0.01);
    }
}

TEST (Eq, AirBandStaysStableAtLowRates)
{
    // At 8000 Hz the air band's 4500 Hz centre lies above the 4000 Hz Nyquist limit, yet the
    // output must stay finite.
    auto processor = makePrepared (8000.0, 256);
    setRaw (*processor, "eqair", 12.0f);
    juce::MidiBuffer midi;

    for (int block = 0; block < 100; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        // Seeding with the block index makes the noise repeatable from run to run.
        juce::Random random (block);
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, random.nextFloat() * 2.0f - 1.0f);
        processor->processBlock (buffer, midi);
        ASSERT_TRUE (allFinite (buffer));
        // A boost of +12 dB on noise no louder than 1 should stay far below 20, so a larger peak
        // means the filter is running away.
        ASSERT_LT (peak (buffer), 20.0f);
    }
}
