// Renders of a bass line through every engine in LIVE, HYBRID (with held
// notes) and SYNTH with every module on, compared with renders kept in
// tests/data/reference and with the third-octave levels kept beside them:
// work on the speed of the engine must not change its sound. The references
// are remade with VELMORA_WRITE_REFERENCES=1 in the environment (the test
// then writes them instead of comparing); remake them only for a change that
// is meant to change the sound.
#include "tests/TestHelpers.h"
#include "tests/engine/StressTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

using namespace testing_helpers;

namespace
{
constexpr int renderBlockSize = 100;       // not a power of two, below the prepared size
constexpr int preparedBlockSize = 128;
constexpr int partSamples = 26460;   // 0.6 s of each of two recordings at 44.1 kHz
constexpr double renderSettleSeconds = 2.0;

// Largest allowed difference from a reference, relative to the reference's RMS (-60 dB).
constexpr double allowedRelativeError = 0.001;
// Largest allowed change of a published pitch value, in cents.
constexpr double allowedPitchCents = 0.1;

juce::File referenceDirectory()
{
    return juce::File (VELMORA_TEST_DATA_DIR).getChildFile ("reference");
}

bool writingReferences()
{
    return juce::SystemStats::getEnvironmentVariable ("VELMORA_WRITE_REFERENCES", {}).isNotEmpty();
}

/** Two recordings, 0.6 s of each: a low E, then a note change to the A an octave up. */
juce::AudioBuffer<float> bassLine (double& rate)
{
    juce::AudioBuffer<float> line (1, 2 * partSamples);
    line.clear();
    int offset = 0;

    for (auto* name : { "e1_finger.wav", "a2_finger.wav" })
    {
        const auto recording = readBassRecording (name, rate);

        if (recording.getNumSamples() < partSamples)
            return {};

        line.copyFrom (0, offset, recording, 0, 0, partSamples);
        offset += partSamples;
    }

    return line;
}

struct ReferenceCase
{
    std::string name;
    int engine;
    int mode;
};

std::vector<ReferenceCase> allCases()
{
    using stress_testing::engineNames, stress_testing::modeNames;
    std::vector<ReferenceCase> cases;

    for (int engine = 0; engine < stress_testing::numEngines; ++engine)
        for (int mode : { 0, 2, 1 })
            cases.push_back ({ std::string (engineNames[engine]) + "_" + modeNames[mode], engine, mode });

    return cases;
}

struct Render
{
    juce::AudioBuffer<float> audio;
    std::vector<float> pitchHz; // the published pitch after every block
};

/** Lets the background thread install the cabinet impulses while silence runs
    through, then runs silence up to a fixed total so that every run reaches the
    bass line in the same state. */
bool settle (TovakAudioProcessor& processor, double rate)
{
    const auto totalBlocks = (int) (renderSettleSeconds * rate) / renderBlockSize;
    const auto type = juce::jlimit (0, CabModule::numBuiltInTypes - 1, (int) getRaw (processor, "cabType"));
    juce::AudioBuffer<float> silence (2, renderBlockSize);
    juce::MidiBuffer noMidi;
    int block = 0;

    for (; block < totalBlocks / 2 && processor.getCabModule().getBuiltInImpulseSize (type) <= 1; ++block)
    {
        silence.clear();
        processor.processBlock (silence, noMidi);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    if (processor.getCabModule().getBuiltInImpulseSize (type) <= 1)
        return false;

    for (; block < totalBlocks; ++block)
    {
        silence.clear();
        processor.processBlock (silence, noMidi);
    }

    return true;
}

/** Renders the bass line through a fresh processor; betweenBlocks (if any)
    runs after each of its blocks. */
Render render (const ReferenceCase& row, const juce::AudioBuffer<float>& bass, double rate,
               const std::function<void()>& betweenBlocks = {})
{
    auto processor = makePrepared (rate, preparedBlockSize);
    setRaw (*processor, "engine", (float) row.engine);
    setRaw (*processor, "mode", (float) row.mode);

    for (auto* module : { "octaverOn", "driveOn", "filterOn", "chorusOn", "synthLayerOn", "spaceOn", "cabOn" })
        setRaw (*processor, module, 1.0f);

    Render result;

    if (! settle (*processor, rate))
        return result;

    // The line is rendered in whole blocks: the samples after the last whole
    // block stay silent (never left as whatever the allocation held).
    result.audio.setSize (2, bass.getNumSamples());
    result.audio.clear();
    juce::AudioBuffer<float> block (2, renderBlockSize);

    for (int start = 0; start + renderBlockSize <= bass.getNumSamples(); start += renderBlockSize)
    {
        block.copyFrom (0, 0, bass, 0, start, renderBlockSize);
        block.copyFrom (1, 0, bass, 0, start, renderBlockSize);

        // Notes held on MIDI follow the bass line (ignored in LIVE).
        juce::MidiBuffer midi;
        if (start == 0)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 28, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 80), 0);
        }
        if (start <= partSamples && partSamples < start + renderBlockSize)
        {
            midi.addEvent (juce::MidiMessage::noteOff (1, 28), partSamples - start);
            midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), partSamples - start);
        }

        processor->processBlock (block, midi);

        if (betweenBlocks)
            betweenBlocks();

        for (int c = 0; c < 2; ++c)
            result.audio.copyFrom (c, start, block, c, 0, renderBlockSize);

        result.pitchHz.push_back (processor->detectedPitchHz.load());
    }

    return result;
}

double rms (const juce::AudioBuffer<float>& audio)
{
    double sum = 0.0;

    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += juce::square ((double) audio.getSample (c, i));

    return std::sqrt (sum / juce::jmax (1, audio.getNumChannels() * audio.getNumSamples()));
}

// The references are 16-bit WAV files scaled to a peak of 0.9; the scale is
// kept in the file's description. Their rounding then lies near -90 dB
// relative to their RMS, far below the allowed difference.
void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    auto peak = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        peak = juce::jmax (peak, audio.getMagnitude (c, 0, audio.getNumSamples()));

    const auto scale = peak > 0.0f ? 0.9 / peak : 1.0;
    juce::AudioBuffer<float> scaled (audio);
    scaled.applyGain ((float) scale);

    file.deleteFile();
    juce::WavAudioFormat wav;
    const auto metadata = juce::WavAudioFormat::createBWAVMetadata (juce::String (scale, 12), {}, {}, {}, 0, {});
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate,
                                                                           (unsigned int) audio.getNumChannels(), 16, metadata, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (scaled, 0, scaled.getNumSamples()));
}

juce::AudioBuffer<float> readAudio (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return {};

    const auto scale = reader->metadataValues.getValue (juce::WavAudioFormat::bwavDescription, "1").getDoubleValue();
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    audio.applyGain (scale > 0.0 ? (float) (1.0 / scale) : 1.0f);
    return audio;
}

void writePitch (const juce::File& file, const std::vector<float>& pitch)
{
    juce::String text;

    for (auto hz : pitch)
        text << juce::String (hz, 6) << "\n";

    ASSERT_TRUE (file.replaceWithText (text));
}

std::vector<float> readPitch (const juce::File& file)
{
    std::vector<float> pitch;
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());

    for (auto& line : lines)
        if (line.isNotEmpty())
            pitch.push_back (line.getFloatValue());

    return pitch;
}

/** Level in dB of each third-octave band of a render (centres 31.5 Hz to
    16 kHz), both channels' energy summed, from one transform of the whole. */
std::vector<double> thirdOctaveLevels (const juce::AudioBuffer<float>& audio, double rate)
{
    constexpr int order = 17;
    constexpr int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<double> power ((size_t) size / 2 + 1, 0.0);
    std::vector<float> data (2 * (size_t) size);

    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        std::fill (data.begin(), data.end(), 0.0f);
        std::copy (audio.getReadPointer (c), audio.getReadPointer (c) + juce::jmin (audio.getNumSamples(), size), data.begin());
        fft.performFrequencyOnlyForwardTransform (data.data());

        for (size_t bin = 0; bin < power.size(); ++bin)
            power[bin] += juce::square ((double) data[bin]);
    }

    std::vector<double> levels;

    for (int k = -15; k <= 12; ++k)
    {
        const auto low = 1000.0 * std::pow (2.0, (k - 0.5) / 3.0);
        const auto high = 1000.0 * std::pow (2.0, (k + 0.5) / 3.0);
        auto sum = 0.0;

        for (size_t bin = 0; bin < power.size(); ++bin)
        {
            const auto frequency = (double) bin * rate / size;

            if (frequency >= low && frequency < high)
                sum += power[bin];
        }

        levels.push_back (10.0 * std::log10 (sum + 1.0e-30));
    }

    return levels;
}

juce::File bandTableFile()
{
    return referenceDirectory().getChildFile ("third-octave-bands.txt");
}

/** The band levels of every case kept in the table, by case name. */
std::map<std::string, std::vector<double>> readBandTable()
{
    std::map<std::string, std::vector<double>> table;
    juce::StringArray lines;
    lines.addLines (bandTableFile().loadFileAsString());

    for (auto& line : lines)
    {
        auto tokens = juce::StringArray::fromTokens (line, " ", "");

        if (tokens.size() < 2)
            continue;

        auto& levels = table[tokens[0].toStdString()];

        for (int i = 1; i < tokens.size(); ++i)
            levels.push_back (tokens[i].getDoubleValue());
    }

    return table;
}

class ReferenceRender : public ::testing::TestWithParam<ReferenceCase>
{
};
} // namespace

TEST_P (ReferenceRender, SoundsAsItsReference)
{
    const auto& row = GetParam();
    double rate = 0.0;
    const auto bass = bassLine (rate);
    ASSERT_GT (bass.getNumSamples(), 0) << "the bass recordings are missing";

    const auto rendered = render (row, bass, rate);
    ASSERT_EQ (rendered.audio.getNumSamples(), bass.getNumSamples()) << "the cabinet impulse was never installed";

    const auto audioFile = referenceDirectory().getChildFile (row.name + ".wav");
    // The pitch tracker hears the bass alone: one track serves every render.
    const auto pitchFile = referenceDirectory().getChildFile ("published-pitch.txt");

    if (writingReferences())
    {
        referenceDirectory().createDirectory();
        writeAudio (audioFile, rendered.audio, rate);
        if (row.engine == 0 && row.mode == 0)
            writePitch (pitchFile, rendered.pitchHz);
        GTEST_SKIP() << "reference written: " << audioFile.getFullPathName();
    }

    const auto reference = readAudio (audioFile);
    ASSERT_EQ (reference.getNumChannels(), 2) << audioFile.getFullPathName();
    ASSERT_EQ (reference.getNumSamples(), rendered.audio.getNumSamples());

    const auto referenceRms = rms (reference);
    ASSERT_GT (referenceRms, 1.0e-3) << "a reference this quiet proves nothing";

    juce::AudioBuffer<float> difference (rendered.audio);
    for (int c = 0; c < 2; ++c)
        difference.addFrom (c, 0, reference, c, 0, reference.getNumSamples(), -1.0f);

    EXPECT_LE (rms (difference) / referenceRms, allowedRelativeError)
        << "difference " << juce::Decibels::gainToDecibels (rms (difference) / referenceRms) << " dB";

    // Where the engine's own settings move while the line plays (ZANDER's
    // gestures glide to each new note's values) its sound may move a little:
    // in every third-octave band that carries it (within 50 dB of the
    // loudest), a render stays within 0.5 dB of the levels kept for it.
    const auto table = readBandTable();
    const auto kept = table.find (row.name);
    ASSERT_NE (kept, table.end()) << "no levels kept in " << bandTableFile().getFullPathName();
    const auto levels = thirdOctaveLevels (rendered.audio, rate);
    ASSERT_EQ (kept->second.size(), levels.size());
    const auto loudest = *std::max_element (kept->second.begin(), kept->second.end());

    for (size_t band = 0; band < levels.size(); ++band)
    {
        if (kept->second[band] > loudest - 50.0)
        {
            EXPECT_NEAR (levels[band], kept->second[band], 0.5)
                << "the band at " << 1000.0 * std::pow (2.0, ((double) band - 15.0) / 3.0) << " Hz";
        }
    }

    const auto pitch = readPitch (pitchFile);
    ASSERT_EQ (pitch.size(), rendered.pitchHz.size());
    auto voiced = 0;

    for (size_t block = 0; block < pitch.size(); ++block)
    {
        if (pitch[block] <= 0.0f || rendered.pitchHz[block] <= 0.0f)
        {
            EXPECT_EQ (rendered.pitchHz[block], pitch[block]) << "block " << block;
            continue;
        }

        ++voiced;
        const auto cents = 1200.0 * std::log2 ((double) rendered.pitchHz[block] / (double) pitch[block]);
        EXPECT_LE (std::abs (cents), allowedPitchCents) << "block " << block;
    }

    EXPECT_GT (voiced, (int) pitch.size() / 2) << "the reference tracks the bass line for most of it";
}

INSTANTIATE_TEST_SUITE_P (EveryEngineAndMode, ReferenceRender, ::testing::ValuesIn (allCases()), RowName());

// A host runs many instances side by side: nothing one instance does may
// change what another renders. The same fresh render is made alone, then
// while a second processor (another rate, EQ bands boosted and cut, held
// notes) processes a block after each of its blocks.
TEST (InstanceIndependence, FreshProcessorRendersTheSameWhateverRunsBeside)
{
    double rate = 0.0;
    const auto bass = bassLine (rate);
    ASSERT_GT (bass.getNumSamples(), 0) << "the bass recordings are missing";

    const ReferenceCase row { "SARDONA_HYBRID", 0, 2 };
    const auto alone = render (row, bass, rate);
    ASSERT_EQ (alone.audio.getNumSamples(), bass.getNumSamples());

    auto other = makePrepared (48000.0, 512);
    setRaw (*other, "engine", 3.0f);
    setRaw (*other, "mode", 2.0f);
    setRaw (*other, "eqsub", 12.0f);
    setRaw (*other, "eqpresence", -6.0f);
    juce::AudioBuffer<float> otherBlock (2, 512);
    juce::MidiBuffer otherMidi;
    otherMidi.addEvent (juce::MidiMessage::noteOn (1, 33, (juce::uint8) 90), 0);
    long otherPosition = 0;

    const auto beside = render (row, bass, rate, [&]
    {
        fillSine (otherBlock, 97.0, 48000.0, 0.5f, otherPosition);
        otherPosition += otherBlock.getNumSamples();
        other->processBlock (otherBlock, otherMidi);
        otherMidi.clear();
    });

    ASSERT_EQ (beside.audio.getNumSamples(), alone.audio.getNumSamples());

    for (int c = 0; c < 2; ++c)
        ASSERT_EQ (std::memcmp (alone.audio.getReadPointer (c), beside.audio.getReadPointer (c),
                                sizeof (float) * (size_t) alone.audio.getNumSamples()), 0) << "channel " << c;

    EXPECT_EQ (alone.pitchHz, beside.pitchHz);
}

// The third-octave levels that SoundsAsItsReference holds every render to
// are kept in tests/data/reference/third-octave-bands.txt, measured on the
// renders of the engine before its settings glided. With
// VELMORA_WRITE_BANDS=1 in the environment this test writes them anew from
// the renders of the engine as it is; otherwise it does nothing.
TEST (ReferenceBands, WrittenOnRequest)
{
    if (juce::SystemStats::getEnvironmentVariable ("VELMORA_WRITE_BANDS", {}).isEmpty())
        GTEST_SKIP() << "VELMORA_WRITE_BANDS is not set";

    double rate = 0.0;
    const auto bass = bassLine (rate);
    ASSERT_GT (bass.getNumSamples(), 0) << "the bass recordings are missing";
    juce::String written;

    for (const auto& row : allCases())
    {
        const auto rendered = render (row, bass, rate);
        ASSERT_EQ (rendered.audio.getNumSamples(), bass.getNumSamples()) << "the cabinet impulse was never installed";
        written << row.name;

        for (auto level : thirdOctaveLevels (rendered.audio, rate))
            written << " " << juce::String (level, 3);

        written << "\n";
    }

    ASSERT_TRUE (bandTableFile().replaceWithText (written));
}
