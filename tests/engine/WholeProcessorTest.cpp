#include "engine/dsp/FloatCompare.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

namespace
{
struct Rendered
{
    juce::AudioBuffer<float> audio;
    double rms = 0;
};

/** Plays a bass recording through the whole processor (with the recording's
    note held on MIDI for the SYNTH and HYBRID modes). */
Rendered render (int engine, int mode, int dna, const juce::AudioBuffer<float>& bass, double rate)
{
    auto processor = makePrepared (rate, 256);
    setRaw (*processor, "engine", (float) engine);
    setRaw (*processor, "mode", (float) mode);
    setRaw (*processor, "dnaType", (float) dna);

    // Whole blocks only: a part block at the end would stay unwritten.
    const auto length = bass.getNumSamples() / 256 * 256;
    Rendered result;
    result.audio.setSize (2, length);
    juce::AudioBuffer<float> block (2, 256);
    double sum = 0;

    for (int start = 0; start < length; start += 256)
    {
        block.copyFrom (0, 0, bass, 0, start, 256);
        block.copyFrom (1, 0, bass, 0, start, 256);
        juce::MidiBuffer midi;
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 33, (juce::uint8) 100), 0);
        processor->processBlock (block, midi);

        for (int c = 0; c < 2; ++c)
        {
            result.audio.copyFrom (c, start, block, c, 0, 256);
            for (int i = 0; i < 256; ++i)
                sum += juce::square ((double) block.getSample (c, i));
        }
    }

    result.rms = std::sqrt (sum / (2.0 * length));
    return result;
}

/** Energy of the difference of two renders (left channel) over the energy of the first. */
double differenceRatio (const Rendered& a, const Rendered& b)
{
    double difference = 0, energy = 0;

    for (int i = 0; i < a.audio.getNumSamples(); ++i)
    {
        difference += juce::square ((double) a.audio.getSample (0, i) - b.audio.getSample (0, i));
        energy += juce::square ((double) a.audio.getSample (0, i));
    }

    return difference / juce::jmax (energy, 1.0e-30);
}
} // namespace

// What the DNA types do is checked where they act, on the module settings
// they produce through the parameter (MixLawTest); here every engine in every
// mode plays, and the three modes of one engine must not sound alike.
TEST (WholeProcessor, EveryEngineAndModeGivesASaneLevelAndTheModesDiffer)
{
    double rate = 0;
    auto bass = readBassRecording ("a1_finger.wav", rate);
    ASSERT_GT (bass.getNumSamples(), 32768);
    bass.setSize (1, 32768, true); // the attack and the first 0.7 s of the note

    for (int engine = 0; engine < 5; ++engine)
    {
        std::vector<Rendered> modes;

        for (int mode = 0; mode < 3; ++mode)
        {
            SCOPED_TRACE (::testing::Message() << "engine " << engine << " mode " << mode);
            modes.push_back (render (engine, mode, 0, bass, rate));
            const auto& out = modes.back();
            ASSERT_TRUE (allFinite (out.audio));
            const auto rmsDb = juce::Decibels::gainToDecibels (out.rms);
            EXPECT_GT (rmsDb, -40.0) << "silence";
            EXPECT_LT (peak (out.audio), 4.0f) << "runaway";
        }

        // At least -30 dB of difference relative to the signal.
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
                EXPECT_GT (differenceRatio (modes[(size_t) a], modes[(size_t) b]), 0.001)
                    << "engine " << engine << ": modes " << a << " and " << b << " sound alike";
    }
}

TEST (WholeProcessor, EnginesSoundDifferent)
{
    double rate = 0;
    const auto bass = readBassRecording ("e2_fretless.wav", rate);
    ASSERT_GT (bass.getNumSamples(), 0);

    std::vector<Rendered> outputs;
    for (int engine = 0; engine < 5; ++engine)
        outputs.push_back (render (engine, 0, 0, bass, rate));

    for (int a = 0; a < 5; ++a)
        for (int b = a + 1; b < 5; ++b)
            EXPECT_GT (differenceRatio (outputs[(size_t) a], outputs[(size_t) b]), 0.001) << "engines " << a << " and " << b;
}

TEST (WholeProcessor, ZanderDrawsAtEachNewNote)
{
    // A fresh processor starts from the seed 'vask'; the draws for notes
    // 33, 33 (after a gap) and 38 were worked out by hand.
    auto processor = makePrepared (48000.0, 256);
    setRaw (*processor, "engine", 2.0f);
    juce::MidiBuffer midi;
    long position = 0;

    auto play = [&] (double frequency, double seconds) {
        std::vector<float> draws;
        for (int n = 0; n < (int) (seconds * 48000.0 / 256); ++n)
        {
            juce::AudioBuffer<float> block (2, 256);
            if (frequency > 0)
                fillSine (block, frequency, 48000.0, 0.25f, position);
            else
                block.clear();
            position += 256;
            processor->processBlock (block, midi);
            if (draws.empty() || ! float_compare::exactlyEqual (draws.back(), processor->getGestureRandom()))
                draws.push_back (processor->getGestureRandom());
        }
        return draws;
    };

    EXPECT_FLOAT_EQ (processor->getGestureRandom(), 0.5f);

    const auto first = play (55.0, 1.5);
    ASSERT_EQ (first.size(), 2u);
    EXPECT_NEAR (first.back(), 0.346946f, 1.0e-5f);

    EXPECT_EQ (play (55.0, 1.0).size(), 1u) << "holding the note draws nothing new";
    EXPECT_EQ (play (0.0, 1.0).size(), 1u) << "silence draws nothing";

    const auto again = play (55.0, 1.5);
    EXPECT_NEAR (again.back(), 0.323455f, 1.0e-5f) << "the same note after a gap draws again";
    EXPECT_EQ (again.size(), 2u);
}
