/*
 * Renders a pitch-tracked oscillator voice into up to two channels of the buffer, working through
 * each block in chunks of pitch_followers::chunkLength samples. In each chunk,
 * pitch_followers::follow advances the per-sample phase, frequency, envelope and gate amplitude.
 * renderOscillator then turns those into the waveform, and a one-pole low-pass and the level ramp
 * shape it before it reaches the channels. The follower and filter state lives in members, is
 * copied into locals for the block and is stored back at its end. prepare must run before process,
 * since it sets the sample rate that every phase step and filter factor divides by.
 */
#include "engine/modules/SynthLayerModule.h"
#include "engine/dsp/FastMath.h"
#include "engine/dsp/ModuleMath.h"
#include "engine/dsp/VectorClones.h"
#include "engine/modules/PitchFollowers.h"

void SynthLayerModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Floored at 1 so that phaseStep and the per-sample cycle steps never divide by zero.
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

    for (auto* ramp : { &levelRamp, &sawRamp, &secondHarmonicRamp, &lowPassFactor })
        ramp->forget();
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

float SynthLayerModule::polyBlep (float t, float dt) noexcept
{
    // Both corrections are computed and one is kept, without branches, so the
    // oscillator loop that calls this vectorises.
    const auto d = juce::jmin (dt, 0.45f);
    // With dt = 0.01 and t = 0.005, rising is 0.5 and afterStep is 0.5 + 0.5 - 0.25 - 1 = -0.25,
    // so the saw value 2t - 1 = -0.99 becomes -0.74.
    const auto rising = t / d;
    const auto falling = (t - 1.0f) / d;
    const auto afterStep = rising + rising - rising * rising - 1.0f;
    const auto beforeStep = falling * falling + falling + falling + 1.0f;
    // Capping d at 0.45 keeps the windows t < d and t > 1 - d apart, so at most one correction
    // applies.
    const auto correction = t < d ? afterStep : (t > 1.0f - d ? beforeStep : 0.0f);
    // d is dt when dt is below 0.45: d <= 0 also covers dt < 0.
    return d <= 0.0f ? 0.0f : correction;
}

namespace
{
// Per-chunk constants for renderOscillator; saw and secondHarmonic are refreshed before each
// chunk, and the rest stay fixed for the block.
struct Oscillator
{
    double sampleRate;
    float nyquistGuard, harmonicFadeWidth;
    float saw, sawStep, secondHarmonic, secondHarmonicStep; // at the chunk's start, and per sample
};

// The oscillator of 'length' samples from each sample's phase, frequency,
// level envelope and gate amplitude (and, moving, its own waveform): no
// state, so the compiler vectorises it.
template <bool moving>
VELMORA_AVX2_CLONES void renderOscillator (const double* phases, const float* frequencies, const float* envelopes,
                                           const float* amplitudes, float* output, int length, const Oscillator& o) noexcept
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    float angles[pitch_followers::chunkLength];
    float doubledAngles[pitch_followers::chunkLength];
    float turns[pitch_followers::chunkLength];
    float steps[pitch_followers::chunkLength];

    // The phase is kept in double: its conversions get a loop of their own.
    for (int i = 0; i < length; ++i)
    {
        angles[i] = (float) phases[i];
        doubledAngles[i] = (float) (2.0 * phases[i]);
        turns[i] = (float) (phases[i] / twoPi);
        // The phase increment in cycles per sample, which is the dt that polyBlep expects.
        steps[i] = (float) (frequencies[i] / o.sampleRate);
    }

    for (int i = 0; i < length; ++i)
    {
        const auto frequency = frequencies[i];
        const auto sine = fast_math::sin (angles[i]);
        const auto t = turns[i];
        const auto bandLimitedSaw = (2.0f * t - 1.0f) - SynthLayerModule::polyBlep (t, steps[i]);
        const auto octaveUp = fast_math::sin (doubledAngles[i]);
        // The octave-up sine fades out as 2f nears nyquistGuard. At 48 kHz the guard is 21600 and
        // the width 4752, so f = 9000 gives (21600 - 18000) / 4752 ≈ 0.76.
        const auto fade = juce::jlimit (0.0f, 1.0f, (o.nyquistGuard - 2.0f * frequency) / o.harmonicFadeWidth);
        // With the chunk start set from start steps, block sample n gets the ramp start plus (n +
        // 1) steps.
        const auto saw = moving ? o.saw + o.sawStep * (float) (i + 1) : o.saw;
        const auto secondHarmonic = moving ? o.secondHarmonic + o.secondHarmonicStep * (float) (i + 1) : o.secondHarmonic;
        // At saw 0 this is a pure sine and at saw 1 a pure band-limited saw; the octave-up sine is
        // added on top at 0.35 of its amount.
        const auto osc = sine + (bandLimitedSaw - sine) * saw + octaveUp * secondHarmonic * fade * 0.35f;
        output[i] = osc * envelopes[i] * amplitudes[i];
    }
}
} // namespace

void SynthLayerModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);

    if (numSamples < 1 || numChannels < 1)
        return;

    // Caps both the low-pass cutoff and the glide target.
    const auto nyquistGuard = (float) (0.45 * sampleRate);
    const auto ramps = { &levelRamp, &sawRamp, &secondHarmonicRamp, &lowPassFactor };
    levelRamp.set (level);
    sawRamp.set (saw);
    secondHarmonicRamp.set (secondHarmonic);
    lowPassFactor.set (module_math::onePoleFactor (juce::jmin (lowPassHz, nyquistGuard), sampleRate));

    // Silent through the whole block (a level this low adds nothing).
    if (levelRamp.staysAtOrBelow (0.00001f))
    {
        // The block is left untouched and the followers do not advance, but the ramps are still
        // finished as after a rendered block.
        SettingRamp::finishAll (ramps);
        return;
    }

    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    const auto target = pitchHz * ratio;
    // A note sounds only with the gate open and a target of at least 12 Hz.
    const auto active = gate && target >= lowestFrequency;
    // The jmax keeps the upper limit from falling below lowestFrequency when the sample rate is
    // very low.
    const auto glideTarget = juce::jlimit (lowestFrequency, juce::jmax (lowestFrequency, nyquistGuard), target);
    const auto gateTarget = active ? pitchAmount : 0.0f;

    const auto speeds = pitch_followers::speedsFor (3.5, releaseMs, 14.0, glideTarget, active ? 3.0 : 45.0, gateTarget, sampleRate);
    const auto levelCourse = levelRamp.course (numSamples);
    const auto lowPass = lowPassFactor.course (numSamples);
    const auto waveformMoves = sawRamp.isMoving() || secondHarmonicRamp.isMoving();
    // The low-pass factor is grouped with the level because both are read in the same per-sample
    // loop.
    const auto levelMoves = levelRamp.isMoving() || lowPassFactor.isMoving();
    const auto harmonicFadeWidth = juce::jmax (nyquistGuard * 0.22f, 1.0f);
    const auto rate = sampleRate;
    const auto phaseStep = [rate] (float hz) { return twoPi * hz / rate; };

    Oscillator oscillator { sampleRate, nyquistGuard, harmonicFadeWidth,
                            0.0f, sawRamp.stepOver (numSamples), 0.0f, secondHarmonicRamp.stepOver (numSamples) };
    auto* channels = buffer.getArrayOfWritePointers();
    // Followers run on a local copy that is written back after the loop.
    pitch_followers::State state { envelope, frequency, amplitude, phase };
    pitch_followers::Chunk chunk;
    float voice[pitch_followers::chunkLength];
    auto smoothed = lowPassState;

    for (int start = 0; start < numSamples; start += pitch_followers::chunkLength)
    {
        // Only the last chunk can be shorter than chunkLength.
        const auto length = juce::jmin (pitch_followers::chunkLength, numSamples - start);
        pitch_followers::follow (state, speeds, channels, numChannels, start, length, phaseStep, chunk);
        // The ramps' values at this chunk's first sample, so that the ramp continues across chunk
        // boundaries.
        oscillator.saw = sawRamp.getStart() + oscillator.sawStep * (float) start;
        oscillator.secondHarmonic = secondHarmonicRamp.getStart() + oscillator.secondHarmonicStep * (float) start;

        if (waveformMoves)
            renderOscillator<true> (chunk.phases, chunk.frequencies, chunk.envelopes, chunk.amplitudes, voice, length, oscillator);
        else
            renderOscillator<false> (chunk.phases, chunk.frequencies, chunk.envelopes, chunk.amplitudes, voice, length, oscillator);

        renderMovingOrHeld (levelMoves, [&] (auto moving)
        {
            for (int i = 0; i < length; ++i)
            {
                // One-pole low-pass: smoothed moves toward the voice by the factor, and its state
                // carries across chunks and blocks.
                smoothed += (voice[i] - smoothed) * rampValue (moving, lowPass, start + i);
                voice[i] = smoothed * rampValue (moving, levelCourse, start + i);
            }
        });

        pitch_followers::addToChannels (channels, numChannels, start, voice, length);
    }

    envelope = state.envelope;
    frequency = state.frequency;
    amplitude = state.amplitude;
    phase = state.phase;
    lowPassState = smoothed;

    SettingRamp::finishAll (ramps);
}
