#pragma once

#include "engine/dsp/ModuleMath.h"
#include "engine/dsp/SettingRamp.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** Chorus on the content above a split frequency only: the highs run through
    an LFO-modulated delay (phase-spread between the channels), the lows are
    blended toward mono, so the fundamental stays centred and unmodulated.
    New settings are reached across the block, sample by sample. Back from a
    silent mix, the delay line starts empty and fills with the input over
    resumeMilliseconds. */
class ChorusModule
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** 0.03..8 Hz, LFO rate. */
    void setRate (float hz) noexcept;
    /** 0..20 ms, modulation depth. */
    void setDepth (float milliseconds) noexcept;
    /** 1..28 ms, centre delay. */
    void setCentreDelay (float milliseconds) noexcept;
    /** 0..1, mix. */
    void setMix (float amount) noexcept;
    /** 0..1, LFO phase spread between the channels. */
    void setWidth (float amount) noexcept;
    /** 45..500 Hz, low/high split frequency. */
    void setSplit (float hz) noexcept;

    /** The delay line of a channel read 'delaySamples' behind the write position,
        linearly interpolated. */
    float readDelay (int channel, float delaySamples) const noexcept;

    /** Longest delay the line holds, in milliseconds. */
    static constexpr double maximumDelayMs = 50.0;
    /** How long the line takes to fill with the input when the module starts again. */
    static constexpr double resumeMilliseconds = 5.0;

    int getDelayLength() const noexcept { return delayBuffer.getNumSamples(); }
    int getDelayChannels() const noexcept { return delayBuffer.getNumChannels(); }
    int getWriteIndex() const noexcept { return writeIndex; }
    double getLfoPhase() const noexcept { return lfoPhase; }

private:
    float rateHz = 0.32f;
    float depthMs = 3.8f;
    float centreDelayMs = 11.0f;
    float mix = 0.0f;
    float width = 0.75f;
    float splitHz = 150.0f;

    juce::AudioBuffer<float> delayBuffer;
    std::array<float, 2> splitLowState {};
    double sampleRate = 44100.0;
    double lfoPhase = 0.0;
    int writeIndex = 0;
    // Across each block: the LFO's step (radians per sample), the depth and
    // centre delay (samples), the phase spread and the mix.
    SettingRamp incrementRamp, depthRamp, centreRamp, widthRamp, mixRamp;
    module_math::LineIntake intake;
};
