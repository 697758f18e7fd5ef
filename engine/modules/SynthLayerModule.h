#pragma once

#include "engine/dsp/SettingRamp.h"
#include "engine/modules/PitchInput.h"

#include <juce_dsp/juce_dsp.h>

/** A pitch-tracked synth voice added to the bass: a blend of sine and a
    band-limited saw plus an octave-up sine, through a one-pole low-pass,
    following the played level and sounding only while the note is valid.
    A new level, waveform or cutoff is reached across the block. */
class SynthLayerModule
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Pitch 0..4000 Hz, amount 0..1 and the note-valid gate. */
    void setPitch (const PitchInput& input) noexcept;
    /** 0..1, output level. */
    void setLevel (float newLevel) noexcept;
    /** 0.25..4, frequency ratio to the tracked pitch. */
    void setRatio (float newRatio) noexcept;
    /** 0..1, blend from sine (0) to saw (1). */
    void setSaw (float amount) noexcept;
    /** 0..1, level of the octave-up sine. */
    void setSecondHarmonic (float amount) noexcept;
    /** 80..12000 Hz, output low-pass cutoff (kept below 0.45 x the sample rate). */
    void setLowPass (float hz) noexcept;
    /** 10..800 ms, release of the level follower. */
    void setRelease (float milliseconds) noexcept;

    /** The polyBLEP step correction at saw position t (0..1) for a phase
        increment dt (cycles per sample); subtracted from 2t - 1. */
    static float polyBlep (float t, float dt) noexcept;

    static constexpr float lowestFrequency = 12.0f;

    double getPhase() const noexcept { return phase; }
    float getFrequency() const noexcept { return frequency; }
    float getEnvelope() const noexcept { return envelope; }
    float getAmplitude() const noexcept { return amplitude; }

private:
    float pitchHz = 0.0f;
    float pitchAmount = 0.0f;
    float level = 0.0f;
    float ratio = 1.0f;
    float saw = 0.2f;
    float secondHarmonic = 0.12f;
    float lowPassHz = 1800.0f;
    float releaseMs = 90.0f;
    bool gate = false;

    double sampleRate = 44100.0;
    double phase = 0.0;
    float frequency = 55.0f;
    float envelope = 0.0f;
    float amplitude = 0.0f;
    float lowPassState = 0.0f;
    // Across each block: the level, the waveform and the low-pass factor.
    SettingRamp levelRamp, sawRamp, secondHarmonicRamp, lowPassFactor;
};
