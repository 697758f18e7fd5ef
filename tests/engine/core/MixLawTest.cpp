/*
 * Checks the mix law that turns the processor's parameters into per-block module settings.
 * Processor tests build a prepared processor with makePrepared, set raw parameter values with
 * setRaw, then read computeModuleSettings, usually through settle so the block smoothing has
 * converged. Other tests call mix_law functions directly with a MixLawInputs and no processor.
 * They cover the moduleAmount curve around a neutral point, engine and DNA clamping, DNA field
 * changes, the DORIEL octaver floor, the octave ratio and the gesture seed that drives ZANDER.
 */
#include "engine/core/MixLaw.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

namespace
{
// Each 512-sample block moves a smoothed value about 19 % of the way to its target, so 400 blocks
// leave a remainder near 0.81^400, far below every tolerance used here; only the last block's
// settings are returned.
ModuleSettings settle (TovakAudioProcessor& processor)
{
    ModuleSettings settings;
    for (int i = 0; i < 400; ++i)
        settings = processor.computeModuleSettings (512);
    return settings;
}
} // namespace

// Engine 0 at the default parameters: the drive character, gain, synth saw and chorus values equal
// row 0 of dnaCases below.
TEST (MixLaw, DefaultsAfterTheSmoothingSettles)
{
    auto processor = makePrepared (44100.0, 512);
    const auto s = settle (*processor);

    EXPECT_EQ (s.engine, 0);
    EXPECT_NEAR (s.octaverAmount, 0.199f, 1.0e-5f);
    EXPECT_NEAR (s.driveAmount, 0.172f, 1.0e-5f);
    EXPECT_NEAR (s.filterAmount, 0.085f, 1.0e-5f);
    EXPECT_NEAR (s.chorusAmount, 0.105f, 1.0e-5f);
    EXPECT_NEAR (s.synthLayerAmount, 0.03425f, 1.0e-5f);
    EXPECT_NEAR (s.spaceAmount, 0.09f, 1.0e-5f);
    EXPECT_NEAR (s.cabAmount, 0.70f, 1.0e-5f);
    EXPECT_NEAR (s.blend, 0.8f, 1.0e-5f);
    EXPECT_FLOAT_EQ (s.octaveRatio, 0.5f);
    EXPECT_NEAR (s.driveCharacter, 0.04752f, 1.0e-6f);
    EXPECT_NEAR (s.driveGain, 2.006f, 1.0e-5f);
    EXPECT_NEAR (s.synthSaw, 0.0864f, 1.0e-6f);
    EXPECT_FLOAT_EQ (s.makeupGain, 0.91f);
    EXPECT_FLOAT_EQ (s.texture, 0.5f);
    EXPECT_FLOAT_EQ (s.weight, 0.55f);
    EXPECT_FLOAT_EQ (s.chaos, 0.55f);
}

TEST (MixLaw, OneBlockAfterPrepareMovesNineteenPercent)
{
    auto processor = makePrepared (44100.0, 512);
    const auto s = processor->computeModuleSettings (512);
    // One block of 512 samples against a 2425.5-sample time constant gives k = 1 - exp (-0.2111) =
    // 0.19, so blend starts at 0.8 x 0.19 = 0.152 and the cabinet at 0.70 x 0.19 = 0.133.
    const auto k = 1.0 - std::exp (-512.0 / 2425.5);
    EXPECT_NEAR (k, 0.19, 0.001);
    EXPECT_NEAR (s.blend, 0.8 * k, 1.0e-5);
    EXPECT_NEAR (s.cabAmount, 0.70 * k, 1.0e-5);
}

TEST (MixLaw, ModuleAmountAroundTheNeutralPoint)
{
    // moduleAmount is 0 when the switch is below 0.5 or the mix is 0. Below the neutral point it
    // scales the base by mix / neutral. Above it, it moves from the base toward 1 by (mix -
    // neutral) / (1 - neutral): for 0.71 that is 0.29 / 0.58 = 0.5, so 0.5 + 0.5 x 0.5 = 0.75.
    struct Case { float on, mix, base, neutral, expected; };
    const Case cases[] {
        { 0.0f, 0.8f, 0.5f, 0.42f, 0.0f },      // switched off
        { 0.49f, 1.0f, 0.5f, 0.42f, 0.0f },
        { 1.0f, 0.0f, 0.5f, 0.42f, 0.0f },      // mix 0
        { 1.0f, 0.21f, 0.5f, 0.42f, 0.25f },    // half-way below neutral: half the base
        { 1.0f, 0.42f, 0.5f, 0.42f, 0.5f },     // the neutral mix gives the base
        { 1.0f, 0.71f, 0.5f, 0.42f, 0.75f },    // half-way above: half-way to 1
        { 1.0f, 1.0f, 0.5f, 0.42f, 1.0f },      // mix 1
        { 1.0f, 1.0f, 0.03425f, 0.34f, 1.0f },
        { 1.0f, 2.0f, 0.5f, 0.42f, 1.0f },      // mix clamped
        { 1.0f, 0.58f, 0.7f, 0.58f, 0.7f },
        { 1.0f, 0.5f, 1.4f, 0.5f, 1.0f },       // result clamped
        { 1.0f, 0.0005f, 0.5f, 0.0f, 0.50025f }, // a zero neutral point divides by 0.001
    };

    for (auto& c : cases)
        EXPECT_NEAR (mix_law::moduleAmount (c.on, c.mix, c.base, c.neutral), c.expected, 1.0e-5f)
            << c.on << " " << c.mix << " " << c.base << " " << c.neutral;

    // The same law is reached through parameter IDs: a full mix gives 1 whatever the base, and
    // switching the module off gives 0 even with the mix still at 1.
    auto processor = makePrepared();
    setRaw (*processor, "driveMix", 1.0f);
    EXPECT_FLOAT_EQ (processor->getModuleAmount ("driveOn", "driveMix", 0.3f, 0.52f), 1.0f);
    setRaw (*processor, "driveOn", 0.0f);
    EXPECT_FLOAT_EQ (processor->getModuleAmount ("driveOn", "driveMix", 0.3f, 0.52f), 0.0f);
}

// Per engine: its makeup gain and cabinet base at the defaults, every module
// amount following an extreme mix, and a switched-off module silent.
TEST (MixLaw, EveryEngineMakeupCabinetAndModuleSwitches)
{
    struct EngineCase { int engine; float makeup, cabinet; };
    // Makeup gain and settled cabinet amount for each of the five engine indices at default
    // parameters.
    const EngineCase engines[] { { 0, 0.91f, 0.70f }, { 1, 1.22f, 0.54f }, { 2, 0.40f, 0.78f }, { 3, 0.91f, 0.62f }, { 4, 0.74f, 0.46f } };
    const char* modules[] { "octaver", "drive", "filter", "chorus", "synthLayer", "space", "cab" };

    for (auto& e : engines)
    {
        SCOPED_TRACE (::testing::Message() << "engine " << e.engine);
        auto processor = makePrepared (44100.0, 512);
        setRaw (*processor, "engine", (float) e.engine);
        const auto defaults = settle (*processor);
        EXPECT_EQ (defaults.engine, e.engine);
        EXPECT_FLOAT_EQ (defaults.makeupGain, e.makeup);
        EXPECT_NEAR (defaults.cabAmount, e.cabinet, 1.0e-5f);

        // Mix 0 and mix 1 are fixed points of moduleAmount whatever the engine's base, so every
        // module amount must settle to the mix itself.
        for (float mix : { 0.0f, 1.0f })
        {
            for (auto* module : modules)
                setRaw (*processor, juce::String (module) + "Mix", mix);

            const auto s = settle (*processor);
            const float amounts[] { s.octaverAmount, s.driveAmount, s.filterAmount, s.chorusAmount,
                                    s.synthLayerAmount, s.spaceAmount, s.cabAmount };
            for (auto amount : amounts)
                EXPECT_NEAR (amount, mix, 1.0e-5f) << "mix " << mix;
        }

        // This runs after the mix-1 pass, so the drive mix is still 1; only the switch can bring
        // the amount to 0.
        setRaw (*processor, "driveOn", 0.0f);
        EXPECT_NEAR (settle (*processor).driveAmount, 0.0f, 1.0e-6f);
    }
}

TEST (MixLaw, OutOfRangeIndicesAreClamped)
{
    MixLawInputs in;
    float cabinetHigh = 0, cabinetDoriel = 0;
    // engineValues clamps the engine index to 0..4, so 9 behaves as 4 and -3 as 0, cabinet
    // included.
    const auto high = mix_law::engineValues (9, in, cabinetHigh);
    const auto doriel = mix_law::engineValues (4, in, cabinetDoriel);
    EXPECT_EQ (high.engine, 4);
    EXPECT_FLOAT_EQ (high.makeupGain, doriel.makeupGain);
    EXPECT_FLOAT_EQ (cabinetHigh, cabinetDoriel);
    EXPECT_EQ (mix_law::engineValues (-3, in, cabinetHigh).engine, 0);

    auto organic = doriel, clamped = doriel;
    // applyDna clamps the DNA index the same way: 42 gives the same fields as 9, the last row of
    // dnaCases.
    mix_law::applyDna (organic, 9, 0.5f);
    mix_law::applyDna (clamped, 42, 0.5f);
    EXPECT_FLOAT_EQ (clamped.spaceFeedback, organic.spaceFeedback);
    EXPECT_FLOAT_EQ (clamped.driveGain, organic.driveGain);
}

namespace
{
// SARDONA at the macro defaults: driveCharacter 0.066, driveGain 1.7,
// synthSaw 0.12, chorus 0.105, space 0.09, resonance 0.35, feedback 0.25.
struct DnaCase { int dna; float character, gain, saw, chorus, resonance, blend, lowPass; };
// Each row is applied to engine 0 at texture 0.5. Only row 5 changes the synth low-pass, only row
// 6 the filter resonance, and only rows 1 and 8 raise the drive blend to 1.
const DnaCase dnaCases[] {
    { 0, 0.04752f, 2.006f, 0.0864f, 0.105f, 0.35f, 0.96f, 1975.0f },
    { 1, 0.066f, 1.564f, 0.12f, 0.13f, 0.35f, 1.0f, 1975.0f },
    { 2, 0.33f, 2.074f, 0.12f, 0.105f, 0.35f, 0.96f, 1975.0f },
    { 3, 0.46f, 2.516f, 0.12f, 0.105f, 0.35f, 0.96f, 1975.0f },
    { 4, 0.066f, 1.7f, 0.0984f, 0.14f, 0.35f, 0.96f, 1975.0f },
    { 5, 0.066f, 1.7f, 0.78f, 0.105f, 0.35f, 0.96f, 2666.25f },
    { 6, 0.52f, 1.7f, 0.12f, 0.105f, 0.72f, 0.96f, 1975.0f },
    { 7, 0.066f, 1.7f, 0.12f, 0.185f, 0.35f, 0.96f, 1975.0f },
    { 8, 0.066f, 1.7f, 0.48f, 0.105f, 0.35f, 1.0f, 1975.0f },
    { 9, 0.0297f, 1.462f, 0.12f, 0.105f, 0.35f, 0.96f, 1975.0f },
};

/** The fields every DNA type may change that the block smoothing leaves alone. */
void expectDnaFields (const ModuleSettings& s, const DnaCase& c)
{
    EXPECT_NEAR (s.driveCharacter, c.character, 1.0e-5f);
    EXPECT_NEAR (s.driveGain, c.gain, 1.0e-5f);
    EXPECT_NEAR (s.synthSaw, c.saw, 1.0e-5f);
    EXPECT_NEAR (s.filterResonance, c.resonance, 1.0e-5f);
    EXPECT_NEAR (s.driveBlend, c.blend, 1.0e-5f);
    EXPECT_NEAR (s.synthLowPassHz, c.lowPass, 1.0e-2f);
}
} // namespace

TEST (MixLaw, DnaAdjustments)
{
    MixLawInputs in;
    // These inputs match the processor defaults checked above, so row 0 reproduces those settled
    // values.
    in.texture = 0.5f; in.weight = 0.55f; in.motion = 0.25f; in.chaos = 0.55f; in.space = 0.2f;

    for (auto& c : dnaCases)
    {
        SCOPED_TRACE (c.dna);
        float cabinet = 0;
        auto s = mix_law::engineValues (0, in, cabinet);
        mix_law::applyDna (s, c.dna, in.texture);
        expectDnaFields (s, c);
        EXPECT_NEAR (s.chorusAmount, c.chorus, 1.0e-5f);
    }
}

// The same adjustments reached through the processor's own "dnaType"
// parameter, as the host and the editor set it.
TEST (MixLaw, DnaTypeParameterReachesTheMixLaw)
{
    for (auto& c : dnaCases)
    {
        SCOPED_TRACE (c.dna);
        auto processor = makePrepared (44100.0, 512);
        setRaw (*processor, "dnaType", (float) c.dna);
        // This guards against the parameter rounding or clamping any index from 0 to 9 before the
        // fields are compared.
        ASSERT_EQ ((int) getRaw (*processor, "dnaType"), c.dna);
        // A single unsettled block is enough because expectDnaFields reads only fields the block
        // smoothing leaves alone; chorus is left out for that reason.
        expectDnaFields (processor->computeModuleSettings (512), c);
    }
}

TEST (MixLaw, DorielOctaverFallsToTheSubMixFloor)
{
    // Without a profile DORIEL's octaver is 1.08 x (0.55 x 0.28 + 0.08) x 0.45
    // = 0.1137, below the sub-mix floor 0.35 x 0.45 = 0.1575.
    auto processor = makePrepared (44100.0, 512);
    setRaw (*processor, "engine", 4.0f);
    // The default submix applies the floor 0.1575, which is above DORIEL's own octaver amount of
    // 0.1137.
    EXPECT_NEAR (settle (*processor).octaverAmount, 0.1575f, 1.0e-5f);

    setRaw (*processor, "submix", 0.0f);
    // With the submix at 0 the floor is gone and the engine's own value remains.
    EXPECT_NEAR (settle (*processor).octaverAmount, 0.113724f, 1.0e-5f);

    processor->profileReady = true;
    // profileReady is set directly on the processor; with a profile the octaver rises to 0.25272,
    // well above the former floor.
    EXPECT_NEAR (settle (*processor).octaverAmount, 0.25272f, 1.0e-5f);
}

TEST (MixLaw, OctaveChoiceGivesTheRatio)
{
    const float ratios[] { 0.25f, 0.5f, 2.0f };

    for (int octave = 0; octave < 3; ++octave)
    {
        auto processor = makePrepared();
        setRaw (*processor, "octave", (float) octave);
        // The ratio matches exactly after one 64-sample block, so octaveRatio takes its value at
        // once rather than being block smoothed.
        EXPECT_FLOAT_EQ (processor->computeModuleSettings (64).octaveRatio, ratios[octave]);
    }
}

TEST (MixLaw, GestureSequenceFromTheVaskSeed)
{
    // Worked out by hand from seed 0x7661736B with x 1664525 + 1013904223 + note.
    struct Step { int note; unsigned int seed; float draw; };
    const Step steps[] {
        { 40, 0x58d171f6u, 0.346946f },
        { 40, 0x537fc105u, 0.326168f },
        { 45, 0x3a50becdu, 0.227795f },
        { 28, 0x009351e4u, 0.002248f },
    };

    // Each step is seed x 1664525 + 1013904223 + note, taken modulo 2^32; the draw maps the new
    // seed onto 0..1.
    unsigned int seed = 0x7661736B;
    for (auto& step : steps)
    {
        seed = mix_law::nextGestureSeed (seed, step.note);
        EXPECT_EQ (seed, step.seed);
        EXPECT_NEAR (mix_law::gestureDraw (seed), step.draw, 1.0e-6f);
    }

    // From seed 0 a note of -1 adds nothing, leaving only the increment.
    EXPECT_EQ (mix_law::nextGestureSeed (0, -1), 1013904223u);
    // The largest seed maps to exactly 1, so the draw range includes its upper end.
    EXPECT_FLOAT_EQ (mix_law::gestureDraw (0xFFFFFFFFu), 1.0f);
}

TEST (MixLaw, ZanderFollowsTheDraw)
{
    MixLawInputs in;
    in.chaos = 0.5f;
    float cabinet = 0;

    // At chaos 0.5 the layer is 0.25, cut to 18 % (0.045) for draws up to
    // 0.43; the filter base runs from 0.12 at r = 0 to 0.54 at r = 1.
    struct Case { float r, synthRatio, depthSign, layer, filterBase; };
    // The filter base is 0.12 + 0.42 r (for r 0.6 that is 0.372). The synth ratio steps from 0.5
    // to 1 to 2 as r grows, and the filter depth turns positive between r 0.5 and r 0.6.
    const Case cases[] { { 0.1f, 0.5f, -1.0f, 0.045f, 0.162f },
                         { 0.5f, 1.0f, -1.0f, 0.25f, 0.33f },
                         { 0.6f, 1.0f, 1.0f, 0.25f, 0.372f },
                         { 0.9f, 2.0f, 1.0f, 0.25f, 0.498f } };

    for (auto& c : cases)
    {
        in.gestureRandom = c.r;
        // Engine index 2 is ZANDER.
        const auto s = mix_law::engineValues (2, in, cabinet);
        EXPECT_FLOAT_EQ (s.synthRatio, c.synthRatio) << c.r;
        EXPECT_EQ (s.filterDepth > 0, c.depthSign > 0) << c.r;
        EXPECT_NEAR (s.synthLayerAmount, c.layer, 1.0e-6f) << c.r;
        EXPECT_NEAR (s.filterBase, c.filterBase, 1.0e-6f) << c.r;
    }

    // A fresh processor starts ZANDER from r = 0.5 until its first draw.
    auto processor = makePrepared();
    setRaw (*processor, "engine", 2.0f);
    // One block with no note played leaves the starting draw of 0.5 in place.
    processor->computeModuleSettings (64);
    EXPECT_FLOAT_EQ (processor->getGestureRandom(), 0.5f);
}
