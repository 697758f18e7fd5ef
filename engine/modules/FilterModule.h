#pragma once

#include "engine/dsp/ModuleMath.h"
#include "engine/dsp/SettingRamp.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** Envelope filter (auto-wah): the level of the input sweeps the cutoff of a
    state-variable band-pass (or low-pass) between a lowest and a highest
    frequency on an exponential scale, recomputed every 8 samples. New
    settings are reached across the block: the mix sample by sample, the sweep
    and the resonance at each recomputation. */
class FilterModule
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** 0..1, sweep position without envelope. */
    void setBase (float position) noexcept;
    /** -1..1, sweep depth; negative values sweep downward. */
    void setDepth (float amount) noexcept;
    /** 0.25..24, envelope sensitivity. */
    void setSensitivity (float amount) noexcept;
    /** 0..1, resonance control. */
    void setResonance (float amount) noexcept;
    /** 0..1, wet/dry mix. */
    void setMix (float amount) noexcept;
    /** Sweep range in Hz: the lowest clamped to 30..5000, then the highest to (lowest + 20)..12000. */
    void setRange (float lowestHz, float highestHz) noexcept;
    /** 0 low-pass, 1 (or any other value) band-pass. */
    void setType (int mode) noexcept;

    /** Samples between two cutoff updates. */
    static constexpr int updateInterval = 8;

    float getMinFrequency() const noexcept { return minFrequency; }
    float getMaxFrequency() const noexcept { return maxFrequency; }
    float getCutoffHz() const noexcept { return cutoffHz; }
    float getEnvelope() const noexcept { return envelope; }

    /** The cutoff for an envelope value: lowest x (highest / lowest) ^ position,
        with the highest limited to 0.45 x the sample rate. */
    float cutoffForEnvelope (float envelopeValue) const noexcept;

private:
    /** Where and how far the envelope sweeps the cutoff. */
    struct Sweep
    {
        float base, depth, sensitivity, lowest, highest;
    };

    float cutoffFor (float envelopeValue, const Sweep& sweep) const noexcept;

    /** The state-variable filter's coefficients (topology-preserving
        transform) for the current cutoff and resonance; the cutoff's own one
        only when it has moved. */
    void updateCoefficients (bool cutoffMoved) noexcept;

    float base = 0.25f;
    float depth = 0.55f;
    float sensitivity = 4.0f;
    float resonance = 0.45f;
    float mix = 0.0f;
    float minFrequency = 90.0f;
    float maxFrequency = 2200.0f;
    int filterMode = 1;

    // The state-variable filter, one state pair per channel sharing one set
    // of coefficients; the cutoff and resonance start as a fresh
    // juce::dsp::StateVariableTPTFilter's.
    std::array<float, 2> integrator1 {}, integrator2 {};
    float cutoffHz = 1000.0f;
    float filterResonance = 0.70710678f;
    module_math::StateVariableCoefficients filter { 0.0f, 0.0f, 0.0f };
    double sampleRate = 44100.0;
    float envelope = 0.0f;
    int updateCountdown = 0;
    // Across each block: the sweep, the resonance and the mix.
    SettingRamp baseRamp, depthRamp, sensitivityRamp, lowestRamp, highestRamp, resonanceRamp, mixRamp;
};
