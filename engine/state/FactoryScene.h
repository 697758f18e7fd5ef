#pragma once

#include <array>

/** One factory scene: choice indices for "engine", "mode" and "dnaType", then
    the plain values (0..1) of the six macro controls it sets. */
struct FactoryScene
{
    int engine;
    int mode;
    int dnaType;
    float texture;
    float weight;
    float motion;
    float chaos;
    float space;
    float blend;
};

inline constexpr int numFactoryScenes = 10;

/** The scene names, in the order the scene box lists them. */
inline constexpr std::array<const char*, numFactoryScenes> factorySceneNames {
    "STUDIO SESSION", "LIVE ARENA", "VINTAGE 74", "MODERN METAL", "DREAM AMBIENT",
    "PROGRESSIVE", "CYBER BASS", "FRETLESS EMOTION", "FINGER SOUL", "SLAP MASTER",
};

inline constexpr std::array<FactoryScene, numFactoryScenes> factoryScenes { {
    //  engine mode dna  texture weight motion chaos  space  blend
    { 1, 0, 8, 0.34f, 0.54f, 0.12f, 0.08f, 0.08f, 0.84f },
    { 3, 2, 3, 0.58f, 0.78f, 0.24f, 0.14f, 0.10f, 0.88f },
    { 0, 0, 1, 0.64f, 0.62f, 0.18f, 0.07f, 0.18f, 0.82f },
    { 3, 2, 3, 0.76f, 0.84f, 0.18f, 0.24f, 0.08f, 0.92f },
    { 4, 2, 7, 0.42f, 0.46f, 0.74f, 0.16f, 0.86f, 0.72f },
    { 1, 2, 8, 0.52f, 0.62f, 0.58f, 0.22f, 0.38f, 0.82f },
    { 3, 2, 5, 0.68f, 0.80f, 0.62f, 0.38f, 0.54f, 0.88f },
    { 4, 0, 9, 0.24f, 0.48f, 0.44f, 0.05f, 0.48f, 0.72f },
    { 0, 0, 9, 0.38f, 0.58f, 0.14f, 0.04f, 0.12f, 0.78f },
    { 1, 0, 4, 0.44f, 0.68f, 0.32f, 0.08f, 0.08f, 0.90f },
} };

/** "attackkeep" a scene sets, by engine: SARDONA, QUORVEN, ZANDER, OLVANTE, DORIEL. */
inline constexpr std::array<float, 5> sceneAttackKeepByEngine { 0.72f, 0.93f, 0.84f, 0.88f, 0.82f };
