#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** The processor's synthesiser: JUCE's, with a voice-stealing search that
    keeps to fixed storage.

    JUCE's own search empties a member array (which hands its storage back to
    the heap) and grows it again on every steal, so a thirteenth note would
    allocate on the audio thread. This one applies the same rules to a fixed
    array of at most maxVoices voices. */
class VaskSynthesiser : public juce::Synthesiser
{
public:
    static constexpr int maxVoices = 32;

protected:
    /** Renders the sounding voices chunk by chunk, their low-passes side by
        side; the same samples as rendering them one after another. */
    void renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                              int midiChannel, int midiNoteNumber) const override;
};
