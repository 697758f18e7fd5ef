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

float SynthLayerModule::polyBlep (float t, float dt) noexcept
{
    const auto d = juce::jmin (dt, 0.45f);

    if (dt < 0.0f || d <= 0.0f)
        return 0.0f;

    if (t < d)
    {
        const auto x = t / d;
        return x + x - x * x - 1.0f;
    }

    if (t > 1.0f - d)
    {
        const auto x = (t - 1.0f) / d;
        return x * x + x + x + 1.0f;
    }

    return 0.0f;
}

void SynthLayerModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);

    if (numSamples < 1 || numChannels < 1 || level <= 0.00001f)
        return;

    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    const auto nyquistGuard = (float) (0.45 * sampleRate);
    const auto target = pitchHz * ratio;
    const auto active = gate && target >= lowestFrequency;
    const auto glideTarget = juce::jlimit (lowestFrequency, juce::jmax (lowestFrequency, nyquistGuard), target);
    const auto gateTarget = active ? pitchAmount : 0.0f;

    const auto attack = module_math::timeFactor (3.5, sampleRate);
    const auto release = module_math::timeFactor (releaseMs, sampleRate);
    const auto glide = 1.0f - module_math::timeFactor (14.0, sampleRate);
    const auto gateSpeed = 1.0f - module_math::timeFactor (active ? 3.0 : 45.0, sampleRate);
    const auto lowPass = module_math::onePoleFactor (juce::jmin (lowPassHz, nyquistGuard), sampleRate);
    const auto harmonicFadeWidth = juce::jmax (nyquistGuard * 0.22f, 1.0f);

    auto* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        envelope = module_math::followPeak (envelope, module_math::monoMagnitude (channels, numChannels, i), attack, release);

        frequency += (glideTarget - frequency) * glide;
        amplitude += (gateTarget - amplitude) * gateSpeed;

        const auto sine = fast_math::sin ((float) phase);
        const auto t = (float) (phase / twoPi);
        const auto dt = (float) (frequency / sampleRate);
        const auto bandLimitedSaw = (2.0f * t - 1.0f) - polyBlep (t, dt);
        const auto octaveUp = fast_math::sin ((float) (2.0 * phase));
        const auto fade = juce::jlimit (0.0f, 1.0f, (nyquistGuard - 2.0f * frequency) / harmonicFadeWidth);
        const auto osc = sine + (bandLimitedSaw - sine) * saw + octaveUp * secondHarmonic * fade * 0.35f;

        lowPassState += (osc * envelope * amplitude - lowPassState) * lowPass;
        const auto y = lowPassState * level;

        phase = module_math::wrapPhase (phase + twoPi * frequency / sampleRate);

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] += y;
    }
}
