/*
 * Shapes up to two channels with one of several personalities, chosen by parameters and crossfaded
 * when the choice changes, and then sets the stereo width in a separate pass. prepare sizes a
 * delay ring from the sample rate and calls reset; setParameters clamps every field and starts a
 * fade on a change of personality. process works a block in runs: analyseRun sanitises the input,
 * drives one mono detector and a band split and records per-sample state, followBrightness smooths
 * tone trackers, runPersonality and finishPersonality write each channel's output,
 * fadeOutOldPersonality mixes in the outgoing personality, and writeRun clamps the result into the
 * buffer. processWidth must follow process on the same block, because it replays the fade from the
 * copy process made at its start.
 */
#include "engine/core/EngineCore.h"
#include "engine/dsp/FastMath.h"
#include "engine/dsp/FloatCompare.h"

#include <cmath>
#include <cstring>

namespace
{
namespace ep = EnginePersonalities;

constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** Personality split frequencies in Hz, by personality index. */
constexpr double splitFrequencies[ep::numTypes] { 155.0, 118.0, 145.0, 178.0, 138.0 };

/** A value that is not a number takes the lower bound; infinities clamp like any value. */
float clampField (float value, float low, float high) noexcept
{
    // Example: a NaN noise floor with bounds -120 and 0 becomes -120, and an infinite input level
    // becomes its upper bound 24.
    return std::isnan (value) ? low : juce::jlimit (low, high, value);
}

float clamp01 (float value) noexcept
{
    return juce::jlimit (0.0f, 1.0f, value);
}

/** e is a peak follower of v with the given attack and release factors. */
void followPeak (float& envelope, float value, float attack, float release) noexcept
{
    const auto r = value > envelope ? attack : release;
    // r is the share kept from the old envelope, so a factor near 1 follows slowly: with envelope
    // 0, value 1 and attack 0.9, the envelope becomes 0.1.
    envelope = (1.0f - r) * value + r * envelope;
}

float smoothing (double milliseconds, double sampleRate) noexcept
{
    return (float) ep::smoothingFactor (milliseconds, sampleRate);
}

float complement (double milliseconds, double sampleRate) noexcept
{
    // The share a new value takes per sample, 1 minus ep::smoothingFactor, for the places that
    // weight the input rather than the old state.
    return (float) (1.0 - ep::smoothingFactor (milliseconds, sampleRate));
}

int ringLengthFor (double sampleRate) noexcept
{
    // Twenty milliseconds plus eight samples, at least 64: at 48 kHz, 960 + 8 = 968 samples; at
    // the 1 Hz fallback rate, 64. It bounds the delay setUpMacros may ask of exchangeRing.
    return juce::jmax (64, (int) std::lround (0.02 * sampleRate) + 8);
}

/** The age at which the ZANDER ramp has reached 1 whatever the weight: the
    longest quiet span (26 ms) plus the 12 ms fade-in, with a sample to spare.
    The age is held there, so a note held for hours cannot overflow it. */
int gestureAgeLimitFor (double sampleRate) noexcept
{
    // At 48 kHz, 1248 + 576 = 1824, plus one, gives 1825 samples; the inner jmax keeps the fade-in
    // term at least one sample at very low rates.
    return (int) std::ceil (0.026 * sampleRate + juce::jmax (0.012 * sampleRate, 1.0)) + 1;
}

/** Width factor of processWidth for each personality (ZANDER has none). */
float widthFor (int type, float motion, float space) noexcept
{
    // Example: OLVANTE with motion 0.5 and space 0 gives 0.16 + 1.18 = 1.34, widening the side;
    // SARDONA at zero motion and space gives 0.28, narrowing it.
    switch (type)
    {
        case ep::sardona: return motion * 0.22f + 0.28f + space * 0.2f;
        case ep::quorven: return space * 0.18f + 0.54f;
        case ep::olvante: return motion * 0.32f + 1.18f + space * 0.45f;
        case ep::doriel:  return motion * 0.18f + 0.78f + space * 0.18f;
        default:          return 1.0f;
    }
}
} // namespace

//==============================================================================
void EngineCore::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    // Written so that a rate that is not a number also falls back to 1.
    sampleRate = processSpec.sampleRate > 1.0 ? processSpec.sampleRate : 1.0;

    // At 48 kHz this is 968 samples, while the largest delay setUpMacros can ask for, 7.5 ms, is
    // 360 samples.
    const auto length = ringLengthFor (sampleRate);

    // The ring is reallocated only when the rate changes its length; reset clears it either way.
    if (ring.getNumSamples() != length || ring.getNumChannels() != 1)
        ring.setSize (1, length);

    reset();
}

void EngineCore::reset() noexcept
{
    splitLow = {};
    fadeSplitLow = {};
    sardonaTone = {};
    sardonaSmooth = {};
    quorvenPresence = {};
    quorvenGain = { 1.0f, 1.0f };
    olvanteHigh = {};
    dorielHigh = {};
    dorielResidue = {};
    dcIn = {};
    dcOut = {};
    fractureHeld = {};
    fractureHold = {};

    ring.clear();
    ringWrite = 0;
    phase = 0.0;

    detectLow1 = detectLow2 = 0.0f;
    envHigh = envAll = 0.0f;
    envFast = envSlow = 0.0f;
    // The noise floor starts just above zero, so the starting threshold is max (0.000275, 0.00018)
    // = 0.000275.
    noiseTrack = 0.00005f;
    brightness = 0.5f;
    dynamics = 0.0f;
    stereoLow1 = stereoLow2 = 0.0f;
    widthLow1 = widthLow2 = 0.0f;

    // With personalityChosen false, the next setParameters installs its personality at once,
    // without a crossfade.
    playingType = params.type;
    personalityChosen = false;
    fadeFromType = -1;
    widthFadeFromType = -1;
    personalityStarts = false;
    macrosHeld = false;
    widthMacrosHeld = false;
    // widthFade starts as a copy of the prepared fade; with widthFadeFromType at -1, processWidth
    // mixes nothing until process copies a running fade.
    fade.prepare (sampleRate, fadeSeconds);
    widthFade = fade;
    lastNote = -1;
    gestureIndex.store (0, std::memory_order_relaxed);
    gestureEnv = 0.0f;
    gestureAge = 0;
    gestureHoldoff = 0;
    noteActive = false;
    rearm = true;
    triggerSeed = initialTriggerSeed;
    activityLevel.store (0.0f, std::memory_order_relaxed);
}

void EngineCore::setParameters (EngineCoreParameters& p) noexcept
{
    // Every field is clamped in the caller's struct too, so the caller reads back the values in
    // use; type stays a valid index into splitFrequencies.
    p.type = juce::jlimit (0, ep::numTypes - 1, p.type);
    p.texture = clampField (p.texture, 0.0f, 1.0f);
    p.weight = clampField (p.weight, 0.0f, 1.0f);
    p.motion = clampField (p.motion, 0.0f, 1.0f);
    p.chaos = clampField (p.chaos, 0.0f, 1.0f);
    p.space = clampField (p.space, 0.0f, 1.0f);
    p.blend = clampField (p.blend, 0.0f, 1.0f);
    p.pitchHz = clampField (p.pitchHz, 0.0f, 4000.0f);
    p.pitchConfidence = clampField (p.pitchConfidence, 0.0f, 1.0f);

    for (auto& band : p.liveBands)
        band = clampField (band, 0.0f, 1.0f);

    for (auto& band : p.learnedBands)
        band = clampField (band, 0.0f, 1.0f);

    p.dynamicRangeDb = clampField (p.dynamicRangeDb, 0.0f, 48.0f);
    p.noiseFloorDb = clampField (p.noiseFloorDb, -120.0f, 0.0f);
    p.inputLevelDb = clampField (p.inputLevelDb, -120.0f, 24.0f);
    p.stability = clampField (p.stability, 0.0f, 1.0f);

    // params takes the new values even when the personality change below must wait; playingType,
    // not params.type, selects the sound.
    params = p;

    // A new personality fades in over the one playing (the first one after a
    // reset plays at once); one chosen while a fade runs waits for its end.
    if (personalityChosen && (p.type == playingType || fade.isActive()))
        return;

    // Entering ZANDER starts silent and re-armed; the shown gesture stays.
    if (p.type == ep::zander)
    {
        // Entering ZANDER restarts the gesture's age and silences its envelope; gestureIndex is
        // left as it was.
        gestureAge = 0;
        gestureEnv = 0.0f;
        rearm = true;
    }

    if (personalityChosen)
    {
        // The outgoing personality's split filter is seeded from the current one, so both splits
        // continue from the same state while the fade runs.
        fadeFromType = playingType;
        fadeSplitLow = splitLow;
        personalityStarts = true;
        // personalityStarts makes the next run seed the incoming personality's filters from its
        // first sample before the fade weights apply.
        fade.start();
    }

    playingType = p.type;
    personalityChosen = true;
}

EngineCore::Macros EngineCore::macrosOf (const EngineCoreParameters& p) noexcept
{
    return { p.texture, p.weight, p.motion, p.chaos, p.space };
}

void EngineCore::setMacros (EngineCoreParameters& p, const Macros& m) noexcept
{
    p.texture = m.texture;
    p.weight = m.weight;
    p.motion = m.motion;
    p.chaos = m.chaos;
    p.space = m.space;
}

void EngineCore::triggerGesture (int midiNote) noexcept
{
    startGesture (midiNote);
    // A gesture from a MIDI note clears the FRACTURE hold of both channels here; one started by
    // detect leaves it for runZander to clear at the sample where the gesture starts.
    fractureHold = {};
}

void EngineCore::startGesture (int midiNote) noexcept
{
    // A negative note mixes in as 0; the 32-bit seed wraps around on each update.
    const auto n = (juce::uint32) juce::jmax (midiNote, 0);
    triggerSeed = triggerSeed * 1664525u - n * 2048144777u - 1034240554u;

    const auto current = gestureIndex.load (std::memory_order_relaxed);
    // The gesture comes from bits 28 and 29; if it repeats the current one it moves on by 1 or 2,
    // chosen by bit 25, so the same gesture never plays twice in a row: current 2 with bit 25 set
    // gives (2 + 1 + 1) & 3 = 0.
    auto g = (int) ((triggerSeed >> 28) & 3u);

    if (g == current)
        g = (int) (((juce::uint32) g + 1u + ((triggerSeed >> 25) & 1u)) & 3u);

    gestureIndex.store (g, std::memory_order_relaxed);
    gestureEnv = 1.0f;
    gestureAge = 0;
    // Gestures from either source wait out this 52 ms holdoff, 2496 samples at 48 kHz, counted
    // down in finishSample.
    gestureHoldoff = (int) std::lround (0.052 * sampleRate);
}

//==============================================================================
EngineCore::BlockSetup EngineCore::makeBlockSetup (int numChannels) const noexcept
{
    const auto fs = sampleRate;
    BlockSetup setup;

    // These depend only on the rate, the personality and the parameters, so they are computed once
    // a block and read by every sample.
    setup.fastAttack = smoothing (1.4, fs);
    setup.fastRelease = smoothing (32.0, fs);
    setup.slowAttack = smoothing (24.0, fs);
    setup.slowRelease = smoothing (190.0, fs);
    setup.noiseKeep = smoothing (420.0, fs);
    setup.noiseTake = complement (420.0, fs);
    setup.brightAttack = smoothing (9.0, fs);
    setup.brightRelease = smoothing (210.0, fs);
    setup.brightnessFactor = complement (170.0, fs);
    setup.dynamicsFactor = complement (420.0, fs);
    // The outgoing split factor is set only while a fade runs, when fadeFromType is a valid index.
    setup.splitFactor = (float) ep::onePoleFactor (splitFrequencies[playingType], fs);
    setup.oldSplitFactor = fadeFromType >= 0 ? (float) ep::onePoleFactor (splitFrequencies[fadeFromType], fs) : 0.0f;
    setup.detectFactor = (float) ep::onePoleFactor (180.0, fs);
    // At 48 kHz, exp (-2 pi 14 / 48000) is about 0.9982.
    setup.dcPole = (float) std::exp (-twoPi * 14.0 / fs);
    setup.gestureAgeLimit = gestureAgeLimitFor (fs);

    for (int g = 0; g < ep::numGestures; ++g)
        setup.gestureDecay[(size_t) g] = (float) std::exp (-1.0 / (ep::gestureDecaySeconds[g] * fs));

    const auto& live = params.liveBands;
    // Example: low 0.2 and high 0.4 give a total of 0.6, above 0.04, and balanceTarget clamp01
    // (0.2 * 0.92 + 0.5) = 0.684; near-silent bands leave it at 0.5 and unused.
    const auto low = live[1] * 0.48f + live[0] * 0.52f;
    const auto high = live[3] * 0.62f + live[4] * 0.38f;
    const auto total = low + high;
    setup.useBalance = total > 0.04f;
    setup.balanceTarget = setup.useBalance ? clamp01 ((high - low) * 0.92f + 0.5f) : 0.5f;

    if (params.noteValid && params.pitchHz > 20.0f)
        setup.note = (int) std::lround (12.0 * std::log2 ((double) params.pitchHz / 440.0) + 69.0);

    setup.levelAboveFloor = params.inputLevelDb > params.noiseFloorDb + 10.0f;
    setup.dynamicRangeDrive = params.dynamicRangeDb / 18.0f;
    // The detector hears the channels' mean, 0.5 of each for stereo.
    setup.channelScale = 1.0f / (float) numChannels;
    setUpMacros (setup);
    return setup;
}

void EngineCore::setUpMacros (BlockSetup& setup) const noexcept
{
    const auto fs = sampleRate;
    // Rebuilt for each glide run, since these constants follow the macros that process moves
    // across the block.
    setup.personality = ep::makeBlockConstants (params, fs);

    const auto ringLength = ring.getNumSamples();
    // Motion 0.5 and space 0.5 at 48 kHz give 5.1 ms, 244.8 samples, rounded to 245; the delay is
    // held within 1 to ringLength - 1, so the read index in exchangeRing wraps with one addition.
    const auto wantedDelay = (int) std::lround ((params.motion * 2.2f + 2.7f + params.space * 2.6f) * (fs / 1000.0));
    setup.delay = wantedDelay > 0 ? juce::jmin (wantedDelay, juce::jmax (ringLength - 1, 1)) : 1;

    // With a valid note the oscillator runs at half the pitch, held to 18 to 220 Hz (200 Hz gives
    // 100 Hz); otherwise at 42 Hz plus up to 76 Hz from motion. The value is the phase advance in
    // radians per sample.
    setup.increment = params.noteValid ? juce::jlimit (18.0, 220.0, (double) params.pitchHz * 0.5) * twoPi / fs
                                       : ((double) params.motion * 76.0 + 42.0) * twoPi / fs;
}

void EngineCore::startBlockGesture (int note) noexcept
{
    // With no note this block, lastNote clears once the detector has closed its note, so the same
    // note can trigger again.
    if (note < 0)
    {
        if (! noteActive)
            lastNote = -1;
    }
    else if (playingType == ep::zander && note != lastNote && gestureHoldoff < 1)
    {
        // Under ZANDER a MIDI note that differs from the last one starts a gesture once the
        // holdoff has run out; a repeated note does not.
        triggerGesture (note);
        lastNote = note;
    }
}

EngineCore::Detection EngineCore::detect (float m, const BlockSetup& setup) noexcept
{
    const auto magnitude = std::abs (m);

    // Two cascaded one-pole low passes at 180 Hz, each subtracted from its input, give a two-stage
    // high pass whose magnitude feeds the brightness envelopes.
    detectLow1 += (m - detectLow1) * setup.detectFactor;
    const auto h1 = m - detectLow1;
    detectLow2 += (h1 - detectLow2) * setup.detectFactor;
    const auto highBand = std::abs (h1 - detectLow2);

    followPeak (envHigh, highBand, setup.brightAttack, setup.brightRelease);
    followPeak (envAll, magnitude, setup.brightAttack, setup.brightRelease);
    followPeak (envFast, magnitude, setup.fastAttack, setup.fastRelease);
    followPeak (envSlow, magnitude, setup.slowAttack, setup.slowRelease);

    // The noise floor follows the level only between notes or in quiet stretches below 0.55 of the
    // slow envelope, so a note's body does not raise its own threshold.
    if (! noteActive || magnitude < envSlow * 0.55f)
        noiseTrack = noiseTrack * setup.noiseKeep + magnitude * setup.noiseTake;

    Detection result;
    // The threshold is 5.5 times the noise floor, at least 0.00018; rise is how far the fast
    // envelope leads the slow one.
    result.threshold = juce::jmax (noiseTrack * 5.5f, 0.00018f);
    result.rise = juce::jmax (envFast - envSlow, 0.0f);

    const auto u = result.threshold;
    const auto v = result.rise;
    // settled: the rise has fallen below a tenth of the slow envelope or 0.35 of the threshold.
    // retrigger: inside a note and while re-armed, a new rise beyond 0.48 of the slow envelope or
    // 0.9 of the threshold.
    const auto settled = v < juce::jmax (envSlow * 0.1f, u * 0.35f);
    const bool onset = ! noteActive && envFast > u;
    const bool retrigger = rearm && noteActive && v > juce::jmax (envSlow * 0.48f, u * 0.9f);

    if (onset)
        noteActive = true;

    // The note closes when the fast envelope drops under 0.44 of the threshold; an onset in the
    // same sample cannot close, as its fast envelope is above the threshold.
    if (noteActive && envFast < u * 0.44f)
    {
        noteActive = false;
        rearm = true;
        lastNote = -1;
    }
    else if (! rearm)
    {
        // After a gesture, re-arming waits until the rise has settled; while re-armed, onsets
        // outside ZANDER leave rearm set.
        rearm = settled;
    }
    else if ((onset || retrigger) && playingType == ep::zander && gestureHoldoff < 1)
    {
        // The FRACTURE holds restart when the personality reaches this sample.
        startGesture (setup.note);
        result.gestureStarted = true;
        // A gesture on a still-rising attack disarms retriggers until the rise settles.
        rearm = settled;
    }

    return result;
}

float EngineCore::exchangeRing (float highBand, int delay) noexcept
{
    const auto length = ring.getNumSamples();

    // A ring of one sample or none, as before prepare, has no delay to give.
    if (length <= 1)
        return 0.0f;

    auto* data = ring.getWritePointer (0);
    // Reads the sample written delay samples ago before overwriting its slot: length 968,
    // ringWrite 3 and delay 245 give index -242 + 968 = 726.
    auto readIndex = ringWrite - delay;

    if (readIndex < 0)
        readIndex += length;

    const auto delayed = data[readIndex];
    data[ringWrite] = highBand;

    if (++ringWrite >= length)
        ringWrite = 0;

    return delayed;
}

void EngineCore::finishSample (const BlockSetup& setup) noexcept
{
    if (playingType == ep::zander)
    {
        // The age stops at the limit, where the ramp has reached 1, and the holdoff stops at 0;
        // outside ZANDER no gesture state moves.
        if (gestureAge < setup.gestureAgeLimit)
            ++gestureAge;

        if (gestureHoldoff > 0)
            --gestureHoldoff;

        gestureEnv *= setup.gestureDecay[(size_t) gestureIndex.load (std::memory_order_relaxed)];
    }

    // The increment stays below 2 pi: one subtraction wraps the phase as the
    // floor did, without a division.
    phase += setup.increment;
    if (phase >= twoPi)
        phase -= twoPi;
}

//==============================================================================
/** Up to 'size' samples of a block on their way through process: the input,
    what the detector and the band split made of it, and the personality's
    output. One array per value, so that the loops over them vectorise: the
    recurrences (detector, filters) run sample by sample, and the saturators
    and mixes between them run over the whole run. */
struct EngineCore::Run
{
    // Every per-run array below, and the scratch arrays of runPersonality, runZander,
    // fadeOutOldPersonality and process, has this size.
    static constexpr int size = 64;

    std::array<float*, maxChannels> channels {};
    int numChannels = 1;
    int start = 0;
    int length = 0;

    // x is the input with non-finite samples zeroed; hi is x minus lo for the playing split, and
    // oldHi is x minus oldLo for the outgoing one.
    float x[maxChannels][size], lo[maxChannels][size], hi[maxChannels][size];
    float oldLo[maxChannels][size], oldHi[maxChannels][size]; // the split of a personality fading out
    float y[maxChannels][size], activity[maxChannels][size];
    // Detector state shared by both channels, as it stood at sample i.
    float envSlow[size], threshold[size], rise[size], envHigh[size], envAll[size];
    float sumLow[size], sumHigh[size], transient[size], highRatio[size];
    float brightTarget[size], dynamicsTarget[size], brightness[size], dynamics[size];
    float delayed[size], phase[size], gestureEnv[size];
    // Gesture state per sample, recorded before finishSample advances it.
    int gestureIndex[size], gestureAge[size];
    bool noteActive[size], gestureStarted[size];

    // The three values each personality's output stage takes for one sample.
    ep::ChannelSample sample (int ch, int i) const noexcept { return { x[ch][i], lo[ch][i], hi[ch][i] }; }

    void store (int ch, int i, ep::Output out) noexcept
    {
        y[ch][i] = out.y;
        activity[ch][i] = out.activity;
    }
};

void EngineCore::analyseRun (Run& run, const BlockSetup& setup) noexcept
{
    const auto numChannels = run.numChannels;

    for (int i = 0; i < run.length; ++i)
    {
        float sum = 0.0f;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto x = run.channels[(size_t) ch][run.start + i];
            // Non-finite input becomes 0, so NaN or infinity cannot enter any filter state.
            run.x[ch][i] = std::isfinite (x) ? x : 0.0f;
            sum += run.x[ch][i];
        }

        // One detector serves all channels, fed their mean.
        const auto detection = detect (sum * setup.channelScale, setup);

        // Band split per channel.
        float sumLow = 0.0f, sumHigh = 0.0f;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& low = splitLow[(size_t) ch];
            // The playing personality's one-pole split, run separately for each channel.
            low += (run.x[ch][i] - low) * setup.splitFactor;
            run.lo[ch][i] = low;
            run.hi[ch][i] = run.x[ch][i] - low;
            sumLow += std::abs (run.lo[ch][i]);
            sumHigh += std::abs (run.hi[ch][i]);
        }

        // Each value is stored as it stands for sample i, before finishSample advances gesture,
        // age and phase for the next sample.
        run.envSlow[i] = envSlow;
        run.threshold[i] = detection.threshold;
        run.rise[i] = detection.rise;
        run.envHigh[i] = envHigh;
        run.envAll[i] = envAll;
        run.sumLow[i] = sumLow;
        run.sumHigh[i] = sumHigh;
        // The ring is fed the channels' mean high band and returns it delay samples later; only
        // OLVANTE's stages read it.
        run.delayed[i] = exchangeRing (numChannels > 1 ? (run.hi[0][i] + run.hi[1][i]) * 0.5f : run.hi[0][i], setup.delay);
        run.noteActive[i] = noteActive;
        run.gestureStarted[i] = detection.gestureStarted;
        run.gestureIndex[i] = gestureIndex.load (std::memory_order_relaxed);
        run.gestureEnv[i] = gestureEnv;
        run.gestureAge[i] = gestureAge;
        run.phase[i] = (float) phase;

        finishSample (setup);
    }

    // The split of a personality fading out, beside the one fading in.
    if (fadeFromType >= 0)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // Runs only while a fade is active; fadeSplitLow carries on from the value copied from
            // splitLow when the fade started.
            auto& low = fadeSplitLow[(size_t) ch];

            for (int i = 0; i < run.length; ++i)
            {
                low += (run.x[ch][i] - low) * setup.oldSplitFactor;
                run.oldLo[ch][i] = low;
                run.oldHi[ch][i] = run.x[ch][i] - low;
            }
        }
    }
}

void EngineCore::followBrightness (Run& run, const BlockSetup& setup) noexcept
{
    for (int i = 0; i < run.length; ++i)
    {
        // transient is rise relative to the slow envelope; the 0.00001 keeps silence from dividing
        // by zero. Example: envHigh / envAll = 0.3 with a small transient gives a target of about
        // 0.47 before balancing.
        const auto transient = run.rise[i] / (run.envSlow[i] + 0.00001f);
        auto b = clamp01 (run.envHigh[i] / (run.envAll[i] + 0.00001f) * 1.55f + clamp01 (transient * 0.2f) * 0.08f);

        // With a usable balance, the target takes 45 % of the measured brightness and 55 % of
        // balanceTarget.
        if (setup.useBalance)
            b = b * 0.45f + setup.balanceTarget * 0.55f;

        run.transient[i] = transient;
        run.brightTarget[i] = b;
        run.dynamicsTarget[i] = clamp01 (transient * 0.08f + setup.dynamicRangeDrive);
    }

    for (int i = 0; i < run.length; ++i)
    {
        // Between notes, with the level near the noise floor, brightness drifts back to 0.5 at 8 %
        // of its usual rate instead of following the target.
        if (run.noteActive[i] || setup.levelAboveFloor)
            brightness += (run.brightTarget[i] - brightness) * setup.brightnessFactor;
        else
            brightness += (0.5f - brightness) * setup.brightnessFactor * 0.08f;

        dynamics += (run.dynamicsTarget[i] - dynamics) * setup.dynamicsFactor;
        run.brightness[i] = brightness;
        run.dynamics[i] = dynamics;
    }
}

float EngineCore::runPersonality (Run& run, const BlockSetup& setup, int type) noexcept
{
    const auto& block = setup.personality;
    const auto n = run.length;
    // Scratch reused by each personality: before holds the stage ahead of the filters, state1 and
    // state2 the filter states after each sample.
    float before[Run::size], state1[Run::size], state2[Run::size];

    switch (type)
    {
        case ep::sardona:
            for (int ch = 0; ch < run.numChannels; ++ch)
            {
                // Each channel runs in three passes: a stateless stage over the run, then the
                // filter recurrence sample by sample recording its states, then the stateless
                // output over the run.
                for (int i = 0; i < n; ++i)
                    before[i] = ep::sardonaSaturate (block.sardonaShape, run.x[ch][i]);

                for (int i = 0; i < n; ++i)
                {
                    ep::sardonaFilters (block, before[i], sardonaSmooth[(size_t) ch], sardonaTone[(size_t) ch]);
                    state1[i] = sardonaSmooth[(size_t) ch];
                    state2[i] = sardonaTone[(size_t) ch];
                }

                for (int i = 0; i < n; ++i)
                    run.store (ch, i, ep::sardonaOutput (run.sample (ch, i), run.envSlow[i], params, state1[i], state2[i]));
            }
            break;

        case ep::quorven:
            // The gain's target is the same for both channels.
            for (int i = 0; i < n; ++i)
                before[i] = ep::quorvenGainTarget (run.noteActive[i], run.envSlow[i], run.threshold[i], params.weight);

            for (int ch = 0; ch < run.numChannels; ++ch)
            {
                for (int i = 0; i < n; ++i)
                {
                    ep::quorvenFilters (block, before[i], run.hi[ch][i], quorvenGain[(size_t) ch], quorvenPresence[(size_t) ch]);
                    state1[i] = quorvenGain[(size_t) ch];
                    state2[i] = quorvenPresence[(size_t) ch];
                }

                for (int i = 0; i < n; ++i)
                    run.store (ch, i, ep::quorvenOutput (run.sample (ch, i), run.transient[i], params, state1[i], state2[i]));
            }
            break;

        case ep::zander:
            runZander (run, setup);
            break;

        case ep::olvante:
            // The high-band ratio is shared by both channels and computed once per sample.
            for (int i = 0; i < n; ++i)
                run.highRatio[i] = ep::highBandRatio (run.sumLow[i], run.sumHigh[i], setup.channelScale);

            for (int ch = 0; ch < run.numChannels; ++ch)
            {
                for (int i = 0; i < n; ++i)
                {
                    ep::detail::follow (olvanteHigh[(size_t) ch], run.hi[ch][i], block.olvanteHighFactor);
                    state1[i] = olvanteHigh[(size_t) ch];
                }

                for (int i = 0; i < n; ++i)
                {
                    ep::SharedValues shared;
                    shared.transient = run.transient[i];
                    shared.highRatio = run.highRatio[i];
                    shared.delayed = run.delayed[i];
                    run.store (ch, i, ep::olvanteOutput (run.sample (ch, i), shared, params, state1[i]));
                }
            }
            break;

        case ep::doriel:
        default:
            // Any other index plays DORIEL, though setParameters keeps the type in range.
            for (int ch = 0; ch < run.numChannels; ++ch)
            {
                for (int i = 0; i < n; ++i)
                    before[i] = ep::dorielShaved (run.lo[ch][i], params);

                for (int i = 0; i < n; ++i)
                {
                    ep::dorielFilters (block, before[i], run.hi[ch][i], dorielResidue[(size_t) ch], dorielHigh[(size_t) ch]);
                    state1[i] = dorielResidue[(size_t) ch];
                    state2[i] = dorielHigh[(size_t) ch];
                }

                for (int i = 0; i < n; ++i)
                    run.store (ch, i, ep::dorielOutput (run.sample (ch, i), before[i], run.brightness[i], run.dynamics[i],
                                                        params, block, state1[i], state2[i]));
            }
            break;
    }

    // The run's peak activity over all channels, which process folds into activityLevel.
    float peak = 0.0f;

    for (int ch = 0; ch < run.numChannels; ++ch)
        for (int i = 0; i < n; ++i)
            peak = juce::jmax (peak, run.activity[ch][i]);

    return peak;
}

void EngineCore::runZander (Run& run, const BlockSetup& setup) noexcept
{
    const auto n = run.length;
    const auto chaos = params.chaos;
    float sine[Run::size], ramp[Run::size], sat[Run::size], q[Run::size];

    for (int i = 0; i < n; ++i)
    {
        // Oscillator and fade-in ramp are shared by both channels.
        sine[i] = fast_math::sin (run.phase[i]);
        ramp[i] = ep::zanderRamp (run.gestureAge[i], params.weight, sampleRate);
    }

    // A run with one gesture and no new one (nearly every run) takes the
    // gesture out of the loop, so that the loop vectorises; FRACTURE holds
    // state from sample to sample and always runs sample by sample.
    auto gesture = run.gestureIndex[0];
    // steady stays true only if the gesture is not FRACTURE and no sample in the run starts a
    // gesture or changes gestureIndex.
    auto steady = gesture != ep::fracture;

    for (int i = 0; i < n && steady; ++i)
        steady = run.gestureIndex[i] == gesture && ! run.gestureStarted[i];

    for (int ch = 0; ch < maxChannels; ++ch)
    {
        auto& held = fractureHeld[(size_t) ch];
        auto& hold = fractureHold[(size_t) ch];

        // The count-down matches the sample-by-sample path: a start resets the hold to 0,
        // otherwise it falls by one, no lower than 0.
        if (ch >= run.numChannels)
        {
            // A channel the buffer lacks still counts its hold down.
            for (int i = 0; i < n; ++i)
                hold = run.gestureStarted[i] ? 0 : juce::jmax (hold - 1, 0);

            continue;
        }

        for (int i = 0; i < n; ++i)
            sat[i] = ep::zanderSaturate (run.hi[ch][i], setup.personality.zanderDrive);

        if (steady)
        {
            const auto fill = [&] (int g)
            {
                for (int i = 0; i < n; ++i)
                    q[i] = ep::zanderGesture (g, sat[i], sine[i], chaos, held, hold);
            };

            // Each branch calls fill with a literal gesture, so each loop can be compiled for one
            // gesture.
            if (gesture == ep::bite)
                fill (ep::bite);
            else if (gesture == ep::drop)
                fill (ep::drop);
            else
                fill (ep::squawk);

            // With no start in the run, counting down n at once equals n single steps floored at
            // 0.
            hold = juce::jmax (hold - n, 0);
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                // A gesture starting at sample i clears the hold before that sample's gesture
                // runs; the hold then counts down by one per sample.
                if (run.gestureStarted[i])
                    hold = 0;

                q[i] = ep::zanderGesture (run.gestureIndex[i], sat[i], sine[i], chaos, held, hold);

                if (hold > 0)
                    --hold;
            }
        }

        for (int i = 0; i < n; ++i)
            run.store (ch, i, ep::zanderOutput (run.sample (ch, i), sat[i], q[i], ramp[i], run.gestureEnv[i], params));
    }
}

void EngineCore::startPersonality (int type, const Run& run) noexcept
{
    // Each filter starts where it would stand had it followed the input: at
    // the value it follows, taken from the run's first sample. The output
    // stage's DC blocker starts in finishPersonality.
    for (int ch = 0; ch < run.numChannels; ++ch)
    {
        const auto c = (size_t) ch;
        const auto hi = run.hi[ch][0];

        switch (type)
        {
            case ep::sardona:
            {
                const auto s = ep::sardonaSaturate (ep::makeSardonaShape (params.texture, params.weight), run.x[ch][0]);
                sardonaSmooth[c] = s;
                sardonaTone[c] = s;
                break;
            }

            case ep::quorven:
                quorvenGain[c] = ep::quorvenGainTarget (run.noteActive[0], run.envSlow[0], run.threshold[0], params.weight);
                quorvenPresence[c] = hi;
                break;

            case ep::zander:
                // ZANDER starts with no FRACTURE hold on either channel; fractureHeld is left as
                // it was.
                fractureHold[c] = 0;
                break;

            case ep::olvante:
                olvanteHigh[c] = hi;
                break;

            case ep::doriel:
            default:
                dorielResidue[c] = ep::dorielShaved (run.lo[ch][0], params);
                dorielHigh[c] = hi;
                break;
        }
    }

    // OLVANTE's stereo side filter starts empty, once for both channels.
    if (type == ep::olvante)
        stereoLow1 = stereoLow2 = 0.0f;
}

void EngineCore::finishPersonality (Run& run, const BlockSetup& setup, int type, bool starting) noexcept
{
    const auto n = run.length;

    // OLVANTE's stereo side is added to the left and taken from the right, leaving their sum
    // unchanged; it needs two channels.
    if (type == ep::olvante && run.numChannels == 2)
    {
        for (int i = 0; i < n; ++i)
        {
            ep::SharedValues shared;
            shared.highRatio = run.highRatio[i];
            shared.delayed = run.delayed[i];
            const auto side = ep::olvanteStereoSide (run.hi[0][i], run.hi[1][i], shared, params, setup.personality, stereoLow1, stereoLow2);
            run.y[0][i] += side;
            run.y[1][i] -= side;
        }
    }

    if (type != ep::sardona)
        return;

    // SARDONA's DC blocker; its recurrence runs both channels in one loop, so
    // that their chains overlap. Starting, it takes its first input as its
    // history, so that it passes it on without a step.
    const auto pole = setup.dcPole;
    // Local copies keep the state in registers across the loop; they are written back at the end.
    auto in = dcIn, out = dcOut;

    // Seeded with the first output as both history values, the first result is pole times that
    // output, about 0.998 of it at 48 kHz, rather than a step from 0.
    if (starting)
        for (int ch = 0; ch < run.numChannels; ++ch)
            in[(size_t) ch] = out[(size_t) ch] = run.y[ch][0];

    const auto blockDc = [&] (int ch, int i)
    {
        const auto y = run.y[ch][i];
        // One-pole DC blocker: output = input - previous input + pole * previous output.
        const auto blocked = y - in[(size_t) ch] + pole * out[(size_t) ch];
        in[(size_t) ch] = y;
        out[(size_t) ch] = blocked;
        run.y[ch][i] = blocked;
    };

    if (run.numChannels == 2)
    {
        for (int i = 0; i < n; ++i)
        {
            blockDc (0, i);
            blockDc (1, i);
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
            blockDc (0, i);
    }

    dcIn = in;
    dcOut = out;
}

float EngineCore::fadeOutOldPersonality (Run& run, const BlockSetup& setup, const float* weights) noexcept
{
    // The new personality's output is kept aside while the old one runs on
    // its own split of the same input.
    float newer[maxChannels][Run::size];
    const auto n = run.length;

    // The new personality's output is saved because running the old personality overwrites run.y.
    for (int ch = 0; ch < run.numChannels; ++ch)
        std::copy (run.y[ch], run.y[ch] + n, newer[ch]);

    // Swapping makes run.lo and run.hi the outgoing split for the old personality, and the second
    // swap restores them. The two personalities never share filter state, since a fade starts only
    // on a change of type.
    std::swap (run.lo, run.oldLo);
    std::swap (run.hi, run.oldHi);
    const auto peak = runPersonality (run, setup, fadeFromType);
    finishPersonality (run, setup, fadeFromType, false);
    std::swap (run.lo, run.oldLo);
    std::swap (run.hi, run.oldHi);

    for (int ch = 0; ch < run.numChannels; ++ch)
        for (int i = 0; i < n; ++i)
            run.y[ch][i] += (newer[ch][i] - run.y[ch][i]) * weights[i];

    return peak;
}

void EngineCore::writeRun (Run& run) noexcept
{
    for (int ch = 0; ch < run.numChannels; ++ch)
    {
        auto* channel = run.channels[(size_t) ch] + run.start;

        for (int i = 0; i < run.length; ++i)
            channel[i] = juce::jlimit (-2.0f, 2.0f, run.y[ch][i]);
    }
}

void EngineCore::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    // Channels beyond maxChannels are left as they are.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), maxChannels);

    if (numSamples <= 0 || numChannels <= 0)
        return;

    // Denormals flush to zero for the call, so decaying filter states stay cheap.
    juce::ScopedNoDenormals noDenormals;

    // The macros move from where the last block left them, a run at a time.
    const auto target = macrosOf (params);
    // A first block after reset has nothing held and starts at its target; memcmp compares the
    // macros bit for bit.
    const auto from = macrosHeld ? heldMacros : target;
    const auto macrosMove = std::memcmp (&from, &target, sizeof (Macros)) != 0;

    // processWidth replays this block's part of the fade from a copy: the
    // same steps over the same samples give the same weights.
    widthFade = fade;
    // The outgoing personality is recorded too, since process may clear fadeFromType before
    // processWidth runs.
    widthFadeFromType = fadeFromType;

    auto setup = makeBlockSetup (numChannels);
    // MIDI-driven gestures start once per block, before its first sample.
    startBlockGesture (setup.note);

    Run run;
    run.channels = { buffer.getWritePointer (0), numChannels > 1 ? buffer.getWritePointer (1) : nullptr };
    run.numChannels = numChannels;
    float peak = 0.0f;
    float weights[Run::size];

    for (run.start = 0; run.start < numSamples; run.start += run.length)
    {
        // While the macros move, each run of glideRunLength samples holds one step of the glide.
        run.length = juce::jmin (macrosMove ? glideRunLength : Run::size, numSamples - run.start);

        if (macrosMove)
        {
            // Each run takes the macros at its end: a run ending at sample 64 of 256 sets them a
            // quarter of the way to the target, and the last run reaches it.
            const auto share = (float) (run.start + run.length) / (float) numSamples;
            const auto at = [share] (float a, float b) { return a + (b - a) * share; };
            setMacros (params, { at (from.texture, target.texture), at (from.weight, target.weight), at (from.motion, target.motion),
                                 at (from.chaos, target.chaos), at (from.space, target.space) });
            // Only the macro-dependent part of the setup is rebuilt.
            setUpMacros (setup);
        }

        analyseRun (run, setup);
        followBrightness (run, setup);

        // fading is fixed for the run before fade.advance, so the run in which the fade ends still
        // mixes in the old personality.
        const auto fading = fadeFromType >= 0;

        if (fading)
        {
            fade.advance (weights, run.length);

            // personalityStarts is true only for the first run after setParameters started a fade;
            // finishPersonality reads it to seed SARDONA's DC blocker.
            if (personalityStarts)
                startPersonality (playingType, run);
        }

        peak = juce::jmax (peak, runPersonality (run, setup, playingType));
        finishPersonality (run, setup, playingType, personalityStarts);
        personalityStarts = false;

        if (fading)
        {
            peak = juce::jmax (peak, fadeOutOldPersonality (run, setup, weights));

            // Once the fade has finished, the old personality stops running from the next run on.
            if (! fade.isActive())
                fadeFromType = -1;
        }

        writeRun (run);
    }

    // params ends the block at the target macros, held as the start of the next block's glide.
    setMacros (params, target);
    heldMacros = target;
    macrosHeld = true;

    // Smoothed once per block: a previous 0.5 and a block peak of 1 give 0.5 * 0.72 + 0.28 = 0.64.
    activityLevel.store (activityLevel.load (std::memory_order_relaxed) * 0.72f + clamp01 (peak) * 0.28f,
                         std::memory_order_relaxed);
}

//==============================================================================
float EngineCore::widthSide (int type, float side, float highPassed, float width) noexcept
{
    switch (type)
    {
        // ZANDER keeps the side as it is, OLVANTE scales only the high-passed side, dropping the
        // low side, and the others scale the whole side.
        case ep::zander:  return side;
        case ep::olvante: return highPassed * width;
        default:          return side * width;
    }
}

void EngineCore::processWidth (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    // The fade counts only if process left one running from an outgoing personality.
    auto fading = widthFade.isActive() && widthFadeFromType >= 0;

    // The width follows the macros across the block, from where the last
    // block left them; during a crossfade the two personalities' widths are
    // mixed as their sounds were.
    const auto target = macrosOf (params);
    // processWidth keeps its own held macros, since process has already replaced heldMacros with
    // this block's target; they are updated before the early return, so mono blocks and ZANDER
    // still record them.
    const auto from = widthMacrosHeld ? widthMacros : target;
    widthMacros = target;
    widthMacrosHeld = true;

    // ZANDER alone, with no fade, leaves the stereo image untouched, as do mono buffers.
    if (numSamples <= 0 || buffer.getNumChannels() < 2 || (playingType == ep::zander && ! fading))
        return;

    const auto widthAt = [] (int type, const Macros& m) { return widthFor (type, m.motion, m.space); };
    // Widths glide linearly over the block: from 0.5 to 0.7 over 100 samples the step is 0.002, so
    // the first sample gets 0.502 and the last 0.7.
    const auto width = widthAt (playingType, from);
    const auto widthStep = (widthAt (playingType, target) - width) / (float) numSamples;
    // Without a fade the old width equals the new one and is not used.
    const auto oldType = fading ? widthFadeFromType : playingType;
    const auto oldWidth = widthAt (oldType, from);
    const auto oldWidthStep = (widthAt (oldType, target) - oldWidth) / (float) numSamples;
    const auto widthMoves = ! float_compare::exactlyEqual (widthStep, 0.0f);
    const auto kw = (float) ep::onePoleFactor (220.0, sampleRate);
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    // The side's high pass runs sample by sample (its state is kept for
    // OLVANTE whatever the personality); the matrix around it over a run.
    constexpr int runSize = 64;
    float side[runSize], highPassed[runSize], weights[runSize];

    for (int start = 0; start < numSamples; start += runSize)
    {
        const auto n = juce::jmin (runSize, numSamples - start);
        auto* l = left + start;
        auto* r = right + start;

        for (int i = 0; i < n; ++i)
            side[i] = (l[i] - r[i]) * 0.5f;

        for (int i = 0; i < n; ++i)
        {
            // Each stage subtracts a 220 Hz one-pole low pass from its input, a two-stage high
            // pass of the side whose state carries across blocks.
            widthLow1 += (side[i] - widthLow1) * kw;
            const auto s1 = side[i] - widthLow1;
            widthLow2 += (s1 - widthLow2) * kw;
            highPassed[i] = s1 - widthLow2;
        }

        if (fading)
        {
            // advance replays the weights process got for the same samples, as widthFade started
            // as a copy of fade.
            widthFade.advance (weights, n);

            for (int i = 0; i < n; ++i)
            {
                const auto step = (float) (start + i + 1);
                const auto old = widthSide (oldType, side[i], highPassed[i], oldWidth + oldWidthStep * step);
                // The side mixes the outgoing and incoming personalities' sides, each at its own
                // gliding width, weighted by the new one's share.
                side[i] = old + (widthSide (playingType, side[i], highPassed[i], width + widthStep * step) - old) * weights[i];
            }
        }
        else if (widthMoves)
        {
            for (int i = 0; i < n; ++i)
                side[i] = widthSide (playingType, side[i], highPassed[i], width + widthStep * (float) (start + i + 1));
        }
        else
        {
            // At a constant width, the high-passed side for OLVANTE or the plain side is chosen
            // once and scaled.
            const auto* s = playingType == ep::olvante ? highPassed : side;

            for (int i = 0; i < n; ++i)
                side[i] = s[i] * width;
        }

        for (int i = 0; i < n; ++i)
        {
            // The mid stays as it was; at width 1 on the plain side, left and right come back
            // unchanged.
            const auto mid = (l[i] + r[i]) * 0.5f;
            l[i] = mid + side[i];
            r[i] = mid - side[i];
        }

        // Once the copied fade ends inside the block, later runs skip the mixing.
        fading = fading && widthFade.isActive();
    }
}
