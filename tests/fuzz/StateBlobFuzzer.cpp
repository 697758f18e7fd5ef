// Arbitrary bytes as a saved state (a host project, a preset file from
// someone else): setStateInformation must take or refuse them without
// crashing, and whatever it takes must sound finite and save again unchanged.

#include "FuzzCheck.h"
#include "TovakAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>

namespace
{
constexpr int blockSize = 64;

struct Harness
{
    Harness()
    {
        processor.prepareToPlay (48000.0, blockSize);
        processor.getStateInformation (defaultState);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TovakAudioProcessor processor;
    juce::MemoryBlock defaultState;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    long position = 0;
};

Harness& harness()
{
    static Harness instance;
    return instance;
}

void processOneBlock (Harness& h)
{
    for (int i = 0; i < blockSize; ++i, ++h.position)
    {
        const auto x = 0.8f * (float) std::sin (0.0072 * (double) h.position);
        h.buffer.setSample (0, i, x);
        h.buffer.setSample (1, i, x);
    }

    h.midi.clear();

    if (h.position % (blockSize * 8) == blockSize)
        h.midi.addEvent (juce::MidiMessage::noteOn (1, 40, 0.9f), 0);

    h.processor.processBlock (h.buffer, h.midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
        {
            const auto y = h.buffer.getSample (c, i);
            VELMORA_FUZZ_CHECK (std::isfinite (y));
            VELMORA_FUZZ_CHECK (std::abs (y) < 16.0f); // +24 dBFS
        }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& h = harness();

    // Each input starts from the same parameters.
    h.processor.setStateInformation (h.defaultState.getData(), (int) h.defaultState.getSize());
    h.processor.setStateInformation (data, (int) juce::jmin (size, (std::size_t) 1 << 24));

    for (int block = 0; block < 3; ++block)
        processOneBlock (h);

    // The recall of a snapshot that came in with the state is a user action away.
    h.processor.recallCognitiveSnapshot (h.processor.getActiveCognitiveSnapshot());
    processOneBlock (h);

    juce::MemoryBlock saved;
    h.processor.getStateInformation (saved);
    h.processor.setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock savedAgain;
    h.processor.getStateInformation (savedAgain);
    VELMORA_FUZZ_CHECK (saved == savedAgain);
    return 0;
}
