#pragma once

#include "tests/TestHelpers.h"

#include <vector>

/** Plays recordings through the whole processor and reads the published pitch. */
namespace pitch_measure
{
inline double noteFrequency (int midiNote)
{
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

/** Cents between a published value and the true pitch; a huge number when nothing is published. */
inline double centsOff (double frequency, double reference)
{
    return frequency > 0.0 ? std::abs (1200.0 * std::log2 (frequency / reference)) : 1.0e9;
}

/** Plays a recording (channel 0, copied to both inputs) through processBlock in
    blocks of 'blockSize' and returns the published pitch after every block;
    the value at index i holds after input sample (i + 1) x blockSize. */
inline std::vector<float> publishedPitches (const juce::AudioBuffer<float>& audio, double sampleRate, int blockSize,
                                            float tracking = 0.68f)
{
    TovakAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    testing_helpers::setRaw (processor, "tracking", tracking);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> pitches;

    for (int start = 0; start + blockSize <= audio.getNumSamples(); start += blockSize)
    {
        block.copyFrom (0, 0, audio, 0, start, blockSize);
        block.copyFrom (1, 0, audio, 0, start, blockSize);
        processor.processBlock (block, midi);
        pitches.push_back (processor.detectedPitchHz.load());
    }

    return pitches;
}
} // namespace pitch_measure
