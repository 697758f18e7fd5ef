#pragma once

#include "engine/dsp/SettingRamp.h"
#include "engine/modules/PitchInput.h"

#include <juce_dsp/juce_dsp.h>

/** Adds a sine at the tracked pitch times an octave ratio, following the
    played level and sounding only while the note is valid. The dry signal
    passes unchanged; the same sine is added to the first two channels. A new
    level or gain is reached across the block. */
class OctaverModule
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Pitch 0..2000 Hz, amount 0..1 and the note-valid gate. */
    void setPitch (const PitchInput& input) noexcept;
    /** 0..1, output level. */
    void setLevel (float newLevel) noexcept;
    /** 0..2, output gain. */
    void setGain (float newGain) noexcept;
    /** 0.25..2, frequency ratio to the tracked pitch. */
    void setRatio (float newRatio) noexcept;
    /** 10..600 ms, release of the level follower. */
    void setRelease (float milliseconds) noexcept;

    static constexpr float lowestFrequency = 12.0f;
    static constexpr float highestFrequency = 1000.0f;

    double getPhase() const noexcept { return phase; }
    float getFrequency() const noexcept { return frequency; }
    float getEnvelope() const noexcept { return envelope; }
    float getAmplitude() const noexcept { return amplitude; }

private:
    float pitchHz = 0.0f;
    float pitchAmount = 0.0f;
    float level = 0.0f;
    float gain = 0.8f;
    float ratio = 0.5f;
    float releaseMs = 110.0f;
    bool gate = false;

    double sampleRate = 44100.0;
    double phase = 0.0;
    float frequency = 55.0f;
    float envelope = 0.0f;
    float amplitude = 0.0f;
    SettingRamp outputScale; // gain x level, across each block
};
