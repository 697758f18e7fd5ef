/*
 * Holds the coefficient helpers and the per-sample stages of the five personalities that
 * EngineCore runs. makeBlockConstants turns the parameters into per-block factors. Each stage
 * takes one channel's sample with its low and high bands, the values shared by all channels, the
 * parameters and those constants. It updates the filter state passed in by reference and returns
 * the output with an activity value.
 */
#include "EnginePersonalities.h"
#include "FastMath.h"

#include <algorithm>
#include <cmath>

namespace EnginePersonalities
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

float clampf (float value, float low, float high) noexcept
{
    return std::min (std::max (value, low), high);
}

/** s follows v with factor k; returns the updated state. */
float follow (float& state, float value, float factor) noexcept
{
    state += (value - state) * factor;
    return state;
}
} // namespace

double smoothingFactor (double milliseconds, double sampleRate) noexcept
{
    // Share of the old value kept per sample by a smoothing of this time. The time counts as at
    // least one sample, so the factor never falls below exp(-1), about 0.368; 10 ms at 48 kHz
    // keeps about 0.99792.
    return std::exp (-1.0 / std::max (milliseconds * sampleRate / 1000.0, 1.0));
}

double onePoleFactor (double frequencyHz, double sampleRate) noexcept
{
    // Share of the new value taken per sample by a one-pole low-pass at this frequency: 180 Hz at
    // 48 kHz gives about 0.0233.
    return 1.0 - std::exp (-twoPi * frequencyHz / sampleRate);
}

SardonaShape makeSardonaShape (float texture, float weight) noexcept
{
    SardonaShape shape;
    shape.bias = weight * 0.13f + 0.08f;
    shape.drive = texture * 7.4f + 3.6f;
    shape.tanhBias = std::tanh (shape.bias);
    // scale is chosen so that an input of 0.16 comes out as 0.16, with the norm floored at 0.018;
    // the bias makes the curve asymmetric.
    const auto norm = std::max (std::tanh (0.16f * shape.drive + shape.bias) - shape.tanhBias, 0.018f);
    shape.scale = 0.16f / norm;
    return shape;
}

float sardonaSaturate (const SardonaShape& shape, float x) noexcept
{
    // The library's tanh, like the bias term it is offset by: the curve passes exactly through 0.
    return shape.scale * (std::tanh (shape.drive * x + shape.bias) - shape.tanhBias);
}

BlockConstants makeBlockConstants (const EngineCoreParameters& params, double sampleRate) noexcept
{
    const auto fs = sampleRate;
    const auto texture = (double) params.texture;

    BlockConstants block;
    block.sardonaShape = makeSardonaShape (params.texture, params.weight);
    // SARDONA's smoothing uses the complement, since follow() takes the share of the new value.
    block.sardonaSmoothFactor = (float) (1.0 - smoothingFactor (2.6, fs));
    block.sardonaToneFactor = (float) onePoleFactor (texture * 1500.0 + 2100.0, fs);
    block.quorvenFall = (float) smoothingFactor (5.0, fs);
    block.quorvenRise = (float) smoothingFactor (185.0, fs);
    block.quorvenPresenceFactor = (float) onePoleFactor (texture * 2400.0 + 3200.0, fs);
    block.zanderDrive = params.texture * 8.0f + 5.0f + params.chaos * 4.0f;
    block.olvanteHighFactor = (float) onePoleFactor (texture * 2100.0 + 1250.0, fs);
    block.olvanteStereoFactor = (float) onePoleFactor (250.0, fs);
    block.dorielHighFactor = (float) onePoleFactor (texture * 1800.0 + 2200.0, fs);
    block.dorielResidueFactor = (float) onePoleFactor (105.0, fs);
    block.dorielTilt = dorielTilt (params.profileReady, params.learnedBands);
    block.dorielMix = dorielMix (params.profileReady);
    return block;
}

//==============================================================================
Output sardonaStage (const ChannelSample& in, const SharedValues& shared, const EngineCoreParameters& params,
                const BlockConstants& block, float& sardonaSmooth, float& sardonaTone) noexcept
{
    const auto texture = params.texture;
    const auto weight = params.weight;

    const auto s = sardonaSaturate (block.sardonaShape, in.x);
    // s is smoothed over about 2.6 ms; a low-pass between 2.1 and 3.6 kHz, set by texture, then
    // shapes a mix of the smoothed and raw saturation.
    follow (sardonaSmooth, s, block.sardonaSmoothFactor);
    follow (sardonaTone, 0.2f * sardonaSmooth + 0.8f * s, block.sardonaToneFactor);

    // heat grows with the slow envelope and with texture, up to 1: texture 0 and envSlow 0.1 give
    // 0.48. Higher heat lowers the weight of the saturated highs and the overall wet level.
    const auto heat = clampf ((texture * 10.0f + 4.8f) * shared.envSlow, 0.0f, 1.0f);
    const auto g = texture * 0.24f + 0.66f;
    const auto wet = ((0.82f - 0.23f * heat) * (sardonaTone - in.lo)
                      + (weight * 0.28f + 1.14f) * in.lo
                      + 0.055f * sardonaSmooth)
                     * (1.0f - (texture * 0.1f + 0.1f) * heat);

    // The wet share g runs from 0.66 to 0.9 with texture; activity rises with heat.
    return { in.x + (wet - in.x) * g, (0.38f * heat + 0.62f) * g };
}

//==============================================================================
float quorvenGainTarget (bool noteActive, float envSlow, float threshold, float weight) noexcept
{
    // Unity gain unless a note is active and the slow envelope reaches 80% of the threshold.
    if (! (noteActive && envSlow > threshold * 0.8f))
        return 1.0f;

    // Louder input gives lower gain. With weight 0, an envSlow of 0.034 gives 1; one of 0.34 gives
    // about 0.48, which the clamp raises to 0.62.
    return clampf (std::pow ((weight * 0.024f + 0.034f) / std::max (envSlow, 0.0001f), 0.32f), 0.62f, 1.28f);
}

Output quorvenStage (const ChannelSample& in, const SharedValues& shared, const EngineCoreParameters& params,
                const BlockConstants& block, float& quorvenGain, float& quorvenPresence) noexcept
{
    const auto target = quorvenGainTarget (shared.noteActive, shared.envSlow, shared.threshold, params.weight);
    // Gain falls toward a lower target with the 5 ms factor and recovers with the 185 ms one.
    const auto r = target < quorvenGain ? block.quorvenFall : block.quorvenRise;
    quorvenGain = (1.0f - r) * target + r * quorvenGain;

    follow (quorvenPresence, in.hi, block.quorvenPresenceFactor);

    const auto t = clampf (shared.transient * 0.42f, 0.0f, 1.0f);
    const auto G = quorvenGain;
    const auto wet = ((G - 1.0f) * 0.72f + 1.0f) * in.lo
                     + (1.0f - 0.08f * t) * G * in.hi
                     + (params.texture * 0.16f + 0.12f) * (in.hi - quorvenPresence)
                     + in.hi * t * (params.weight * 0.06f + 0.06f);

    return { in.x + (wet - in.x) * 0.86f, std::abs (1.0f - G) * 0.9f + 0.38f + 0.16f * t };
}

//==============================================================================
float zanderRamp (int gestureAge, float weight, double sampleRate) noexcept
{
    const auto fs = (float) sampleRate;
    const auto ms = (float) (sampleRate / 1000.0);
    const auto quiet = (weight * 18.0f + 8.0f) * ms;
    // Silent for 8 to 26 ms of age, set by weight, then a 12 ms linear ramp to 1: weight 0.5 at 48
    // kHz waits 816 samples and reaches 0.5 at age 1104.
    return clampf (((float) gestureAge - quiet) / std::max (0.012f * fs, 1.0f), 0.0f, 1.0f);
}

float zanderGesture (int gestureIndex, float sat, float sine, float chaos, float& held, int& hold) noexcept
{
    switch (gestureIndex)
    {
        case bite:
            return 0.2f * fast_math::tanh (4.2f * (sat + 1.8f * sat * std::abs (sat)));

        case drop:
            return (0.34f * sine + 0.46f) * sat;

        case squawk:
        {
            const auto sign = (float) ((sat > 0.0f) - (sat < 0.0f));
            return sign * 0.24f * std::sqrt (std::abs (sat) + 0.00000001f) * (0.28f * sine + 0.72f);
        }

        case fracture:
        default:
            // FRACTURE samples and holds sat. A new value is taken whenever the hold, counted down
            // by EngineCore::finishSample, reaches 0, and is then held for 2 to 11 samples
            // depending on chaos.
            if (hold <= 0)
            {
                held = sat;
                hold = (int) std::lround (chaos * 9.0f) + 2;
            }

            return (0.42f * sine + 0.58f) * held + 0.2f * sat;
    }
}

Output zanderStage (const ChannelSample& in, const SharedValues& shared, const EngineCoreParameters& params,
               const BlockConstants& block, float& fractureHeld, int& fractureHold) noexcept
{
    const auto texture = params.texture;
    const auto chaos = params.chaos;
    const auto K = block.zanderDrive;

    // Small inputs pass with a gain of 1.65; large ones are bounded at 1.65 / K.
    const auto sat = fast_math::tanh (K * in.hi) * 1.65f / K;
    const auto mixA = (texture * 0.32f + 0.3f + chaos * 0.18f) * (shared.ramp * 0.82f + 0.18f);
    const auto q = zanderGesture (shared.gestureIndex, sat, shared.sine, chaos, fractureHeld, fractureHold);

    const auto xs = in.hi + (sat - in.hi) * mixA;
    // The gesture is mixed in only as the ramp rises, and more strongly while the gesture envelope
    // is high.
    const auto amount = (chaos * 0.62f + 0.22f) * shared.ramp * (shared.gestureEnv * 0.52f + 0.48f);
    const auto y = (params.weight * 0.13f + 1.0f) * in.lo + xs + (q - xs) * amount;

    return { y, amount * 0.6f + mixA };
}

//==============================================================================
Output olvanteStage (const ChannelSample& in, const SharedValues& shared, const EngineCoreParameters& params,
                const BlockConstants& block, float& olvanteHigh) noexcept
{
    const auto texture = params.texture;
    const auto weight = params.weight;
    const auto kO = weight * 2.0f + 1.2f;
    const auto kT = texture * 7.0f + 3.0f;

    follow (olvanteHigh, in.hi, block.olvanteHighFactor);

    const auto t = clampf (shared.transient * 0.16f, 0.0f, 0.4f);
    const auto g = texture * 0.22f + 0.68f;
    // The input minus its tanh-limited copy, which for small inputs leaves the cubic term: only
    // odd-order distortion.
    const auto odd = (in.hi - fast_math::tanh (kT * in.hi) / kT) * (texture * 1.35f + 0.95f);
    const auto wet = (1.0f + t) * (odd + 0.3f * shared.delayed + 0.78f * in.hi + (in.hi - olvanteHigh) * (texture * 0.36f + 0.18f))
                     + fast_math::tanh (kO * in.lo) / kO * (weight * 0.24f + 1.0f);

    return { in.x + (wet - in.x) * g, (shared.highRatio * 0.28f + 0.72f) * g };
}

float olvanteStereoSide (float hiLeft, float hiRight, const SharedValues& shared, const EngineCoreParameters& params,
                         const BlockConstants& block, float& stereoLow1, float& stereoLow2) noexcept
{
    const auto w = clampf (shared.highRatio * 2.4f, 0.22f, 1.0f);
    // Difference between the delayed mean high band and the current one, weighted more when the
    // signal is high-heavy.
    const auto s = (params.motion * 0.13f + 0.16f + params.space * 0.2f) * (shared.delayed - (hiLeft + hiRight) * 0.5f) * w;
    const auto s1 = s - follow (stereoLow1, s, block.olvanteStereoFactor);
    // Two cascaded high-pass steps at 250 Hz keep the side term out of the lows.
    return s1 - follow (stereoLow2, s1, block.olvanteStereoFactor);
}

//==============================================================================
float dorielTilt (bool profileReady, const std::array<float, EngineCoreParameters::numBands>& learnedBands) noexcept
{
    if (! profileReady)
        return 0.0f;

    const auto lows = (learnedBands[0] + learnedBands[1]) * 0.5f;
    const auto highs = learnedBands[3] * 0.62f + learnedBands[4] * 0.38f;
    // Positive when the learned profile is low-heavy, limited to plus or minus 0.34.
    return clampf ((lows - highs) * 0.42f, -0.34f, 0.34f);
}

float dorielMix (bool profileReady) noexcept
{
    // Without a profile the mix is 0.72 × 0.14 + 0.72, about 0.82.
    return profileReady ? 0.86f : 0.72f * 0.14f + 0.72f;
}

Output dorielStage (const ChannelSample& in, const SharedValues& shared, const EngineCoreParameters& params,
               const BlockConstants& block, float& dorielResidue, float& dorielHigh) noexcept
{
    const auto texture = params.texture;
    const auto weight = params.weight;
    const auto chaos = params.chaos;

    // Low brightness makes G positive and drives the dark terms; high brightness drives the bright
    // ones. Brightness 0.5 with tilt and chaos at 0 gives -1.476, which is clamped to -0.82.
    const auto G = clampf (((0.3f - shared.brightness) * 9.0f + block.dorielTilt) * (chaos * 0.66f + 0.82f), -0.82f, 0.82f);
    const auto dark = std::max (G, 0.0f);
    const auto bright = std::max (-G, 0.0f);

    const auto K = texture * 6.0f + 4.0f;
    // r is the distortion residue of the low band; subtracting its 105 Hz low-pass leaves its
    // upper part.
    const auto r = in.lo - fast_math::tanh (K * in.lo) / K;
    follow (dorielResidue, r, block.dorielResidueFactor);
    follow (dorielHigh, in.hi, block.dorielHighFactor);

    const auto I = ((weight * 0.24f + 0.22f) * bright + weight * 0.22f + 0.9f) * in.lo
                   + (1.0f - (texture * 0.3f + 0.5f) * bright) * in.hi
                   + (r - dorielResidue) * dark * (texture * 5.4f + 4.6f)
                   + (in.hi - dorielHigh) * dark * (texture * 0.55f + 0.45f);

    const auto H = (weight * 0.8f + 0.7f) * shared.dynamics + 1.0f;
    // The wet is saturated further as shared.dynamics rises; at 0 dynamics it equals I.
    const auto wet = I + (fast_math::tanh (I * H) / H - I) * (chaos * 0.22f + 0.14f) * shared.dynamics;
    const auto m = block.dorielMix;

    return { in.x + (wet - in.x) * m, (std::abs (G) * 0.72f + 0.48f + shared.dynamics * 0.16f) * m };
}
} // namespace EnginePersonalities
