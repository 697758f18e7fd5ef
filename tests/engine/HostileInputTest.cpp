// Input from outside that the fuzz targets feed to the processor: custom
// cabinet files with samples no impulse should have, and every input kept in
// tests/data/fuzz (saved states and cabinet files that once broke a promise).

#include "tests/OutputBound.h"
#include "tests/TestHelpers.h"
#include "tests/engine/modules/ModuleTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace testing_helpers;
using module_testing::ScratchDirectory;

namespace
{
constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
constexpr auto inf = std::numeric_limits<float>::infinity();

/** A mono 32-bit float WAV holding exactly these samples. */
juce::File writeFloatFile (const juce::File& folder, const juce::String& name, const std::vector<float>& samples, double rate)
{
    auto file = folder.getChildFile (name);
    juce::WavAudioFormat format;
    juce::AudioBuffer<float> buffer (1, (int) samples.size());

    for (size_t i = 0; i < samples.size(); ++i)
        buffer.setSample (0, (int) i, samples[i]);

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(),
                                                                              rate, 1, 32, {}, 0));
    EXPECT_NE (writer, nullptr);

    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());

    return file;
}

struct FloatImpulseCase
{
    const char* name;
    std::vector<float> samples;
    bool accepted;
    std::vector<float> expected; // the impulse read back, when accepted
};

class FloatImpulseFile : public ::testing::TestWithParam<FloatImpulseCase> {};

TEST_P (FloatImpulseFile, NonFiniteIsRefusedAndOverFullScaleIsScaledToOne)
{
    const auto& row = GetParam();
    ScratchDirectory scratch;
    const auto file = writeFloatFile (scratch.folder, "impulse.wav", row.samples, 44100.0);

    auto rate = 0.0;
    const auto impulse = CabModule::readImpulseFile (file, rate);

    if (! row.accepted)
    {
        EXPECT_EQ (impulse.getNumSamples(), 0);
        EXPECT_EQ (rate, 0.0);
        return;
    }

    ASSERT_EQ (impulse.getNumSamples(), (int) row.expected.size());
    EXPECT_EQ (rate, 44100.0);

    for (size_t i = 0; i < row.expected.size(); ++i)
        EXPECT_NEAR (impulse.getSample (0, (int) i), row.expected[i], 1.0e-6f) << "sample " << i;

    EXPECT_LE (impulse.getMagnitude (0, 0, impulse.getNumSamples()), 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Rows, FloatImpulseFile, ::testing::Values (
    FloatImpulseCase { "NaN", { 1.0f, nan, 0.5f }, false, {} },
    FloatImpulseCase { "PlusInfinity", { 1.0f, 0.5f, inf }, false, {} },
    FloatImpulseCase { "MinusInfinity", { -inf, 0.5f, 0.25f }, false, {} },
    FloatImpulseCase { "FarBeyondFullScale", { 4.0e30f, -2.0e30f, 1.0e30f }, true, { 1.0f, -0.5f, 0.25f } },
    FloatImpulseCase { "NearTheLargestFloat", { 3.3e38f, -1.65e38f, 3.4e38f }, true, { 3.3f / 3.4f, -1.65f / 3.4f, 1.0f } },
    FloatImpulseCase { "JustAboveFullScale", { 0.5f, -2.0f, 1.0f }, true, { 0.25f, -1.0f, 0.5f } },
    FloatImpulseCase { "WithinFullScale", { 0.75f, -0.5f, 0.125f }, true, { 0.75f, -0.5f, 0.125f } }),
    RowName());

/** A 16-bit PCM WAV of four frames with any channel count; sample i of
    channel c holds the integer 100 x (c + 1) + i. */
juce::File writeManyChannelWav (const juce::File& folder, int channels)
{
    std::vector<float> interleaved;

    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < channels; ++c)
            interleaved.push_back ((float) (100 * (c + 1) + i) / 32768.0f);

    auto file = folder.getChildFile ("channels" + juce::String (channels) + ".wav");
    module_testing::writeWav (file, interleaved, channels, 48000);
    return file;
}

struct ChannelCountCase
{
    const char* name;
    int channels;
    bool accepted;
};

class ImpulseFileChannels : public ::testing::TestWithParam<ChannelCountCase> {};

// A header claiming thousands of channels once left the file reader looping for ever.
TEST_P (ImpulseFileChannels, FirstTwoOfAtMostSixtyFourChannelsAreRead)
{
    const auto& row = GetParam();
    ScratchDirectory scratch;
    auto rate = 0.0;
    const auto impulse = CabModule::readImpulseFile (writeManyChannelWav (scratch.folder, row.channels), rate);

    if (! row.accepted)
    {
        EXPECT_EQ (impulse.getNumSamples(), 0);
        return;
    }

    ASSERT_EQ (impulse.getNumSamples(), 4);
    ASSERT_EQ (impulse.getNumChannels(), juce::jmin (2, row.channels));

    for (int c = 0; c < impulse.getNumChannels(); ++c)
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ (impulse.getSample (c, i), (float) (100 * (c + 1) + i) / 32768.0f) << c << " " << i;
}

INSTANTIATE_TEST_SUITE_P (Rows, ImpulseFileChannels, ::testing::Values (
    ChannelCountCase { "Mono", 1, true },
    ChannelCountCase { "Four", 4, true },
    ChannelCountCase { "SixtyFour", 64, true },
    ChannelCountCase { "SixtyFive", 65, false },
    ChannelCountCase { "ThreeThousand", 3000, false }),
    RowName());

/** A mono 16-bit AIFF of the samples 1000, 2000, 3000 at 48 kHz with an
    instrument chunk ("INST", 'instBytes' long, claiming 'instClaim' bytes)
    between "COMM" and a sound chunk claiming 'soundClaim' bytes (0: its real size). */
juce::File writeAiffWithChunks (const juce::File& folder, std::uint32_t instBytes, std::uint32_t instClaim, std::uint32_t soundClaim)
{
    using namespace module_testing;
    juce::MemoryBlock body;
    appendText (body, "AIFF");
    appendText (body, "COMM");
    appendBig (body, 18, 4);
    appendBig (body, 1, 2);      // channels
    appendBig (body, 3, 4);      // frames
    appendBig (body, 16, 2);     // bits
    appendBig (body, 0x400e, 2); // 48000 as an 80-bit extended float
    appendBig (body, 0xbb800000, 4);
    appendBig (body, 0, 4);
    appendText (body, "INST");
    appendBig (body, instClaim, 4);

    for (std::uint32_t i = 0; i < instBytes + (instBytes & 1); ++i)
        appendBig (body, 0, 1);

    appendText (body, "SSND");
    appendBig (body, soundClaim != 0 ? soundClaim : 8 + 6, 4);
    appendBig (body, 0, 4); // offset
    appendBig (body, 0, 4); // block size

    for (std::uint32_t sample : { 1000u, 2000u, 3000u })
        appendBig (body, sample, 2);

    juce::MemoryBlock data;
    appendText (data, "FORM");
    appendBig (data, (std::uint32_t) body.getSize(), 4);
    data.append (body.getData(), body.getSize());

    auto file = folder.getChildFile ("chunks.aiff");
    file.replaceWithData (data.getData(), data.getSize());
    return file;
}

struct ChunkCase
{
    const char* name;
    std::uint32_t instBytes, instClaim, soundClaim;
    bool accepted;
};

class ImpulseFileChunks : public ::testing::TestWithParam<ChunkCase> {};

// A damaged chunk size once had the reader allocate gigabytes.
TEST_P (ImpulseFileChunks, AChunkLongerThanTheFileIsRefusedExceptTheAudio)
{
    const auto& row = GetParam();
    ScratchDirectory scratch;
    auto rate = 0.0;
    const auto impulse = CabModule::readImpulseFile (writeAiffWithChunks (scratch.folder, row.instBytes, row.instClaim, row.soundClaim), rate);

    if (! row.accepted)
    {
        EXPECT_EQ (impulse.getNumSamples(), 0);
        return;
    }

    ASSERT_GE (impulse.getNumSamples(), 3);

    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ (impulse.getSample (0, i), (float) (1000 * (i + 1)) / 32768.0f);
}

INSTANTIATE_TEST_SUITE_P (Rows, ImpulseFileChunks, ::testing::Values (
    ChunkCase { "InstrumentChunkFits", 20, 20, 0, true },
    ChunkCase { "OddChunkWithItsPadByte", 21, 21, 0, true },
    ChunkCase { "InstrumentChunkClaimsThreeGigabytes", 20, 0xc0000000u, 0, false },
    ChunkCase { "InstrumentChunkClaimsPastTheEnd", 20, 64, 0, false },
    ChunkCase { "AudioCutShort", 20, 20, 600, true }),
    RowName());

TEST (HostileCabinetFile, NonFiniteFileLeavesTheCabinetSettingAlone)
{
    ScratchDirectory scratch;
    const auto file = writeFloatFile (scratch.folder, "nan.wav", { 0.9f, 0.1f, nan, 0.05f }, 48000.0);
    auto processor = makePrepared (48000.0, 256);
    setRaw (*processor, "cabType", 1.0f);

    EXPECT_FALSE (processor->loadCustomCabinet (file));
    EXPECT_EQ (getRaw (*processor, "cabType"), 1.0f);
    EXPECT_FALSE (processor->getValueTreeState().state.hasProperty ("cabCustomPath"));
    EXPECT_FALSE (processor->getCabModule().hasPendingCustomImpulse());
}

/** Every file in tests/data/fuzz/<folder>; empty when none is kept (or the
    path is wrong: the replays below insist on finding some). */
juce::Array<juce::File> keptFuzzInputs (const char* folder)
{
    return juce::File (VELMORA_TEST_DATA_DIR).getChildFile ("fuzz").getChildFile (folder)
               .findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
}

// The same promises the fuzz targets check, on the inputs they once broke.
TEST (KeptFuzzInputs, StateBlobsGiveFiniteSoundAndSaveAgainUnchanged)
{
    const auto inputs = keptFuzzInputs ("state");
    ASSERT_FALSE (inputs.isEmpty()) << "no kept state inputs in " << VELMORA_TEST_DATA_DIR;

    for (const auto& file : inputs)
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));

        auto processor = makePrepared (48000.0, 64);
        processor->setStateInformation (data.getData(), (int) data.getSize());
        auto trimGain = output_bound::deliberateTrimGain (processor->getValueTreeState());
        processor->recallCognitiveSnapshot (processor->getActiveCognitiveSnapshot());
        trimGain = juce::jmax (trimGain, output_bound::deliberateTrimGain (processor->getValueTreeState()));

        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 40, 0.9f), 0);

        for (int block = 0; block < 8; ++block)
        {
            fillSine (buffer, 55.0, 48000.0, 0.8f, block * 64);
            processor->processBlock (buffer, midi);
            midi.clear();
            ASSERT_TRUE (allFinite (buffer)) << "block " << block;
            // Below +24 dBFS once the gain the input and output trims add above
            // 0 dB is divided out (output_bound: the same promise the sweep test checks).
            ASSERT_LT (peak (buffer) / trimGain, output_bound::runawayLevel) << "block " << block;
        }

        // Another instance, as a host opening the saved project, takes it
        // whole, whatever its parameters held before.
        const auto saved = saveState (*processor);
        TovakAudioProcessor reloaded;

        for (auto* parameter : reloaded.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 1.0f : 0.0f);

        restoreState (reloaded, saved);
        EXPECT_EQ (stateText (saveState (reloaded)), stateText (saved));

        // The player may then capture every slot over what came in: that
        // state too loads whole into a fresh instance.
        for (int slot = 0; slot < TovakAudioProcessor::numSnapshotSlots; ++slot)
            processor->captureCognitiveSnapshot (slot);

        const auto captured = saveState (*processor);
        TovakAudioProcessor fresh;
        restoreState (fresh, captured);
        EXPECT_EQ (stateText (saveState (fresh)), stateText (captured));
    }
}

TEST (KeptFuzzInputs, CabinetFilesAreRefusedOrUsable)
{
    const auto inputs = keptFuzzInputs ("cabinet");
    ASSERT_FALSE (inputs.isEmpty()) << "no kept cabinet inputs in " << VELMORA_TEST_DATA_DIR;

    for (const auto& file : inputs)
    {
        SCOPED_TRACE (file.getFileName());
        auto rate = 0.0;
        const auto impulse = CabModule::readImpulseFile (file, rate);

        if (impulse.getNumSamples() == 0)
            continue;

        EXPECT_TRUE (rate >= 1000.0 && rate <= 768000.0) << rate;
        EXPECT_TRUE (impulse.getNumChannels() == 1 || impulse.getNumChannels() == 2);
        EXPECT_LE (impulse.getNumSamples(), (int) std::ceil (CabModule::longestCustomImpulseSeconds * rate));

        for (int c = 0; c < impulse.getNumChannels(); ++c)
            EXPECT_LE (impulse.getMagnitude (c, 0, impulse.getNumSamples()), 1.0f);

        EXPECT_TRUE (allFinite (impulse));
    }
}
} // namespace

namespace
{
// Some kept inputs once took over a second to be refused, freezing the window
// or the host's thread: each must be decided at once.
TEST (KeptFuzzInputs, CabinetFilesAreDecidedAtOnce)
{
    auto processor = makePrepared (48000.0, 256);

    for (const auto& file : keptFuzzInputs ("cabinet"))
    {
        SCOPED_TRACE (file.getFileName());
        EXPECT_LT (cpuMillisecondsToRun ([&] { processor->loadCustomCabinet (file); }), quickDecisionCpuMs);
    }
}

TEST (KeptFuzzInputs, CommentChunkClaimingThousandsOfCommentsIsRefused)
{
    auto processor = makePrepared (48000.0, 256);
    const auto files = keptFuzzInputs ("cabinet");
    auto seen = 0;

    for (const auto& file : files)
        if (file.getFileName().startsWith ("aiff-comment-chunk-claims"))
        {
            SCOPED_TRACE (file.getFileName());
            ++seen;
            EXPECT_FALSE (processor->loadCustomCabinet (file));
        }

    EXPECT_GT (seen, 0);
    EXPECT_FALSE (processor->getValueTreeState().state.hasProperty ("cabCustomPath"));
}

TEST (KeptFuzzInputs, StateBlobsAreDecidedAtOnce)
{
    auto processor = makePrepared (48000.0, 256);
    auto slowest = 0.0;

    for (const auto& file : keptFuzzInputs ("state"))
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        const auto elapsed = cpuMillisecondsToRun ([&] { processor->setStateInformation (data.getData(), (int) data.getSize()); });
        EXPECT_LT (elapsed, quickDecisionCpuMs);
        slowest = juce::jmax (slowest, elapsed);
    }

    RecordProperty ("slowestMilliseconds", juce::String (slowest, 3).toStdString());
}
} // namespace
