/*
 * Shapes up to two channels with an envelope-controlled filter: a peak follower of their mono
 * magnitude sets one cutoff shared by a state-variable filter per channel, low-pass or band-pass,
 * and each filtered sample is blended with the dry one. The setters clamp their inputs, which take
 * effect at the next process, and the cutoff is recomputed only every updateInterval samples,
 * counting across blocks.
 */
#include "FilterModule.h"
#include "ModuleMath.h"

void FilterModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = juce::jmax (spec.sampleRate, 1.0);

    for (auto& filter : filters)
    {
        // prepare() resets the filter and recomputes its coefficients from the
        // cutoff and resonance it already holds.
        filter.prepare ({ sampleRate, juce::jmax (spec.maximumBlockSize, (juce::uint32) 1), 1 });
    }

    reset();
}

void FilterModule::reset() noexcept
{
    envelope = 0.0f;
    // A zero countdown makes the first processed sample compute a fresh cutoff.
    updateCountdown = 0;

    for (auto& filter : filters)
        filter.reset();
}

void FilterModule::setBase (float position) noexcept        { base = juce::jlimit (0.0f, 1.0f, position); }
void FilterModule::setDepth (float amount) noexcept         { depth = juce::jlimit (-1.0f, 1.0f, amount); }
void FilterModule::setSensitivity (float amount) noexcept   { sensitivity = juce::jlimit (0.25f, 24.0f, amount); }
void FilterModule::setResonance (float amount) noexcept     { resonance = juce::jlimit (0.0f, 1.0f, amount); }
void FilterModule::setMix (float amount) noexcept           { mix = juce::jlimit (0.0f, 1.0f, amount); }
// Any nonzero mode selects band-pass.
void FilterModule::setType (int mode) noexcept              { filterMode = mode != 0 ? 1 : 0; }

void FilterModule::setRange (float lowestHz, float highestHz) noexcept
{
    minFrequency = juce::jlimit (30.0f, 5000.0f, lowestHz);
    // The upper limit always stays at least 20 Hz above the lower.
    maxFrequency = juce::jlimit (minFrequency + 20.0f, 12000.0f, highestHz);
}

float FilterModule::cutoffForEnvelope (float envelopeValue) const noexcept
{
    // Both ends stay at or below 0.45 x fs: at a low sample rate the lowest
    // frequency itself can lie above that, and the filter would turn unstable.
    const auto top = juce::jmin (maxFrequency, (float) (0.45 * sampleRate));
    const auto bottom = juce::jmin (minFrequency, top);
    // The envelope term rises toward depth along 1 - exp and is offset by base, then the position
    // is mapped exponentially between the two ends. For example, base 0.2, depth 0.5, sensitivity
    // 4 and envelope 0.25 give 0.632 x 0.5 + 0.2 = 0.516, and with ends of 100 and 6400 Hz that is
    // 100 x 64^0.516, about 855 Hz.
    const auto position = juce::jlimit (0.0f, 1.0f, (1.0f - std::exp (-envelopeValue * sensitivity)) * depth + base);
    return bottom * std::pow (top / bottom, position);
}

void FilterModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);

    // With no effective mix, the buffer, envelope and countdown are all left untouched.
    if (numSamples < 1 || numChannels < 1 || mix <= 0.00001f)
        return;

    const auto bandPass = filterMode != 0;

    for (auto& filter : filters)
    {
        filter.setType (bandPass ? juce::dsp::StateVariableTPTFilterType::bandpass
                                 : juce::dsp::StateVariableTPTFilterType::lowpass);
        // Maps resonance 0..1 onto 0.25..0.97.
        filter.setResonance (resonance * 0.72f + 0.25f);
    }

    const auto attack = module_math::timeFactor (3.0, sampleRate);
    const auto release = module_math::timeFactor (85.0, sampleRate);
    const auto outputGain = bandPass ? 1.65f : 1.0f;

    auto* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        envelope = module_math::followPeak (envelope, module_math::monoMagnitude (channels, numChannels, i), attack, release);

        if (--updateCountdown < 1)
        {
            updateCountdown = updateInterval;
            const auto cutoff = cutoffForEnvelope (envelope);

            for (auto& filter : filters)
                filter.setCutoffFrequency (cutoff);
        }

        for (int c = 0; c < numChannels; ++c)
        {
            const auto x = channels[c][i];
            const auto y = filters[(size_t) c].processSample (0, x) * outputGain;
            // Linear crossfade: mix 1 leaves only the filtered, scaled signal.
            channels[c][i] = x + (y - x) * mix;
        }
    }
}
