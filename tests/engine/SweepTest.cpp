#include "AllocationCounter.h"
#include "StressTestSupport.h"

#include <gtest/gtest.h>

using namespace testing_helpers;
using namespace stress_testing;

namespace
{
constexpr double sampleRates[] { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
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
        the gain of the input and output trims above 0 dB, and the peak of
        the tail's end. */
    RunResult run (Setting setting, double seconds)
    {
        const auto& row = GetParam();
        const auto prepared = row.blockSize == varyingBlocks ? varyingPrepared : row.blockSize;
        const auto longBlock = 3 * prepared + 1;
        auto processor = makePrepared (row.sampleRate, prepared);
        juce::Random random (prepared + (juce::int64) row.sampleRate);

        if (setting != Setting::randomEveryBlock)
            setEveryParameterTo (*processor, setting == Setting::maximum ? 1.0f : 0.0f);

        // The input and output trims add up to 24 dB of deliberate gain: the
        // bound applies on top of what they are set to.
        const auto trimGain = juce::Decibels::decibelsToGain (juce::jmax (0.0f, getRaw (*processor, "input")))
                              * juce::Decibels::decibelsToGain (juce::jmax (0.0f, getRaw (*processor, "output")));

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
// never above +24 dBFS for a full-scale input, nothing allocated.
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
