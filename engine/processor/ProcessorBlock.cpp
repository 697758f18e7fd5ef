#include "engine/processor/TovakAudioProcessor.h"
#include "engine/dsp/FastMath.h"
#include "engine/dsp/FloatCompare.h"

void TovakAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Just back from the host's bypass: the bypassed sound fades out first.
    if (bypassFade > 0.0f && captureBypassSignal (buffer, buffer.getNumSamples()))
    {
        processUnbypassedBlock (buffer, midi);
        crossfadeWithBypass (buffer, buffer.getNumSamples(), juce::jmin (buffer.getNumChannels(), 2), 0.0f);
        return;
    }

    bypassFade = 0.0f;
    processUnbypassedBlock (buffer, midi);
}

void TovakAudioProcessor::processUnbypassedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);

    if (numSamples <= 0 || numChannels <= 0 || dryBuffer.getNumSamples() < numSamples)
        return;

    const auto modeIndex = (int) modeParameter->load();

    copyInputToDryBuffer (buffer, numSamples, numChannels);

    analyseInputBlock (dryBuffer, numSamples);
    finishFftFrame (numSamples, feedPitchTracker (numSamples));

    renderModeSignal (buffer, midi, numSamples, numChannels, modeIndex);
    runChainInSubBlocks (buffer, numSamples, numChannels);

    applyEq (buffer, numSamples, numChannels);
    buffer.applyGain (0, numSamples, juce::Decibels::decibelsToGain (outputParameter->load()));
}

void TovakAudioProcessor::copyInputToDryBuffer (const juce::AudioBuffer<float>& buffer, int numSamples, int numChannels)
{
    if (buffer.hasBeenCleared())
    {
        dryBuffer.clear();
        return;
    }

    // Only the first numSamples are read downstream: the channels copied below
    // need no clearing, and a missing second channel only its first numSamples.
    for (int channel = numChannels; channel < dryBuffer.getNumChannels(); ++channel)
        dryBuffer.clear (channel, 0, numSamples);

    const auto inputGain = juce::Decibels::decibelsToGain (inputParameter->load());

    for (int channel = 0; channel < numChannels; ++channel)
    {
        // A NaN or Inf from the host would latch in every recursive state
        // downstream (DC blocker, gate, pitch tracker, analysis): it counts as
        // silence. Absurdly large samples (above +120 dBFS) would overflow those
        // states into Inf just the same, so they are limited.
        const auto* input = buffer.getReadPointer (channel);
        auto* samples = dryBuffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
            samples[i] = std::isfinite (input[i]) ? juce::jlimit (-maximumInputMagnitude, maximumInputMagnitude, input[i] * inputGain)
                                                  : 0.0f;
    }
}

void TovakAudioProcessor::renderModeSignal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                            int numSamples, int numChannels, int modeIndex)
{
    // The synthesiser sees no MIDI in LIVE mode, so a note-off sent there would
    // be lost: its notes are released (with their tail) when LIVE is chosen.
    if (modeIndex == live && lastModeIndex != live)
        synth.allNotesOff (0, true);

    lastModeIndex = modeIndex;

    if (modeIndex == synthMode)
    {
        buffer.clear();
        synth.renderNextBlock (buffer, midi, 0, numSamples);
        return;
    }

    const auto gateGain = juce::Decibels::decibelsToGain (gateParameter->load());
    const auto grit = gritParameter->load();
    const auto attackKeep = attackKeepParameter->load();
    const auto k = 4.0f * grit + 1.0f;
    const auto saturation = ((1.0f - attackKeep) * 0.7f + 0.3f) * grit;
    const auto level = powerParameter->load() * 0.28f + 0.82f;
    const auto* input = dryBuffer.getReadPointer (0);
    auto* first = buffer.getWritePointer (0);

    // The DC blocker and the gate are recurrences, run sample by sample into a
    // short stack array; the saturation and level then run over the array in
    // one loop the compiler vectorises.
    constexpr int gateChunkLength = 64;
    float gated[gateChunkLength];
    auto x1 = dcX1, y1 = dcY1, envelope = gateEnvelope;

    for (int start = 0; start < numSamples; start += gateChunkLength)
    {
        const auto length = juce::jmin (gateChunkLength, numSamples - start);

        for (int i = 0; i < length; ++i)
        {
            const auto x = input[start + i];
            const auto y = x - x1 + 0.992f * y1;
            x1 = x;
            y1 = y;
            envelope = juce::jmax (envelope * 0.9985f, std::abs (y));
            gated[i] = envelope > gateGain ? y : y * 0.12f;
        }

        auto* out = first + start;

        // At grit 0 the saturation term is multiplied by 0: it is skipped.
        if (! float_compare::exactlyEqual (saturation, 0.0f))
            for (int i = 0; i < length; ++i)
                out[i] = (gated[i] + saturation * (fast_math::tanh (k * gated[i]) / k - gated[i])) * level;
        else
            for (int i = 0; i < length; ++i)
                out[i] = gated[i] * level;
    }

    dcX1 = x1;
    dcY1 = y1;
    gateEnvelope = envelope;

    for (int channel = 1; channel < numChannels; ++channel)
        buffer.copyFrom (channel, 0, first, numSamples);

    if (modeIndex != live)
        synth.renderNextBlock (buffer, midi, 0, numSamples);
}
