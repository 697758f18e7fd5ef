/*
 * Checks that processing audio never touches the heap while a host-like thread changes everything
 * around it, for each mode and engine pair plus one row that holds nothing. Two impulse files are
 * written once for the suite and deleted afterwards. Each case then runs 800 blocks: between
 * blocks it automates parameters, recalls scenes, swaps cabinets and queues MIDI. Only the process
 * call sits inside the allocation scope, and its output must stay finite.
 */
#include "tests/AllocationCounter.h"
#include "tests/engine/StressTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

using namespace testing_helpers;
using namespace stress_testing;

namespace
{
constexpr double safetyRate = 48000.0;
constexpr int preparedBlock = 512;
// Longer than the prepared 512, so some blocks exceed the size the processor was prepared for.
constexpr int longerThanAnnounced = 1500;
// With 800 blocks, scenes are recalled at blocks 20, 60, …, 780 (indices 0 to 19), and cabinets
// are swapped at blocks 75, 225, 375, 525 and 675.
constexpr int safetyBlocks = 800;

/** A mode and engine held while everything else is automated; 'holdNothing'
    rows automate the mode, the engine and the module switches as well. */
struct RealTimeCase
{
    std::string name;
    int mode;
    int engine;
    bool holdNothing;
};

std::vector<RealTimeCase> realTimeCases()
{
    std::vector<RealTimeCase> cases;

    // There are three modes times numEngines rows, then one extra row.
    for (int mode = 0; mode < 3; ++mode)
        for (int engine = 0; engine < numEngines; ++engine)
            cases.push_back ({ std::string (modeNames[mode]) + "_" + engineNames[engine], mode, engine, false });

    // Its mode and engine values are never applied, because hold returns early when holdNothing is
    // set.
    cases.push_back ({ "EverythingAutomated", 0, 0, true });
    return cases;
}

/** A short stereo impulse file, written once for all cases, under a name
    of its own so that test programs running side by side never share it. */
juce::File writeImpulseFile (const juce::String& name, double rate, int length)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile (name + "-" + juce::Uuid().toString() + ".wav");

    juce::AudioBuffer<float> impulse (2, length);
    // Seeding with the length keeps each file's noise the same on every run.
    juce::Random random (length);

    for (int i = 0; i < length; ++i)
    {
        // The decay falls to exp(-6), about 0.0025, by the last sample.
        const auto decay = std::exp (-6.0f * (float) i / (float) length);
        impulse.setSample (0, i, (random.nextFloat() * 2.0f - 1.0f) * decay);
        impulse.setSample (1, i, (random.nextFloat() * 2.0f - 1.0f) * decay);
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 2, 24, {}, 0));

    // An empty File is returned on failure; the test's existsAsFile assertion then fails the case.
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (impulse, 0, length))
        return {};

    return file;
}

class RealTimeSafety : public ::testing::TestWithParam<RealTimeCase>
{
protected:
    static void SetUpTestSuite()
    {
        // The two impulses differ in rate and length (0.1 s at 48 kHz against about 0.68 s at 44.1
        // kHz), so each cabinet swap changes both.
        impulses[0] = writeImpulseFile ("velmora_rt_impulse_a", 48000.0, 4800);
        impulses[1] = writeImpulseFile ("velmora_rt_impulse_b", 44100.0, 30000);
    }

    static void TearDownTestSuite()
    {
        for (auto& file : impulses)
            file.deleteFile();
    }

    static inline juce::File impulses[2];
};
} // namespace

// Between blocks the test thread does what a host and the editor do: it
// automates the parameters, recalls factory scenes, loads custom cabinets and
// queues MIDI. Only processBlock itself is counted.
TEST_P (RealTimeSafety, ProcessBlockNeitherAllocatesNorFrees)
{
    if (! allocation_counter::isAvailable())
        GTEST_SKIP() << "allocation counting is unavailable under the sanitizers";

    const auto& row = GetParam();
    ASSERT_TRUE (impulses[0].existsAsFile() && impulses[1].existsAsFile());

    auto processor = makePrepared (safetyRate, preparedBlock);
    // Loaded before counting starts, so this first load's heap use is not counted.
    ASSERT_TRUE (processor->loadCustomCabinet (impulses[0]));

    const auto hold = [&] {
        if (row.holdNothing)
            return;

        setRaw (*processor, "mode", (float) row.mode);
        setRaw (*processor, "engine", (float) row.engine);
        allModulesOn (*processor);
    };

    const auto isHeld = [&] (const ParameterSpec& spec) {
        const juce::String id (spec.id);
        return ! row.holdNothing && (id == "mode" || id == "engine" || isSwitch (spec));
    };

    hold();
    HostPlayer player (*processor, fullScaleBassLine (safetyRate), longerThanAnnounced);
    juce::Random random ((juce::int64) std::hash<std::string>() (row.name));
    long allocations = 0, frees = 0;

    for (int block = 0; block < safetyBlocks; ++block)
    {
        automate (*processor, [&] (const ParameterSpec& spec) { return ! isHeld (spec); },
                  [&] (const ParameterSpec&) { return random.nextFloat(); });

        if (block % 40 == 20)
        {
            processor->applyFactoryScene (block / 40);
            // Reapplied after each scene, so a recalled scene cannot move the mode, the engine or
            // the switches this row holds.
            hold();
        }

        if (block % 150 == 75)
            processor->loadCustomCabinet (impulses[(block / 150) % 2]);

        if (block % 24 == 0)
            player.midi.addEvent (juce::MidiMessage::noteOn (1, 28 + block % 36, (juce::uint8) 100), 0);
        if (block % 24 == 11)
            player.midi.addEvent (juce::MidiMessage::noteOff (1, 28 + (block - 11) % 36), 0);
        if (block % 17 == 3)
            player.midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), 0);

        // Lengths run from 1 to 512, and every 97th block (96, 193, …) is 1500 long.
        const auto length = block % 97 == 96 ? longerThanAnnounced : 1 + random.nextInt (preparedBlock);
        auto& buffer = player.fill (length);

        {
            // Only the process call is inside the scope, so filling, automation and MIDI queuing
            // are not counted.
            allocation_counter::Scope heap;
            player.process (buffer);
            allocations += heap.allocations();
            frees += heap.frees();
        }

        ASSERT_TRUE (allFinite (buffer)) << "block " << block;
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
}

INSTANTIATE_TEST_SUITE_P (ModesAndEngines, RealTimeSafety, ::testing::ValuesIn (realTimeCases()), RowName());
