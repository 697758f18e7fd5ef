#pragma once

/** The settings of the whole module chain for one block, made by the mix law
    and consumed by the chain. Fields an engine does not set keep these values. */
struct ModuleSettings
{
    int engine = 0;              // 0 SARDONA, 1 QUORVEN, 2 ZANDER, 3 OLVANTE, 4 DORIEL
    float texture = 0.5f;
    float weight = 0.5f;
    float motion = 0.25f;
    float chaos = 0.25f;
    float space = 0.2f;
    float octaverAmount = 0.0f;
    float octaveRatio = 0.5f;
    float driveAmount = 0.0f;
    float driveCharacter = 0.0f;
    float filterAmount = 0.0f;
    float chorusAmount = 0.0f;
    float synthLayerAmount = 0.0f;
    float spaceAmount = 0.0f;
    float cabAmount = 0.0f;
    float blend = 0.0f;
    float makeupGain = 1.0f;
    float driveGain = 1.0f;
    float driveBlend = 1.0f;
    float filterBase = 0.25f;
    float filterDepth = 0.0f;
    float filterResonance = 0.35f;
    float chorusRateHz = 0.3f;
    float chorusDepthMs = 3.0f;
    float synthSaw = 0.2f;
    float synthSecondHarmonic = 0.1f;
    float synthLowPassHz = 1800.0f;
    float synthRatio = 1.0f;
    float spaceTimeMs = 90.0f;
    float spaceFeedback = 0.25f;
    float spaceWidth = 0.7f;
};
