#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "NoiseGenerator.h"

/** A small bass synthesiser voice: sine, naive saw and sub-octave sine, a
    personality colouring, tanh drive, a fixed ADSR and a resonant low-pass.
    It reads its controls from the processor's parameters once per block. */
class VaskVoice : public juce::SynthesiserVoice
{
public:
    explicit VaskVoice (juce::AudioProcessorValueTreeState& parameters);
    ~VaskVoice() override = default;

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newValue) override;
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& out, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    /** Called by prepareToPlay for every voice. */
    void prepare (double newSampleRate, int samplesPerBlock);

    double getFrequency() const noexcept { return frequency; }

    /** Frequency in Hz of a MIDI note number (A4 = note 69 = 440 Hz). */
    static double noteFrequency (double midiNote) noexcept;

    /** The note that the wheel bends to: +-2 semitones, truncated to whole notes. */
    static int bentNote (int note, int wheelValue) noexcept;

    /** The filter cutoff used for a block: the tone control (x1.5 for OLVANTE),
        kept below 0.45 x the sample rate so the filter stays stable. */
    static float blockCutoff (float toneHz, int character, double sampleRate) noexcept;

private:
    juce::AudioProcessorValueTreeState& parameters;
    std::atomic<float>* character = nullptr;
    std::atomic<float>* grit = nullptr;
    std::atomic<float>* soul = nullptr;
    std::atomic<float>* chaos = nullptr;
    std::atomic<float>* power = nullptr;
    std::atomic<float>* cutoff = nullptr;

    juce::ADSR adsr;
    juce::ADSR::Parameters adsrParameters;
    // States of the resonant low-pass (a topology-preserving state variable
    // filter, inline; its coefficients are made once per block).
    float lowpassS1 = 0.0f, lowpassS2 = 0.0f;
    NoiseGenerator random;
    double phase = 0.0;
    double subPhase = 0.0;
    double frequency = 55.0;
    double sampleRate = 44100.0;
    float velocity = 0.0f;
    float noise = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VaskVoice)
};
