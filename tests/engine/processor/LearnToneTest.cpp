#include "engine/dsp/FloatCompare.h"
#include "tests/AllocationCounter.h"
#include "tests/TestHelpers.h"
#include "tests/engine/processor/AnalysisTestAccess.h"

#include <gtest/gtest.h>

using testing_helpers::makePrepared;

namespace
{
/** Feeds blocks of a steady 1 kHz sine at a chosen RMS level to the analysis. */
class SteadyTone
{
public:
    SteadyTone (double rate, int size, float levelDb)
        : sampleRate (rate), blockSize (size), amplitude (std::pow (10.0f, levelDb / 20.0f) * std::sqrt (2.0f))
    {
    }

    void feedBlock (TovakAudioProcessor& processor)
    {
        juce::AudioBuffer<float> buffer (1, blockSize);

        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (0, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) position++ / sampleRate));

        AnalysisTestAccess::analyse (processor, buffer, blockSize);
    }

    double sampleRate;
    int blockSize;
    float amplitude;
    long position = 0;
};

bool allZero (const std::array<float, TovakAudioProcessor::numBands>& bands)
{
    return std::all_of (bands.begin(), bands.end(), [] (float v) { return float_compare::exactlyEqual (v, 0.0f); });
}

//==============================================================================
struct CompletionCase
{
    double sampleRate;
    int blockSize;
    int completingBlock; // ceil (sample rate x 30 / block size)
    float presenceBand;  // what the steady tone gives band 3 (600-2500 Hz)
};

class LearnCompletion : public ::testing::TestWithParam<CompletionCase> {};

TEST_P (LearnCompletion, EndsInTheBlockThatReachesThirtySeconds)
{
    const auto& c = GetParam();
    auto processor = makePrepared (c.sampleRate, c.blockSize);
    SteadyTone tone (c.sampleRate, c.blockSize, -12.0f);

    processor->startLearnTone();
    ASSERT_TRUE (processor->learning.load());

    for (int block = 1; block <= c.completingBlock; ++block)
    {
        tone.feedBlock (*processor);

        if (block < c.completingBlock)
        {
            ASSERT_TRUE (processor->learning.load()) << "block " << block;
            ASSERT_FALSE (processor->profileReady.load()) << "block " << block;
            ASSERT_LT (processor->learnProgress.load(), 1.0f) << "block " << block;
            ASSERT_TRUE (allZero (processor->getLearnedBands())) << "block " << block;
        }
    }

    EXPECT_FALSE (processor->learning.load());
    EXPECT_TRUE (processor->profileReady.load());
    EXPECT_EQ (processor->learnProgress.load(), 1.0f);
    EXPECT_DOUBLE_EQ (processor->learnWeight.load(), (double) c.completingBlock * c.blockSize);

    const auto learned = processor->getLearnedBands();

    // A 1 kHz tone lies in band 3 alone: the Hann window's side lobes have
    // fallen below the -72 dB floor of the band scale long before the
    // neighbouring bands' edges (600 and 2500 Hz). The learned mean sits a
    // few frames' worth below the steady value (the live bands rise from 0).
    for (size_t b = 0; b < learned.size(); ++b)
        EXPECT_NEAR (learned[b], b == 3 ? c.presenceBand : 0.0f, 0.005f) << "band " << b;

    EXPECT_NEAR (processor->learnedDynamicRangeDb.load(), 3.01f, 0.15f); // a sine's peak over RMS
    EXPECT_FLOAT_EQ (processor->learnedNoiseFloorDb.load(), -90.0f);     // loud blocks never move the floor

    // Further blocks change nothing: the learn is over.
    const auto progress = processor->learnProgress.load();
    tone.feedBlock (*processor);
    EXPECT_EQ (processor->learnProgress.load(), progress);
    EXPECT_EQ (processor->getLearnedBands(), learned);
}

INSTANTIATE_TEST_SUITE_P (Learn, LearnCompletion,
                          // Band 3 of a -12 dBFS (RMS) 1 kHz sine: the mean FFT magnitude over the
                          // band's bins, over the frame length, in dB, mapped from -72..-12 to 0..1
                          // (worked out with a plain DFT): the band holds 81 bins at 48 kHz, 89 at
                          // 44.1 kHz and 41 at 96 kHz, so the same tone reads higher at 96 kHz.
                          ::testing::Values (CompletionCase { 48000.0, 480, 3000, 0.3213f },
                                             CompletionCase { 48000.0, 512, 2813, 0.3213f },
                                             CompletionCase { 44100.0, 1000, 1323, 0.3085f },
                                             CompletionCase { 96000.0, 4096, 704, 0.4198f }));

//==============================================================================
struct GateCase
{
    const char* name;
    float startFloorDb;
    float levelDb;
    bool accepted;
};

// A block counts when its level exceeds both -58 dBFS and the noise floor
// (after this block's update) plus 9 dB.
const GateCase gateCases[] {
    { "justAboveMinus58", -90.0f, -57.0f, true },
    { "justBelowMinus58", -90.0f, -59.0f, false },
    { "belowFloorPlus9", -45.0f, -37.0f, false },
    { "aboveFloorPlus9", -45.0f, -35.0f, true },
    { "digitalSilence", -90.0f, -200.0f, false },
};

class LearnLevelGate : public ::testing::TestWithParam<GateCase> {};

TEST_P (LearnLevelGate, OnlyLoudEnoughBlocksAdvanceTheLearn)
{
    const auto& c = GetParam();
    auto processor = makePrepared (48000.0, 480);
    processor->noiseFloorDb = c.startFloorDb;
    processor->startLearnTone();

    SteadyTone tone (48000.0, 480, c.levelDb);
    tone.feedBlock (*processor);

    EXPECT_DOUBLE_EQ (processor->learnWeight.load(), c.accepted ? 480.0 : 0.0);
    EXPECT_FLOAT_EQ (processor->learnProgress.load(), c.accepted ? 480.0f / 1440000.0f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Learn, LearnLevelGate, ::testing::ValuesIn (gateCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Learn, QuietStretchesPauseIt)
{
    auto processor = makePrepared (48000.0, 480);
    processor->startLearnTone();
    SteadyTone loud (48000.0, 480, -12.0f);
    SteadyTone quiet (48000.0, 480, -70.0f);

    for (int block = 0; block < 1500; ++block)
    {
        loud.feedBlock (*processor);
        quiet.feedBlock (*processor);
    }

    EXPECT_FLOAT_EQ (processor->learnProgress.load(), 0.5f);
    EXPECT_TRUE (processor->learning.load());
}

TEST (Learn, NothingAccumulatesWithoutALearn)
{
    auto processor = makePrepared (48000.0, 480);
    SteadyTone tone (48000.0, 480, -12.0f);

    for (int block = 0; block < 100; ++block)
        tone.feedBlock (*processor);

    EXPECT_EQ (processor->learnWeight.load(), 0.0);
    EXPECT_EQ (processor->learnProgress.load(), 0.0f);
    EXPECT_FALSE (processor->profileReady.load());
}

TEST (Learn, RestartingDiscardsEverythingAndStartsFromZero)
{
    auto processor = makePrepared (48000.0, 480);
    SteadyTone tone (48000.0, 480, -12.0f);

    // A finished profile first.
    processor->startLearnTone();

    for (int block = 0; block < 3000; ++block)
        tone.feedBlock (*processor);

    ASSERT_TRUE (processor->profileReady.load());

    // A second learn clears the profile at its start ...
    processor->noiseFloorDb = -70.0f;
    processor->startLearnTone();
    EXPECT_TRUE (processor->learning.load());
    EXPECT_FALSE (processor->profileReady.load());
    EXPECT_TRUE (allZero (processor->getLearnedBands()));
    EXPECT_EQ (processor->learnedDynamicRangeDb.load(), 0.0f);
    EXPECT_EQ (processor->learnedNoiseFloorDb.load(), -90.0f);

    // ... and a restart halfway through starts the count again.
    for (int block = 0; block < 1500; ++block)
        tone.feedBlock (*processor);

    ASSERT_FLOAT_EQ (processor->learnProgress.load(), 0.5f);
    processor->startLearnTone();
    EXPECT_EQ (processor->learnProgress.load(), 0.0f);
    EXPECT_EQ (processor->learnWeight.load(), 0.0);
    EXPECT_EQ (processor->learnDynamicRangeSum.load(), 0.0);
    EXPECT_EQ (processor->learnNoiseFloorSum.load(), 0.0);

    for (int block = 1; block < 3000; ++block)
        tone.feedBlock (*processor);

    EXPECT_TRUE (processor->learning.load());
    tone.feedBlock (*processor);
    EXPECT_FALSE (processor->learning.load());
    EXPECT_TRUE (processor->profileReady.load());

    // The noise floor set before the learn entered its average; it stays in range.
    EXPECT_NEAR (processor->learnedNoiseFloorDb.load(), -70.0f, 1.0e-3f);
}
} // namespace

namespace
{
TEST (Learn, AWholeLearnAllocatesNothing)
{
    if (! allocation_counter::isAvailable())
        GTEST_SKIP() << "allocation counting is unavailable under the sanitizers";

    auto processor = makePrepared (48000.0, 4800);
    SteadyTone tone (48000.0, 4800, -12.0f);
    juce::AudioBuffer<float> buffer (1, 4800);

    allocation_counter::Scope scope;
    processor->startLearnTone();

    for (int block = 0; block < 300; ++block)
    {
        for (int i = 0; i < 4800; ++i)
            buffer.setSample (0, i, tone.amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) tone.position++ / 48000.0));

        AnalysisTestAccess::analyse (*processor, buffer, 4800);
    }

    EXPECT_TRUE (processor->profileReady.load());
    EXPECT_EQ (scope.allocations(), 0);
    EXPECT_EQ (scope.frees(), 0);
}
} // namespace
