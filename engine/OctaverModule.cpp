/*
 * Adds a sine voice that follows a pitch input to up to two channels. Per sample, the frequency
 * glides toward pitch times ratio, an amplitude moves toward pitchAmount while the gate is open
 * and the target is in range, and a peak envelope tracks the input; the voice is their product.
 * process runs in chunks of 64: these serial followers fill stack arrays, renderSine turns them
 * into samples, and the one voice is added to every channel. All four follower values carry over
 * between blocks.
 */
#include "OctaverModule.h"
#include "FastMath.h"
#include "ModuleMath.h"

void OctaverModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = juce::jmax (spec.sampleRate, 1.0);
    reset();
}

void OctaverModule::reset() noexcept
{
    phase = 0.0;
    // Starting frequency that the first glide departs from.
    frequency = 55.0f;
    envelope = 0.0f;
    amplitude = 0.0f;
}

void OctaverModule::setPitch (const PitchInput& input) noexcept
{
    pitchHz = juce::jlimit (0.0f, 2000.0f, input.pitchHz);
    pitchAmount = juce::jlimit (0.0f, 1.0f, input.pitchAmount);
    gate = input.gate;
}

void OctaverModule::setLevel (float newLevel) noexcept     { level = juce::jlimit (0.0f, 1.0f, newLevel); }
void OctaverModule::setGain (float newGain) noexcept       { gain = juce::jlimit (0.0f, 2.0f, newGain); }
void OctaverModule::setRatio (float newRatio) noexcept     { ratio = juce::jlimit (0.25f, 2.0f, newRatio); }
void OctaverModule::setRelease (float milliseconds) noexcept { releaseMs = juce::jlimit (10.0f, 600.0f, milliseconds); }

namespace
{
// Samples per pass: the serial followers and the vectorised sine trade their
// values through stack arrays of this length.
constexpr int chunkLength = 64;

// The sine of 'length' samples at their phases, scaled by each sample's level
// envelope and gate amplitude: no state, so the compiler vectorises it.
VELMORA_AVX2_CLONES void renderSine (const double* phases, const float* envelopes, const float* amplitudes,
                                     float outputScale, float* output, int length) noexcept
{
    float angles[chunkLength];

    for (int i = 0; i < length; ++i)
        angles[i] = (float) phases[i];

    for (int i = 0; i < length; ++i)
        output[i] = fast_math::sin (angles[i]) * envelopes[i] * amplitudes[i] * outputScale;
}
} // namespace

void OctaverModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);

    if (numSamples < 1 || numChannels < 1 || level <= 0.00001f)
        return;

    const auto target = pitchHz * ratio;
    // A target below lowestFrequency silences the voice even with the gate open; the frequency
    // still glides toward the clamped target, so a later note starts from there.
    const auto active = gate && target >= lowestFrequency;
    const auto glideTarget = juce::jlimit (lowestFrequency, highestFrequency, target);
    const auto gateTarget = active ? pitchAmount : 0.0f;

    const auto attack = module_math::timeFactor (2.0, sampleRate);
    const auto release = module_math::timeFactor (releaseMs, sampleRate);
    // timeFactor is the share kept per sample, so one minus it is the share of the gap closed each
    // sample.
    const auto glide = 1.0f - module_math::timeFactor (18.0, sampleRate);
    // The voice fades in with a 4 ms time and out with a 35 ms one.
    const auto gateSpeed = 1.0f - module_math::timeFactor (active ? 4.0 : 35.0, sampleRate);
    const auto outputScale = gain * level;
    const auto phasePerHz = juce::MathConstants<double>::twoPi / sampleRate;

    auto* channels = buffer.getArrayOfWritePointers();

    double phases[chunkLength];
    float envelopes[chunkLength];
    float amplitudes[chunkLength];
    float voice[chunkLength];

    // The followers run in locals: the channel reads could alias the members.
    auto env = envelope;
    auto freq = frequency;
    auto amp = amplitude;
    auto ph = phase;

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const auto length = juce::jmin (chunkLength, numSamples - start);

        for (int i = 0; i < length; ++i)
        {
            env = module_math::followPeak (env, module_math::monoMagnitude (channels, numChannels, start + i), attack, release);
            freq += (glideTarget - freq) * glide;
            amp += (gateTarget - amp) * gateSpeed;

            // The phase is stored before it advances, so each chunk continues where the last one
            // ended.
            phases[i] = ph;
            envelopes[i] = env;
            amplitudes[i] = amp;
            ph = module_math::wrapPhase (ph + phasePerHz * freq);
        }

        renderSine (phases, envelopes, amplitudes, outputScale, voice, length);

        // The voice is mono: the same samples go to every channel.
        for (int c = 0; c < numChannels; ++c)
        {
            auto* samples = channels[c] + start;

            for (int i = 0; i < length; ++i)
                samples[i] += voice[i];
        }
    }

    // Written back once, after the last chunk, for the next block.
    envelope = env;
    frequency = freq;
    amplitude = amp;
    phase = ph;
}
