#include "engine/processor/TovakAudioProcessor.h"

// The host's bypass. JUCE's own default passes each input channel to the
// output of the same index and clears the rest, which moves a mono bass to
// the left; here the bypassed sound sits where the processed one does. A
// switch either way crossfades for bypassFadeSeconds, running the processed
// path until the fade is done, so the host's switch never clicks.

void TovakAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);

    if (numSamples <= 0 || numChannels <= 0)
        return;

    if (bypassFade < 1.0f && captureBypassSignal (buffer, numSamples))
    {
        processUnbypassedBlock (buffer, midi);
        crossfadeWithBypass (buffer, numSamples, numChannels, 1.0f);

        // Notes ended while bypassed never reach the synthesiser: none is kept.
        if (bypassFade >= 1.0f)
            synth.allNotesOff (0, false);

        return;
    }

    if (bypassFade < 1.0f)
        synth.allNotesOff (0, false);

    bypassFade = 1.0f;
    auto* left = buffer.getWritePointer (0);

    for (int i = 0; i < numSamples; ++i)
        left[i] = std::isfinite (left[i]) ? left[i] : 0.0f;

    for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
    {
        if (channel < numChannels)
            buffer.copyFrom (channel, 0, buffer, 0, 0, numSamples);
        else
            buffer.clear (channel, 0, numSamples);
    }
}

bool TovakAudioProcessor::captureBypassSignal (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (numSamples <= 0 || buffer.getNumChannels() <= 0 || bypassSignal.getNumSamples() < numSamples)
        return false;

    const auto* input = buffer.getReadPointer (0);
    auto* kept = bypassSignal.getWritePointer (0);

    for (int i = 0; i < numSamples; ++i)
        kept[i] = std::isfinite (input[i]) ? input[i] : 0.0f;

    return true;
}

void TovakAudioProcessor::crossfadeWithBypass (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, float target) noexcept
{
    const auto* bypassed = bypassSignal.getReadPointer (0);
    const auto start = bypassFade;
    const auto step = target > start ? bypassFadeStep : -bypassFadeStep;
    const auto next = [target, step] (float fade) { return step > 0.0f ? juce::jmin (fade + step, target) : juce::jmax (fade + step, target); };

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* out = buffer.getWritePointer (channel);
        auto fade = start;

        for (int i = 0; i < numSamples; ++i)
        {
            fade = next (fade);
            out[i] += (bypassed[i] - out[i]) * fade;
        }

        bypassFade = fade;
    }
}
