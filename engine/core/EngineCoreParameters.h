#pragma once

#include <array>

/** What the module chain hands to the engine core once per block.
    EngineCore::setParameters clamps every field to the range given here. */
struct EngineCoreParameters
{
    static constexpr int numBands = 5;

    /** 0..4: 0 SARDONA, 1 QUORVEN, 2 ZANDER, 3 OLVANTE, 4 DORIEL. */
    int type = 0;
    /** 0..1, texture macro (raw parameter value). */
    float texture = 0.5f;
    /** 0..1, weight macro. */
    float weight = 0.5f;
    /** 0..1, motion macro. */
    float motion = 0.25f;
    /** 0..1, chaos macro. */
    float chaos = 0.25f;
    /** 0..1, space macro. */
    float space = 0.2f;
    /** 0..1, smoothed dry/wet blend; carried, not used by the core. */
    float blend = 0.8f;
    /** 0..4000 Hz, smoothed detected pitch, 0 = none. */
    float pitchHz = 0.0f;
    /** 0..1, pitch confidence; carried, not used by the core. */
    float pitchConfidence = 0.0f;
    /** The chain's note-valid condition. */
    bool noteValid = false;
    /** A learned profile exists. */
    bool profileReady = false;
    /** Each 0..1, live band energies: sub, body, low-mid, presence, air. */
    std::array<float, numBands> liveBands {};
    /** Each 0..1, learned band energies in the same order. */
    std::array<float, numBands> learnedBands {};
    /** 0..48 dB, live dynamic range. */
    float dynamicRangeDb = 0.0f;
    /** -120..0 dBFS, live noise floor. */
    float noiseFloorDb = -90.0f;
    /** -120..24 dBFS, live input level. */
    float inputLevelDb = -90.0f;
    /** 0..1, tracking stability; carried, not used by the core. */
    float stability = 0.0f;
};
