/*
 * Adds a pitch-following sine onto the input in chunks of pitch_followers::chunkLength samples.
 * For each chunk, the serial followers first fill arrays of level envelope, gliding frequency,
 * gate amplitude and phase. A separate stateless pass then renders the sine from those arrays,
 * scaled by the ramped gain x level, and the result is added to the first two channels. The
 * follower state is copied into a local State for the block and stored back at its end, so it
 * carries across blocks.
 */
#include "engine/modules/OctaverModule.h"
#include "engine/dsp/FastMath.h"
#include "engine/dsp/ModuleMath.h"
#include "engine/dsp/VectorClones.h"
#include "engine/modules/PitchFollowers.h"

void OctaverModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = juce::jmax (spec.sampleRate, 1.0);
    reset();
}

void OctaverModule::reset() noexcept
{
    phase = 0.0;
    frequency = 55.0f;
    envelope = 0.0f;
    amplitude = 0.0f;
    outputScale.forget();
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
// The sine of 'length' samples at their phases, scaled by each sample's level
// envelope, gate amplitude and output scale (moving: scale + scaleStep x
// (i + 1)): no state, so the compiler vectorises it.
template <bool moving>
VELMORA_AVX2_CLONES void renderSine (const double* phases, const float* envelopes, const float* amplitudes,
                                     float scale, float scaleStep, float* output, int length) noexcept
{
    // length never exceeds chunkLength, so the buffer holds it; the phases, kept wrapped by the
    // follower, are narrowed to float here.
    float angles[pitch_followers::chunkLength];

    for (int i = 0; i < length; ++i)
        angles[i] = (float) phases[i];

    for (int i = 0; i < length; ++i)
        output[i] = fast_math::sin (angles[i]) * envelopes[i] * amplitudes[i] * (moving ? scale + scaleStep * (float) (i + 1) : scale);
}
} // namespace

void OctaverModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);

    if (numSamples < 1 || numChannels < 1)
        return;

    outputScale.set (gain * level);

    // Silent through the whole block (a level this low adds nothing).
    if (outputScale.staysAtOrBelow (gain * 0.00001f))
    {
        // The followers and the phase do not advance while a block is skipped.
        outputScale.finish();
        return;
    }

    const auto target = pitchHz * ratio;
    // For example, 100 Hz at ratio 0.5 gives 50 Hz, which sounds. Below 12 Hz the gate target
    // drops to 0, while a target above 1000 Hz is clamped for the glide and still sounds.
    const auto active = gate && target >= lowestFrequency;
    const auto glideTarget = juce::jlimit (lowestFrequency, highestFrequency, target);
    const auto gateTarget = active ? pitchAmount : 0.0f;

    // Attack is 2 ms and glide 18 ms; the gate moves in 4 ms while the note is active and in 35 ms
    // while it fades out.
    const auto speeds = pitch_followers::speedsFor (2.0, releaseMs, 18.0, glideTarget, active ? 4.0 : 35.0, gateTarget, sampleRate);
    const auto scaleStep = outputScale.stepOver (numSamples);
    const auto phasePerHz = juce::MathConstants<double>::twoPi / sampleRate;
    const auto phaseStep = [phasePerHz] (float hz) { return phasePerHz * hz; };

    auto* channels = buffer.getArrayOfWritePointers();
    pitch_followers::State state { envelope, frequency, amplitude, phase };
    pitch_followers::Chunk chunk;
    float voice[pitch_followers::chunkLength];

    for (int start = 0; start < numSamples; start += pitch_followers::chunkLength)
    {
        const auto length = juce::jmin (pitch_followers::chunkLength, numSamples - start);
        pitch_followers::follow (state, speeds, channels, numChannels, start, length, phaseStep, chunk);
        // Sample start + i thus gets getStart() + scaleStep x (start + i + 1) across the whole
        // block.
        const auto scale = outputScale.getStart() + scaleStep * (float) start;

        if (outputScale.isMoving())
            renderSine<true> (chunk.phases, chunk.envelopes, chunk.amplitudes, scale, scaleStep, voice, length);
        else
            renderSine<false> (chunk.phases, chunk.envelopes, chunk.amplitudes, scale, scaleStep, voice, length);
        pitch_followers::addToChannels (channels, numChannels, start, voice, length);
    }

    envelope = state.envelope;
    frequency = state.frequency;
    amplitude = state.amplitude;
    phase = state.phase;
    outputScale.finish();
}
