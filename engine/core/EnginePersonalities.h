#pragma once

#include "engine/core/EngineCoreParameters.h"
#include "engine/dsp/FastMath.h"

#include <algorithm>
#include <cmath>

/** The per-channel, per-sample stages of the five engine personalities and
    OLVANTE's stereo stage. EngineCore runs them after its detection and band
    split; they are pure functions of their inputs and the state they are given
    by reference.

    Each stage is given in its parts: the saturator ahead of the stage's
    filters, the filters (one-pole recurrences, the only state), and the mix
    after them. EngineCore runs the parts over runs of samples, so that the
    compiler can vectorise the saturators and mixes; QUORVEN's and DORIEL's
    stage functions compose the same parts for one sample. All of it is
    inline: the parts run per sample and channel. */
namespace EnginePersonalities
{
enum Type { sardona = 0, quorven = 1, zander = 2, olvante = 3, doriel = 4 };
enum Gesture { bite = 0, drop = 1, squawk = 2, fracture = 3 };

constexpr int numTypes = 5;
constexpr int numGestures = 4;

/** Envelope decay time of each gesture, in seconds. */
constexpr double gestureDecaySeconds[numGestures] { 0.22, 0.34, 0.17, 0.28 };

/** Smoothing factor a(T) of a time constant in milliseconds: exp (-1 / max (T * fs / 1000, 1)). */
double smoothingFactor (double milliseconds, double sampleRate) noexcept;

/** One-pole factor kf(f) of a frequency in hertz: 1 - exp (-2 pi f / fs). */
double onePoleFactor (double frequencyHz, double sampleRate) noexcept;

/** SARDONA's biased saturator, fixed for one block. */
struct SardonaShape
{
    float drive = 0.0f;     // K
    float bias = 0.0f;      // J
    float tanhBias = 0.0f;  // tanh (J)
    float scale = 0.0f;     // 0.16 / norm
};

SardonaShape makeSardonaShape (float texture, float weight) noexcept;

namespace detail
{
inline float clampf (float value, float low, float high) noexcept
{
    return std::min (std::max (value, low), high);
}

/** s follows v with factor k; returns the updated state. */
inline float follow (float& state, float value, float factor) noexcept
{
    state += (value - state) * factor;
    return state;
}
} // namespace detail

/** Maps 0 to 0 and 0.16 to 0.16; larger inputs are compressed, positive ones more. */
inline float sardonaSaturate (const SardonaShape& shape, float x) noexcept
{
    // The same tanh as the bias term it is offset by (see makeSardonaShape):
    // the curve passes exactly through 0.
    return shape.scale * (fast_math::tanh (shape.drive * x + shape.bias) - shape.tanhBias);
}

/** Everything the personality stages need that is fixed for one block. */
struct BlockConstants
{
    SardonaShape sardonaShape;
    float sardonaSmoothFactor = 0.0f;   // k(2.6 ms)
    float sardonaToneFactor = 0.0f;
    float quorvenFall = 0.0f;           // a(5 ms)
    float quorvenRise = 0.0f;           // a(185 ms)
    float quorvenPresenceFactor = 0.0f;
    float zanderDrive = 1.0f;
    float olvanteHighFactor = 0.0f;
    float olvanteStereoFactor = 0.0f;   // kf(250 Hz)
    float dorielHighFactor = 0.0f;
    float dorielResidueFactor = 0.0f;   // kf(105 Hz)
    float dorielTilt = 0.0f;
    float dorielMix = 0.0f;
};

BlockConstants makeBlockConstants (const EngineCoreParameters& params, double sampleRate) noexcept;

/** Values of one sample that every channel shares. */
struct SharedValues
{
    float envSlow = 0.0f;      // slow envelope
    float threshold = 0.0f;    // onset threshold u
    float transient = 0.0f;    // tr
    float highRatio = 0.0f;    // hr
    float brightness = 0.5f;
    float dynamics = 0.0f;
    float delayed = 0.0f;      // mono high band out of the ring
    bool noteActive = false;
};

/** One channel's sample, split at the personality's frequency (hi = x - lo). */
struct ChannelSample
{
    float x = 0.0f;
    float lo = 0.0f;
    float hi = 0.0f;
};

/** A personality's output sample and its activity candidate. */
struct Output
{
    float y = 0.0f;
    float activity = 0.0f;
};

//==============================================================================
/** SARDONA's filters after the saturator s: the smoothed s and the tone. */
inline void sardonaFilters (const BlockConstants& block, float s, float& sardonaSmooth, float& sardonaTone) noexcept
{
    detail::follow (sardonaSmooth, s, block.sardonaSmoothFactor);
    detail::follow (sardonaTone, 0.2f * sardonaSmooth + 0.8f * s, block.sardonaToneFactor);
}

inline Output sardonaOutput (const ChannelSample& in, float envSlow, const EngineCoreParameters& params,
                             float sardonaSmooth, float sardonaTone) noexcept
{
    const auto texture = params.texture;
    const auto weight = params.weight;

    const auto heat = detail::clampf ((texture * 10.0f + 4.8f) * envSlow, 0.0f, 1.0f);
    const auto g = texture * 0.24f + 0.66f;
    const auto wet = ((0.82f - 0.23f * heat) * (sardonaTone - in.lo)
                      + (weight * 0.28f + 1.14f) * in.lo
                      + 0.055f * sardonaSmooth)
                     * (1.0f - (texture * 0.1f + 0.1f) * heat);

    return { in.x + (wet - in.x) * g, (0.38f * heat + 0.62f) * g };
}

//==============================================================================
/** The level QUORVEN's gain moves toward: 1 unless a note sounds above 0.8 u. */
float quorvenGainTarget (bool noteActive, float envSlow, float threshold, float weight) noexcept;

/** QUORVEN's gain, moving toward its target, and the presence filter of the high band. */
inline void quorvenFilters (const BlockConstants& block, float target, float hi, float& quorvenGain, float& quorvenPresence) noexcept
{
    const auto r = target < quorvenGain ? block.quorvenFall : block.quorvenRise;
    quorvenGain = (1.0f - r) * target + r * quorvenGain;
    detail::follow (quorvenPresence, hi, block.quorvenPresenceFactor);
}

inline Output quorvenOutput (const ChannelSample& in, float transient, const EngineCoreParameters& params,
                             float quorvenGain, float quorvenPresence) noexcept
{
    const auto t = detail::clampf (transient * 0.42f, 0.0f, 1.0f);
    const auto G = quorvenGain;
    const auto wet = ((G - 1.0f) * 0.72f + 1.0f) * in.lo
                     + (1.0f - 0.08f * t) * G * in.hi
                     + (params.texture * 0.16f + 0.12f) * (in.hi - quorvenPresence)
                     + in.hi * t * (params.weight * 0.06f + 0.06f);

    return { in.x + (wet - in.x) * 0.86f, std::abs (1.0f - G) * 0.9f + 0.38f + 0.16f * t };
}

inline Output quorvenStage (const ChannelSample& in, const SharedValues& shared, const EngineCoreParameters& params,
                            const BlockConstants& block, float& quorvenGain, float& quorvenPresence) noexcept
{
    const auto target = quorvenGainTarget (shared.noteActive, shared.envSlow, shared.threshold, params.weight);
    quorvenFilters (block, target, in.hi, quorvenGain, quorvenPresence);
    return quorvenOutput (in, shared.transient, params, quorvenGain, quorvenPresence);
}

//==============================================================================
/** 0 for the first (weight * 18 + 8) ms after a trigger, then rising to 1 over 12 ms. */
inline float zanderRamp (int gestureAge, float weight, double sampleRate) noexcept
{
    const auto fs = (float) sampleRate;
    const auto ms = (float) (sampleRate / 1000.0);
    const auto quiet = (weight * 18.0f + 8.0f) * ms;
    return detail::clampf (((float) gestureAge - quiet) / std::max (0.012f * fs, 1.0f), 0.0f, 1.0f);
}

/** ZANDER's saturated high band. */
inline float zanderSaturate (float hi, float drive) noexcept
{
    return fast_math::tanh (drive * hi) * 1.65f / drive;
}

/** Gesture value q of the saturated high band. FRACTURE captures 'sat' into
    'held' whenever 'hold' has run out and holds it for round (chaos * 9) + 2 samples
    (the caller counts 'hold' down once per sample). */
inline float zanderGesture (int gestureIndex, float sat, float sine, float chaos, float& held, int& hold) noexcept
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
            if (hold <= 0)
            {
                held = sat;
                hold = (int) std::lround (chaos * 9.0f) + 2;
            }

            return (0.42f * sine + 0.58f) * held + 0.2f * sat;
    }
}

inline Output zanderOutput (const ChannelSample& in, float sat, float q, float ramp, float gestureEnv,
                            const EngineCoreParameters& params) noexcept
{
    const auto texture = params.texture;
    const auto chaos = params.chaos;

    const auto mixA = (texture * 0.32f + 0.3f + chaos * 0.18f) * (ramp * 0.82f + 0.18f);
    const auto xs = in.hi + (sat - in.hi) * mixA;
    const auto amount = (chaos * 0.62f + 0.22f) * ramp * (gestureEnv * 0.52f + 0.48f);
    const auto y = (params.weight * 0.13f + 1.0f) * in.lo + xs + (q - xs) * amount;

    return { y, amount * 0.6f + mixA };
}

//==============================================================================
/** hr: the mean high band's share of both bands, from the channels' sums of magnitudes. */
inline float highBandRatio (float sumLow, float sumHigh, float channelScale) noexcept
{
    return (sumHigh * channelScale) / (sumLow * channelScale + sumHigh * channelScale + 0.000001f);
}

inline Output olvanteOutput (const ChannelSample& in, const SharedValues& shared, const EngineCoreParameters& params,
                             float olvanteHigh) noexcept
{
    const auto texture = params.texture;
    const auto weight = params.weight;
    const auto kO = weight * 2.0f + 1.2f;
    const auto kT = texture * 7.0f + 3.0f;

    const auto t = detail::clampf (shared.transient * 0.16f, 0.0f, 0.4f);
    const auto g = texture * 0.22f + 0.68f;
    const auto odd = (in.hi - fast_math::tanh (kT * in.hi) / kT) * (texture * 1.35f + 0.95f);
    const auto wet = (1.0f + t) * (odd + 0.3f * shared.delayed + 0.78f * in.hi + (in.hi - olvanteHigh) * (texture * 0.36f + 0.18f))
                     + fast_math::tanh (kO * in.lo) / kO * (weight * 0.24f + 1.0f);

    return { in.x + (wet - in.x) * g, (shared.highRatio * 0.28f + 0.72f) * g };
}

/** OLVANTE's stereo side signal, added to the left and subtracted from the
    right: the delayed high band minus the two channels' mean high band,
    high-passed twice at 250 Hz. */
inline float olvanteStereoSide (float hiLeft, float hiRight, const SharedValues& shared, const EngineCoreParameters& params,
                                const BlockConstants& block, float& stereoLow1, float& stereoLow2) noexcept
{
    const auto w = detail::clampf (shared.highRatio * 2.4f, 0.22f, 1.0f);
    const auto s = (params.motion * 0.13f + 0.16f + params.space * 0.2f) * (shared.delayed - (hiLeft + hiRight) * 0.5f) * w;
    const auto s1 = s - detail::follow (stereoLow1, s, block.olvanteStereoFactor);
    return s1 - detail::follow (stereoLow2, s1, block.olvanteStereoFactor);
}

//==============================================================================
/** Tilt that a learned profile adds to DORIEL's balance, -0.34..0.34; 0 without a profile. */
float dorielTilt (bool profileReady, const std::array<float, EngineCoreParameters::numBands>& learnedBands) noexcept;

/** DORIEL's wet share: 0.86 with a learned profile, 0.8208 without. */
float dorielMix (bool profileReady) noexcept;

/** What DORIEL's saturator takes off the low band: lo - tanh (K lo) / K. */
inline float dorielShaved (float lo, const EngineCoreParameters& params) noexcept
{
    const auto K = params.texture * 6.0f + 4.0f;
    return lo - fast_math::tanh (K * lo) / K;
}

/** DORIEL's filters: the low-passed shaved part r and the low-passed high band. */
inline void dorielFilters (const BlockConstants& block, float r, float hi, float& dorielResidue, float& dorielHigh) noexcept
{
    detail::follow (dorielResidue, r, block.dorielResidueFactor);
    detail::follow (dorielHigh, hi, block.dorielHighFactor);
}

inline Output dorielOutput (const ChannelSample& in, float r, float brightness, float dynamics, const EngineCoreParameters& params,
                            const BlockConstants& block, float dorielResidue, float dorielHigh) noexcept
{
    const auto texture = params.texture;
    const auto weight = params.weight;
    const auto chaos = params.chaos;

    const auto G = detail::clampf (((0.3f - brightness) * 9.0f + block.dorielTilt) * (chaos * 0.66f + 0.82f), -0.82f, 0.82f);
    const auto dark = std::max (G, 0.0f);
    const auto bright = std::max (-G, 0.0f);

    const auto I = ((weight * 0.24f + 0.22f) * bright + weight * 0.22f + 0.9f) * in.lo
                   + (1.0f - (texture * 0.3f + 0.5f) * bright) * in.hi
                   + (r - dorielResidue) * dark * (texture * 5.4f + 4.6f)
                   + (in.hi - dorielHigh) * dark * (texture * 0.55f + 0.45f);

    const auto H = (weight * 0.8f + 0.7f) * dynamics + 1.0f;
    const auto wet = I + (fast_math::tanh (I * H) / H - I) * (chaos * 0.22f + 0.14f) * dynamics;
    const auto m = block.dorielMix;

    return { in.x + (wet - in.x) * m, (std::abs (G) * 0.72f + 0.48f + dynamics * 0.16f) * m };
}

inline Output dorielStage (const ChannelSample& in, const SharedValues& shared, const EngineCoreParameters& params,
                           const BlockConstants& block, float& dorielResidue, float& dorielHigh) noexcept
{
    const auto r = dorielShaved (in.lo, params);
    dorielFilters (block, r, in.hi, dorielResidue, dorielHigh);
    return dorielOutput (in, r, shared.brightness, shared.dynamics, params, block, dorielResidue, dorielHigh);
}
} // namespace EnginePersonalities
