#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/synth/NoiseGenerator.h"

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

    /** Samples rendered per pass. The recurrences (envelope, phases, noise, the
        low-pass) run one sample after another over a chunk; the waveforms, the
        personality and the soft clip, which depend only on those values, are
        computed over the whole chunk in loops the compiler vectorises. */
    static constexpr int chunkLength = 64;

    struct Chunk
    {
        float envelope[chunkLength];
        float phase[chunkLength];    // the note's phase, 0..2 pi
        float saw[chunkLength];      // the rising saw, -1..1
        float subPhase[chunkLength]; // the sub octave's phase, 0..2 pi
        float noise[chunkLength];
        float output[chunkLength];   // the tone, then (after the low-pass) the voice's samples
    };

    // The steps of renderNextBlock. The synthesiser runs them itself for all
    // its sounding voices, so that their low-passes (a chain of dependent
    // operations per sample) run side by side in vector lanes.

    /** Reads the controls and makes the coefficients of a block. */
    void beginBlock() noexcept;
    /** The tone of the next 'length' (at most chunkLength) samples before the
        low-pass; returns how many of them the note lasts (fewer where its
        envelope ends, see chunkEndsTheNote). */
    int renderTone (int length) noexcept;
    /** The low-pass and the gains over the first 'count' samples of the chunk. */
    void filterChunk (int count) noexcept;
    /** filterChunk for several voices at once; the same results. */
    static void filterChunks (VaskVoice* const* voices, int voiceCount, int count) noexcept;
    /** Adds the chunk's samples to every channel of the buffer. */
    void addChunk (juce::AudioBuffer<float>& out, int startSample, int count) const noexcept;
    bool chunkEndsTheNote() const noexcept { return chunkEndsNote; }
    /** Frees the voice if its note ended in this chunk. */
    void endChunk() noexcept;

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

    // What a block's controls make, for its chunks.
    struct BlockSettings
    {
        int personality = 0;
        float grit = 0.0f, chaos = 0.0f, soul = 0.0f;
        float g = 0.0f, r2 = 0.0f, h = 0.0f;
        float outGain = 0.0f, subGain = 0.0f;
        double phaseStep = 0.0, subStep = 0.0;
    };

    BlockSettings block;
    Chunk chunk;
    bool chunkEndsNote = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VaskVoice)
};
