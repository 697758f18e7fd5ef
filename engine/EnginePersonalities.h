#pragma once

#include "EngineCoreParameters.h"

/** The per-channel, per-sample stages of the five engine personalities and
    OLVANTE's stereo stage. EngineCore runs them after its detection and band
    split; they are pure functions of their inputs and the state they are given
    by reference, so each can be exercised on its own. */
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

/** Maps 0 to 0 and 0.16 to 0.16; larger inputs are compressed, positive ones more. */
float sardonaSaturate (const SardonaShape& shape, float x) noexcept;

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
    float sine = 0.0f;         // sin of the oscillator phase
    float ramp = 0.0f;         // ZANDER gesture fade-in 0..1
    float gestureEnv = 0.0f;
    int gestureIndex = 0;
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

Output sardonaStage (const ChannelSample& in, const SharedValues& shared, const EngineCoreParameters& params,
                const BlockConstants& block, float& sardonaSmooth, float& sardonaTone) noexcept;

/** The level QUORVEN's gain moves toward: 1 unless a note sounds above 0.8 u. */
float quorvenGainTarget (bool noteActive, float envSlow, float threshold, float weight) noexcept;

Output quorvenStage (const ChannelSample& in, const SharedValues& shared, const EngineCoreParameters& params,
                const BlockConstants& block, float& quorvenGain, float& quorvenPresence) noexcept;

/** 0 for the first (weight * 18 + 8) ms after a trigger, then rising to 1 over 12 ms. */
float zanderRamp (int gestureAge, float weight, double sampleRate) noexcept;

/** Gesture value q of the saturated high band. FRACTURE captures 'sat' into
    'held' whenever 'hold' has run out and holds it for round (chaos * 9) + 2 samples
    (the caller counts 'hold' down once per sample). */
float zanderGesture (int gestureIndex, float sat, float sine, float chaos, float& held, int& hold) noexcept;

Output zanderStage (const ChannelSample& in, const SharedValues& shared, const EngineCoreParameters& params,
               const BlockConstants& block, float& fractureHeld, int& fractureHold) noexcept;

Output olvanteStage (const ChannelSample& in, const SharedValues& shared, const EngineCoreParameters& params,
                const BlockConstants& block, float& olvanteHigh) noexcept;

/** Tilt that a learned profile adds to DORIEL's balance, -0.34..0.34; 0 without a profile. */
float dorielTilt (bool profileReady, const std::array<float, EngineCoreParameters::numBands>& learnedBands) noexcept;

/** DORIEL's wet share: 0.86 with a learned profile, 0.8208 without. */
float dorielMix (bool profileReady) noexcept;

Output dorielStage (const ChannelSample& in, const SharedValues& shared, const EngineCoreParameters& params,
               const BlockConstants& block, float& dorielResidue, float& dorielHigh) noexcept;

/** OLVANTE's stereo side signal, added to the left and subtracted from the
    right: the delayed high band minus the two channels' mean high band,
    high-passed twice at 250 Hz. */
float olvanteStereoSide (float hiLeft, float hiRight, const SharedValues& shared, const EngineCoreParameters& params,
                         const BlockConstants& block, float& stereoLow1, float& stereoLow2) noexcept;
} // namespace EnginePersonalities
