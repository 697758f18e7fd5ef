#include "tests/AllocationCounter.h"
#include "tests/engine/StressTestSupport.h"

#include <gtest/gtest.h>

using namespace testing_helpers;
using namespace stress_testing;

namespace
{
constexpr double sampleRates[] { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 };
constexpr int blockSizes[] { 1, 7, 64, 441, 512, 4096, 8192 };
constexpr int varyingBlocks = 0;       // blocks of 1..512 samples, prepared for 512
constexpr int varyingPrepared = 512;

/** One sample rate and block size; 'blockSize' 0 stands for varying blocks. */
struct SweepCase
{
    std::string name;
    double sampleRate;
    int blockSize;
};

std::vector<SweepCase> sweepCases()
{
    std::vector<SweepCase> cases;

    for (auto rate : sampleRates)
    {
        const auto rateName = std::to_string ((int) rate) + "Hz_";

        for (auto size : blockSizes)
            cases.push_back ({ rateName + std::to_string (size), rate, size });

        cases.push_back ({ rateName + "Varying", rate, varyingBlocks });
    }

    return cases;
}

enum class Setting { minimum, maximum, randomEveryBlock };

const char* settingName (Setting setting)
{
    switch (setting)
    {
        case Setting::minimum: return "all at minimum";
        case Setting::maximum: return "all at maximum";
        case Setting::randomEveryBlock: break;
    }

    return "randomly automated every block";
}

/** What one run of a setting saw on the audio thread. */
struct RunResult
{
    float loudest = 0.0f; // relative to the trims' gain
    long allocations = 0;
    bool finite = true;
};

class Sweep : public ::testing::TestWithParam<SweepCase>
{
protected:
    /** Plays the full-scale bass line (with MIDI notes) for 'seconds' (at
        least six blocks), one block three times longer than announced among
        them, then as long in silence; returns the loudest sample relative to
        the gain of the input and output trims above 0 dB. */
    RunResult run (Setting setting, double seconds)
    {
        const auto& row = GetParam();
        const auto prepared = row.blockSize == varyingBlocks ? varyingPrepared : row.blockSize;
        const auto longBlock = 3 * prepared + 1;
        auto processor = makePrepared (row.sampleRate, prepared);
        juce::Random random (prepared + (juce::int64) row.sampleRate);

        if (setting != Setting::randomEveryBlock)
            setEveryParameterTo (*processor, setting == Setting::maximum ? 1.0f : 0.0f);

        // Below +24 dBFS once the gain the input and output trims add above
        // 0 dB is divided out (output_bound: the same promise the fuzz targets check).
        const auto trimGain = output_bound::deliberateTrimGain (processor->getValueTreeState());

        HostPlayer player (*processor, fullScaleBassLine (row.sampleRate), longBlock);
        RunResult result;
        const auto total = juce::jmax ((int) (seconds * row.sampleRate), 6 * prepared);
        const auto counting = allocation_counter::isAvailable();
        auto longBlockDone = false;

        for (int done = 0, block = 0; done < 2 * total; ++block)
        {
            const auto silent = done >= total;
            auto length = row.blockSize == varyingBlocks ? 1 + random.nextInt (varyingPrepared) : prepared;

            if (! longBlockDone && done >= total / 2)
            {
                length = longBlock;
                longBlockDone = true;
            }

            if (setting == Setting::randomEveryBlock && ! silent)
            {
                randomiseEveryParameter (*processor, random);
                setRaw (*processor, "input", -24.0f * random.nextFloat());
                setRaw (*processor, "output", -24.0f * random.nextFloat());
            }

            if (! silent && block % 8 == 0)
                player.midi.addEvent (juce::MidiMessage::noteOn (1, 24 + random.nextInt (48), (juce::uint8) (1 + random.nextInt (127))), 0);
            if (silent && done - length < total)
                player.midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

            auto& buffer = player.fill (length, silent);

            {
                allocation_counter::Scope heap;
                player.process (buffer);
                result.allocations += counting ? heap.allocations() + heap.frees() : 0;
            }

            if (! allFinite (buffer))
            {
                result.finite = false;
                return result;
            }

            const auto blockPeak = peak (buffer);
            result.loudest = juce::jmax (result.loudest, blockPeak / trimGain);
            done += length;
        }

        return result;
    }
};
} // namespace

// Minimum, maximum and random automation of every parameter, at every rate
// and block size, through signal and the silence after it: always finite,
// never above +24 dBFS for a full-scale input (the trims' gain above 0 dB
// divided out), nothing allocated.
TEST_P (Sweep, OutputStaysFiniteAndBounded)
{
    const auto& row = GetParam();
    // Short blocks cost mostly per-call work: they get less audio.
    const auto seconds = row.blockSize == 1 ? 0.1 : (row.blockSize == 7 ? 0.25 : 0.6);

    for (auto setting : { Setting::minimum, Setting::maximum, Setting::randomEveryBlock })
    {
        SCOPED_TRACE (settingName (setting));
        const auto result = run (setting, seconds);

        ASSERT_TRUE (result.finite);
        EXPECT_LT (result.loudest, runawayLevel);
        EXPECT_EQ (result.allocations, 0);
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlockSizes, Sweep, ::testing::ValuesIn (sweepCases()), RowName());

namespace
{
/** One engine at one sample rate, every module on at full mix, long space. */
struct SilenceCase
{
    std::string name;
    double sampleRate;
    int engine;
};

std::vector<SilenceCase> silenceCases()
{
    std::vector<SilenceCase> cases;

    for (auto rate : { 8000.0, 48000.0, 192000.0 })
        for (int engine = 0; engine < numEngines; ++engine)
            cases.push_back ({ std::string (engineNames[engine]) + "_" + std::to_string ((int) rate) + "Hz", rate, engine });

    return cases;
}

class SilenceAfterSignal : public ::testing::TestWithParam<SilenceCase>
{
};
} // namespace

// Two identical processors run in turns, block by block: one keeps playing,
// the other decays in silence. Comparing the two in the same stretch of time
// keeps a busy machine from skewing the ratio; medians over a second of
// blocks ignore single preemptions.
TEST_P (SilenceAfterSignal, DecayingTailCostsNoMoreThanSignal)
{
    const auto& row = GetParam();
    constexpr int blockSize = 512;
    constexpr double warmUpSeconds = 1.0;
    constexpr double tailSeconds = 24.0;
    const auto blocksPerWindow = (int) (row.sampleRate / blockSize) + 1;

    std::unique_ptr<TovakAudioProcessor> processors[2];
    std::vector<HostPlayer> players;
    players.reserve (2);

    for (auto& processor : processors)
    {
        processor = makePrepared (row.sampleRate, blockSize);
        setRaw (*processor, "mode", 2.0f); // HYBRID
        setRaw (*processor, "engine", (float) row.engine);
        allModulesOn (*processor);
        for (auto* id : { "space", "motion", "blend", "texture", "weight" })
            setRaw (*processor, id, 1.0f);

        players.emplace_back (*processor, fullScaleBassLine (row.sampleRate), blockSize);
        players.back().midi.addEvent (juce::MidiMessage::noteOn (1, 33, (juce::uint8) 110), 0);
    }

    auto& playing = players[0];
    auto& decaying = players[1];

    for (int done = 0; done < (int) (warmUpSeconds * row.sampleRate); done += blockSize)
        for (auto& player : players)
            player.process (player.fill (blockSize));

    decaying.midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    std::vector<double> signalCost, tailCost;
    auto worstRatio = 0.0;
    auto lastTailPeak = 0.0f;
    const auto numBlocks = (int) (tailSeconds * row.sampleRate / blockSize);

    for (int block = 0; block < numBlocks; ++block)
    {
        signalCost.push_back (playing.process (playing.fill (blockSize)));
        auto& tail = decaying.fill (blockSize, true);
        tailCost.push_back (decaying.process (tail));
        ASSERT_TRUE (allFinite (tail)) << "block " << block;
        lastTailPeak = peak (tail);

        if ((int) tailCost.size() == blocksPerWindow)
        {
            worstRatio = juce::jmax (worstRatio, median (tailCost) / median (signalCost));
            signalCost.clear();
            tailCost.clear();
        }
    }

    EXPECT_LT (worstRatio, 2.0);
    EXPECT_LT (lastTailPeak, 1.0e-3f) << "the tail should have died away";
}

INSTANTIATE_TEST_SUITE_P (EnginesAndRates, SilenceAfterSignal, ::testing::ValuesIn (silenceCases()), RowName());
