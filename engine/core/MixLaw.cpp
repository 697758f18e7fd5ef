/*
 * Turns the five macro values (texture, weight, motion, chaos, space), plus live analysis for one
 * engine, into a full ModuleSettings for one of five engines. engineValues starts from the struct
 * defaults, runs one per-engine function that overwrites a subset of fields, and then adds that
 * engine's makeup gain and cabinet base. Any fields an engine function leaves alone keep their
 * defaults. applyDna is meant to run afterwards on the result, since it scales, raises or replaces
 * values already set. moduleAmount maps a module's switch and mix to an amount, and the last two
 * functions step a 32-bit seed and turn it into a 0..1 draw.
 */
#include "engine/core/MixLaw.h"

#include <algorithm>
#include <cstdint>

namespace mix_law
{
namespace
{
float clamp01 (float x) noexcept { return std::clamp (x, 0.0f, 1.0f); }

// Both tables are indexed by the engine number after engineValues clamps it to 0..numEngines-1, so
// a 0-based engine always has a matching entry.
constexpr float makeupGains[numEngines] { 0.91f, 1.22f, 0.40f, 0.91f, 0.74f };
constexpr float cabinetBases[numEngines] { 0.70f, 0.54f, 0.78f, 0.62f, 0.46f };

// Each of the five engine functions reads every macro as a plain linear term. For example, texture
// 0.5 gives driveGain 1.7 and synthLowPassHz 1975 here.
void sardona (ModuleSettings& m, float d, float e, float f, float l, float s)
{
    m.octaverAmount = e * 0.18f + 0.1f;
    m.driveAmount = d * 0.22f + 0.04f + l * 0.04f;
    m.driveCharacter = l * 0.12f;
    m.filterAmount = f * 0.18f + 0.04f;
    m.chorusAmount = f * 0.22f + 0.05f;
    m.synthLayerAmount = e * 0.035f + 0.015f;
    m.spaceAmount = s * 0.3f + 0.03f;
    m.driveGain = d * 1.4f + 1.0f;
    m.driveBlend = 0.96f;
    m.filterDepth = 0.24f;
    m.filterResonance = 0.35f;
    m.chorusRateHz = f * 0.45f + 0.18f;
    m.synthSaw = 0.12f;
    m.synthLowPassHz = d * 1050.0f + 1450.0f;
    m.spaceTimeMs = s * 120.0f + 72.0f;
}

void quorven (ModuleSettings& m, float d, float e, float f, float l, float s)
{
    m.octaverAmount = e * 0.14f + 0.06f;
    m.driveAmount = d * 0.07f + l * 0.03f;
    m.driveCharacter = l * 0.035f;
    m.filterAmount = f * 0.1f + 0.025f + l * 0.055f;
    m.chorusAmount = f * 0.1f + 0.02f + l * 0.035f;
    m.synthLayerAmount = e * 0.025f + 0.01f;
    m.spaceAmount = s * 0.16f + 0.015f;
    m.driveGain = d * 0.45f + 1.0f;
    m.driveBlend = 1.0f;
    m.filterDepth = 0.14f;
    m.filterResonance = 0.24f;
    m.chorusRateHz = f * 0.3f + 0.12f;
    m.synthSaw = 0.08f;
    m.synthLowPassHz = d * 1800.0f + 2100.0f;
    m.spaceTimeMs = s * 88.0f + 48.0f;
}

void zander (ModuleSettings& m, float d, float e, float f, float l, float s, float r)
{
    // r is zander's random input. For r = 0.5, g = 0.32 x 1.22 = 0.39; g stays 0 up to r = 0.18
    // and reaches 1 at r ≈ 0.998.
    const auto g = clamp01 ((r - 0.18f) * 1.22f);
    m.octaverAmount = (e * 0.34f + 0.08f) * (g * 0.65f + 0.35f);
    m.driveAmount = d * 0.52f + 0.22f;
    m.driveCharacter = (r * 0.42f + 0.4f) * l + 0.18f;
    m.filterAmount = (g * 0.58f + 0.42f) * (f * 0.48f + 0.1f);
    m.chorusAmount = (r * 0.3f + 0.24f) * f + 0.06f;
    // At r of 0.43 or below, the synth layer drops to 18% of its chaos-driven level.
    m.synthLayerAmount = (l * 0.44f + 0.03f) * (r > 0.43f ? 1.0f : 0.18f);
    m.spaceAmount = (r * 0.26f + 0.22f) * s + 0.025f;
    m.driveGain = d * 8.2f + 2.2f;
    m.driveBlend = e * 0.16f + 0.82f;
    m.filterBase = r * 0.42f + 0.12f;
    // The filter sweeps in opposite directions on either side of r = 0.5. With chaos 0, the depth
    // is +0.252 above that point and -0.133 at or below it.
    m.filterDepth = (l * 0.65f + 0.35f) * (r > 0.5f ? 0.72f : -0.38f);
    m.filterResonance = l * 0.42f + 0.4f;
    m.chorusRateHz = f * 2.1f + 0.2f + r * 0.72f;
    m.chorusDepthMs = l * 7.5f + 2.5f;
    m.synthSaw = r * 0.52f + 0.42f;
    m.synthSecondHarmonic = l * 0.7f + 0.18f;
    m.synthLowPassHz = d * 4300.0f + 900.0f;
    // The synth ratio takes exactly one of three values: 2 above r = 0.78, 0.5 below 0.28, and 1
    // between them.
    m.synthRatio = r > 0.78f ? 2.0f : (r < 0.28f ? 0.5f : 1.0f);
    m.spaceTimeMs = s * 260.0f + 55.0f;
    m.spaceFeedback = l * 0.38f + 0.18f;
}

void olvante (ModuleSettings& m, float d, float e, float f, float l, float s)
{
    m.octaverAmount = e * 0.34f + 0.14f;
    m.driveAmount = d * 0.16f + 0.025f;
    m.driveCharacter = l * 0.14f;
    m.filterAmount = f * 0.26f + 0.05f;
    m.chorusAmount = f * 0.34f + 0.08f + s * 0.1f;
    m.synthLayerAmount = e * 0.18f + 0.06f + d * 0.1f;
    m.spaceAmount = s * 0.46f + 0.04f;
    m.driveGain = d * 1.25f + 1.0f;
    m.driveBlend = 0.94f;
    m.filterDepth = 0.28f;
    m.filterResonance = 0.32f;
    m.chorusRateHz = f * 0.82f + 0.16f;
    m.chorusDepthMs = f * 5.0f + 3.0f;
    m.synthSaw = d * 0.34f + 0.52f;
    m.synthSecondHarmonic = d * 0.36f + 0.16f + l * 0.18f;
    m.synthLowPassHz = d * 4200.0f + 1700.0f;
    m.spaceTimeMs = s * 260.0f + 80.0f;
    m.spaceFeedback = s * 0.34f + 0.18f;
    m.spaceWidth = s * 0.18f + 0.82f;
}

void doriel (ModuleSettings& m, const MixLawInputs& in)
{
    const auto d = in.texture, e = in.weight, f = in.motion, l = in.chaos, s = in.space;
    // gd averages the two lowest live bands. As gd goes from 0 to 1, the octaver factor in the
    // octaverAmount formula falls from 1.08 to 0.56.
    const auto gd = clamp01 ((in.liveBands[0] + in.liveBands[1]) * 0.5f);
    // trackingStability arrives in percent; 73 becomes h = 0.73, and values outside 0..100 are
    // clamped.
    const auto h = clamp01 (in.trackingStability / 100.0f);
    // Until the profile is ready, the octaver and synth layer are held at 45%.
    const auto i = in.profileReady ? 1.0f : 0.45f;
    const auto p = in.liveBands[3];

    m.octaverAmount = (1.08f - gd * 0.52f) * (e * 0.28f + 0.08f) * i;
    // A full fourth live band (index 3) trims the drive amount by 28%.
    m.driveAmount = (1.0f - p * 0.28f) * (d * 0.18f + 0.02f);
    m.driveCharacter = l * 0.12f;
    m.filterAmount = (f * 0.22f + 0.04f + l * 0.07f) * (h * 0.42f + 0.58f);
    m.chorusAmount = f * 0.24f + 0.04f + s * 0.08f;
    m.synthLayerAmount = (h * 0.55f + 0.45f) * (e * 0.13f + 0.03f) * i;
    m.spaceAmount = s * 0.34f + 0.025f;
    m.driveGain = d * 1.15f + 1.0f;
    m.driveBlend = 0.98f;
    m.filterDepth = f * 0.28f + 0.22f;
    m.filterResonance = 0.26f;
    m.chorusRateHz = f * 0.62f + 0.12f;
    m.synthSaw = d * 0.36f + 0.28f;
    m.synthSecondHarmonic = d * 0.28f + 0.1f;
    m.synthLowPassHz = d * 3300.0f + 1500.0f;
    m.spaceTimeMs = s * 220.0f + 62.0f;
    m.spaceFeedback = s * 0.28f + 0.16f;
}
} // namespace

ModuleSettings engineValues (int engine, const MixLawInputs& in, float& cabinetBase) noexcept
{
    // Out-of-range engine numbers are clamped to the nearest valid one. That also makes the
    // default case in the switch below reach doriel only for engine 4.
    engine = std::clamp (engine, 0, numEngines - 1);

    ModuleSettings m;
    m.engine = engine;
    m.texture = in.texture;
    m.weight = in.weight;
    m.motion = in.motion;
    m.chaos = in.chaos;
    m.space = in.space;

    const auto d = in.texture, e = in.weight, f = in.motion, l = in.chaos, s = in.space;

    // Each engine case overwrites only its own fields, and every other field keeps the
    // ModuleSettings default. For example, only zander sets filterBase and synthRatio.
    switch (engine)
    {
        case 0: sardona (m, d, e, f, l, s); break;
        case 1: quorven (m, d, e, f, l, s); break;
        case 2: zander (m, d, e, f, l, s, in.gestureRandom); break;
        case 3: olvante (m, d, e, f, l, s); break;
        default: doriel (m, in); break;
    }

    m.makeupGain = makeupGains[engine];
    cabinetBase = cabinetBases[engine];
    return m;
}

void applyDna (ModuleSettings& m, int dnaType, float d) noexcept
{
    // Out-of-range DNA types are clamped, so the default case catches type 9 and anything above
    // it.
    switch (std::clamp (dnaType, 0, numDnaTypes - 1))
    {
        case 0: // TUBE
            m.synthSaw *= 0.72f;
            m.driveCharacter *= 0.72f;
            m.driveGain *= 1.18f;
            break;
        case 1: // TAPE
            m.driveBlend = 1.0f;
            m.chorusAmount += 0.025f;
            m.driveGain *= 0.92f;
            break;
        case 2: // GERMANIUM
            // std::max only ever raises the character to a texture-based floor, and never lowers a
            // higher value the engine already set.
            m.driveCharacter = std::max (d * 0.3f + 0.18f, m.driveCharacter);
            m.driveGain *= 1.22f;
            break;
        case 3: // SILICON
            m.driveCharacter = std::max (d * 0.4f + 0.26f, m.driveCharacter);
            m.driveGain *= 1.48f;
            break;
        case 4: // ANALOG
            m.chorusAmount += 0.035f;
            m.synthSaw *= 0.82f;
            break;
        case 5: // DIGITAL
            m.synthLowPassHz *= 1.35f;
            m.synthSaw = std::max (0.78f, m.synthSaw);
            break;
        case 6: // BROKEN
            m.filterResonance = std::max (0.72f, m.filterResonance);
            m.driveCharacter = std::max (0.52f, m.driveCharacter);
            break;
        case 7: // CRYSTAL
            m.chorusAmount += 0.08f;
            m.spaceAmount += 0.08f;
            m.synthSecondHarmonic = std::max (0.52f, m.synthSecondHarmonic);
            break;
        case 8: // NEURAL
            m.driveBlend = 1.0f;
            m.synthSaw = 0.48f;
            break;
        default: // ORGANIC
            m.spaceFeedback *= 0.82f;
            m.driveCharacter *= 0.45f;
            m.driveGain *= 0.86f;
            break;
    }
}

float moduleAmount (float switchRaw, float mixRaw, float base, float neutral) noexcept
{
    // A switch value below 0.5 counts as off, whatever the mix.
    if (switchRaw < 0.5f)
        return 0.0f;

    const auto m = clamp01 (mixRaw);
    // The mix maps piecewise-linearly: 0 gives 0, neutral gives base, and 1 gives 1. With base 0.4
    // and neutral 0.5, mix 0.75 gives 0.4 + 0.25 x 0.6 / 0.5 = 0.7. The 0.001 floors keep a
    // neutral of 0 or 1 from dividing by zero.
    const auto amount = m <= neutral ? m * base / std::max (neutral, 0.001f)
                                     : base + (m - neutral) * (1.0f - base) / std::max (1.0f - neutral, 0.001f);
    return clamp01 (amount);
}

unsigned int nextGestureSeed (unsigned int seed, int note) noexcept
{
    // Negative notes add 0, as note 0 does.
    const auto step = (std::uint32_t) std::max (note, 0);
    // This is a linear congruential step that wraps modulo 2^32, with the note added. For example,
    // seed 0 and note 60 give 1013904283.
    return (std::uint32_t) seed * 1664525u + 1013904223u + step;
}

float gestureDraw (unsigned int seed) noexcept
{
    // Only the top 24 bits are used. Dividing them by 2^24 - 1 gives 0..1 inclusive, and an
    // all-ones seed gives exactly 1.
    return (float) ((std::uint32_t) seed >> 8) / 16777215.0f;
}
} // namespace mix_law
