// Eight processors side by side, the way a DAW runs one per track: each on
// its own audio thread, in its own mode and engine, while the message thread
// changes the parameters, scenes, snapshots, states and cabinets of six of
// them, copies states from one to another, switches the interface language
// and opens, ticks and closes their editors. The other two only play: their output
// must be exactly what the same processor gives when it runs alone, so
// nothing one instance does reaches another. Built with ThreadSanitizer in its
// own configuration, this is where state shared between instances shows.

#include "editor/texts/UiLanguage.h"
#include "engine/dsp/FloatCompare.h"
#include "engine/state/FactoryScene.h"
#include "engine/state/ParameterLayout.h"
#include "tests/TestHelpers.h"
#include "tests/concurrency/ConcurrencyTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

using namespace testing_helpers;
using concurrency_testing::closeEditor;
using concurrency_testing::writeImpulseFile;

namespace
{
constexpr int numInstances = 8;
constexpr int numBusy = 6; // the first six are changed from the message thread
constexpr double audioSecondsPerInstance = 1.5;

// Message-thread rounds; every instance keeps playing until the last one.
constexpr int instanceRounds = 400;

struct InstanceSetup
{
    double sampleRate;
    int blockSize;
    int mode;
    int engine;
};

// Every mode and engine, several rates and block sizes. The last two play
// undisturbed, in LIVE mode: the synthesiser's voices draw their noise from
// generators seeded at random, so only LIVE output repeats exactly.
constexpr InstanceSetup setups[numInstances] {
    { 48000.0, 256, 0, 0 }, { 44100.0, 128, 1, 1 }, { 96000.0, 512, 2, 2 }, { 48000.0, 64, 0, 3 },
    { 88200.0, 480, 1, 4 }, { 32000.0, 200, 2, 0 }, { 48000.0, 128, 0, 4 }, { 44100.0, 333, 0, 2 },
};

int numBlocksFor (const InstanceSetup& setup)
{
    return (int) std::ceil (audioSecondsPerInstance * setup.sampleRate / setup.blockSize);
}

std::unique_ptr<TovakAudioProcessor> makeInstance (const InstanceSetup& setup, bool undisturbed)
{
    auto processor = makePrepared (setup.sampleRate, setup.blockSize);
    setRaw (*processor, "mode", (float) setup.mode);
    setRaw (*processor, "engine", (float) setup.engine);

    // JUCE loads convolution impulses on a thread of its own and swaps them in
    // whenever they are ready: an undisturbed instance plays without its
    // cabinet so that its output depends on nothing but its input.
    if (undisturbed)
        setRaw (*processor, "cabOn", 0.0f);

    return processor;
}

/** Block 'block' of an instance's input: a bass line in its audio, and notes
    for the synthesiser in SYNTH and HYBRID mode. */
void fillBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const InstanceSetup& setup, int block)
{
    const auto frequency = 41.2 * std::pow (2.0, (block / 40 % 12) / 12.0);
    fillSine (buffer, frequency, setup.sampleRate, 0.5f, (long) block * buffer.getNumSamples());
    midi.clear();

    if (block % 40 == 0)
        midi.addEvent (juce::MidiMessage::noteOn (1, 28 + block / 40 % 12, 0.8f), 0);
    else if (block % 40 == 30)
        midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
}

/** Runs an instance's blocks on the calling thread, and on past its length
    until 'until' is set when one is given; keeps the output of the blocks
    within its length in 'recording' when one is given. */
void play (TovakAudioProcessor& processor, const InstanceSetup& setup, std::atomic<long>& blocksDone,
           std::atomic<long>& nonFiniteBlocks, juce::AudioBuffer<float>* recording, const std::atomic<bool>* until)
{
    juce::AudioBuffer<float> buffer (2, setup.blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (256);

    for (int block = 0; block < numBlocksFor (setup) || (until != nullptr && ! until->load()); ++block)
    {
        fillBlock (buffer, midi, setup, block);
        processor.processBlock (buffer, midi);

        if (! allFinite (buffer))
            ++nonFiniteBlocks;

        if (recording != nullptr && block < numBlocksFor (setup))
            for (int c = 0; c < 2; ++c)
                recording->copyFrom (c, block * setup.blockSize, buffer, c, 0, setup.blockSize);

        ++blocksDone;
    }
}

juce::AudioBuffer<float> playAlone (const InstanceSetup& setup)
{
    auto processor = makeInstance (setup, true);
    juce::AudioBuffer<float> recording (2, numBlocksFor (setup) * setup.blockSize);
    std::atomic<long> blocks { 0 }, nonFinite { 0 };
    play (*processor, setup, blocks, nonFinite, &recording, nullptr);
    return recording;
}

/** What a host and an open editor do to one instance from the message thread. */
struct MessageThreadActions
{
    std::array<std::unique_ptr<TovakAudioProcessor>, numInstances>& instances;
    std::array<std::unique_ptr<juce::AudioProcessorEditor>, numInstances> editors {};
    std::array<juce::File, 2> cabinetFiles;
    std::vector<juce::MemoryBlock> savedStates {};
    juce::Random random { 18 };
    int editorsOpened = 0;
    int editorTicks = 0;
    float readings = 0.0f;

    ~MessageThreadActions()
    {
        for (auto& editor : editors)
            closeEditor (editor);
    }

    void toggleEditor (int index)
    {
        auto& editor = editors[(size_t) index];

        if (editor != nullptr)
        {
            closeEditor (editor);
            return;
        }

        editor.reset (instances[(size_t) index]->createEditorIfNeeded());

        if (editor != nullptr)
        {
            ++editorsOpened;
            editor->setSize (juce::jmax (editor->getWidth(), 300), juce::jmax (editor->getHeight(), 200));
            juce::Image image (juce::Image::ARGB, 64, 48, true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (64.0f / (float) editor->getWidth()));
            editor->paintEntireComponent (g, true);
        }
    }

    /** What the editor's timer does every 33 ms: reads the processor and refreshes its panels. */
    void tickEditor (int index)
    {
        if (auto* timer = dynamic_cast<juce::Timer*> (editors[(size_t) index].get()))
        {
            timer->timerCallback();
            ++editorTicks;
        }
    }

    void act (int index, int round)
    {
        auto& processor = *instances[(size_t) index];

        switch (round % 12)
        {
            case 0:
                for (int i = 0; i < 4; ++i)
                {
                    const auto& table = parameterTable();
                    auto* parameter = processor.getValueTreeState().getParameter (table[(size_t) random.nextInt ((int) table.size())].id);
                    parameter->setValueNotifyingHost (random.nextFloat());
                }
                break;
            case 1: processor.applyFactoryScene (random.nextInt (numFactoryScenes)); break;
            case 2: processor.captureCognitiveSnapshot (random.nextInt (TovakAudioProcessor::numSnapshotSlots)); break;
            case 3: processor.recallCognitiveSnapshot (random.nextInt (TovakAudioProcessor::numSnapshotSlots)); break;
            case 4: processor.toggleVaskify(); break;
            case 5: savedStates.push_back (saveState (processor)); break;
            // A state saved by any of the busy instances: a preset copied from track to track.
            case 6: restoreState (processor, savedStates[(size_t) random.nextInt ((int) savedStates.size())]); break;
            case 7: processor.loadCustomCabinet (cabinetFiles[(size_t) random.nextInt (2)]); break;
            case 8: processor.startLearnTone(); break;
            case 9: setRaw (processor, "engine", (float) random.nextInt (5)); setRaw (processor, "mode", (float) random.nextInt (3)); break;
            case 10: UiLanguage = 1 - UiLanguage; break;
            default:
                readings += processor.inputLevelDb.load() + processor.detectedPitchHz.load()
                            + processor.getEngineCore().activityLevel.load()
                            + (float) processor.getEngineStatusText().length();
                break;
        }
    }
};
} // namespace

TEST (ManyInstances, EightProcessorsOnTheirOwnThreadsShareNothing)
{
    // What the two undisturbed instances give when each runs alone.
    std::array<juce::AudioBuffer<float>, numInstances - numBusy> alone;

    for (int i = numBusy; i < numInstances; ++i)
        alone[(size_t) (i - numBusy)] = playAlone (setups[i]);

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("velmora-many-instances-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());

    std::array<std::unique_ptr<TovakAudioProcessor>, numInstances> instances;
    std::array<juce::AudioBuffer<float>, numInstances - numBusy> recordings;

    for (int i = 0; i < numInstances; ++i)
        instances[(size_t) i] = makeInstance (setups[i], i >= numBusy);

    for (int i = numBusy; i < numInstances; ++i)
        recordings[(size_t) (i - numBusy)].setSize (2, numBlocksFor (setups[i]) * setups[i].blockSize);

    MessageThreadActions actions { instances, {}, { writeImpulseFile (folder, "cabinet.wav", false, 400),
                                                    writeImpulseFile (folder, "cabinet.aiff", true, 700) } };

    for (int i = 0; i < numBusy; ++i)
        actions.savedStates.push_back (saveState (*instances[(size_t) i]));

    std::array<std::atomic<long>, numInstances> blocksDone {};
    std::array<std::atomic<long>, numInstances> nonFiniteBlocks {};
    std::atomic<bool> messageThreadDone { false };
    std::vector<std::thread> audioThreads;

    for (int i = 0; i < numInstances; ++i)
        audioThreads.emplace_back ([&, i]
        {
            play (*instances[(size_t) i], setups[i], blocksDone[(size_t) i], nonFiniteBlocks[(size_t) i],
                  i < numBusy ? nullptr : &recordings[(size_t) (i - numBusy)], &messageThreadDone);
        });

    const auto originalLanguage = UiLanguage;
    const auto busyBlocks = [&]
    {
        long sum = 0;

        for (int i = 0; i < numBusy; ++i)
            sum += blocksDone[(size_t) i].load();

        return sum;
    };

    for (int round = 0; round < instanceRounds; ++round)
    {
        const auto before = busyBlocks();

        if (round % 5 == 4)
            actions.toggleEditor ((round / 5) % numInstances); // the undisturbed two get editors too
        else
            actions.act (round % numBusy, round / numBusy);

        actions.tickEditor (round % numInstances);

        // Let the audio threads move on before the next change.
        while (busyBlocks() == before)
            std::this_thread::yield();
    }

    messageThreadDone = true;

    for (auto& thread : audioThreads)
        thread.join();

    for (auto& editor : actions.editors)
        editor.reset();

    UiLanguage = originalLanguage;

    for (int i = 0; i < numInstances; ++i)
    {
        SCOPED_TRACE ("instance " + std::to_string (i));
        EXPECT_GE (blocksDone[(size_t) i].load(), numBlocksFor (setups[i]));
        EXPECT_EQ (nonFiniteBlocks[(size_t) i].load(), 0);
    }

    EXPECT_GT (actions.editorsOpened, 0);
    EXPECT_GT (actions.editorTicks, 0);
    EXPECT_TRUE (std::isfinite (actions.readings));

    for (int i = numBusy; i < numInstances; ++i)
    {
        const auto& played = recordings[(size_t) (i - numBusy)];
        const auto& reference = alone[(size_t) (i - numBusy)];
        auto firstDifference = -1;

        for (int c = 0; c < 2 && firstDifference < 0; ++c)
            for (int s = 0; s < played.getNumSamples(); ++s)
                if (! float_compare::exactlyEqual (played.getSample (c, s), reference.getSample (c, s)))
                {
                    firstDifference = s;
                    break;
                }

        EXPECT_EQ (firstDifference, -1) << "instance " << i << " sounds different beside the others";
        EXPECT_GT (reference.getMagnitude (0, reference.getNumSamples()), 0.01f) << "instance " << i << " is silent";
    }

    instances = {};
    folder.deleteRecursively();
}
