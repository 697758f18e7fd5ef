/*
 * Checks the processor's published pitch against rendered bass recordings. Each recording is fed
 * in fixed blocks through a fresh processor, and detectedPitchHz is read after every block. From
 * settleSeconds onward, every value must lie within toleranceCents of the note's equal-tempered
 * frequency. Both 128- and 512-sample blocks are tried, with a line printed per note and a total
 * per block size.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Held notes of General MIDI electric basses (rendered by
// tests/data/render_bass_notes.py), from E1 up to G3.
struct BassNote
{
    const char* file;
    int midiNote;
};

const BassNote bassNotes[] {
    { "e1_finger.wav", 28 }, { "g1_pick.wav", 31 },     { "a1_finger.wav", 33 }, { "d2_pick.wav", 38 },
    { "e2_fretless.wav", 40 }, { "a2_finger.wav", 45 }, { "d3_pick.wav", 50 },   { "g3_finger.wav", 55 },
};

constexpr double settleSeconds = 0.5;
constexpr double toleranceCents = 20.0;

double noteFrequency (int midiNote)
{
    // Equal temperament with note 69 at 440 Hz: note 28 gives 440 x 2^(-41/12), about 41.2 Hz.
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

/** Plays a recording through processBlock and returns the published pitch after every block. */
std::vector<float> publishedPitches (const juce::AudioBuffer<float>& audio, double sampleRate, int blockSize)
{
    TovakAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> pitches;

    // A trailing stretch shorter than one block is never processed.
    for (int start = 0; start + blockSize <= audio.getNumSamples(); start += blockSize)
    {
        // The recording's first channel feeds both stereo inputs.
        block.copyFrom (0, 0, audio, 0, start, blockSize);
        block.copyFrom (1, 0, audio, 0, start, blockSize);
        processor.processBlock (block, midi);
        pitches.push_back (processor.detectedPitchHz.load());
    }

    return pitches;
}

/** A note has settled when every published value from 'settleSeconds' to the
    end of the recording lies within the tolerance of its true pitch. */
bool settles (const std::vector<float>& pitches, double frequency, double sampleRate, int blockSize, double& worstCents)
{
    // Index of the first block judged: at 44100 Hz in 512-sample blocks, ceil(0.5 x 44100 / 512) =
    // ceil(43.07) = 44.
    const auto firstBlock = (size_t) std::ceil (settleSeconds * sampleRate / blockSize);
    worstCents = 0.0;

    for (auto i = firstBlock; i < pitches.size(); ++i)
        worstCents = std::max (worstCents, pitches[i] > 0.0f ? std::abs (1200.0 * std::log2 (pitches[i] / frequency)) : 1.0e9);

    // A recording that ends before settleSeconds fails, since no block would be judged.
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
            // ASSERT stops the whole test here, skipping the remaining notes and block sizes.
            ASSERT_GT (audio.getNumSamples(), 0) << "missing fixture";

            const auto pitches = publishedPitches (audio, sampleRate, blockSize);
            double worstCents = 0.0;
            const auto ok = settles (pitches, noteFrequency (note.midiNote), sampleRate, blockSize, worstCents);
            EXPECT_TRUE (ok) << "worst deviation " << worstCents << " cents";
            std::cout << "[ bass ] " << note.file << ", blocks of " << blockSize << ": worst "
                      << juce::String (worstCents, 1) << " cents after " << settleSeconds << " s" << std::endl;
            // The tally only feeds the printed summary; failures are reported by the EXPECT above.
            settled += ok ? 1 : 0;
        }

        std::cout << "[ bass ] blocks of " << blockSize << ": " << settled << " of " << std::size (bassNotes)
                  << " notes settle within " << toleranceCents << " cents" << std::endl;
    }
}
} // namespace
