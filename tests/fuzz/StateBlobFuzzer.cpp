// Arbitrary bytes as a saved state (a host project, a preset file from
// someone else): setStateInformation must take or refuse them without
// crashing, and whatever it takes must sound finite and bounded and save a
// state that another instance loads and saves again unchanged, also once the
// player has captured every snapshot slot over it.

#include "engine/processor/TovakAudioProcessor.h"
#include "tests/OutputBound.h"
#include "tests/fuzz/FuzzCheck.h"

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
    TovakAudioProcessor reloaded; // a second instance, as a host opening the saved project
    juce::MemoryBlock defaultState;
    float trimGain = 1.0f; // the largest the trims have set since the signal started
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    long position = 0;
};

// thread_local, not static: exit() destroys its thread's objects before any
// static one. JUCE's leak detector counts each class in a static made with
// the class's first object, so the counts of what the first state with a
// custom cabinet makes (its convolution, the loader thread) come after a
// static harness, are destroyed before it and report its objects as leaked.
// libFuzzer calls this function, and exit(), on the main thread.
Harness& harness()
{
    thread_local Harness instance;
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

    h.trimGain = juce::jmax (h.trimGain, output_bound::deliberateTrimGain (h.processor.getValueTreeState()));
    h.processor.processBlock (h.buffer, h.midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
        {
            const auto y = h.buffer.getSample (c, i);
            VELMORA_FUZZ_CHECK (std::isfinite (y));
            // Below +24 dBFS once the gain the input and output trims add above
            // 0 dB is divided out (output_bound: the same promise the sweep test checks).
            VELMORA_FUZZ_CHECK (std::abs (y) / h.trimGain < output_bound::runawayLevel);
        }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& h = harness();

    // Each input starts from the same parameters and silence: a tail left by
    // the trims of an earlier input would be measured against this one's.
    h.processor.setStateInformation (h.defaultState.getData(), (int) h.defaultState.getSize());
    h.processor.prepareToPlay (48000.0, blockSize);
    h.trimGain = 1.0f;
    h.processor.setStateInformation (data, (int) juce::jmin (size, (std::size_t) 1 << 24));

    juce::MemoryBlock loaded;
    h.processor.getStateInformation (loaded);
    const auto refused = loaded == h.defaultState;

    for (int block = 0; block < 3; ++block)
        processOneBlock (h);

    // The recall of a snapshot that came in with the state is a user action away.
    h.processor.recallCognitiveSnapshot (h.processor.getActiveCognitiveSnapshot());
    processOneBlock (h);

    // What the processor saves, another instance takes whole: refused, it
    // would save the state it had before.
    juce::MemoryBlock saved;
    h.processor.getStateInformation (saved);
    h.reloaded.setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock savedAgain;
    h.reloaded.getStateInformation (savedAgain);
    VELMORA_FUZZ_CHECK (saved == savedAgain);

    // The player may then capture every slot over what came in: that state
    // too loads whole into a fresh instance. A refused input left the
    // default state, whose captures every other such input would repeat.
    if (refused)
        return 0;

    for (int slot = 0; slot < TovakAudioProcessor::numSnapshotSlots; ++slot)
        h.processor.captureCognitiveSnapshot (slot);

    juce::MemoryBlock captured, capturedAgain;
    h.processor.getStateInformation (captured);
    TovakAudioProcessor fresh;
    fresh.setStateInformation (captured.getData(), (int) captured.getSize());
    fresh.getStateInformation (capturedAgain);
    VELMORA_FUZZ_CHECK (captured == capturedAgain);
    return 0;
}
