#pragma once

#include "engine/dsp/ModuleMath.h"
#include "engine/dsp/SettingRamp.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** A short stereo ambience: two damped delay lines fed into each other,
    read at four taps, with a high-passed wet signal added to the dry one.
    New settings are reached across the block, sample by sample: a new time
    moves the taps smoothly. Back from a silent mix, the lines start empty
    and fill with the input over resumeMilliseconds. */
class SpaceModule
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** 0..1, mix. */
    void setMix (float amount) noexcept;
    /** 12..650 ms, base delay time. */
    void setTime (float milliseconds) noexcept;
    /** 0..0.82, feedback. */
    void setFeedback (float amount) noexcept;
    /** 0..1, stereo width of input and feedback. */
    void setWidth (float amount) noexcept;
    /** 300..16000 Hz, damping low-pass in the loop (kept below 0.45 x the sample rate). */
    void setDamping (float hz) noexcept;
    /** 30..600 Hz, high-pass of the wet signal. */
    void setHighPass (float hz) noexcept;

    /** The delay line of a channel read 'delaySamples' behind the write position,
        linearly interpolated. */
    float readDelay (int channel, float delaySamples) const noexcept;

    /** Longest delay the line holds, in milliseconds. */
    static constexpr double maximumDelayMs = 750.0;
    /** How long the lines take to fill with the input when the module starts again. */
    static constexpr double resumeMilliseconds = 10.0;

    int getDelayLength() const noexcept { return delayBuffer.getNumSamples(); }
    int getDelayChannels() const noexcept { return delayBuffer.getNumChannels(); }
    int getWriteIndex() const noexcept { return writeIndex; }

private:
    float mix = 0.0f;
    float timeMs = 92.0f;
    float feedback = 0.28f;
    float width = 0.8f;
    float dampingHz = 4200.0f;
    float highPassHz = 130.0f;

    juce::AudioBuffer<float> delayBuffer;
    std::array<float, 2> lineState {};
    std::array<float, 2> wetHighPass {};
    double sampleRate = 44100.0;
    int writeIndex = 0;
    // Across each block: the time (samples), feedback, width and mix.
    SettingRamp timeRamp, feedbackRamp, widthRamp, mixRamp;
    module_math::LineIntake intake;
};
