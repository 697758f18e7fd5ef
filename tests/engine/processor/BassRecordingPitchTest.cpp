#include "engine/dsp/FloatCompare.h"
#include "tests/engine/processor/PitchMeasure.h"

#include <gtest/gtest.h>

namespace
{
// Held notes of General MIDI basses (rendered by
// tests/data/render_bass_notes.py), from E1 up to G3, with acoustic and slap
// notes that correlate as strongly at two or three periods as at one.
struct BassNote
{
    const char* file;
    int midiNote;
};

const BassNote bassNotes[] {
    { "e1_finger.wav", 28 }, { "g1_pick.wav", 31 },     { "a1_finger.wav", 33 }, { "d2_pick.wav", 38 },
    { "e2_fretless.wav", 40 }, { "a2_finger.wav", 45 }, { "d3_pick.wav", 50 },   { "g3_finger.wav", 55 },
    { "fs2_acoustic.wav", 42 }, { "b2_acoustic.wav", 47 }, { "fs3_acoustic.wav", 54 }, { "f2_slap.wav", 41 },
    { "g2_slap.wav", 43 }, { "d2_slap.wav", 38 }, { "g2_slap2.wav", 43 }, { "f2_slap2.wav", 41 },
};

constexpr double settleSeconds = 0.5;
constexpr double toleranceCents = 20.0;

using pitch_measure::noteFrequency;
using pitch_measure::publishedPitches;

/** A note has settled when every published value from 'settleSeconds' to the
    end of the recording lies within the tolerance of its true pitch. */
bool settles (const std::vector<float>& pitches, double frequency, double sampleRate, int blockSize, double& worstCents)
{
    const auto firstBlock = (size_t) std::ceil (settleSeconds * sampleRate / blockSize);
    worstCents = 0.0;

    for (auto i = firstBlock; i < pitches.size(); ++i)
        worstCents = std::max (worstCents, pitch_measure::centsOff (pitches[i], frequency));

    return firstBlock < pitches.size() && worstCents < toleranceCents;
}

TEST (BassRecordings, PublishedPitchSettlesWithinTwentyCents)
{
    for (int blockSize : { 128, 512 })
    {
        int settled = 0;

        for (const auto& note : bassNotes)
        {
            SCOPED_TRACE (testing::Message() << note.file << ", blocks of " << blockSize);
            double sampleRate = 0.0;
            const auto audio = testing_helpers::readBassRecording (note.file, sampleRate);
            ASSERT_GT (audio.getNumSamples(), 0) << "missing fixture";

            const auto pitches = publishedPitches (audio, sampleRate, blockSize);
            double worstCents = 0.0;
            const auto ok = settles (pitches, noteFrequency (note.midiNote), sampleRate, blockSize, worstCents);
            EXPECT_TRUE (ok) << "worst deviation " << worstCents << " cents";
            std::cout << "[ bass ] " << note.file << ", blocks of " << blockSize << ": worst "
                      << juce::String (worstCents, 1) << " cents after " << settleSeconds << " s" << std::endl;
            settled += ok ? 1 : 0;
        }

        std::cout << "[ bass ] blocks of " << blockSize << ": " << settled << " of " << std::size (bassNotes)
                  << " notes settle within " << toleranceCents << " cents" << std::endl;
    }
}
// The tracker decides on a fixed span of input, so the host's block size
// changes nothing: every block size gives the value that one-sample blocks
// give at the same input position. The recording fades out to silence in its
// second half, so the silence decision is made along the way.
TEST (BassRecordings, DetectionsDoNotDependOnTheBlockSize)
{
    double sampleRate = 0.0;
    auto audio = testing_helpers::readBassRecording ("a1_finger.wav", sampleRate);
    ASSERT_GT (audio.getNumSamples(), 0) << "missing fixture";

    const auto fadeStart = audio.getNumSamples() / 2;

    for (int i = fadeStart; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, audio.getSample (0, i) * std::pow (10.0f, -100.0f * (float) (i - fadeStart) / (float) fadeStart / 20.0f));

    const auto reference = publishedPitches (audio, sampleRate, 1);
    ASSERT_GT (*std::max_element (reference.begin(), reference.end()), 0.0f);
    ASSERT_EQ (reference.back(), 0.0f) << "the fade must reach silence";

    for (int blockSize : { 32, 128, 512, 8192 })
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << blockSize);
        const auto pitches = publishedPitches (audio, sampleRate, blockSize);
        int differing = 0;

        for (size_t k = 0; k < pitches.size(); ++k)
            differing += ! float_compare::exactlyEqual (pitches[k], reference[(k + 1) * (size_t) blockSize - 1]) ? 1 : 0;

        EXPECT_EQ (differing, 0);
    }
}

/** A slapped attack may correlate best at two or three periods for a few
    detections, but the tracker lets go of it: no value an octave or a twelfth
    below the note is published after the first 0.35 s. */
TEST (BassRecordings, ASubharmonicInTheAttackIsLetGo)
{
    constexpr int blockSize = 256;

    for (const auto& note : bassNotes)
    {
        SCOPED_TRACE (note.file);
        double sampleRate = 0.0;
        const auto audio = testing_helpers::readBassRecording (note.file, sampleRate);
        ASSERT_GT (audio.getNumSamples(), 0) << "missing fixture";

        const auto frequency = noteFrequency (note.midiNote);
        const auto pitches = publishedPitches (audio, sampleRate, blockSize);
        double lastSubharmonicSeconds = 0.0;

        for (size_t k = 0; k < pitches.size(); ++k)
        {
            const auto below = pitches[k] > 0.0f ? 1200.0 * std::log2 (frequency / pitches[k]) : 0.0;

            if (std::abs (below - 1200.0) < 100.0 || std::abs (below - 1902.0) < 100.0)
                lastSubharmonicSeconds = (double) (k + 1) * blockSize / sampleRate;
        }

        EXPECT_LT (lastSubharmonicSeconds, 0.35);
    }
}
} // namespace
