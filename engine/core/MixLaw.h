#pragma once

#include "engine/core/ModuleSettings.h"

#include <array>

/** What the engine values of the mix law read besides the macros. */
struct MixLawInputs
{
    float texture = 0.5f, weight = 0.5f, motion = 0.25f, chaos = 0.25f, space = 0.2f;
    float gestureRandom = 0.5f;           // ZANDER's last draw, 0..1
    std::array<float, 5> liveBands {};    // 0..1, sub to air
    float trackingStability = 0.0f;       // percent
    bool profileReady = false;
};

namespace mix_law
{
constexpr int numEngines = 5;
constexpr int numDnaTypes = 10;

/** The engine's module values and cabinet base (before DNA and the switches). */
ModuleSettings engineValues (int engine, const MixLawInputs& in, float& cabinetBase) noexcept;

/** The DNA type's changes to the engine values; d is the texture macro. */
void applyDna (ModuleSettings& settings, int dnaType, float texture) noexcept;

/** The On/Mix law of one module: 0 when switched off, the engine's base
    amount at the neutral mix, 0 at mix 0 and 1 at mix 1. */
float moduleAmount (float switchRaw, float mixRaw, float base, float neutral) noexcept;

/** The next ZANDER gesture seed for a note (notes below 1 add nothing). */
unsigned int nextGestureSeed (unsigned int seed, int note) noexcept;

/** The draw, 0..1, that a gesture seed gives. */
float gestureDraw (unsigned int seed) noexcept;
} // namespace mix_law
