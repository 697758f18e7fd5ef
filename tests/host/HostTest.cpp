/*
 * Checks the built VST3 bundle through JUCE's VST3 hosting the way a DAW sees it. The checks cover
 * its identity, the name of its single program read through the VST3 unit interface, its buses and
 * parameter list, audio in each mode, a MIDI note, state reload, editor size and a bypass with a
 * mono input. The HostTest fixture creates one instance per suite in SetUpTestSuite and drops it
 * in TearDownTestSuite, so its tests share that instance's parameter values and must release
 * whatever they prepare. The HostState and HostBypass tests load their own instances through
 * loadPlugin. runBlocks drives the shared instance with a 110 Hz tone at 48 kHz and returns the
 * output peak.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Loads the built VELMORA.vst3 through JUCE's VST3 hosting, as a DAW does.
class HostTest : public ::testing::Test
{
protected:
    // The bundle must yield exactly one description; it is kept so that IdentityAsTheHostSeesIt
    // can read what the scan reported.
    static void SetUpTestSuite()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, VELMORA_VST3_BUNDLE);
        ASSERT_EQ (found.size(), 1) << "no plug-in found in " << VELMORA_VST3_BUNDLE;
        description = *found[0];

        juce::String error;
        plugin = format.createInstanceFromDescription (description, 48000.0, 256, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    static void TearDownTestSuite()
    {
        // The shared instance is released at the end of the suite rather than by static
        // destruction when the program exits.
        plugin.reset();
    }

    // Compares each name truncated to 64 characters, returns the first match and returns nullptr
    // when no parameter has that name.
    static juce::AudioProcessorParameter* findParameter (const juce::String& name)
    {
        for (auto* parameter : plugin->getParameters())
            if (parameter->getName (64) == name)
                return parameter;

        return nullptr;
    }

    static void setMode (int index)
    {
        auto* mode = findParameter ("Mode");
        ASSERT_NE (mode, nullptr);
        // Maps the indices 0, 1 and 2 to the normalised values 0, 0.5 and 1, for a parameter with
        // three choices.
        mode->setValueNotifyingHost ((float) index / 2.0f);
    }

    /** Runs blocks of a 110 Hz tone (or silence) with the given MIDI and returns the output peak. */
    static float runBlocks (int numBlocks, bool withInput, const juce::MidiBuffer& firstBlockMidi)
    {
        constexpr int blockSize = 256;
        juce::AudioBuffer<float> buffer (2, blockSize);
        float peak = 0.0f;
        bool finite = true;

        for (int block = 0; block < numBlocks; ++block)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                // The time comes from the block index, so the sine continues across blocks; at 48
                // kHz one 110 Hz period is about 436 samples.
                const auto t = (double) (block * blockSize + i) / 48000.0;
                const auto x = withInput ? (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t)) : 0.0f;
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }

            // The MIDI goes only into the first block. It is a copy because processBlock takes the
            // buffer by reference and may change it.
            auto midi = block == 0 ? firstBlockMidi : juce::MidiBuffer();
            plugin->processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto y = buffer.getSample (c, i);
                    // Finiteness is gathered over every sample of every block and checked once
                    // after the loop.
                    finite = finite && std::isfinite (y);
                    peak = std::max (peak, std::abs (y));
                }
        }

        EXPECT_TRUE (finite);
        return peak;
    }

    static inline juce::PluginDescription description;
    static inline std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F (HostTest, IdentityAsTheHostSeesIt)
{
    EXPECT_EQ (description.name, "VELMORA");
    EXPECT_EQ (description.manufacturerName, "Vask Audio");
    EXPECT_EQ (description.version, "0.1.0");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (plugin->getName(), "VELMORA");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
}

// JUCE's hosting lists programs only behind a program-change parameter, which
// a plug-in with one program does not have; VST3 hosts and the SDK's validator
// read the program list of the plug-in's root unit, as here.
TEST_F (HostTest, TheOneProgramHasAName)
{
    struct ComponentFinder final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } finder;

    plugin->getExtensions (finder);
    ASSERT_NE (finder.component, nullptr);

    Steinberg::Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ (finder.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &units), Steinberg::kResultOk);
    ASSERT_NE (units, nullptr);

    ASSERT_EQ (units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultOk);
    ASSERT_EQ (list.programCount, 1);

    Steinberg::Vst::String128 name {};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    // String128 is an array of UTF-16 units, read here through JUCE's UTF-16 pointer type.
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))), "Default");

    // Gives back the reference that queryInterface added.
    units->release();
}

TEST_F (HostTest, BusesAreBassInputAndStereoOutput)
{
    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Bass Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
}

TEST_F (HostTest, FortyOneParametersPlusBypass)
{
    const auto& parameters = plugin->getParameters();
    // 41 parameters plus the host bypass make 42, so the last index is 41.
    ASSERT_EQ (parameters.size(), 42);
    EXPECT_EQ (parameters[0]->getName (64), "Mode");
    EXPECT_EQ (parameters[6]->getName (64), "Tone");
    EXPECT_EQ (parameters[40]->getName (64), "Cabinet IR");
    EXPECT_EQ (parameters[41]->getName (64), "Bypass");
}

TEST_F (HostTest, EveryModeGivesFiniteAudio)
{
    plugin->prepareToPlay (48000.0, 256);

    // Mode 1 gets no MIDI here, so only the finiteness check inside runBlocks applies to it.
    for (int mode = 0; mode < 3; ++mode)
    {
        setMode (mode);
        const auto peak = runBlocks (40, true, {});

        if (mode != 1)
        {
            EXPECT_GT (peak, 0.01f) << "mode " << mode;
        }
    }

    plugin->releaseResources();
}

TEST_F (HostTest, MidiNoteInSynthModeSounds)
{
    plugin->prepareToPlay (48000.0, 256);
    setMode (1);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 0);

    // The input is silence, so any peak above 0.01 can only come from the note.
    EXPECT_GT (runBlocks (20, false, midi), 0.01f);

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 40), 0);
    // A further block with the note-off keeps the note from staying held in the shared instance
    // for the tests after this one.
    runBlocks (1, false, off);
    plugin->releaseResources();
}

TEST_F (HostTest, StateRoundTripsThroughTheHost)
{
    auto* grit = findParameter ("GRIT");
    ASSERT_NE (grit, nullptr);
    grit->setValueNotifyingHost (0.37f);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    // The value changes after the save, so the check below passes only if the reload puts 0.37
    // back.
    grit->setValueNotifyingHost (0.9f);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (grit->getValue(), 0.37f, 1.0e-4f);
}

namespace
{
/** A new instance of the built plug-in, as a host opening a second track
    with it; null (and a failure reported) when it does not load. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, VELMORA_VST3_BUNDLE);

    if (found.size() != 1)
    {
        ADD_FAILURE() << "no plug-in found in " << VELMORA_VST3_BUNDLE;
        return nullptr;
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 256, error);

    if (instance == nullptr)
        ADD_FAILURE() << error;

    return instance;
}
} // namespace

// A host or its automation may leave any parameter at any raw value, a
// switch at 0.57 among them: after loading a state every parameter reports
// the value the state holds, as in an instance that loaded it fresh.
TEST (HostState, EveryParameterReportsTheLoadedValueWhateverTheHostLeft)
{
    auto instance = loadPlugin();
    auto fresh = loadPlugin();
    ASSERT_NE (instance, nullptr);
    ASSERT_NE (fresh, nullptr);

    const auto withoutBypass = [] (juce::AudioPluginInstance& plugin)
    {
        auto parameters = plugin.getParameters();
        parameters.removeFirstMatchingValue (plugin.getBypassParameter());
        return parameters;
    };

    const auto parameters = withoutBypass (*instance);
    const auto freshParameters = withoutBypass (*fresh);
    ASSERT_EQ (parameters.size(), 41);

    // A fixed seed makes every round repeat the same values on each run.
    juce::Random random (33);

    for (int round = 0; round < 20; ++round)
    {
        // Legal values: a stepped parameter on one of its steps.
        for (auto* parameter : parameters)
        {
            auto value = random.nextFloat();

            // A parameter with fewer steps than JUCE's default is snapped to a step. For example,
            // with 3 steps a random 0.6 gives round(1.2) = 1, which becomes 0.5.
            if (const auto steps = parameter->getNumSteps(); steps < juce::AudioProcessor::getDefaultNumParameterSteps())
                value = std::round (value * (float) (steps - 1)) / (float) (steps - 1);

            parameter->setValueNotifyingHost (value);
        }

        juce::MemoryBlock state;
        instance->getStateInformation (state);
        // The fresh instance loads the state untouched and serves as the reference.
        fresh->setStateInformation (state.getData(), (int) state.getSize());

        // These values are not snapped, so a switch can be left between its steps before the
        // reload.
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (random.nextFloat());

        // The state is loaded over those leftovers; each parameter must then match the fresh
        // instance to within 1e-4.
        instance->setStateInformation (state.getData(), (int) state.getSize());

        for (int i = 0; i < parameters.size(); ++i)
            EXPECT_NEAR (parameters[i]->getValue(), freshParameters[i]->getValue(), 1.0e-4f)
                << "round " << round << ", " << parameters[i]->getName (64);
    }
}

TEST_F (HostTest, EditorOpensAtItsSizeAndCloses)
{
    // The unique_ptr owns the editor, and resetting it below must clear the processor's active
    // editor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (plugin->getActiveEditor(), editor.get());
    EXPECT_EQ (editor->getWidth(), 1380);
    EXPECT_EQ (editor->getHeight(), 900);

    editor.reset();
    EXPECT_EQ (plugin->getActiveEditor(), nullptr);
}

// A host that bypasses the plug-in through its "Bypass" parameter, with a mono
// input and the stereo output: the bass stays in the middle, exactly as it
// came in, and the switch either way fades instead of clicking.
TEST (HostBypass, MonoInputPassesToBothOutputsWithoutAClick)
{
    auto instance = loadPlugin();
    ASSERT_NE (instance, nullptr);

    juce::AudioProcessor::BusesLayout monoIn;
    monoIn.inputBuses.add (juce::AudioChannelSet::mono());
    monoIn.outputBuses.add (juce::AudioChannelSet::stereo());
    // The mono input with stereo output must be accepted, leaving exactly one input channel.
    ASSERT_TRUE (instance->setBusesLayout (monoIn));
    ASSERT_EQ (instance->getTotalNumInputChannels(), 1);

    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (64), "Bypass");

    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int blocksPerStretch = 60; // 0.32 s: processed, bypassed, processed again
    instance->prepareToPlay (rate, blockSize);

    std::vector<float> input, left, right;
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int block = 0; block < 3 * blocksPerStretch; ++block)
    {
        // Bypass is off at block 0, on at block 60 and off again at block 120.
        if (block % blocksPerStretch == 0)
            bypass->setValueNotifyingHost (block == blocksPerStretch ? 1.0f : 0.0f);

        // With one input channel, channel 1 carries only output; clearing the buffer keeps the
        // last block's output out of it.
        buffer.clear();
        for (int i = 0; i < blockSize; ++i)
        {
            const auto t = (double) (block * blockSize + i) / rate;
            buffer.setSample (0, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t)));
            input.push_back (buffer.getSample (0, i));
        }

        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);

        for (int i = 0; i < blockSize; ++i)
        {
            left.push_back (buffer.getSample (0, i));
            right.push_back (buffer.getSample (1, i));
        }
    }

    instance->releaseResources();

    const auto stretch = (size_t) (blocksPerStretch * blockSize);
    // 0.05 s is 2400 samples at 48 kHz, skipped after each switch before the settled checks begin.
    const auto fade = (size_t) (0.05 * rate); // longer than any crossfade a careful plug-in makes

    // Settled in bypass: the input, unchanged, on both sides.
    for (auto i = stretch + fade; i < 2 * stretch; ++i)
    {
        ASSERT_NEAR (left[i], input[i], 1.0e-6f) << "sample " << i;
        ASSERT_NEAR (right[i], input[i], 1.0e-6f) << "sample " << i;
    }

    // Processed again after the bypass: no longer the input.
    auto difference = 0.0;
    // Samples 33120 to 46079: left must differ from the input by more than 0.05 somewhere.
    for (auto i = 2 * stretch + fade; i < 3 * stretch; ++i)
        difference = std::max (difference, (double) std::abs (left[i] - input[i]));
    EXPECT_GT (difference, 0.05) << "the processed sound should come back";

    // A click is a step from one sample to the next far beyond any the steady
    // sounds on either side take.
    const auto largestStep = [&] (const std::vector<float>& out, size_t from, size_t to) {
        auto largest = 0.0f;
        for (auto i = from + 1; i < to; ++i)
            largest = std::max (largest, std::abs (out[i] - out[i - 1]));
        return largest;
    };

    for (const auto* out : { &left, &right })
    {
        // steady is the largest sample-to-sample step inside the three settled stretches. Each
        // window of ±2400 samples around a switch must stay below 1.5 times that step.
        const auto steady = std::max ({ largestStep (*out, fade, stretch),
                                        largestStep (*out, stretch + fade, 2 * stretch),
                                        largestStep (*out, 2 * stretch + fade, 3 * stretch) });
        EXPECT_LT (largestStep (*out, stretch - fade, stretch + fade), 1.5f * steady) << "switching to bypass clicks";
        EXPECT_LT (largestStep (*out, 2 * stretch - fade, 2 * stretch + fade), 1.5f * steady) << "switching back clicks";
    }
}
