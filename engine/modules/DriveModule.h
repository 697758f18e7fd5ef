#pragma once

#include "engine/dsp/SettingRamp.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** Saturation with a band split: a clean low band below the split plus a
    saturated high band, blended with full-band saturation, an optional
    second (harder) stage, a wet/dry mix and a 4.5 Hz DC blocker. New
    settings are reached across the block. At a silent mix it hands over to
    the dry input in handoverSeconds before it stops, and back when it
    starts again. */
class DriveModule
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** 1..32, input gain of both saturators. */
    void setDrive (float gain) noexcept;
    /** 0..1, amount of the second saturation stage. */
    void setCharacter (float amount) noexcept;
    /** 0..1, wet/dry mix. */
    void setMix (float amount) noexcept;
    /** 0..1, 0 = full-band saturation, 1 = clean lows plus saturated highs. */
    void setBlend (float amount) noexcept;
    /** 45..500 Hz, split low-pass frequency. */
    void setSplitFrequency (float hz) noexcept;
    /** 0..2, gain of the wet signal. */
    void setOutputGain (float gain) noexcept;

    /** How long the module takes to hand over to the dry input, and back. */
    static constexpr double handoverSeconds = 0.01;

    float getSplitLowState (int channel) const noexcept { return splitLowState[(size_t) channel]; }
    float getDcOutState (int channel) const noexcept { return dcOut[(size_t) channel]; }

private:
    float driveGain = 2.0f;
    float character = 0.0f;
    float mix = 0.0f;
    float blendAmount = 1.0f;
    float splitFrequency = 140.0f;
    float outputGain = 1.0f;

    std::array<float, 2> splitLowState {};
    std::array<float, 2> dcIn {};
    std::array<float, 2> dcOut {};
    double sampleRate = 44100.0;
    // Across each block: drive, character, blend, output gain and mix.
    SettingRamp driveRamp, characterRamp, blendRamp, outputGainRamp, mixRamp;
    float dryShare = 0.0f; // 0 the module's output, 1 the dry input
    bool idle = false;     // passing the input through untouched
};
