// The processor driven the way a host and an open editor drive it at the same
// time: one thread runs processBlock without pause, in every mode, while the
// message thread changes parameters, applies scenes, captures and recalls
// snapshots, switches vaskify, saves and restores the state, loads custom
// cabinet files and starts the learn. Built with ThreadSanitizer in its own
// configuration, this is where a data race of the program's own code shows.

#include "engine/state/FactoryScene.h"
#include "engine/state/ParameterLayout.h"
#include "tests/TestHelpers.h"
#include "tests/concurrency/ConcurrencyTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

using namespace testing_helpers;
using concurrency_testing::writeImpulseFile;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int preparedBlockSize = 256;

// Block sizes the audio thread cycles through, up to the prepared maximum.
constexpr int blockSizes[] { 256, 1, 64, 199, 7, 256, 128 };

// Message-thread rounds; each waits for the audio thread to finish at least
// one block, so the two threads really interleave.
constexpr int numRounds = 3000;

/** Counts what the audio thread saw. */
struct AudioThreadReport
{
    std::array<std::atomic<long>, 3> blocksPerMode {};
    std::atomic<long> blocks { 0 };
    std::atomic<long> nonFiniteBlocks { 0 };
    std::atomic<float> loudest { 0.0f };
};

void runAudioThread (TovakAudioProcessor& processor, std::atomic<bool>& stop, AudioThreadReport& report)
{
    auto* mode = processor.getValueTreeState().getRawParameterValue ("mode");
    juce::AudioBuffer<float> storage (2, preparedBlockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    long position = 0;

    for (long block = 0; ! stop.load(); ++block)
    {
        const auto numSamples = blockSizes[(size_t) block % std::size (blockSizes)];
        juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), 2, numSamples);
        fillSine (buffer, 55.0, sampleRate, 0.6f, position);
        position += numSamples;

        // A bass line for the synthesiser in SYNTH and HYBRID mode.
        midi.clear();

        if (block % 48 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (int) (block / 48) % 12, 0.8f), 0);
        else if (block % 48 == 40)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

        const auto modeIndex = juce::jlimit (0, 2, (int) mode->load());
        processor.processBlock (buffer, midi);

        if (! allFinite (buffer))
            ++report.nonFiniteBlocks;

        report.loudest = juce::jmax (report.loudest.load(), peak (buffer));
        ++report.blocksPerMode[(size_t) modeIndex];
        ++report.blocks;
    }
}

/** What the editor's timer reads every tick. */
float readLikeTheEditor (TovakAudioProcessor& processor)
{
    auto sum = 0.0f;

    for (auto v : processor.getLiveBands())        sum += v;
    for (auto v : processor.getLearnedBands())     sum += v;
    for (auto v : processor.getSpectrumSnapshot()) sum += v;
    for (auto v : processor.getWaveformSnapshot()) sum += v;

    sum += processor.inputLevelDb.load() + processor.detectedPitchHz.load() + processor.learnProgress.load();
    sum += processor.getEngineCore().activityLevel.load();
    sum += (float) processor.getEngineStatusText().length() + (float) processor.getEngineDisplayName().length();
    sum += (float) processor.getCognitiveSnapshotName (processor.getActiveCognitiveSnapshot()).length();
    sum += processor.isVaskifyEnabled() ? 1.0f : 0.0f;
    return sum;
}
} // namespace

TEST (Concurrency, AudioThreadKeepsRunningWhileTheEditorAndHostChangeEverything)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("velmora-concurrency-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());
    const std::array<juce::File, 2> cabinetFiles { writeImpulseFile (folder, "cabinet.wav", false, 300),
                                                   writeImpulseFile (folder, "cabinet.aiff", true, 900) };

    auto processor = makePrepared (sampleRate, preparedBlockSize);
    const auto& table = parameterTable();
    juce::Random random (8);
    std::vector<juce::MemoryBlock> savedStates { saveState (*processor) };

    std::atomic<bool> stop { false };
    AudioThreadReport report;
    std::thread audio ([&] { runAudioThread (*processor, stop, report); });

    auto editorReadings = 0.0f;
    auto cabinetLoads = 0;

    for (int round = 0; round < numRounds; ++round)
    {
        // Every mode for a stretch of rounds, and every engine within it.
        setRaw (*processor, "mode", (float) ((round / 20) % 3));

        switch (round % 10)
        {
            case 0:
                for (int i = 0; i < 6; ++i)
                {
                    auto* parameter = processor->getValueTreeState().getParameter (table[(size_t) random.nextInt ((int) table.size())].id);
                    parameter->setValueNotifyingHost (random.nextFloat());
                }
                setRaw (*processor, "engine", (float) (round / 10 % 5));
                break;
            case 1: processor->applyFactoryScene (round / 10 % numFactoryScenes); break;
            case 2: processor->captureCognitiveSnapshot (round / 10 % TovakAudioProcessor::numSnapshotSlots); break;
            case 3: processor->recallCognitiveSnapshot ((round / 10 + 3) % TovakAudioProcessor::numSnapshotSlots); break;
            case 4: processor->toggleVaskify(); break;
            case 5: savedStates.push_back (saveState (*processor)); break;
            case 6: restoreState (*processor, savedStates[(size_t) random.nextInt ((int) savedStates.size())]); break;
            case 7:
                cabinetLoads += processor->loadCustomCabinet (cabinetFiles[(size_t) (round / 10) % 2]) ? 1 : 0;
                break;
            case 8: processor->startLearnTone(); break;
            default: editorReadings += readLikeTheEditor (*processor); break;
        }

        // Let the audio thread finish a block before the next change.
        for (const auto blocks = report.blocks.load(); report.blocks.load() == blocks;)
            std::this_thread::yield();
    }

    stop = true;
    audio.join();

    EXPECT_EQ (report.nonFiniteBlocks.load(), 0);
    EXPECT_LT (report.loudest.load(), juce::Decibels::decibelsToGain (24.0f));
    EXPECT_TRUE (std::isfinite (editorReadings));
    EXPECT_EQ (cabinetLoads, numRounds / 10);

    for (int mode = 0; mode < 3; ++mode)
        EXPECT_GT (report.blocksPerMode[(size_t) mode].load(), numRounds / 10) << "mode " << mode;

    // What the threads left behind is still a whole state: it survives a round trip.
    const auto finalState = saveState (*processor);
    TovakAudioProcessor restored;
    restoreState (restored, finalState);
    EXPECT_EQ (saveState (restored), finalState);

    processor.reset();
    folder.deleteRecursively();
}
