#include "engine/synth/VaskSound.h"
#include "engine/synth/VaskVoice.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

TEST (VaskVoice, NoteFrequencies)
{
    struct Case { int note; double hz; };
    const Case cases[] { { 69, 440.0 }, { 28, 41.2034 }, { 33, 55.0 }, { 40, 82.4069 }, { 43, 97.9989 }, { 81, 880.0 } };

    for (auto& c : cases)
        EXPECT_NEAR (VaskVoice::noteFrequency (c.note), c.hz, 1.0e-3) << c.note;
}

TEST (VaskVoice, PitchWheelBendsInWholeSemitones)
{
    struct Case { int wheel; int note; };
    const Case cases[] {
        { 8192, 40 },  // centre
        { 16383, 41 }, // full up: +1.9998 semitones, truncated
        { 12288, 41 }, // half up: exactly +1
        { 10240, 40 }, // a quarter up: +0.5 truncated to 0
        { 12287, 40 }, // just under +1
        { 8191, 39 },  // the smallest downward bend already lowers a semitone
        { 4096, 39 },  // half down: exactly -1
        { 4095, 38 },
        { 0, 38 },     // full down: -2
    };

    for (auto& c : cases)
        EXPECT_EQ (VaskVoice::bentNote (40, c.wheel), c.note) << c.wheel;
}

TEST (VaskVoice, CutoffStaysBelowNyquist)
{
    struct Case { float tone; int character; double rate; float expected; };
    const Case cases[] {
        { 1800.0f, 0, 48000.0, 1800.0f },
        { 1800.0f, 3, 48000.0, 2700.0f },     // OLVANTE opens the filter by half
        { 8000.0f, 3, 48000.0, 12000.0f },
        { 8000.0f, 0, 8000.0, 3600.0f },      // limited to 0.45 x rate
        { 8000.0f, 3, 22050.0, 9922.5f },
    };

    for (auto& c : cases)
        EXPECT_FLOAT_EQ (VaskVoice::blockCutoff (c.tone, c.character, c.rate), c.expected);
}

namespace
{
struct SynthFixture : ::testing::Test
{
    void SetUp() override
    {
        processor = makePrepared (48000.0, 512);
        setRaw (*processor, "mode", 1.0f);
        setRaw (*processor, "output", 0.0f);
        setRaw (*processor, "blend", 0.0f); // the synthesiser alone, without the chain
    }

    juce::AudioBuffer<float> run (const juce::MidiBuffer& midi, int numSamples = 512)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        auto copy = midi;
        processor->processBlock (buffer, copy);
        return buffer;
    }

    int activeVoices()
    {
        int count = 0;
        for (int i = 0; i < processor->getSynth().getNumVoices(); ++i)
            count += processor->getSynth().getVoice (i)->isVoiceActive() ? 1 : 0;
        return count;
    }

    std::unique_ptr<TovakAudioProcessor> processor;
};

juce::MidiBuffer noteOn (int note) { juce::MidiBuffer m; m.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0); return m; }
juce::MidiBuffer noteOff (int note) { juce::MidiBuffer m; m.addEvent (juce::MidiMessage::noteOff (1, note), 0); return m; }
} // namespace

TEST_F (SynthFixture, SynthModeIsSilentWithoutMidiEvenWithLoudInput)
{
    juce::AudioBuffer<float> buffer (2, 512);
    fillSine (buffer, 110.0, 48000.0, 0.9f);
    juce::MidiBuffer none;
    processor->processBlock (buffer, none);
    EXPECT_EQ (peak (buffer), 0.0f);
}

TEST_F (SynthFixture, NoteSoundsOnBothChannelsAlike)
{
    auto out = run (noteOn (40));
    EXPECT_GT (peak (out), 0.01f);

    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i));
}

TEST_F (SynthFixture, ReleaseTailsOffAndFreesTheVoice)
{
    run (noteOn (40), 4800);
    EXPECT_EQ (activeVoices(), 1);

    // 0.18 s of release at 48 kHz is 8640 samples: still sounding after 4800...
    auto tail = run (noteOff (40), 4800);
    EXPECT_GT (tail.getMagnitude (0, 4000, 800), 0.0f);
    EXPECT_EQ (activeVoices(), 1);

    // ...and gone once the envelope reaches zero.
    run ({}, 4800);
    EXPECT_EQ (activeVoices(), 0);
    EXPECT_EQ (peak (run ({}, 512)), 0.0f);
}

TEST_F (SynthFixture, StopWithoutTailOffSilencesAtOnce)
{
    run (noteOn (40));
    processor->getSynth().allNotesOff (0, false);
    EXPECT_EQ (activeVoices(), 0);
    EXPECT_EQ (peak (run ({})), 0.0f);
}

TEST_F (SynthFixture, SwitchingToLiveReleasesNotesSoNoneHangs)
{
    run (noteOn (40));
    setRaw (*processor, "mode", 0.0f);
    run (noteOff (40)); // lost: the synthesiser sees no MIDI in LIVE

    setRaw (*processor, "mode", 1.0f);
    run ({}, 8192);
    run ({}, 8192);
    EXPECT_EQ (activeVoices(), 0);
}

// LIVE fades in over the synthesiser for a moment: a note played in that
// moment never starts (its note-off would be lost in LIVE), and the released
// notes stop once the fade is over, so no tail sounds again when SYNTH returns.
TEST_F (SynthFixture, NothingFromTheFadeIntoLiveSoundsWhenSynthReturns)
{
    run (noteOn (40), 4800);
    setRaw (*processor, "mode", 0.0f);
    juce::MidiBuffer lateNote;
    lateNote.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 240); // 5 ms into the fade
    run (lateNote);
    run (noteOff (45), 4800);
    EXPECT_EQ (activeVoices(), 0);

    setRaw (*processor, "mode", 1.0f);
    EXPECT_EQ (peak (run ({}, 4800)), 0.0f);
}

TEST_F (SynthFixture, OutputIsFiniteAtExtremeSettingsAndLowRates)
{
    for (double rate : { 8000.0, 22050.0, 192000.0 })
    {
        processor->prepareToPlay (rate, 512);
        setRaw (*processor, "cutoff", 8000.0f);
        setRaw (*processor, "character", 3.0f);
        setRaw (*processor, "grit", 1.0f);
        setRaw (*processor, "chaos", 1.0f);
        setRaw (*processor, "power", 1.0f);

        juce::MidiBuffer chord;
        for (int note : { 28, 40, 52, 64, 76, 88, 100 })
            chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);

        auto out = run (chord, 4096);
        EXPECT_TRUE (allFinite (out)) << rate;
        EXPECT_LT (peak (out), 20.0f) << rate;
        processor->getSynth().allNotesOff (0, false);
    }
}

namespace
{
/** Amplitude of the component at 'frequency' in a stretch of one channel
    (Hann window, normalised so that a sine of amplitude A reads A). */
double amplitudeAt (const juce::AudioBuffer<float>& audio, int start, int length, double frequency, double rate)
{
    double re = 0, im = 0, windowSum = 0;

    for (int i = 0; i < length; ++i)
    {
        const auto w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
        const auto angle = juce::MathConstants<double>::twoPi * frequency * i / rate;
        re += w * audio.getSample (0, start + i) * std::cos (angle);
        im += w * audio.getSample (0, start + i) * std::sin (angle);
        windowSum += w;
    }

    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

double rmsOf (const juce::AudioBuffer<float>& audio, int start, int length)
{
    return audio.getRMSLevel (0, start, length);
}

constexpr double noteHz = 110.0; // MIDI note 45

/** What a voice control does to a held note: a measure of the sound taken
    with the control low and high, and the range the ratio high / low must
    fall in. */
struct VoiceControlCase
{
    std::string name;
    const char* id;
    float low, high;
    float grit;
    double (*measure) (const juce::AudioBuffer<float>&, int, int);
    double minRatio, maxRatio;
};

double harmonic (const juce::AudioBuffer<float>& a, int s, int n, double multiple) { return amplitudeAt (a, s, n, noteHz * multiple, 48000.0); }

const VoiceControlCase voiceControlCases[] {
    // The output gain goes from 0.45 to 0.95 (x 2.11) and the sub octave
    // from 0.25 to 0.47 (x 1.88) inside the soft clip: the level rises by
    // more than the output gain and less than both together.
    { "PowerRaisesTheLevel", "power", 0.0f, 1.0f, 0.0f,
      [] (const juce::AudioBuffer<float>& a, int s, int n) { return rmsOf (a, s, n); }, 2.11, 3.97 },
    // ...and the sub octave grows more than the note.
    { "PowerRaisesTheSubMore", "power", 0.0f, 1.0f, 0.0f,
      [] (const juce::AudioBuffer<float>& a, int s, int n) { return harmonic (a, s, n, 0.5) / harmonic (a, s, n, 1.0); }, 1.3, 2.5 },
    // The rising saw grows from 0.28 to 0.46 (x 1.64) and its fundamental
    // works against the sine's: the second harmonic over the first rises by
    // more than the saw does.
    { "SoulBrightens", "soul", 0.0f, 1.0f, 0.0f,
      [] (const juce::AudioBuffer<float>& a, int s, int n) { return harmonic (a, s, n, 2.0) / harmonic (a, s, n, 1.0); }, 1.64, 100.0 },
    // The low-pass's Q goes from 0.15 to 0.8 and its gain at the cutoff with
    // it (x 5.3); a tenth of the cutoff below, the gain goes from 0.84 to 1.
    { "ChaosResonatesAtTheCutoff", "chaos", 0.0f, 1.0f, 0.0f,
      [] (const juce::AudioBuffer<float>& a, int s, int n) { return harmonic (a, s, n, 10.0) / harmonic (a, s, n, 1.0); }, 3.5, 6.5 },
    // QUORVEN keeps 70 % of the tone and adds the sub octave at 0.42.
    { "QuorvenAddsSub", "character", 0.0f, 1.0f, 0.0f,
      [] (const juce::AudioBuffer<float>& a, int s, int n) { return harmonic (a, s, n, 0.5) / harmonic (a, s, n, 1.0); }, 2.0, 5.0 },
    // OLVANTE adds a second sine at the note (0.16) to a fundamental that
    // the saw has mostly cancelled.
    { "OlvanteStrengthensTheNote", "character", 0.0f, 3.0f, 0.0f,
      [] (const juce::AudioBuffer<float>& a, int s, int n) { return harmonic (a, s, n, 1.0); }, 1.5, 100.0 },
    // ZANDER drives the soft clip harder (x 5.8 against x 3.4 at this grit):
    // the flattened wave has a lower crest factor.
    { "ZanderDrivesHarder", "character", 0.0f, 2.0f, 0.6f,
      [] (const juce::AudioBuffer<float>& a, int s, int n) { return (double) a.getMagnitude (0, s, n) / rmsOf (a, s, n); }, 0.0, 0.95 },
};

void PrintTo (const VoiceControlCase& row, std::ostream* os) { *os << row.name; }

class VoiceControls : public ::testing::TestWithParam<VoiceControlCase>
{
protected:
    /** Half a second of the held note after its attack and decay. */
    double measureAt (float value)
    {
        const auto& row = GetParam();
        auto processor = makePrepared (48000.0, 512);
        setRaw (*processor, "mode", 1.0f);
        setRaw (*processor, "output", 0.0f);
        setRaw (*processor, "blend", 0.0f);
        setRaw (*processor, "cutoff", 1100.0f);
        setRaw (*processor, "grit", row.grit);
        setRaw (*processor, row.id, value);

        constexpr int settle = 12288, length = 24576;
        juce::AudioBuffer<float> out (2, settle + length);
        auto midi = noteOn (45);

        for (int start = 0; start < out.getNumSamples(); start += 512)
        {
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, 512);
            block.clear();
            processor->processBlock (block, midi);
            midi.clear();
        }

        return row.measure (out, settle, length);
    }
};
} // namespace

TEST_P (VoiceControls, ChangeTheSoundAsTheyShould)
{
    const auto& row = GetParam();
    const auto low = measureAt (row.low);
    const auto high = measureAt (row.high);
    ASSERT_GT (low, 0.0);
    const auto ratio = high / low;
    RecordProperty ("ratio", std::to_string (ratio));
    EXPECT_GE (ratio, row.minRatio) << row.id << ": " << low << " -> " << high;
    EXPECT_LE (ratio, row.maxRatio) << row.id << ": " << low << " -> " << high;
}

INSTANTIATE_TEST_SUITE_P (Voice, VoiceControls, ::testing::ValuesIn (voiceControlCases), RowName());
