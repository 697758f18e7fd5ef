#pragma once

#include "engine/dsp/ModuleMath.h"

/** The per-sample followers of the pitch-tracked oscillators (octaver, synth
    layer): a peak follower of the played level, the frequency gliding to its
    target, the gate amplitude and the oscillator phase in radians. They run
    serially over a chunk of samples and leave each sample's values in arrays,
    so that the oscillator itself can be computed in a vectorised pass. */
namespace pitch_followers
{
/** Samples per chunk: the arrays the followers fill live on the stack. */
constexpr int chunkLength = 64;

struct State
{
    float envelope, frequency, amplitude;
    double phase;
};

struct Speeds
{
    float attack, release;    // peak follower factors
    float glideTarget, glide; // frequency target and per-sample share of the way
    float gateTarget, gateSpeed;
};

/** The speeds from time constants in milliseconds: the follower's attack and
    release, the glide's and the gate's. */
inline Speeds speedsFor (double attackMs, double releaseMs, double glideMs, float glideTarget, double gateMs,
                         float gateTarget, double sampleRate) noexcept
{
    return { module_math::timeFactor (attackMs, sampleRate),
             module_math::timeFactor (releaseMs, sampleRate),
             glideTarget,
             1.0f - module_math::timeFactor (glideMs, sampleRate),
             gateTarget,
             1.0f - module_math::timeFactor (gateMs, sampleRate) };
}

struct Chunk
{
    double phases[chunkLength];   // before each sample's step
    float frequencies[chunkLength];
    float envelopes[chunkLength];
    float amplitudes[chunkLength];
};

/** Runs the followers over 'length' (<= chunkLength) samples of the channels
    from 'start'. 'phaseStep (frequency)' gives a sample's phase increment. */
template <typename PhaseStep>
inline void follow (State& state, const Speeds& speeds, const float* const* channels, int numChannels, int start, int length,
                    PhaseStep phaseStep, Chunk& out) noexcept
{
    // In locals: the channel reads could alias a state kept in memory.
    auto envelope = state.envelope;
    auto frequency = state.frequency;
    auto amplitude = state.amplitude;
    auto phase = state.phase;

    for (int i = 0; i < length; ++i)
    {
        envelope = module_math::followPeak (envelope, module_math::monoMagnitude (channels, numChannels, start + i),
                                            speeds.attack, speeds.release);
        frequency += (speeds.glideTarget - frequency) * speeds.glide;
        amplitude += (speeds.gateTarget - amplitude) * speeds.gateSpeed;

        out.phases[i] = phase;
        out.frequencies[i] = frequency;
        out.envelopes[i] = envelope;
        out.amplitudes[i] = amplitude;
        phase = module_math::wrapPhase (phase + phaseStep (frequency));
    }

    state = { envelope, frequency, amplitude, phase };
}

/** Adds 'length' samples of 'voice' to each channel from 'start'. */
inline void addToChannels (float* const* channels, int numChannels, int start, const float* voice, int length) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = channels[c] + start;

        for (int i = 0; i < length; ++i)
            samples[i] += voice[i];
    }
}
} // namespace pitch_followers
