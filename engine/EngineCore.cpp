/*
 * Runs one of five personality stages, one sample at a time, on up to maxChannels channels.
 * prepare sizes the one-channel delay ring and calls reset; setParameters clamps and stores the
 * values that process reads. Each process call builds a BlockSetup of coefficients and starts a
 * ZANDER gesture from the block's note. Then, for every sample, it detects onsets on the channel
 * mean, splits each channel into bands, runs the stage on the values the channels share, limits
 * the result and calls finishSample. processWidth is a separate mid/side pass.
 */
#include "EngineCore.h"
#include "FastMath.h"

#include <cmath>

namespace
{
namespace ep = EnginePersonalities;

constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** Personality split frequencies in Hz, by personality index. */
constexpr double splitFrequencies[ep::numTypes] { 155.0, 118.0, 145.0, 178.0, 138.0 };

/** A value that is not a number takes the lower bound; infinities clamp like any value. */
float clampField (float value, float low, float high) noexcept
{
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
    // A rising value uses the attack factor and a falling one the release factor; each is the
    // share of the old envelope kept, so values near 1 move slowly.
    envelope = (1.0f - r) * value + r * envelope;
}

float smoothing (double milliseconds, double sampleRate) noexcept
{
    return (float) ep::smoothingFactor (milliseconds, sampleRate);
}

float complement (double milliseconds, double sampleRate) noexcept
{
    return (float) (1.0 - ep::smoothingFactor (milliseconds, sampleRate));
}

int ringLengthFor (double sampleRate) noexcept
{
    // About 20 ms of ring plus 8 samples, at least 64: 968 samples at 48 kHz, more than the
    // longest delay makeBlockSetup asks for (7.5 ms, 360 samples).
    return juce::jmax (64, (int) std::lround (0.02 * sampleRate) + 8);
}

/** The age at which the ZANDER ramp has reached 1 whatever the weight: the
    longest quiet span (26 ms) plus the 12 ms fade-in, with a sample to spare.
    The age is held there, so a note held for hours cannot overflow it. */
int gestureAgeLimitFor (double sampleRate) noexcept
{
    // At 48 kHz: 1248 + 576 = 1824, and plus one gives 1825 samples.
    return (int) std::ceil (0.026 * sampleRate + juce::jmax (0.012 * sampleRate, 1.0)) + 1;
}

/** Width factor of processWidth for each personality (ZANDER has none). */
float widthFor (int type, float motion, float space) noexcept
{
    // Below 1 narrows the side signal and above 1 widens it: SARDONA with motion and space at 0
    // keeps 0.28 of the side, while OLVANTE never goes below 1.18.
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

    const auto length = ringLengthFor (sampleRate);

    // The ring is reallocated only when its size changes, so a repeated prepare at the same rate
    // keeps its buffer.
    if (ring.getNumSamples() != length || ring.getNumChannels() != 1)
        ring.setSize (1, length);

    reset();
}

void EngineCore::reset() noexcept
{
    splitLow = {};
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
    // A small nonzero noise estimate gives a first threshold of 0.000275, just above detect's
    // floor of 0.00018.
    noiseTrack = 0.00005f;
    brightness = 0.5f;
    dynamics = 0.0f;
    stereoLow1 = stereoLow2 = 0.0f;
    widthLow1 = widthLow2 = 0.0f;

    // -1 matches no valid type, so the first setParameters counts as a type change.
    lastType = -1;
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

// The clamped values are written back into the caller's struct as well as stored; type is limited
// to a valid personality index.
void EngineCore::setParameters (EngineCoreParameters& p) noexcept
{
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

    if (p.type != lastType)
    {
        // Entering ZANDER starts silent and re-armed; the shown gesture stays.
        if (p.type == ep::zander)
        {
            gestureAge = 0;
            gestureEnv = 0.0f;
            rearm = true;
        }

        lastType = p.type;
    }

    params = p;
}

void EngineCore::triggerGesture (int midiNote) noexcept
{
    const auto n = (juce::uint32) juce::jmax (midiNote, 0);
    // Unsigned arithmetic wraps, so the seed update is well defined; mixing in the note makes the
    // choice depend on both the note and the trigger history.
    triggerSeed = triggerSeed * 1664525u - n * 2048144777u - 1034240554u;

    const auto current = gestureIndex.load (std::memory_order_relaxed);
    // The seed's top two bits choose one of four gestures.
    auto g = (int) ((triggerSeed >> 28) & 3u);

    if (g == current)
        g = (int) (((juce::uint32) g + 1u + ((triggerSeed >> 25) & 1u)) & 3u);

    gestureIndex.store (g, std::memory_order_relaxed);
    gestureEnv = 1.0f;
    gestureAge = 0;
    // No further trigger for 52 ms (2496 samples at 48 kHz); finishSample counts this down.
    gestureHoldoff = (int) std::lround (0.052 * sampleRate);
    // Cleared holds make FRACTURE take a new held value on its next sample.
    fractureHold = {};
}

//==============================================================================
EngineCore::BlockSetup EngineCore::makeBlockSetup (int numChannels) const noexcept
{
    const auto fs = sampleRate;
    BlockSetup setup;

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
    setup.splitFactor = (float) ep::onePoleFactor (splitFrequencies[params.type], fs);
    setup.detectFactor = (float) ep::onePoleFactor (180.0, fs);
    setup.dcPole = (float) std::exp (-twoPi * 14.0 / fs);
    setup.personality = ep::makeBlockConstants (params, fs);
    setup.gestureAgeLimit = gestureAgeLimitFor (fs);

    for (int g = 0; g < ep::numGestures; ++g)
        setup.gestureDecay[(size_t) g] = (float) std::exp (-1.0 / (ep::gestureDecaySeconds[g] * fs));

    const auto ringLength = ring.getNumSamples();
    const auto wantedDelay = (int) std::lround ((params.motion * 2.2f + 2.7f + params.space * 2.6f) * (fs / 1000.0));
    // Ring delay in samples: motion and space of 0.5 give 5.1 ms, 245 samples at 48 kHz. The
    // result is kept between 1 and ringLength - 1.
    setup.delay = wantedDelay > 0 ? juce::jmin (wantedDelay, juce::jmax (ringLength - 1, 1)) : 1;

    const auto& live = params.liveBands;
    // Bands 0 and 1 make up the low side and bands 3 and 4 the high side; band 2 is not used here.
    const auto low = live[1] * 0.48f + live[0] * 0.52f;
    const auto high = live[3] * 0.62f + live[4] * 0.38f;
    const auto total = low + high;
    setup.useBalance = total > 0.04f;
    // A target is set only when the bands carry enough energy: high 0.3 and low 0.1 give 0.684.
    // Otherwise the target is the neutral 0.5.
    setup.balanceTarget = setup.useBalance ? clamp01 ((high - low) * 0.92f + 0.5f) : 0.5f;

    if (params.noteValid)
    {
        // The oscillator follows half the detected pitch, held within 18 to 220 Hz: a 220 Hz pitch
        // gives 110 Hz.
        setup.increment = juce::jlimit (18.0, 220.0, (double) params.pitchHz * 0.5) * twoPi / fs;

        if (params.pitchHz > 20.0f)
            setup.note = (int) std::lround (12.0 * std::log2 ((double) params.pitchHz / 440.0) + 69.0);
    }
    else
    {
        // Without a valid note the oscillator runs free between 42 and 118 Hz, set by motion.
        setup.increment = ((double) params.motion * 76.0 + 42.0) * twoPi / fs;
    }

    setup.levelAboveFloor = params.inputLevelDb > params.noiseFloorDb + 10.0f;
    setup.dynamicRangeDrive = params.dynamicRangeDb / 18.0f;
    setup.channelScale = 1.0f / (float) numChannels;
    return setup;
}

void EngineCore::startBlockGesture (int note) noexcept
{
    // A negative note means no pitch this block; lastNote is cleared only while no note is active.
    if (note < 0)
    {
        if (! noteActive)
            lastNote = -1;
    }
    else if (params.type == ep::zander && note != lastNote && gestureHoldoff < 1)
    {
        triggerGesture (note);
        lastNote = note;
    }
}

EngineCore::Detection EngineCore::detect (float m, const BlockSetup& setup) noexcept
{
    const auto magnitude = std::abs (m);

    // Each stage subtracts a 180 Hz one-pole low-pass from its input; the two stages in a row give
    // the high band whose envelope measures brightness.
    detectLow1 += (m - detectLow1) * setup.detectFactor;
    const auto h1 = m - detectLow1;
    detectLow2 += (h1 - detectLow2) * setup.detectFactor;
    const auto highBand = std::abs (h1 - detectLow2);

    followPeak (envHigh, highBand, setup.brightAttack, setup.brightRelease);
    followPeak (envAll, magnitude, setup.brightAttack, setup.brightRelease);
    followPeak (envFast, magnitude, setup.fastAttack, setup.fastRelease);
    followPeak (envSlow, magnitude, setup.slowAttack, setup.slowRelease);

    // The noise estimate adapts only when no note is active or the input falls below 55% of the
    // slow envelope, so notes do not raise it.
    if (! noteActive || magnitude < envSlow * 0.55f)
        noiseTrack = noiseTrack * setup.noiseKeep + magnitude * setup.noiseTake;

    Detection result;
    result.threshold = juce::jmax (noiseTrack * 5.5f, 0.00018f);
    result.rise = juce::jmax (envFast - envSlow, 0.0f);

    const auto u = result.threshold;
    const auto v = result.rise;
    const auto settled = v < juce::jmax (envSlow * 0.1f, u * 0.35f);
    const bool onset = ! noteActive && envFast > u;
    const bool retrigger = rearm && noteActive && v > juce::jmax (envSlow * 0.48f, u * 0.9f);

    // Onset requires envFast above the threshold, so the release test below cannot end the note in
    // the same sample.
    if (onset)
        noteActive = true;

    // Releasing at 0.44 of the threshold gives hysteresis against the onset level.
    if (noteActive && envFast < u * 0.44f)
    {
        noteActive = false;
        rearm = true;
        lastNote = -1;
    }
    else if (! rearm)
    {
        rearm = settled;
    }
    else if ((onset || retrigger) && params.type == ep::zander && gestureHoldoff < 1)
    {
        triggerGesture (setup.note);
        rearm = settled;
    }

    return result;
}

float EngineCore::exchangeRing (float highBand, int delay) noexcept
{
    const auto length = ring.getNumSamples();

    if (length <= 1)
        return 0.0f;

    auto* data = ring.getWritePointer (0);
    // The read comes before the write, so a delay of d returns the value written d calls earlier.
    // Because delay lies between 1 and length - 1, one wrap brings the index into range.
    auto readIndex = ringWrite - delay;

    if (readIndex < 0)
        readIndex += length;

    const auto delayed = data[readIndex];
    data[ringWrite] = highBand;

    if (++ringWrite >= length)
        ringWrite = 0;

    return delayed;
}

EnginePersonalities::Output EngineCore::runPersonality (size_t ch, const EnginePersonalities::ChannelSample& in,
                                                        const EnginePersonalities::SharedValues& shared,
                                                        const EnginePersonalities::BlockConstants& block) noexcept
{
    // Each personality has its own per-channel state, so switching type leaves the other
    // personalities' states as they were; any other index falls through to DORIEL.
    switch (params.type)
    {
        case ep::sardona: return ep::sardonaStage (in, shared, params, block, sardonaSmooth[ch], sardonaTone[ch]);
        case ep::quorven: return ep::quorvenStage (in, shared, params, block, quorvenGain[ch], quorvenPresence[ch]);
        case ep::zander:  return ep::zanderStage (in, shared, params, block, fractureHeld[ch], fractureHold[ch]);
        case ep::olvante: return ep::olvanteStage (in, shared, params, block, olvanteHigh[ch]);
        case ep::doriel:
        default:          return ep::dorielStage (in, shared, params, block, dorielResidue[ch], dorielHigh[ch]);
    }
}

void EngineCore::finishSample (const BlockSetup& setup) noexcept
{
    // The gesture counters and envelope advance only under ZANDER, so they hold still while
    // another type runs. The envelope decays at the rate of the current gesture.
    if (params.type == ep::zander)
    {
        if (gestureAge < setup.gestureAgeLimit)
            ++gestureAge;

        if (gestureHoldoff > 0)
            --gestureHoldoff;

        for (auto& hold : fractureHold)
            if (hold > 0)
                --hold;

        gestureEnv *= setup.gestureDecay[(size_t) gestureIndex.load (std::memory_order_relaxed)];
    }

    // The increment stays below 2 pi: one subtraction wraps the phase as the
    // floor did, without a division.
    phase += setup.increment;
    if (phase >= twoPi)
        phase -= twoPi;
}

void EngineCore::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), maxChannels);

    if (numSamples <= 0 || numChannels <= 0)
        return;

    // Denormals are flushed to zero while this object lives, which covers the long decays of the
    // filters and envelopes.
    juce::ScopedNoDenormals noDenormals;

    const auto type = params.type;
    const auto setup = makeBlockSetup (numChannels);
    startBlockGesture (setup.note);

    std::array<float*, maxChannels> channels { buffer.getWritePointer (0),
                                               numChannels > 1 ? buffer.getWritePointer (1) : nullptr };
    float peak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        std::array<ep::ChannelSample, maxChannels> in {};
        float sum = 0.0f;

        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
        {
            const auto x = channels[ch][i];
            // Non-finite input samples are replaced by 0 so they cannot reach the filter states.
            in[ch].x = std::isfinite (x) ? x : 0.0f;
            sum += in[ch].x;
        }

        // Detection runs once per sample on the channel mean, so all channels share one note
        // state.
        const auto detection = detect (sum * setup.channelScale, setup);

        // Band split per channel.
        float sumLow = 0.0f, sumHigh = 0.0f;

        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
        {
            auto& s = in[ch];
            splitLow[ch] += (s.x - splitLow[ch]) * setup.splitFactor;
            s.lo = splitLow[ch];
            s.hi = s.x - s.lo;
            sumLow += std::abs (s.lo);
            sumHigh += std::abs (s.hi);
        }

        // Values every channel shares.
        ep::SharedValues shared;
        shared.envSlow = envSlow;
        shared.threshold = detection.threshold;
        // How far the fast envelope rises above the slow one, relative to the slow level.
        shared.transient = detection.rise / (envSlow + 0.00001f);
        // Share of high-band magnitude in the total: 0 for pure lows, near 1 for pure highs.
        shared.highRatio = (sumHigh * setup.channelScale)
                           / (sumLow * setup.channelScale + sumHigh * setup.channelScale + 0.000001f);

        // Raw brightness is the ratio of the high-band envelope to the full-band envelope, scaled
        // by 1.55, plus a small transient bonus.
        auto b = clamp01 (envHigh / (envAll + 0.00001f) * 1.55f + clamp01 (shared.transient * 0.2f) * 0.08f);

        if (setup.useBalance)
            b = b * 0.45f + setup.balanceTarget * 0.55f;

        if (noteActive || setup.levelAboveFloor)
            brightness += (b - brightness) * setup.brightnessFactor;
        else
            brightness += (0.5f - brightness) * setup.brightnessFactor * 0.08f;

        dynamics += (clamp01 (shared.transient * 0.08f + setup.dynamicRangeDrive) - dynamics) * setup.dynamicsFactor;

        // The ring takes the mean high band of the first two channels and returns it delayed.
        shared.delayed = exchangeRing (numChannels > 1 ? (in[0].hi + in[1].hi) * 0.5f : in[0].hi, setup.delay);
        shared.brightness = brightness;
        shared.dynamics = dynamics;
        shared.noteActive = noteActive;
        shared.gestureIndex = gestureIndex.load (std::memory_order_relaxed);
        shared.gestureEnv = gestureEnv;

        if (type == ep::zander)
        {
            shared.sine = fast_math::sin ((float) phase);
            shared.ramp = ep::zanderRamp (gestureAge, params.weight, sampleRate);
        }

        // The personality, channel by channel, then OLVANTE's stereo side.
        std::array<float, maxChannels> y {};

        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
        {
            const auto out = runPersonality (ch, in[ch], shared, setup.personality);
            y[ch] = out.y;
            peak = juce::jmax (peak, out.activity);
        }

        if (type == ep::olvante && numChannels == 2)
        {
            const auto side = ep::olvanteStereoSide (in[0].hi, in[1].hi, shared, params, setup.personality, stereoLow1, stereoLow2);
            // Adding the side term to the left channel and subtracting it from the right leaves
            // their sum unchanged.
            y[0] += side;
            y[1] -= side;
        }

        // Output stage: SARDONA's DC blocker, then the limit.
        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
        {
            auto out = y[ch];

            if (type == ep::sardona)
            {
                // One-pole DC blocker with its pole at 14 Hz, used only by SARDONA.
                out = y[ch] - dcIn[ch] + setup.dcPole * dcOut[ch];
                dcIn[ch] = y[ch];
                dcOut[ch] = out;
            }

            channels[ch][i] = juce::jlimit (-2.0f, 2.0f, out);
        }

        finishSample (setup);
    }

    // Once per block, activityLevel moves 28% of the way toward the block's peak, which is clamped
    // to 0..1.
    activityLevel.store (activityLevel.load (std::memory_order_relaxed) * 0.72f + clamp01 (peak) * 0.28f,
                         std::memory_order_relaxed);
}

//==============================================================================
void EngineCore::processWidth (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    if (numSamples <= 0 || buffer.getNumChannels() < 2 || params.type == ep::zander)
        return;

    const auto w = widthFor (params.type, params.motion, params.space);
    const auto kw = (float) ep::onePoleFactor (220.0, sampleRate);
    const bool highPassSide = params.type == ep::olvante;
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto mid = (left[i] + right[i]) * 0.5f;
        auto side = (left[i] - right[i]) * 0.5f;

        // The side is high-passed twice at 220 Hz for every type, so the states stay current, but
        // only OLVANTE uses the filtered side. The other types scale the full side by w.
        widthLow1 += (side - widthLow1) * kw;
        const auto s1 = side - widthLow1;
        widthLow2 += (s1 - widthLow2) * kw;
        const auto s2 = s1 - widthLow2;

        if (highPassSide)
            side = s2;

        left[i] = mid + side * w;
        right[i] = mid - side * w;
    }
}
