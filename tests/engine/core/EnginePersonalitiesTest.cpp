#include "engine/core/EnginePersonalities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
namespace ep = EnginePersonalities;

EngineCoreParameters makeParams (float texture, float weight, float chaos = 0.25f)
{
    EngineCoreParameters p;
    p.texture = texture;
    p.weight = weight;
    p.chaos = chaos;
    return p;
}
} // namespace

//==============================================================================
TEST (SardonaSaturator, FixesZeroAndTheKneeAndLeansOnTheBias)
{
    // Ceilings worked out by hand: bias J = 0.13 weight + 0.08, drive
    // K = 7.4 texture + 3.6, scale S = 0.16 / (tanh (0.16 K + J) - tanh J);
    // the output tends to S (1 - tanh J) above and -S (1 + tanh J) below.
    struct Case { float texture, weight, ceiling, floor; };
    const Case cases[] { { 0.0f, 0.0f, 0.296910f, -0.348427f },
                         { 0.5f, 0.5f, 0.189949f, -0.253854f },
                         { 1.0f, 1.0f, 0.168087f, -0.255822f },
                         { 0.3f, 0.8f, 0.209776f, -0.303093f },
                         { 1.0f, 0.0f, 0.169039f, -0.198369f } };

    for (const auto& c : cases)
    {
        const auto shape = ep::makeSardonaShape (c.texture, c.weight);
        SCOPED_TRACE (testing::Message() << "texture " << c.texture << ", weight " << c.weight);

        EXPECT_EQ (ep::sardonaSaturate (shape, 0.0f), 0.0f);
        EXPECT_NEAR (ep::sardonaSaturate (shape, 0.16f), 0.16f, 1.0e-6f);

        // Large inputs flatten at the ceilings the bias sets, the positive side harder.
        for (float x : { 1.0f, 10.0f, 100.0f })
        {
            EXPECT_LE (ep::sardonaSaturate (shape, x), c.ceiling + 1.0e-6f);
            EXPECT_GE (ep::sardonaSaturate (shape, -x), c.floor - 1.0e-6f);
            EXPECT_LT (ep::sardonaSaturate (shape, x), -ep::sardonaSaturate (shape, -x));
        }

        EXPECT_NEAR (ep::sardonaSaturate (shape, 100.0f), c.ceiling, 2.0e-6f);
        EXPECT_NEAR (ep::sardonaSaturate (shape, -100.0f), c.floor, 2.0e-6f);
        EXPECT_LT (ep::sardonaSaturate (shape, 1.0f), 1.0f);
    }
}

TEST (SardonaSaturator, WorkedValues)
{
    // texture 0.5, weight 0.5: J = 0.145, K = 7.3, tanh J = 0.1439923,
    // norm = tanh (1.313) - tanh J = 0.7210403.
    struct Case { float x, s; };
    const Case cases[] { { 0.05f, 0.0723295f }, { -0.05f, -0.0799978f }, { 1.0f, 0.1899493f }, { -1.0f, -0.2538535f } };
    const auto shape = ep::makeSardonaShape (0.5f, 0.5f);

    for (const auto& c : cases)
        EXPECT_NEAR (ep::sardonaSaturate (shape, c.x), c.s, 2.0e-6f) << c.x;
}

//==============================================================================
TEST (QuorvenGain, TargetLevelsTheSlowEnvelope)
{
    struct Case { bool noteActive; float envSlow, threshold, weight, target; };

    const Case cases[] {
        { false, 0.023f, 0.001f, 0.5f, 1.0f },        // no note: unity
        { true, 0.0008f, 0.001f, 0.5f, 1.0f },        // envelope at 0.8 u: unity
        { true, 0.046f, 0.001f, 0.5f, 1.0f },         // envelope at the reference level 0.046
        { true, 0.058f, 0.001f, 1.0f, 1.0f },         // heavier weight raises the reference
        { true, 0.023f, 0.001f, 0.5f, 1.2483305f },   // half the reference: 2^0.32
        { true, 0.1f, 0.001f, 0.0f, 0.7080652f },     // 0.34^0.32
        { true, 0.001f, 0.0002f, 0.5f, 1.28f },       // quiet notes are lifted at most to 1.28
        { true, 1.0f, 0.001f, 0.5f, 0.62f },          // loud notes are cut at most to 0.62
    };

    for (const auto& c : cases)
        EXPECT_NEAR (ep::quorvenGainTarget (c.noteActive, c.envSlow, c.threshold, c.weight), c.target, 1.0e-5f)
            << "envSlow " << c.envSlow << ", weight " << c.weight;
}

TEST (QuorvenGain, FallsFastAndRisesSlowly)
{
    // A loud held note pulls the gain down with 5 ms; without a note it returns to 1 with 185 ms.
    const double fs = 48000.0;
    const auto params = makeParams (0.5f, 0.5f);
    const auto block = ep::makeBlockConstants (params, fs);
    float gain = 1.0f, presence = 0.0f;

    ep::SharedValues loud;
    loud.noteActive = true;
    loud.envSlow = 1.0f;
    loud.threshold = 0.01f;

    for (int i = 0; i < 240; ++i) // 5 ms: one time constant
        ep::quorvenStage ({}, loud, params, block, gain, presence);

    EXPECT_NEAR (gain, 0.62f + 0.38f * std::exp (-1.0f), 1.0e-3f);

    ep::SharedValues idle;
    const auto low = gain;

    for (int i = 0; i < 8880; ++i) // 185 ms
        ep::quorvenStage ({}, idle, params, block, gain, presence);

    EXPECT_NEAR (gain, 1.0f - (1.0f - low) * std::exp (-1.0f), 1.0e-3f);
}

//==============================================================================
TEST (Zander, RampWaitsThenFadesInOver12ms)
{
    // At 48 kHz: quiet for (weight x 18 + 8) ms, then 576 samples to full.
    struct Case { int age; float weight; float ramp; };
    const Case cases[] { { 0, 0.0f, 0.0f }, { 384, 0.0f, 0.0f }, { 672, 0.0f, 0.5f }, { 960, 0.0f, 1.0f },
                         { 1248, 1.0f, 0.0f }, { 1392, 1.0f, 0.25f }, { 1824, 1.0f, 1.0f }, { 100000, 1.0f, 1.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (ep::zanderRamp (c.age, c.weight, 48000.0), c.ramp, 1.0e-5f) << "age " << c.age;
}

TEST (Zander, FractureHoldsEachCaptureForItsLength)
{
    struct Case { float chaos; int length; };
    const Case cases[] { { 0.0f, 2 }, { 0.3f, 5 }, { 0.6f, 7 }, { 1.0f, 11 } };

    for (const auto& c : cases)
    {
        float held = 0.0f;
        int hold = 0;
        std::vector<float> heldValues;

        for (int i = 0; i < 60; ++i)
        {
            // A new band value every sample; with the sine at 0 the gesture is 0.58 held + 0.2 sat.
            const auto sat = 0.001f * (float) (i + 1);
            const auto q = ep::zanderGesture (ep::fracture, sat, 0.0f, c.chaos, held, hold);
            EXPECT_NEAR (q, 0.58f * held + 0.2f * sat, 1.0e-7f);
            heldValues.push_back (held);

            if (hold > 0) // the core counts the hold down at the end of every sample
                --hold;
        }

        for (size_t i = 0; i < heldValues.size(); ++i)
        {
            const auto capturedAt = (i / (size_t) c.length) * (size_t) c.length;
            EXPECT_FLOAT_EQ (heldValues[i], 0.001f * (float) (capturedAt + 1)) << "chaos " << c.chaos << ", sample " << i;
        }
    }
}

TEST (Zander, GestureShapes)
{
    struct Case { int gesture; float sat, sine, q; };

    const Case cases[] {
        { ep::bite, 0.0f, 0.7f, 0.0f },
        { ep::bite, 0.1f, 0.0f, 0.0917300f },   // 0.2 tanh (4.2 x (0.1 + 1.8 x 0.01))
        { ep::bite, 10.0f, 0.0f, 0.2f },        // saturates at 0.2
        { ep::drop, 0.5f, 1.0f, 0.4f },         // (0.34 + 0.46) x 0.5
        { ep::drop, 0.5f, -1.0f, 0.06f },       // (0.46 - 0.34) x 0.5
        { ep::squawk, 0.25f, 0.0f, 0.0864f },   // 0.24 x sqrt 0.25 x 0.72
        { ep::squawk, -0.25f, 1.0f, -0.12f },   // -0.24 x sqrt 0.25 x 1.0
        { ep::squawk, 0.0f, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        float held = 0.0f;
        int hold = 0;
        EXPECT_NEAR (ep::zanderGesture (c.gesture, c.sat, c.sine, 0.5f, held, hold), c.q, 1.0e-6f)
            << "gesture " << c.gesture << ", sat " << c.sat << ", sine " << c.sine;
    }
}

//==============================================================================
TEST (Doriel, MixWithAndWithoutAProfile)
{
    // brightness 0.3 and a balanced (or absent) profile make G = 0: with no dynamics the
    // stage reduces to y = x + ((weight x 0.22 + 0.9) LO + HI - x) x m.
    // x 0.5, LO 0.3, HI 0.2, weight 1: wet 0.536.
    struct Case { bool profileReady; std::array<float, 5> learned; float y, activity; };

    const Case cases[] {
        { false, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0.5295488f, 0.48f * 0.8208f },
        { false, { 0.9f, 0.8f, 0.2f, 0.1f, 0.0f }, 0.5295488f, 0.48f * 0.8208f }, // learned bands ignored
        { true, { 0.4f, 0.4f, 0.4f, 0.4f, 0.4f }, 0.53096f, 0.48f * 0.86f },
    };

    for (const auto& c : cases)
    {
        auto params = makeParams (0.5f, 1.0f);
        params.profileReady = c.profileReady;
        params.learnedBands = c.learned;
        const auto block = ep::makeBlockConstants (params, 48000.0);

        ep::SharedValues shared;
        shared.brightness = 0.3f;
        shared.dynamics = 0.0f;
        float residue = 0.0f, high = 0.0f;

        const auto out = ep::dorielStage ({ 0.5f, 0.3f, 0.2f }, shared, params, block, residue, high);
        EXPECT_NEAR (out.y, c.y, 1.0e-6f) << "profile " << c.profileReady;
        EXPECT_NEAR (out.activity, c.activity, 1.0e-6f) << "profile " << c.profileReady;
    }

    EXPECT_FLOAT_EQ (ep::dorielMix (false), 0.8208f);
    EXPECT_FLOAT_EQ (ep::dorielMix (true), 0.86f);
}

TEST (Doriel, LearnedProfileTiltsTheBalance)
{
    struct Case { bool profileReady; std::array<float, 5> learned; float tilt; };

    const Case cases[] {
        { true, { 0.8f, 0.6f, 0.5f, 0.1f, 0.1f }, 0.252f },   // (0.7 - 0.1) x 0.42
        { true, { 1.0f, 1.0f, 0.0f, 0.0f, 0.0f }, 0.34f },    // 0.42 clamps to 0.34
        { true, { 0.0f, 0.0f, 0.0f, 1.0f, 1.0f }, -0.34f },
        { true, { 0.2f, 0.2f, 0.9f, 0.2f, 0.2f }, 0.0f },     // low-mid plays no part
        { false, { 1.0f, 1.0f, 0.0f, 0.0f, 0.0f }, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (ep::dorielTilt (c.profileReady, c.learned), c.tilt, 1.0e-6f);

    // A profile whose lows outweigh its highs lifts a tone that would otherwise be left alone.
    auto params = makeParams (0.5f, 1.0f);
    params.profileReady = true;
    params.learnedBands = cases[0].learned;
    const auto block = ep::makeBlockConstants (params, 48000.0);
    ep::SharedValues shared;
    shared.brightness = 0.3f;
    float residue = 0.0f, high = 0.0f;

    // G = 0.252 x (0.25 x 0.66 + 0.82) = 0.24822: activity (0.24822 x 0.72 + 0.48) x 0.86.
    const auto out = ep::dorielStage ({ 0.5f, 0.3f, 0.2f }, shared, params, block, residue, high);
    EXPECT_NEAR (out.activity, (0.24822f * 0.72f + 0.48f) * 0.86f, 1.0e-5f);
}

//==============================================================================
TEST (Olvante, StereoSideVanishesWhenTheEchoEqualsTheBand)
{
    const auto params = makeParams (0.5f, 0.5f);
    const auto block = ep::makeBlockConstants (params, 48000.0);
    ep::SharedValues shared;
    shared.highRatio = 0.5f;
    float low1 = 0.0f, low2 = 0.0f;

    for (float hi : { 0.3f, -0.1f, 0.7f })
    {
        shared.delayed = hi;
        EXPECT_EQ (ep::olvanteStereoSide (hi, hi, shared, params, block, low1, low2), 0.0f);
    }

    EXPECT_EQ (low1, 0.0f);
    EXPECT_EQ (low2, 0.0f);

    // An echo that differs from the band gives a side of (motion x 0.13 + 0.16 + space x 0.2)
    // x difference x w, high-passed twice: motion 0.25, space 0.2, hr 0.5 (w 1), difference 0.4
    // give 0.093; the 250 Hz one-pole at 48 kHz moves by 1 - exp (-2 pi 250 / 48000) = 0.0321953
    // a sample, so the first sample keeps 0.093 x 0.9678047^2 = 0.0871081.
    shared.delayed = 0.5f;
    EXPECT_NEAR (ep::olvanteStereoSide (0.1f, 0.1f, shared, params, block, low1, low2), 0.0871081f, 1.0e-6f);
}
