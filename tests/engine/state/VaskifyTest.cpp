/*
 * Tests the Vaskify profile, its on/off toggle and the engine status and display text of
 * TovakAudioProcessor. Each test builds a fresh processor and writes the live band levels straight
 * into liveBands. It then calls applyVaskifyProfile, toggleVaskify or the text getters, and reads
 * parameters back with getRaw. The profile table checks all fourteen parameters against the band
 * levels. A listener counts gestures and parameter changes while the profile is applied.
 */
#include "engine/state/ParameterLayout.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

#include <map>

using namespace testing_helpers;

namespace
{
// Overwrites all five live band levels by index, in the same order as ProfileRow::bands.
void setLiveBands (TovakAudioProcessor& processor, std::array<float, 5> bands)
{
    for (size_t i = 0; i < bands.size(); ++i)
        processor.liveBands[i] = bands[i];
}

// Counts callbacks only while attached: every parameter change notification adds to changes, each
// gesture begin adds to gestures, and gesture ends and other processor changes are not counted.
struct CountingListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }

    int changes = 0, gestures = 0;
};
} // namespace

//==============================================================================
struct ProfileRow
{
    const char* name;
    std::array<float, 5> bands; // sub, body, low mid, presence, air
    // Plain values afterwards, on each parameter's 0.01 step (EQ in dB).
    float grit, power, soul, submix;
    std::array<float, 5> eqDb;
    float texture, weight, motion, space, blend;
};

class VaskifyProfile : public ::testing::TestWithParam<ProfileRow> {};

TEST_P (VaskifyProfile, FollowsTheLiveBands)
{
    const auto& row = GetParam();
    TovakAudioProcessor processor;
    // Stored as false first, so the final EXPECT_TRUE shows that applyVaskifyProfile itself
    // enables Vaskify, rather than the default for an absent property.
    processor.getValueTreeState().state.setProperty ("vaskifyEnabled", false, nullptr);
    setLiveBands (processor, row.bands);

    CountingListener listener;
    // Attached only around the apply call, so the setup above adds nothing to the counts.
    processor.addListener (&listener);
    processor.applyVaskifyProfile();
    processor.removeListener (&listener);

    const std::pair<const char*, float> expected[] {
        { "grit", row.grit },       { "power", row.power },        { "soul", row.soul },
        { "submix", row.submix },   { "eqsub", row.eqDb[0] },      { "eqbody", row.eqDb[1] },
        { "eqlowmid", row.eqDb[2] }, { "eqpresence", row.eqDb[3] }, { "eqair", row.eqDb[4] },
        { "texture", row.texture }, { "weight", row.weight },      { "motion", row.motion },
        { "space", row.space },     { "blend", row.blend },
    };

    for (auto& entry : expected)
        EXPECT_NEAR (getRaw (processor, entry.first), entry.second, 1.0e-5f) << entry.first;

    // Only the five macro moves are change gestures; the host hears all fourteen.
    EXPECT_EQ (listener.gestures, 5);
    // GE rather than EQ leaves room for a parameter to notify more than once during the apply.
    EXPECT_GE (listener.changes, 14);
    EXPECT_TRUE (processor.isVaskifyEnabled());
}

// At a band level of 0.48 its EQ band comes out at 0 dB. Lower levels raise it (0 gives +4.84 dB)
// and higher ones cut it (1 gives -5.24 dB). The last row shows that each EQ band follows its own
// band, e.g. 0.2 gives +2.82 dB and 0.9 gives -4.23 dB.
INSTANTIATE_TEST_SUITE_P (
    Table, VaskifyProfile,
    ::testing::Values (
        ProfileRow { "Silence", { 0, 0, 0, 0, 0 }, 0.22f, 0.70f, 0.48f, 0.48f, { 4.84f, 4.84f, 4.84f, 4.84f, 4.84f }, 0.62f, 0.72f, 0.18f, 0.12f, 0.86f },
        ProfileRow { "FullBands", { 1, 1, 1, 1, 1 }, 0.08f, 0.45f, 0.83f, 0.18f, { -5.24f, -5.24f, -5.24f, -5.24f, -5.24f }, 0.34f, 0.42f, 0.52f, 0.42f, 0.74f },
        ProfileRow { "OnTarget", { 0.48f, 0.48f, 0.48f, 0.48f, 0.48f }, 0.15f, 0.58f, 0.65f, 0.34f, { 0, 0, 0, 0, 0 }, 0.49f, 0.58f, 0.34f, 0.26f, 0.80f },
        ProfileRow { "EachBandItsOwn", { 0.2f, 0.9f, 0.6f, 0.1f, 0.7f }, 0.21f, 0.65f, 0.69f, 0.42f, { 2.82f, -4.23f, -1.21f, 3.83f, -2.22f }, 0.59f, 0.66f, 0.38f, 0.33f, 0.84f }),
    RowName());

TEST (Vaskify, EnabledWhenThePropertyIsAbsent)
{
    TovakAudioProcessor processor;
    // Guards the premise: a fresh processor has no stored property, so the next line tests the
    // default.
    ASSERT_FALSE (processor.getValueTreeState().state.hasProperty ("vaskifyEnabled"));
    EXPECT_TRUE (processor.isVaskifyEnabled());
}

// Vaskify starts enabled by default, so the first toggle only stores false and leaves every
// parameter as it was. The second toggle applies the profile for silent bands, matching the
// Silence row (grit 0.22, eqsub 4.84 dB, blend 0.86).
TEST (Vaskify, FirstToggleOnlyDisablesSecondAppliesTheProfile)
{
    TovakAudioProcessor processor;
    setLiveBands (processor, { 0, 0, 0, 0, 0 });
    std::map<juce::String, float> before;

    for (auto& spec : parameterTable())
        before[spec.id] = getRaw (processor, spec.id);

    processor.toggleVaskify();

    EXPECT_FALSE (processor.isVaskifyEnabled());
    // The fallback argument is true, so this passes only if false is actually stored, not merely
    // absent.
    EXPECT_FALSE ((bool) processor.getValueTreeState().state.getProperty ("vaskifyEnabled", true));

    for (auto& spec : parameterTable())
        EXPECT_EQ (getRaw (processor, spec.id), before[spec.id]) << spec.id;

    processor.toggleVaskify();

    EXPECT_TRUE (processor.isVaskifyEnabled());
    EXPECT_NEAR (getRaw (processor, "grit"), 0.22f, 1.0e-6f);
    EXPECT_NEAR (getRaw (processor, "eqsub"), 4.84f, 1.0e-5f);
    EXPECT_NEAR (getRaw (processor, "blend"), 0.86f, 1.0e-6f);
}

//==============================================================================
struct StatusRow
{
    const char* name;
    int engine;
    float inputLevelDb;
    std::array<float, 5> bands;
    bool profileReady;
    int gestureIndex;
    const char* text;
};

class EngineStatusText : public ::testing::TestWithParam<StatusRow> {};

TEST_P (EngineStatusText, DescribesTheEngine)
{
    const auto& row = GetParam();
    TovakAudioProcessor processor;
    setRaw (processor, "engine", (float) row.engine);
    processor.inputLevelDb = row.inputLevelDb;
    setLiveBands (processor, row.bands);
    processor.profileReady = row.profileReady;
    processor.getEngineCore().gestureIndex = row.gestureIndex;

    EXPECT_EQ (processor.getEngineStatusText(), row.text);
}

// QUORVEN text turns on presence above 0.72 (0.73 vs 0.72), and with presence at 0.72 on body
// above 0.35. ZANDER needs an input level of at least -66 dB; below that it shows the armed text
// whatever the gesture. At or above it, gestureIndex 0 to 3 picks the text. DORIEL turns on
// profileReady, and OLVANTE's text holds even at -90 dB.
INSTANTIATE_TEST_SUITE_P (
    Table, EngineStatusText,
    ::testing::Values (
        StatusRow { "Sardona", 0, -20.0f, { 1, 1, 1, 1, 1 }, true, 0, "ORGANIC HEAT / HUMAN RESPONSE" },
        StatusRow { "QuorvenPresenceAbove", 1, -20.0f, { 1, 1, 0, 0.73f, 0 }, false, 0, "ATTACK CONTROL / PRESENCE ABOVE TARGET" },
        StatusRow { "QuorvenPresenceAtTarget", 1, -20.0f, { 0, 0, 0, 0.72f, 0 }, false, 0, "CLEAN CONTROL / DYNAMICS IN FOCUS" },
        StatusRow { "QuorvenLowEndAbove", 1, -20.0f, { 1.0f, 0.36f, 0, 0.72f, 0 }, false, 0, "LOW END CONTROL / KICK SPACE PROTECTED" },
        StatusRow { "QuorvenLowEndAtTarget", 1, -20.0f, { 1.0f, 0.35f, 0, 0.72f, 0 }, false, 0, "CLEAN CONTROL / DYNAMICS IN FOCUS" },
        StatusRow { "ZanderSilent", 2, -90.0f, { 0, 0, 0, 0, 0 }, false, 0, "ZANDER ARMED / PLAY A NOTE" },
        StatusRow { "ZanderJustBelow", 2, -66.01f, { 0, 0, 0, 0, 0 }, false, 0, "ZANDER ARMED / PLAY A NOTE" },
        StatusRow { "ZanderAtThreshold", 2, -66.0f, { 0, 0, 0, 0, 0 }, false, 0, "ZANDER / BITE / FUZZ BLOOM" },
        StatusRow { "ZanderDrop", 2, -20.0f, { 0, 0, 0, 0, 0 }, false, 1, "ZANDER / DROP / PULSE GRAVITY" },
        StatusRow { "ZanderSquawk", 2, -20.0f, { 0, 0, 0, 0, 0 }, false, 2, "ZANDER / SQUAWK / FILTER SNARL" },
        StatusRow { "ZanderFracture", 2, -20.0f, { 0, 0, 0, 0, 0 }, false, 3, "ZANDER / FRACTURE / HARMONIC SHARDS" },
        StatusRow { "ZanderArmedWhateverTheGesture", 2, -70.0f, { 0, 0, 0, 0, 0 }, false, 3, "ZANDER ARMED / PLAY A NOTE" },
        StatusRow { "Olvante", 3, -90.0f, { 0, 0, 0, 0, 0 }, false, 0, "MIX-AWARE EXPANSION / MODERN HARMONICS" },
        StatusRow { "DorielWithProfile", 4, -20.0f, { 0, 0, 0, 0, 0 }, true, 0, "ADAPTIVE PROFILE / YOUR RESPONSE LEARNED" },
        StatusRow { "DorielWithoutProfile", 4, -20.0f, { 0, 0, 0, 0, 0 }, false, 0, "OBSERVING YOUR PLAYING / LEARN TONE READY" }),
    RowName());

TEST (EngineDisplayName, NamesEachEngine)
{
    const char* const names[] { "SARDONA", "QUORVEN", "ZANDER", "OLVANTE", "DORIEL" };
    TovakAudioProcessor processor;

    // The engine parameter is set to its index as a float; index 0 to 4 maps to the names in
    // order.
    for (int engine = 0; engine < 5; ++engine)
    {
        setRaw (processor, "engine", (float) engine);
        EXPECT_EQ (processor.getEngineDisplayName(), names[engine]) << engine;
    }
}
