// Drive: the saturator arithmetic, the split and the DC blocker.
// Envelope filter: the range, the cutoff map and its update cadence, the response.

#include "tests/TestHelpers.h"
#include "tests/engine/modules/ModuleTestSupport.h"

#include "engine/modules/DriveModule.h"
#include "engine/modules/FilterModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using module_testing::makeSpec;

namespace
{
using testing_helpers::twoPi;

/** Steady-state gain of a module for a small sine at 'frequency' (one DFT bin
    over the second of two seconds). */
template <typename Module>
double measureGain (Module& module, double frequency, double rate, float amplitude)
{
    constexpr int block = 480;
    juce::AudioBuffer<float> buffer (1, block);
    std::complex<double> sum;
    const auto total = (int) (2.0 * rate);
    auto measured = 0;

    for (int start = 0; start < total; start += block)
    {
        for (int i = 0; i < block; ++i)
            buffer.setSample (0, i, amplitude * (float) std::sin (twoPi * frequency * (start + i) / rate));

        module.process (buffer);

        if (start >= total / 2)
            for (int i = 0; i < block; ++i, ++measured)
                sum += (double) buffer.getSample (0, i) * std::polar (1.0, -twoPi * frequency * (start + i) / rate);
    }

    return 2.0 * std::abs (sum) / measured / amplitude;
}

//==============================================================================
struct DriveFirstSampleCase
{
    float x, drive, character, blend, split, mix, outputGain;
    float expected; // worked out by hand from the saturator formula
};

void PrintTo (const DriveFirstSampleCase& row, std::ostream* os)
{
    *os << "x " << row.x << ", drive " << row.drive << ", character " << row.character << ", blend " << row.blend;
}

class DriveFirstSample : public ::testing::TestWithParam<DriveFirstSampleCase> {};

TEST_P (DriveFirstSample, MatchesTheWorkedValue)
{
    const auto& row = GetParam();
    DriveModule drive;
    drive.prepare (makeSpec (48000.0, 16));
    drive.setDrive (row.drive);
    drive.setCharacter (row.character);
    drive.setBlend (row.blend);
    drive.setSplitFrequency (row.split);
    drive.setMix (row.mix);
    drive.setOutputGain (row.outputGain);

    juce::AudioBuffer<float> buffer (2, 1);
    buffer.setSample (0, 0, row.x);
    buffer.setSample (1, 0, row.x);
    drive.process (buffer);

    // The DC blocker starts from zero state, so the first sample passes it unchanged.
    EXPECT_NEAR (buffer.getSample (0, 0), row.expected, 2.0e-6f);
    EXPECT_EQ (buffer.getSample (1, 0), buffer.getSample (0, 0));
}

INSTANTIATE_TEST_SUITE_P (Rows, DriveFirstSample, ::testing::Values (
    // lo = 0.5 x (1 - exp (-2 pi 140 / 48000)) = 0.009080; tanh (2 x (0.5 - lo)) + lo
    DriveFirstSampleCase { 0.5f, 2.0f, 0.0f, 1.0f, 140.0f, 1.0f, 1.0f, 0.7629413f },
    // full band: tanh (1)
    DriveFirstSampleCase { 0.5f, 2.0f, 0.0f, 0.0f, 140.0f, 1.0f, 1.0f, 0.7615942f },
    // a = tanh (0.4) = 0.379949; kC = 4: a + (tanh (4a) - a) x 0.3 = 0.538563
    DriveFirstSampleCase { 0.1f, 4.0f, 0.3f, 0.0f, 140.0f, 1.0f, 1.0f, 0.5385629f },
    // half mix, half blend, character 0.5, output gain 1.5, split 300 Hz
    DriveFirstSampleCase { -0.8f, 8.0f, 0.5f, 0.5f, 300.0f, 0.5f, 1.5f, -1.1615453f },
    // setters clamp: drive 100 -> 32, mix 3 -> 1, output gain 5 -> 2: 2 x tanh (0.32)
    DriveFirstSampleCase { 0.01f, 100.0f, 0.0f, 0.0f, 10.0f, 3.0f, 5.0f, 0.6190138f }));

TEST (DriveDcBlocker, SecondSampleOfAConstantInput)
{
    // Two samples of 0.5 (drive 2, blend 1): y1 = 0.7629413 and y2 from the split state moved on;
    // out2 = y2 - y1 + exp (-2 pi 4.5 / 48000) x y1 = 0.7636058.
    DriveModule drive;
    drive.prepare (makeSpec (48000.0, 16));
    drive.setMix (1.0f);
    juce::AudioBuffer<float> buffer (1, 2);
    buffer.setSample (0, 0, 0.5f);
    buffer.setSample (0, 1, 0.5f);
    drive.process (buffer);
    EXPECT_NEAR (buffer.getSample (0, 1), 0.7636058f, 2.0e-6f);
}

struct DriveGainCase
{
    const char* name;
    float blend;
    double frequency;
};

void PrintTo (const DriveGainCase& row, std::ostream* os) { *os << row.name; }

class DriveSmallSignal : public ::testing::TestWithParam<DriveGainCase> {};

TEST_P (DriveSmallSignal, GainFollowsTheSplitResponse)
{
    // For a tiny signal tanh (u) = u, so the drive is linear: with the split
    // low-pass L(z) = k / (1 - (1 - k) z^-1) and the DC blocker
    // B(z) = (1 - z^-1) / (1 - p z^-1), the gain is
    // | (blend x (L + d (1 - L)) + (1 - blend) x d) x B |.
    const auto& row = GetParam();
    constexpr double rate = 48000.0;
    constexpr float driveGain = 8.0f;
    DriveModule drive;
    drive.prepare (makeSpec (rate, 480));
    drive.setDrive (driveGain);
    drive.setBlend (row.blend);
    drive.setSplitFrequency (140.0f);
    drive.setMix (1.0f);

    const auto z1 = std::polar (1.0, -twoPi * row.frequency / rate);
    const auto k = 1.0 - std::exp (-twoPi * 140.0 / rate);
    const auto p = std::exp (-twoPi * 4.5 / rate);
    const auto low = k / (1.0 - (1.0 - k) * z1);
    const auto blocker = (1.0 - z1) / (1.0 - p * z1);
    const auto d = (double) driveGain, blend = (double) row.blend;
    const auto expected = std::abs ((blend * (low + d * (1.0 - low)) + (1.0 - blend) * d) * blocker);

    EXPECT_NEAR (measureGain (drive, row.frequency, rate, 1.0e-4f), expected, expected * 0.01) << row.name;
}

INSTANTIATE_TEST_SUITE_P (Rows, DriveSmallSignal, ::testing::Values (
    DriveGainCase { "lows stay nearly clean with blend 1", 1.0f, 20.0 },
    DriveGainCase { "lows are driven with blend 0", 0.0f, 20.0 },
    DriveGainCase { "highs are driven with blend 1", 1.0f, 2000.0 },
    DriveGainCase { "half blend at the split", 0.5f, 140.0 }));

//==============================================================================
struct RangeCase
{
    float lowest, highest, expectedLowest, expectedHighest;
};

void PrintTo (const RangeCase& row, std::ostream* os) { *os << row.lowest << ".." << row.highest << " Hz"; }

class FilterRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P (FilterRange, SetRangeClampsTheLowestFirstThenTheHighest)
{
    const auto& row = GetParam();
    FilterModule filter;
    filter.setRange (row.lowest, row.highest);
    EXPECT_EQ (filter.getMinFrequency(), row.expectedLowest);
    EXPECT_EQ (filter.getMaxFrequency(), row.expectedHighest);
}

INSTANTIATE_TEST_SUITE_P (Rows, FilterRange, ::testing::Values (
    RangeCase { 100.0f, 110.0f, 100.0f, 120.0f },
    RangeCase { 85.0f, 4500.0f, 85.0f, 4500.0f },
    RangeCase { 10.0f, 50000.0f, 30.0f, 12000.0f },
    RangeCase { 6000.0f, 100.0f, 5000.0f, 5020.0f },
    RangeCase { 300.0f, 200.0f, 300.0f, 320.0f }));

struct CutoffCase
{
    const char* name;
    double sampleRate;
    float base, depth, lowest, highest;
    float input;      // constant input of the first sample
    float expectedHz; // cutoff after that sample
};

void PrintTo (const CutoffCase& row, std::ostream* os) { *os << row.name; }

class FilterCutoffMap : public ::testing::TestWithParam<CutoffCase> {};

TEST_P (FilterCutoffMap, FirstSampleSetsTheCutoff)
{
    const auto& row = GetParam();
    FilterModule filter;
    filter.prepare (makeSpec (row.sampleRate, 64));
    filter.setBase (row.base);
    filter.setDepth (row.depth);
    filter.setSensitivity (4.0f);
    filter.setRange (row.lowest, row.highest);
    filter.setMix (1.0f);

    juce::AudioBuffer<float> one (2, 1);
    one.setSample (0, 0, row.input);
    one.setSample (1, 0, row.input);
    filter.process (one);
    EXPECT_NEAR (filter.getCutoffHz(), row.expectedHz, row.expectedHz * 1.0e-5f) << row.name;
}

INSTANTIATE_TEST_SUITE_P (Rows, FilterCutoffMap, ::testing::Values (
    // 90 x (2200 / 90) ^ 0.25
    CutoffCase { "silence sits at the base", 48000.0, 0.25f, 0.55f, 90.0f, 2200.0f, 0.0f, 200.11864f },
    // envelope (1 - exp (-1 / 144)) = 0.0069204; position 0.25 + 0.55 x (1 - exp (-4 x 0.0069204))
    CutoffCase { "a loud sample moves it up", 48000.0, 0.25f, 0.55f, 90.0f, 2200.0f, 1.0f, 209.95806f },
    CutoffCase { "negative depth moves it down", 48000.0, 0.25f, -0.55f, 90.0f, 2200.0f, 1.0f, 190.74034f },
    CutoffCase { "at 8 kHz the top is 3600 Hz", 8000.0, 1.0f, 0.0f, 100.0f, 12000.0f, 0.0f, 3600.0f },
    CutoffCase { "a lowest above 0.45 fs is held at 0.45 fs", 8000.0, 0.0f, 0.0f, 5000.0f, 12000.0f, 0.0f, 3600.0f }));

TEST (FilterCutoffMap, RecomputedEveryEighthSample)
{
    FilterModule filter;
    filter.prepare (makeSpec (48000.0, 64));
    filter.setMix (1.0f);
    juce::AudioBuffer<float> one (1, 1);

    const auto step = [&]
    {
        one.setSample (0, 0, 1.0f);
        filter.process (one);
        return filter.getCutoffHz();
    };

    auto previous = step(); // sample 1 updates

    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 7; ++i)
            ASSERT_EQ (step(), previous) << "round " << round << " sample " << i + 2;

        const auto updated = step();
        ASSERT_GT (updated, previous) << "the rising envelope moves the cutoff at the eighth sample";
        previous = updated;
    }
}

struct ResponseCase
{
    const char* name;
    int type;
    float resonance;
    double frequencyRatio; // probe frequency / cutoff
    double expectedGain;   // analog prototype at the pre-warped frequency (x 1.65 for band-pass)
};

void PrintTo (const ResponseCase& row, std::ostream* os) { *os << row.name; }

class FilterResponse : public ::testing::TestWithParam<ResponseCase> {};

TEST_P (FilterResponse, MatchesTheStateVariablePrototype)
{
    // Cutoff fixed by depth 0: 100 x (1600 / 100) ^ 0.4 = 303.143 Hz. Q = 0.72 r + 0.25.
    const auto& row = GetParam();
    constexpr double rate = 48000.0;
    FilterModule filter;
    filter.prepare (makeSpec (rate, 480));
    filter.setBase (0.4f);
    filter.setDepth (0.0f);
    filter.setRange (100.0f, 1600.0f);
    filter.setResonance (row.resonance);
    filter.setType (row.type);
    filter.setMix (1.0f);

    const auto gain = measureGain (filter, 303.1433133 * row.frequencyRatio, rate, 0.01f);
    EXPECT_NEAR (gain, row.expectedGain, row.expectedGain * 0.01) << row.name;
}

INSTANTIATE_TEST_SUITE_P (Rows, FilterResponse, ::testing::Values (
    ResponseCase { "band-pass peak, Q 0.97", 1, 1.0f, 1.0, 1.6005 },
    ResponseCase { "band-pass a decade below", 1, 1.0f, 0.1, 0.1657486 },
    ResponseCase { "band-pass a decade above", 1, 1.0f, 10.0, 0.1635912 },
    ResponseCase { "band-pass peak, Q 0.25", 1, 0.0f, 1.0, 0.4125 },
    ResponseCase { "low-pass at the cutoff", 0, 1.0f, 1.0, 0.97 },
    ResponseCase { "low-pass a decade below", 0, 1.0f, 0.1, 1.0046672 }));
} // namespace
