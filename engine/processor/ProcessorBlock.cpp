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
    glideBlockSettings (numSamples);

    copyInputToDryBuffer (buffer, numSamples, numChannels);

    analyseInputBlock (dryBuffer, numSamples);
    finishFftFrame (numSamples, feedPitchTracker (numSamples));

    renderModeSignal (buffer, midi, numSamples, numChannels, modeIndex);
    runChainInSubBlocks (buffer, numSamples, numChannels);

    applyEq (buffer, numSamples, numChannels);
    applyOutputGain (buffer, numSamples);
    firstBlockAfterPrepare = false;
}

void TovakAudioProcessor::glideBlockSettings (int numSamples) noexcept
{
    const auto share = blockGlideShare = settingGlide (numSamples, currentSampleRate);
    const auto grit = gritParameter->load();

    inputGain.glideToward (juce::Decibels::decibelsToGain (inputParameter->load()), share);
    outputGain.glideToward (juce::Decibels::decibelsToGain (outputParameter->load()), share);
    driveShape.glideToward (4.0f * grit + 1.0f, share);
    driveSaturation.glideToward (((1.0f - attackKeepParameter->load()) * 0.7f + 0.3f) * grit, share);
    driveLevel.glideToward (powerParameter->load() * 0.28f + 0.82f, share);
}

void TovakAudioProcessor::applyOutputGain (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (outputGain.isMoving())
        buffer.applyGainRamp (0, numSamples, outputGain.getStart(), outputGain.getTarget());
    else
        buffer.applyGain (0, numSamples, outputGain.getTarget());

    SettingRamp::finishAll ({ &inputGain, &outputGain, &driveShape, &driveSaturation, &driveLevel });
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

    const auto gain = inputGain.course (numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        // A NaN or Inf from the host would latch in every recursive state
        // downstream (DC blocker, gate, pitch tracker, analysis): it counts as
        // silence. Absurdly large samples (above +120 dBFS) would overflow those
        // states into Inf just the same, so they are limited.
        const auto* input = buffer.getReadPointer (channel);
        auto* samples = dryBuffer.getWritePointer (channel);

        renderMovingOrHeld (inputGain.isMoving(), [=] (auto moving)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const auto gainHere = rampValue (moving, gain, i);
                samples[i] = std::isfinite (input[i]) ? juce::jlimit (-maximumInputMagnitude, maximumInputMagnitude, input[i] * gainHere)
                                                      : 0.0f;
            }
        });
    }
}

TovakAudioProcessor::ModeMix TovakAudioProcessor::mixOfMode (int mode) noexcept
{
    switch (mode)
    {
        case live:      return { 1.0f, 0.0f };
        case synthMode: return { 0.0f, 1.0f };
        default:        return { 1.0f, 1.0f };
    }
}

void TovakAudioProcessor::renderModeSignal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                            int numSamples, int numChannels, int modeIndex)
{
    const auto mode = modeIndex == live || modeIndex == synthMode ? modeIndex : (int) hybrid;

    // A new mode fades in over what plays now, the end of the last fade or
    // wherever a fade still running has got to; the first block after a
    // prepare plays its mode at once.
    if (mode != lastModeIndex || firstBlockAfterPrepare)
    {
        const auto w = modeFade.getWeight();
        modeMixFrom = { modeMixFrom.bass + (modeMixTo.bass - modeMixFrom.bass) * w,
                        modeMixFrom.synth + (modeMixTo.synth - modeMixFrom.synth) * w };
        modeMixTo = mixOfMode (mode);
        modeFade.start();

        lastModeIndex = mode;

        // The synthesiser sees no MIDI in LIVE mode, so a note-off sent there
        // would be lost: its notes are released when LIVE is chosen, with
        // their tail while the fade lasts.
        if (mode == live)
            synth.allNotesOff (0, ! firstBlockAfterPrepare);

        if (firstBlockAfterPrepare)
        {
            modeMixFrom = modeMixTo;
            modeFade.skip();
        }
    }

    const auto fading = modeFade.isActive();
    auto* weights = modeFadeWeights.getWritePointer (0);

    if (fading)
        modeFade.advance (weights, numSamples);

    const auto gains = [&] (float ModeMix::* part, float* out)
    {
        const auto from = modeMixFrom.*part, to = modeMixTo.*part;

        for (int i = 0; i < numSamples; ++i)
            out[i] *= from + (to - from) * weights[i];
    };

    const auto plays = [&] (float ModeMix::* part) { return modeMixTo.*part > 0.0f || (fading && modeMixFrom.*part > 0.0f); };

    if (plays (&ModeMix::bass))
    {
        auto* first = buffer.getWritePointer (0);
        renderDrivenBass (first, numSamples);

        if (fading)
            gains (&ModeMix::bass, first);

        for (int channel = 1; channel < numChannels; ++channel)
            buffer.copyFrom (channel, 0, first, numSamples);
    }
    else
    {
        buffer.clear();
        renderDrivenBass (nullptr, numSamples);
    }

    if (! plays (&ModeMix::synth))
        return;

    if (! fading)
    {
        synth.renderNextBlock (buffer, midi, 0, numSamples);
        return;
    }

    // The voices are the same on every channel: rendered once, then added at
    // their weight. Fading out into LIVE, they take no more MIDI (a note
    // started now would never hear its note-off) and stop once the fade is over.
    const auto synthFadesOut = modeMixTo.synth <= 0.0f;
    juce::AudioBuffer<float> voices (synthVoices.getArrayOfWritePointers(), 1, numSamples);
    voices.clear();
    synth.renderNextBlock (voices, synthFadesOut ? noMidi : midi, 0, numSamples);
    auto* voice = voices.getWritePointer (0);
    gains (&ModeMix::synth, voice);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.addFrom (channel, 0, voice, numSamples);

    if (synthFadesOut && ! modeFade.isActive())
        synth.allNotesOff (0, false);
}

void TovakAudioProcessor::renderDrivenBass (float* out, int numSamples) noexcept
{
    const auto gateGain = juce::Decibels::decibelsToGain (gateParameter->load());
    const auto* input = dryBuffer.getReadPointer (0);
    const auto driveMoves = SettingRamp::anyMoving ({ &driveShape, &driveSaturation, &driveLevel });
    const auto shape = driveShape.course (numSamples);
    const auto share = driveSaturation.course (numSamples);
    const auto loudness = driveLevel.course (numSamples);
    const auto k = driveShape.getTarget();
    const auto saturation = driveSaturation.getTarget();
    const auto level = driveLevel.getTarget();

    // The DC blocker and the gate are recurrences, run sample by sample into a
    // short stack array; the saturation and level then run over the array in
    // one loop the compiler vectorises. Without an output (no bass in the
    // mode) only the recurrences run, so that the bass comes back from the
    // input's recent history.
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

        if (out == nullptr)
            continue;

        auto* chunk = out + start;

        if (driveMoves)
        {
            for (int i = 0; i < length; ++i)
            {
                const auto kHere = shape.at (start + i);
                chunk[i] = (gated[i] + share.at (start + i) * (fast_math::tanh (kHere * gated[i]) / kHere - gated[i]))
                           * loudness.at (start + i);
            }
        }
        // At grit 0 the saturation term is multiplied by 0: it is skipped.
        else if (! float_compare::exactlyEqual (saturation, 0.0f))
        {
            for (int i = 0; i < length; ++i)
                chunk[i] = (gated[i] + saturation * (fast_math::tanh (k * gated[i]) / k - gated[i])) * level;
        }
        else
        {
            for (int i = 0; i < length; ++i)
                chunk[i] = gated[i] * level;
        }
    }

    dcX1 = x1;
    dcY1 = y1;
    gateEnvelope = envelope;
}
