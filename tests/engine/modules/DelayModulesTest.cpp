// Chorus and space: delay line sizes, interpolated reads, echo timing and
// channel routing, and the decay of the space module's feedback loop.

#include "tests/engine/modules/ModuleTestSupport.h"

#include "engine/dsp/FloatCompare.h"
#include "engine/dsp/ModuleMath.h"
#include "engine/modules/ChorusModule.h"
#include "engine/modules/SpaceModule.h"

#include <gtest/gtest.h>

#include <cmath>

using module_testing::makeSpec;

namespace
{
struct DelayLengthCase
{
    double sampleRate;
    int specChannels;
    int chorusLength, spaceLength, channels;
};

void PrintTo (const DelayLengthCase& row, std::ostream* os) { *os << row.sampleRate << " Hz, " << row.specChannels << " channels"; }

class DelayLineSize : public ::testing::TestWithParam<DelayLengthCase> {};

TEST_P (DelayLineSize, FiftyAndSevenHundredFiftyMillisecondsPlusTwo)
{
    const auto& row = GetParam();
    ChorusModule chorus;
    SpaceModule space;
    chorus.prepare (makeSpec (row.sampleRate, 512, row.specChannels));
    space.prepare (makeSpec (row.sampleRate, 512, row.specChannels));

    EXPECT_EQ (chorus.getDelayLength(), row.chorusLength);
    EXPECT_EQ (space.getDelayLength(), row.spaceLength);
    EXPECT_EQ (chorus.getDelayChannels(), row.channels);
    EXPECT_EQ (space.getDelayChannels(), row.channels);
}

INSTANTIATE_TEST_SUITE_P (Rows, DelayLineSize, ::testing::Values (
    DelayLengthCase { 44100.0, 2, 2207, 33077, 2 },  // ceil (2205) + 2, ceil (33075) + 2
    DelayLengthCase { 48000.0, 2, 2402, 36002, 2 },
    DelayLengthCase { 8000.0, 1, 402, 6002, 1 },
    DelayLengthCase { 96000.0, 6, 4802, 72002, 2 },
    DelayLengthCase { 22.0, 2, 4, 19, 2 }));        // ceil (1.1) + 2 is below the minimum of 4

struct ReadCase
{
    const char* name;
    int writeIndex;
    float delay;
    float expected;
};

void PrintTo (const ReadCase& row, std::ostream* os) { *os << row.name; }

class InterpolatedRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P (InterpolatedRead, LinearBetweenNeighboursWithWrapAround)
{
    const float line[] { 10.0f, 20.0f, 30.0f, 40.0f, 50.0f };
    const auto& row = GetParam();
    EXPECT_FLOAT_EQ (module_math::readInterpolated (line, 5, row.writeIndex, row.delay), row.expected) << row.name;
}

INSTANTIATE_TEST_SUITE_P (Rows, InterpolatedRead, ::testing::Values (
    ReadCase { "whole delay", 3, 2.0f, 20.0f },
    ReadCase { "a quarter past index 0", 2, 1.25f, 17.5f },
    ReadCase { "between the last and the first slot", 2, 2.5f, 30.0f },  // r = 4.5
    ReadCase { "wraps below zero", 0, 0.75f, 40.0f },                    // r = 4.25: 50 + 0.25 x (10 - 50)
    ReadCase { "zero delay reads the write slot", 4, 0.0f, 50.0f },
    ReadCase { "longest delay", 4, 3.0f, 20.0f }));

struct TapCase
{
    int writeIndex;
    float delay;
};

void PrintTo (const TapCase& row, std::ostream* os) { *os << "write " << row.writeIndex << ", delay " << row.delay; }

class DelayTapRead : public ::testing::TestWithParam<TapCase> {};

TEST_P (DelayTapRead, MatchesTheInterpolatedReadBitForBit)
{
    // A line of irregular values, so that any other rounding of the fraction shows.
    const float line[] { 0.3183099f, -1.7320508f, 2.7182817f, -0.5772157f, 1.4142135f, -3.1415927f, 0.6931472f };
    constexpr int length = 7;
    const auto& row = GetParam();

    const auto tap = module_math::delayTap (row.delay);
    auto index = row.writeIndex - tap.back;
    index += index < 0 ? length : 0;
    const auto next = index + 1 < length ? index + 1 : 0;
    const auto read = line[index] + tap.fraction * (line[next] - line[index]);

    EXPECT_EQ (read, module_math::readInterpolated (line, length, row.writeIndex, row.delay));
}

INSTANTIATE_TEST_SUITE_P (Rows, DelayTapRead, ::testing::Values (
    TapCase { 3, 1.0f },           // shortest delay, whole
    TapCase { 0, 1.0f },           // wraps to the last slot
    TapCase { 2, 1.25f },
    TapCase { 1, 2.5f },           // between the last and the first slot
    TapCase { 6, 5.0f },           // longest delay (length - 2)
    TapCase { 4, 4.9999995f },     // just below it
    TapCase { 5, 1.0000001f },     // the smallest fraction above a whole delay
    TapCase { 3, 3.3333333f },
    TapCase { 0, 2.7182817f }));

//==============================================================================
struct PlainDelayCase
{
    double sampleRate;
    float centreMs;
    int firstEcho;       // the first sample the wet path reaches
    float atFirst, afterFirst;
};

void PrintTo (const PlainDelayCase& row, std::ostream* os) { *os << row.sampleRate << " Hz, " << row.centreMs << " ms"; }

class ChorusPlainDelay : public ::testing::TestWithParam<PlainDelayCase> {};

TEST_P (ChorusPlainDelay, DepthZeroIsAPlainDelayOfTheHighs)
{
    // With equal channels and no depth, the output after an impulse is only
    // the wet path: 0.72 x mix x HIGH, delayed by the centre, read with linear
    // interpolation. HIGH[0] = 1 - k, HIGH[n] = -k (1 - k)^n,
    // k = 1 - exp (-2 pi 155 / fs).
    const auto& row = GetParam();
    ChorusModule chorus;
    chorus.prepare (makeSpec (row.sampleRate, 1024));
    chorus.setDepth (0.0f);
    chorus.setCentreDelay (row.centreMs);
    chorus.setSplit (155.0f);
    chorus.setWidth (0.86f);
    chorus.setRate (3.0f);
    chorus.setMix (1.0f);

    juce::AudioBuffer<float> buffer (2, 1024);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    chorus.process (buffer);

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 1; i < row.firstEcho; ++i)
            ASSERT_NEAR (buffer.getSample (c, i), 0.0f, 1.0e-7f) << "channel " << c << " sample " << i;

        EXPECT_NEAR (buffer.getSample (c, row.firstEcho), row.atFirst, 1.0e-6f);
        EXPECT_NEAR (buffer.getSample (c, row.firstEcho + 1), row.afterFirst, 1.0e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P (Rows, ChorusPlainDelay, ::testing::Values (
    // 10 ms at 48 kHz: 480 samples, whole.
    PlainDelayCase { 48000.0, 10.0f, 480, 0.7055388f, -0.0141708f },
    // 1.1 ms at 8 kHz: 8.8 samples, shorter than the stretch of samples the
    // module handles at once. Sample 8 reads 0.2 HIGH[0], sample 9
    // 0.8 HIGH[0] + 0.2 HIGH[1] (k = 0.1146186).
    PlainDelayCase { 8000.0, 1.1f, 8, 0.1274949f, 0.4953664f }));

TEST (Chorus, MonoUsesNoPhaseSpread)
{
    // A mono buffer behaves like a stereo one at width 0; at width 1 the two
    // stereo channels differ.
    ChorusModule mono, narrow, wide;
    const auto configure = [] (ChorusModule& chorus, float width)
    {
        chorus.prepare (makeSpec (48000.0, 512));
        chorus.setRate (2.0f);
        chorus.setDepth (6.0f);
        chorus.setMix (1.0f);
        chorus.setWidth (width);
    };

    configure (mono, 1.0f);
    configure (narrow, 0.0f);
    configure (wide, 1.0f);

    juce::AudioBuffer<float> one (1, 512), two (2, 512), twoWide (2, 512);
    auto channelsDiffer = false;

    for (int block = 0; block < 40; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            const auto x = (float) std::sin (0.3 * (block * 512 + i)) * 0.5f;
            one.setSample (0, i, x);

            for (int c = 0; c < 2; ++c)
            {
                two.setSample (c, i, x);
                twoWide.setSample (c, i, x);
            }
        }

        mono.process (one);
        narrow.process (two);
        wide.process (twoWide);

        for (int i = 0; i < 512; ++i)
        {
            ASSERT_NEAR (one.getSample (0, i), two.getSample (0, i), 1.0e-6f);
            channelsDiffer = channelsDiffer || std::abs (twoWide.getSample (0, i) - twoWide.getSample (1, i)) > 1.0e-3f;
        }
    }

    EXPECT_TRUE (channelsDiffer);
}

TEST (Chorus, LowsBlendTowardMono)
{
    // Opposite 30 Hz tones cancel in the mono low band at full mix; what is
    // left is the high band (about 0.19 of a 30 Hz tone with a 155 Hz split),
    // plus its delayed copy at 0.72.
    ChorusModule chorus;
    chorus.prepare (makeSpec (48000.0, 480));
    chorus.setSplit (155.0f);
    chorus.setMix (1.0f);

    juce::AudioBuffer<float> buffer (2, 480);
    double inputEnergy = 0.0, outputEnergy = 0.0;

    for (int block = 0; block < 200; ++block)
    {
        for (int i = 0; i < 480; ++i)
        {
            const auto x = (float) std::sin (juce::MathConstants<double>::twoPi * 30.0 * (block * 480 + i) / 48000.0);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, -x);

            if (block >= 100)
                inputEnergy += 2.0 * x * x;
        }

        chorus.process (buffer);

        if (block >= 100)
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 480; ++i)
                    outputEnergy += buffer.getSample (c, i) * buffer.getSample (c, i);
    }

    EXPECT_LT (std::sqrt (outputEnergy / inputEnergy), 0.35);
}

//==============================================================================
struct EchoCase
{
    const char* name;
    int channels;
    int inputChannel;
    int firstEcho[2]; // first sample that differs from the input, per output channel
};

void PrintTo (const EchoCase& row, std::ostream* os) { *os << row.name; }

class SpaceEcho : public ::testing::TestWithParam<EchoCase> {};

TEST_P (SpaceEcho, TapsReadTheirLinesAtTheirDelays)
{
    // Time 100 ms at 48 kHz: T = 4800; taps at T (line 0), 0.613 T = 2942.4
    // (line 1), 1.113 T = 5342.4 (line 1) and 0.731 T = 3508.8 (line 0); a mono
    // buffer reads every tap from line 0. Width 1 keeps each line on its channel.
    const auto& row = GetParam();
    SpaceModule space;
    space.prepare (makeSpec (48000.0, 6000, row.channels));
    space.setTime (100.0f);
    space.setFeedback (0.0f);
    space.setWidth (1.0f);
    space.setMix (1.0f);

    juce::AudioBuffer<float> buffer (row.channels, 6000);
    buffer.clear();
    buffer.setSample (row.inputChannel, 0, 1.0f);
    space.process (buffer);

    for (int c = 0; c < row.channels; ++c)
    {
        int first = -1;

        for (int i = 1; i < 6000 && first < 0; ++i)
            if (! float_compare::exactlyEqual (buffer.getSample (c, i), 0.0f))
                first = i;

        EXPECT_EQ (first, row.firstEcho[c]) << row.name << ", channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P (Rows, SpaceEcho, ::testing::Values (
    EchoCase { "mono", 1, 0, { 2942, -1 } },
    EchoCase { "stereo, left input", 2, 0, { 4800, 3508 } },
    EchoCase { "stereo, right input", 2, 1, { 2942, 5342 } }));

TEST (SpaceEcho, FirstMonoEchoValue)
{
    // At sample 2942 the 0.613 T tap reads 0.6 of the first line sample kD:
    // out = 0.82 x (1 - kH) x 0.28 x 0.6 x kD with kD = 1 - exp (-2 pi 4200 / 48000)
    // and kH = 1 - exp (-2 pi 130 / 48000).
    SpaceModule space;
    space.prepare (makeSpec (48000.0, 3000, 1));
    space.setTime (100.0f);
    space.setFeedback (0.0f);
    space.setDamping (4200.0f);
    space.setHighPass (130.0f);
    space.setMix (1.0f);

    juce::AudioBuffer<float> buffer (1, 3000);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    space.process (buffer);

    EXPECT_EQ (buffer.getSample (0, 0), 1.0f);
    // (The tap 0.613 x 4800 is 2942.3999 in single precision, 0.02 % more than 0.6 of a sample.)
    EXPECT_NEAR (buffer.getSample (0, 2942), 0.05727875f, 3.0e-5f);
}

TEST (SpaceFeedback, TailDecaysWithTheLoopGain)
{
    // Every pass through the loop costs at least the feedback 0.82 (the taps
    // sum to 1, the damping low-pass has unity gain at most) and takes at most
    // 1.113 T. With T = 12 ms, after one second every path has passed the loop
    // at least 74 times: 0.82^74 / (1 - 0.82) < 3e-6. A feedback above the
    // limit is held at 0.82.
    SpaceModule space;
    space.prepare (makeSpec (48000.0, 480));
    space.setTime (12.0f);
    space.setFeedback (5.0f);
    space.setWidth (0.3f);
    space.setDamping (16000.0f);
    space.setHighPass (30.0f);
    space.setMix (1.0f);

    juce::AudioBuffer<float> buffer (2, 480);
    auto earlyPeak = 0.0f, latePeak = 0.0f;

    for (int block = 0; block < 150; ++block)
    {
        buffer.clear();

        if (block == 0)
        {
            buffer.setSample (0, 0, 1.0f);
            buffer.setSample (1, 0, 0.5f);
        }

        space.process (buffer);
        const auto peak = juce::jmax (buffer.getMagnitude (0, 0, 480), buffer.getMagnitude (1, 0, 480));

        if (block >= 1 && block < 10)
            earlyPeak = juce::jmax (earlyPeak, peak);

        if (block >= 100)
            latePeak = juce::jmax (latePeak, peak);
    }

    EXPECT_GT (earlyPeak, 0.05f) << "the loop recirculates";
    EXPECT_LT (latePeak, 1.0e-5f) << "and the tail dies away";
}
} // namespace
