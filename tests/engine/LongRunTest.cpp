#include "engine/dsp/FloatCompare.h"
#include "tests/AllocationCounter.h"
#include "tests/engine/StressTestSupport.h"

#include <gtest/gtest.h>

using namespace testing_helpers;
using namespace stress_testing;

namespace
{
constexpr double longRunRate = 48000.0;
constexpr int longRunBlock = 512;
constexpr int heldMidiNote = 28; // E1
constexpr int samplesPerMinute = (int) (60 * longRunRate);

/** One engine and how many minutes of audio it plays. */
struct LongRunCase
{
    std::string name;
    int engine;
    int minutes;
};

// A full hour for ZANDER, whose gestures are redrawn note by note; ten minutes
// for the others keep the suite within CI's budget (an hour of audio costs
// about three minutes of processing on a busy machine).
const LongRunCase longRunCases[] {
    { "ZANDER", 2, 60 },
    { "SARDONA", 0, 10 },
    { "QUORVEN", 1, 10 },
    { "OLVANTE", 3, 10 },
    { "DORIEL", 4, 10 },
};

/** Under the sanitizers everything runs many times slower: the runs are cut short. */
int minutesToRun (const LongRunCase& row)
{
    return allocation_counter::isAvailable() ? row.minutes : 1;
}

/** The bass recordings end to end at half scale, played in a loop: every
    pass brings new notes, so ZANDER redraws its gestures all through the run. */
juce::AudioBuffer<float> loopedBassLine()
{
    auto line = fullScaleBassLine (longRunRate);
    line.applyGain (0.5f);
    return line;
}

std::unique_ptr<TovakAudioProcessor> makePlayingProcessor (int engine, HostPlayer*& player, std::vector<std::unique_ptr<HostPlayer>>& players)
{
    auto processor = makePrepared (longRunRate, longRunBlock);
    setRaw (*processor, "mode", 2.0f); // HYBRID: the bass and the synthesiser together
    setRaw (*processor, "engine", (float) engine);
    allModulesOn (*processor, 0.6f);

    players.push_back (std::make_unique<HostPlayer> (*processor, loopedBassLine(), longRunBlock));
    player = players.back().get();
    player->midi.addEvent (juce::MidiMessage::noteOn (1, heldMidiNote, (juce::uint8) 100), 0);
    return processor;
}

double rmsDb (double sumOfSquares, long numSamples)
{
    return 10.0 * std::log10 (sumOfSquares / (double) juce::jmax (numSamples, 1L) + 1.0e-20);
}

class LongRun : public ::testing::TestWithParam<LongRunCase>
{
};
} // namespace

// Processed as fast as possible: the output stays finite and bounded, the bass
// line keeps its level from the second minute to the last (ZANDER drawing new
// gestures in every one of them), and at the end a block costs what it costs a
// freshly prepared processor with the same settings.
TEST_P (LongRun, LoopedBassLineStaysSteady)
{
    const auto& row = GetParam();
    const auto minutes = minutesToRun (row);
    std::vector<std::unique_ptr<HostPlayer>> players;
    HostPlayer* player = nullptr;
    auto processor = makePlayingProcessor (row.engine, player, players);

    std::vector<double> minuteLevels;
    std::vector<int> minuteDraws;
    auto drawsThisMinute = 0;
    auto lastDraw = processor->getGestureRandom();
    auto sumOfSquares = 0.0;
    long samplesThisMinute = 0;
    const auto totalBlocks = (long) minutes * samplesPerMinute / longRunBlock;

    for (long block = 0; block < totalBlocks; ++block)
    {
        auto& buffer = player->fill (longRunBlock);
        player->process (buffer);

        const auto* left = buffer.getReadPointer (0);
        const auto* right = buffer.getReadPointer (1);
        auto blockPeak = 0.0f;

        for (int i = 0; i < longRunBlock; ++i)
        {
            // The trims stay at 0 dB, so the raw output is the level that
            // output_bound promises; written so that a NaN fails it as well.
            if (! (std::abs (left[i]) < runawayLevel && std::abs (right[i]) < runawayLevel))
                FAIL() << "sample " << left[i] << " / " << right[i] << " at block " << block;

            blockPeak = juce::jmax (blockPeak, std::abs (left[i]));
            sumOfSquares += (double) left[i] * left[i];
        }

        samplesThisMinute += longRunBlock;

        if (! float_compare::exactlyEqual (processor->getGestureRandom(), lastDraw))
        {
            lastDraw = processor->getGestureRandom();
            ++drawsThisMinute;
        }

        if (samplesThisMinute >= samplesPerMinute)
        {
            minuteLevels.push_back (rmsDb (sumOfSquares, samplesThisMinute));
            minuteDraws.push_back (drawsThisMinute);
            sumOfSquares = 0.0;
            samplesThisMinute = 0;
            drawsThisMinute = 0;
        }
    }

    ASSERT_GE (minuteLevels.size(), 1u);
    const auto reference = minuteLevels.size() > 1 ? minuteLevels[1] : minuteLevels[0];
    EXPECT_GT (reference, -40.0) << "the bass line should sound";

    // Each minute holds the same few passes of the line (and part of one):
    // a gain that creeps or a tail that builds up goes beyond 6 dB.
    for (size_t minute = 1; minute < minuteLevels.size(); ++minute)
        EXPECT_NEAR (minuteLevels[minute], reference, 6.0) << "minute " << minute + 1;

    if (row.engine == 2)
    {
        for (size_t minute = 0; minute < minuteDraws.size(); ++minute)
            EXPECT_GT (minuteDraws[minute], 0) << "ZANDER drew no gesture in minute " << minute + 1;
    }

    // The cost at the end against a fresh processor, block by block in turns
    // so that a busy machine slows both alike.
    HostPlayer* freshPlayer = nullptr;
    auto fresh = makePlayingProcessor (row.engine, freshPlayer, players);

    for (int block = 0; block < (int) (2.0 * longRunRate / longRunBlock); ++block)
        freshPlayer->process (freshPlayer->fill (longRunBlock));

    std::vector<double> endCost, freshCost;

    for (int block = 0; block < 1500; ++block)
    {
        endCost.push_back (player->process (player->fill (longRunBlock)));
        freshCost.push_back (freshPlayer->process (freshPlayer->fill (longRunBlock)));
    }

    EXPECT_LT (median (endCost), 1.5 * median (freshCost))
        << "after " << minutes << " minutes: " << median (endCost) << " us against " << median (freshCost) << " us fresh";
    RecordProperty ("minutes", minutes);
}

INSTANTIATE_TEST_SUITE_P (Engines, LongRun, ::testing::ValuesIn (longRunCases), RowName());
