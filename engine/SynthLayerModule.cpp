/*
 * Adds a pitched oscillator layer that follows the pitch given to setPitch and the loudness of the
 * input buffer. process works in chunks of 64 samples. A serial loop advances the envelope
 * follower, the frequency glide, the gate amplitude and the phase, then renderOscillator computes
 * the waveform from those per-sample values with no state of its own. A serial one-pole low-pass
 * and level are applied to the result, which is then added to up to two channels. The followers
 * live in members between blocks and in locals during a block, so reset or prepare must run before
 * the first process.
 */
#include "SynthLayerModule.h"
#include "FastMath.h"
#include "ModuleMath.h"

void SynthLayerModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = juce::jmax (spec.sampleRate, 1.0);
    reset();
}

void SynthLayerModule::reset() noexcept
{
    phase = 0.0;
    frequency = 55.0f;
    envelope = 0.0f;
    amplitude = 0.0f;
    lowPassState = 0.0f;
}

void SynthLayerModule::setPitch (const PitchInput& input) noexcept
{
    pitchHz = juce::jlimit (0.0f, 4000.0f, input.pitchHz);
    pitchAmount = juce::jlimit (0.0f, 1.0f, input.pitchAmount);
    gate = input.gate;
}

void SynthLayerModule::setLevel (float newLevel) noexcept          { level = juce::jlimit (0.0f, 1.0f, newLevel); }
void SynthLayerModule::setRatio (float newRatio) noexcept          { ratio = juce::jlimit (0.25f, 4.0f, newRatio); }
void SynthLayerModule::setSaw (float amount) noexcept              { saw = juce::jlimit (0.0f, 1.0f, amount); }
void SynthLayerModule::setSecondHarmonic (float amount) noexcept   { secondHarmonic = juce::jlimit (0.0f, 1.0f, amount); }
void SynthLayerModule::setLowPass (float hz) noexcept              { lowPassHz = juce::jlimit (80.0f, 12000.0f, hz); }
void SynthLayerModule::setRelease (float milliseconds) noexcept    { releaseMs = juce::jlimit (10.0f, 800.0f, milliseconds); }

// The polynomial step correction subtracted from the naive saw near its wrap. For example, with dt
// 0.01 and t 0.005, rising is 0.5 and afterStep is -0.25, so the saw value -0.99 becomes -0.74.
float SynthLayerModule::polyBlep (float t, float dt) noexcept
{
    // Both corrections are computed and one is kept, without branches, so the
    // oscillator loop that calls this vectorises.
    const auto d = juce::jmin (dt, 0.45f);
    // Capping d below 0.5 keeps the regions t < d and t > 1 - d apart, so one sample never takes
    // both corrections.
    const auto rising = t / d;
    const auto falling = (t - 1.0f) / d;
    const auto afterStep = rising + rising - rising * rising - 1.0f;
    const auto beforeStep = falling * falling + falling + falling + 1.0f;
    const auto correction = t < d ? afterStep : (t > 1.0f - d ? beforeStep : 0.0f);
    // d is dt when dt is below 0.45: d <= 0 also covers dt < 0.
    return d <= 0.0f ? 0.0f : correction;
}

namespace
{
// Samples per pass: the serial followers and the vectorised oscillator trade
// their values through stack arrays of this length.
constexpr int chunkLength = 64;

// Per-block constants shared by every sample of renderOscillator.
struct Oscillator
{
    double sampleRate;
    float nyquistGuard, harmonicFadeWidth, saw, secondHarmonic;
};

// The oscillator of 'length' samples from each sample's phase, frequency,
// level envelope and gate amplitude: no state, so the compiler vectorises it.
VELMORA_AVX2_CLONES void renderOscillator (const double* phases, const float* frequencies, const float* envelopes,
                                           const float* amplitudes, float* output, int length, const Oscillator& o) noexcept
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    float angles[chunkLength];
    float doubledAngles[chunkLength];
    float turns[chunkLength];
    float steps[chunkLength];

    // The phase is kept in double: its conversions get a loop of their own.
    for (int i = 0; i < length; ++i)
    {
        angles[i] = (float) phases[i];
        doubledAngles[i] = (float) (2.0 * phases[i]);
        // Phase in radians becomes turns in 0..1 for the saw, and steps holds cycles per sample.
        turns[i] = (float) (phases[i] / twoPi);
        steps[i] = (float) (frequencies[i] / o.sampleRate);
    }

    for (int i = 0; i < length; ++i)
    {
        const auto frequency = frequencies[i];
        const auto sine = fast_math::sin (angles[i]);
        const auto t = turns[i];
        const auto bandLimitedSaw = (2.0f * t - 1.0f) - SynthLayerModule::polyBlep (t, steps[i]);
        const auto octaveUp = fast_math::sin (doubledAngles[i]);
        // The octave harmonic fades out as 2f nears the guard. At 48 kHz the guard is 21600 and
        // the width 4752, so the harmonic is full below 8424 Hz and gone above 10800 Hz.
        const auto fade = juce::jlimit (0.0f, 1.0f, (o.nyquistGuard - 2.0f * frequency) / o.harmonicFadeWidth);
        const auto osc = sine + (bandLimitedSaw - sine) * o.saw + octaveUp * o.secondHarmonic * fade * 0.35f;
        output[i] = osc * envelopes[i] * amplitudes[i];
    }
}
} // namespace

void SynthLayerModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);

    // With the level near zero nothing runs: phase, glide and envelopes hold until the level
    // returns.
    if (numSamples < 1 || numChannels < 1 || level <= 0.00001f)
        return;

    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    const auto nyquistGuard = (float) (0.45 * sampleRate);
    const auto target = pitchHz * ratio;
    // When inactive, the frequency still glides toward the clamped target while the amplitude
    // falls to 0. The jmax keeps the jlimit bounds ordered when the guard falls below
    // lowestFrequency.
    const auto active = gate && target >= lowestFrequency;
    const auto glideTarget = juce::jlimit (lowestFrequency, juce::jmax (lowestFrequency, nyquistGuard), target);
    const auto gateTarget = active ? pitchAmount : 0.0f;

    const auto attack = module_math::timeFactor (3.5, sampleRate);
    const auto release = module_math::timeFactor (releaseMs, sampleRate);
    const auto glide = 1.0f - module_math::timeFactor (14.0, sampleRate);
    // Per block, the gate amplitude rises with a 3 ms time and falls with a 45 ms time.
    const auto gateSpeed = 1.0f - module_math::timeFactor (active ? 3.0 : 45.0, sampleRate);
    const auto lowPass = module_math::onePoleFactor (juce::jmin (lowPassHz, nyquistGuard), sampleRate);
    // The floor of 1 keeps the fade's division finite at very low sample rates.
    const auto harmonicFadeWidth = juce::jmax (nyquistGuard * 0.22f, 1.0f);

    const Oscillator oscillator { sampleRate, nyquistGuard, harmonicFadeWidth, saw, secondHarmonic };
    auto* channels = buffer.getArrayOfWritePointers();

    double phases[chunkLength];
    float frequencies[chunkLength];
    float envelopes[chunkLength];
    float amplitudes[chunkLength];
    float voice[chunkLength];

    // The followers run in locals: the channel reads could alias the members.
    auto env = envelope;
    auto freq = frequency;
    auto amp = amplitude;
    auto ph = phase;
    auto smoothed = lowPassState;

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const auto length = juce::jmin (chunkLength, numSamples - start);

        for (int i = 0; i < length; ++i)
        {
            // The follower reads the chunk's samples before this chunk's voice is added to them,
            // so it tracks the input and not the layer itself.
            env = module_math::followPeak (env, module_math::monoMagnitude (channels, numChannels, start + i), attack, release);
            freq += (glideTarget - freq) * glide;
            amp += (gateTarget - amp) * gateSpeed;

            // Each sample is given the phase before its own step; the advanced value goes to the
            // next sample.
            phases[i] = ph;
            frequencies[i] = freq;
            envelopes[i] = env;
            amplitudes[i] = amp;
            ph = module_math::wrapPhase (ph + twoPi * freq / sampleRate);
        }

        renderOscillator (phases, frequencies, envelopes, amplitudes, voice, length, oscillator);

        for (int i = 0; i < length; ++i)
        {
            // The low-pass depends on its previous output, so it stays serial outside
            // renderOscillator.
            smoothed += (voice[i] - smoothed) * lowPass;
            voice[i] = smoothed * level;
        }

        for (int c = 0; c < numChannels; ++c)
        {
            auto* samples = channels[c] + start;

            for (int i = 0; i < length; ++i)
                samples[i] += voice[i];
        }
    }

    envelope = env;
    frequency = freq;
    amplitude = amp;
    phase = ph;
    lowPassState = smoothed;
}
