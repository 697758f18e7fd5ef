/*
 * Runs the effect chain. runChainInSubBlocks cuts a host block into pieces no longer than
 * preparedBlockSize, computes fresh module settings for each piece and passes the piece to
 * processModuleChain. That method keeps a dry copy, gives the engine core the tracked pitch and
 * analysis values, sets up the octaver, drive, filter, chorus, synth layer, space and cabinet
 * modules and runs them in that fixed order. It then applies the core's width and mixes the wet
 * signal against the dry copy. The three static helpers work out the filter shape, the pitch
 * confidence and the per-sample blend.
 */
#include "engine/processor/TovakAudioProcessor.h"

// Smoothstep of filterAmount over 0.58 to 1. It is zero at or below 0.58 and one at 1, with zero
// slope at both ends. For example, 0.79 gives v = 0.5 and a shape of 0.5.
float TovakAudioProcessor::filterShape (float filterAmount) noexcept
{
    const auto v = juce::jlimit (0.0f, 1.0f, (filterAmount - 0.58f) / 0.42f);
    return v * v * (3.0f - 2.0f * v);
}

// Crossfades dry to wet and brings in the makeup gain by the same blend. Blend 0 returns dry at
// unity gain and blend 1 returns wet times makeupGain. Blend 0.5 with makeup 2 gives the midpoint
// times 1.5.
float TovakAudioProcessor::blendSample (float dry, float wet, float blend, float makeupGain) noexcept
{
    return (dry + (wet - dry) * blend) * (1.0f + (makeupGain - 1.0f) * blend);
}

// Tracking lifts the base from 0.72 to 1. Stability, a percentage clamped to 0..1, then scales it:
// tracking 0.5 with stability 80 gives 0.86 x 0.8 = 0.688.
float TovakAudioProcessor::pitchConfidence (float tracking, float stabilityPercent) noexcept
{
    return (tracking * 0.28f + 0.72f) * juce::jlimit (0.0f, 1.0f, stabilityPercent / 100.0f);
}

void TovakAudioProcessor::runChainInSubBlocks (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels) noexcept
{
    // Hosts may send blocks longer than announced; no module ever sees more
    // samples than it was prepared for.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        // The last piece takes the remainder, so 1000 samples at a prepared size of 512 run as 512
        // then 488. The part refers to the host's channels at an offset, so the chain writes in
        // place. Settings are computed per piece, so glides advance with the samples.
        const auto length = juce::jmin (preparedBlockSize, numSamples - start);
        juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), numChannels, start, length);
        auto settings = computeModuleSettings (length);
        processModuleChain (part, settings);
    }
}

void TovakAudioProcessor::processModuleChain (juce::AudioBuffer<float>& buffer, const ModuleSettings& settings) noexcept
{
    // The dry copy is taken before any module runs, because the final blend mixes the chain's
    // output back against this piece's input.
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);

    // The blend reads the first numSamples of the first numChannels channels.
    if (buffer.hasBeenCleared())
        moduleDryBuffer.clear();
    else
        for (int channel = 0; channel < numChannels; ++channel)
            moduleDryBuffer.copyFrom (channel, 0, buffer, channel, 0, numSamples);

    const auto noteValid = isNoteValid();
    const auto confidence = pitchConfidence (trackingParameter->load(), trackingStability.load());

    EngineCoreParameters core;
    core.type = settings.engine;
    core.texture = settings.texture;
    core.weight = settings.weight;
    core.motion = settings.motion;
    core.chaos = settings.chaos;
    core.space = settings.space;
    core.blend = settings.blend;
    core.pitchHz = smoothedPitchHz;
    core.pitchConfidence = confidence;
    core.noteValid = noteValid;
    core.profileReady = profileReady.load();
    for (int band = 0; band < numBands; ++band)
    {
        core.liveBands[(size_t) band] = liveBands[(size_t) band].load();
        core.learnedBands[(size_t) band] = learnedBands[(size_t) band].load();
    }
    core.dynamicRangeDb = dynamicRangeDb.load();
    core.noiseFloorDb = noiseFloorDb.load();
    core.inputLevelDb = inputLevelDb.load();
    // Stability is held as a percentage; the core takes it as a fraction from 0 to 1.
    core.stability = trackingStability.load() * 0.01f;
    engineCore.setParameters (core);
    engineCore.process (buffer);

    PitchInput pitch;
    pitch.pitchHz = smoothedPitchHz;
    pitch.pitchAmount = juce::jlimit (0.0f, 1.0f, confidence);
    pitch.gate = noteValid;

    octaverModule.setPitch (pitch);
    octaverModule.setLevel (settings.octaverAmount);
    octaverModule.setGain (0.72f);
    octaverModule.setRatio (settings.octaveRatio);
    octaverModule.setRelease (105.0f);

    driveModule.setDrive (settings.driveGain);
    driveModule.setCharacter (settings.driveCharacter);
    driveModule.setMix (settings.driveAmount);
    driveModule.setBlend (settings.driveBlend);
    driveModule.setSplitFrequency (135.0f);
    driveModule.setOutputGain ((1.0f - settings.driveCharacter) * 0.12f + 0.82f);

    const auto shape = filterShape (settings.filterAmount);
    // A steeper shape adds resonance, capped at 0.92. It also raises sensitivity and depth, and
    // lifts the top of the sweep from 3200 Hz to 4500 Hz.
    const auto resonance = juce::jlimit (0.0f, 0.92f, shape * 0.42f + settings.filterResonance);
    filterModule.setBase (settings.filterBase);
    filterModule.setDepth ((shape * 0.65f + 1.0f) * settings.filterDepth);
    filterModule.setSensitivity (resonance * 5.0f + 3.0f + shape * 3.0f);
    filterModule.setResonance (resonance);
    filterModule.setMix (settings.filterAmount);
    filterModule.setRange (85.0f, shape * 1300.0f + 3200.0f);
    filterModule.setType (1);

    chorusModule.setRate (settings.chorusRateHz);
    chorusModule.setDepth (settings.chorusDepthMs);
    chorusModule.setCentreDelay (10.0f);
    chorusModule.setMix (settings.chorusAmount);
    chorusModule.setWidth (0.86f);
    chorusModule.setSplit (155.0f);

    synthLayerModule.setPitch (pitch);
    synthLayerModule.setLevel (settings.synthLayerAmount);
    synthLayerModule.setRatio (settings.synthRatio);
    synthLayerModule.setSaw (settings.synthSaw);
    synthLayerModule.setSecondHarmonic (settings.synthSecondHarmonic);
    synthLayerModule.setLowPass (settings.synthLowPassHz);
    synthLayerModule.setRelease (110.0f);

    spaceModule.setMix (settings.spaceAmount);
    spaceModule.setTime (settings.spaceTimeMs);
    spaceModule.setFeedback (settings.spaceFeedback);
    spaceModule.setWidth (settings.spaceWidth);
    spaceModule.setDamping (4200.0f);
    spaceModule.setHighPass (145.0f);

    // The cabinet type parameter is truncated to an index and held within 0..5.
    cabModule.setType (juce::jlimit (0, 5, (int) cabTypeParameter->load()));
    cabModule.setMix (settings.cabAmount);

    // Each module works in place on the previous one's output. The core's width comes last, after
    // the cabinet.
    octaverModule.process (buffer);
    driveModule.process (buffer);
    filterModule.process (buffer);
    chorusModule.process (buffer);
    synthLayerModule.process (buffer);
    spaceModule.process (buffer);
    cabModule.process (buffer);
    engineCore.processWidth (buffer);

    blendRamp.set (settings.blend);
    makeupRamp.set (settings.makeupGain);
    // Each course spans only this piece's samples, and every channel reads the same two courses.
    const auto blendCourse = blendRamp.course (numSamples);
    const auto makeupCourse = makeupRamp.course (numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* wet = buffer.getWritePointer (channel);
        const auto* dry = moduleDryBuffer.getReadPointer (channel);

        renderMovingOrHeld (SettingRamp::anyMoving ({ &blendRamp, &makeupRamp }), [=] (auto moving)
        {
            for (int i = 0; i < numSamples; ++i)
                wet[i] = blendSample (dry[i], wet[i], rampValue (moving, blendCourse, i), rampValue (moving, makeupCourse, i));
        });
    }

    // Called once, after the channel loop, so both channels get the same glide for this piece.
    SettingRamp::finishAll ({ &blendRamp, &makeupRamp });
}
