/*
 * Tests factory scenes, setParameterPlainValue and the cognitive snapshots kept as "Snapshot"
 * children of a "CognitiveSnapshots" child in the state tree. GestureRecorder counts gesture
 * begins and ends per host parameter index, which the tests map back to ids through
 * parameterTable. A scene sets its own parameters, the module switches, the mixes and the EQ, each
 * in one gesture, and leaves the player's parameters alone. A capture stores every parameter plus
 * analysis values and a name in the child for its slot and makes that slot active; a recall
 * restores them, falls back to the slot's scene when the slot is empty, and limits what it reads
 * back to each parameter's range. Slot numbers outside 0 to 9 are clamped on every path.
 */
#include "engine/state/ParameterLayout.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace testing_helpers;

namespace
{
/** Records the change gestures the processor reports to the host. */
struct GestureRecorder : juce::AudioProcessorListener
{
    // The recorder listens from construction to destruction, so declaring it after the processor
    // confines the counts to calls made while it is in scope and removes it before the processor
    // goes.
    explicit GestureRecorder (TovakAudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    int total (const std::map<int, int>& counts) const
    {
        int sum = 0;
        for (auto& entry : counts)
            sum += entry.second;
        return sum;
    }

    // Maps each gestured host index to an id by position in parameterTable, which relies on the
    // table being in host order.
    std::set<juce::String> gesturedIds() const
    {
        std::set<juce::String> ids;
        for (auto& entry : begins)
            ids.insert (parameterTable()[(size_t) entry.first].id);
        return ids;
    }

    TovakAudioProcessor& processor;
    std::map<int, int> begins, ends;
};

juce::ValueTree snapshotsOf (TovakAudioProcessor& processor)
{
    return processor.getValueTreeState().state.getChildWithName ("CognitiveSnapshots");
}

// Returns an invalid tree when no child has the slot; a child missing its slot property casts to 0
// here, so this helper would return it for slot 0.
juce::ValueTree snapshotChild (TovakAudioProcessor& processor, int slot)
{
    for (auto child : snapshotsOf (processor))
        if ((int) child.getProperty ("slot") == slot)
            return child;

    return {};
}

// Parameters a scene leaves to the player, with values away from their defaults.
const std::pair<const char*, float> keptBySceneValues[] {
    { "character", 2.0f }, { "soul", 0.11f }, { "output", -13.5f }, { "input", 6.5f },
    { "gate", -44.0f },    { "tracking", 0.23f }, { "octave", 0.0f }, { "cabType", 5.0f },
};

// Switch ids, mix ids and neutralMixes are parallel arrays; each neutral mix equals that mix's
// default in the layout.
const char* const moduleSwitchIds[] { "octaverOn", "driveOn", "filterOn", "chorusOn", "synthLayerOn", "spaceOn", "cabOn" };
const char* const moduleMixIds[] { "octaverMix", "driveMix", "filterMix", "chorusMix", "synthLayerMix", "spaceMix", "cabMix" };
const float neutralMixes[] { 0.42f, 0.52f, 0.38f, 0.34f, 0.34f, 0.25f, 0.58f };
} // namespace

//==============================================================================
struct SceneRow
{
    const char* name;
    int index;
    float engine, mode, dnaType, texture, weight, motion, chaos, space, blend;
    // What the parameters hold afterwards: the derived values on the 0.01 step.
    float grit, power, attackkeep, submix, cutoff;
};

class FactoryScenes : public ::testing::TestWithParam<SceneRow> {};

TEST_P (FactoryScenes, SetTheirValuesAndNothingElse)
{
    const auto& row = GetParam();

    TovakAudioProcessor processor;

    // Every kept parameter, switch, mix and EQ band is moved away from where a scene would put it,
    // so the checks can tell what the scene reset and what it left alone.
    for (auto& kept : keptBySceneValues)
        setRaw (processor, kept.first, kept.second);

    for (auto* id : moduleSwitchIds)
        setRaw (processor, id, 0.0f);

    for (auto* id : moduleMixIds)
        setRaw (processor, id, 0.99f);

    for (auto* id : eqParameterIds)
        setRaw (processor, id, 5.5f);

    // The recorder starts after the setup so only the scene's own gestures are counted.
    GestureRecorder gestures (processor);
    processor.applyFactoryScene (row.index);

    const std::pair<const char*, float> expected[] {
        { "engine", row.engine }, { "mode", row.mode }, { "dnaType", row.dnaType },
        { "texture", row.texture }, { "weight", row.weight }, { "motion", row.motion },
        { "chaos", row.chaos }, { "space", row.space }, { "blend", row.blend },
        { "grit", row.grit }, { "power", row.power }, { "attackkeep", row.attackkeep },
        { "submix", row.submix }, { "cutoff", row.cutoff },
    };

    for (auto& entry : expected)
        EXPECT_NEAR (getRaw (processor, entry.first), entry.second, 1.0e-5f) << entry.first;

    for (size_t i = 0; i < 7; ++i)
    {
        // Every module switch ends up on and every mix at its neutral value.
        EXPECT_EQ (getRaw (processor, moduleSwitchIds[i]), 1.0f) << moduleSwitchIds[i];
        EXPECT_NEAR (getRaw (processor, moduleMixIds[i]), neutralMixes[i], 1.0e-6f) << moduleMixIds[i];
    }

    for (auto* id : eqParameterIds)
        EXPECT_EQ (getRaw (processor, id), 0.0f) << id;

    for (auto& kept : keptBySceneValues)
        EXPECT_NEAR (getRaw (processor, kept.first), kept.second, 1.0e-5f) << kept.first;

    // One gesture per parameter the scene sets, so a host records each move.
    EXPECT_EQ (gestures.total (gestures.begins), 33);
    EXPECT_EQ (gestures.begins, gestures.ends);

    // Each gestured parameter is gestured exactly once.
    for (auto& entry : gestures.begins)
        EXPECT_EQ (entry.second, 1) << parameterTable()[(size_t) entry.first].id;

    // None of the player's parameters may be gestured, even where the scene leaves its value
    // unchanged.
    for (auto& kept : keptBySceneValues)
        EXPECT_EQ (gestures.gesturedIds().count (kept.first), 0u) << kept.first;
}

INSTANTIATE_TEST_SUITE_P (
    Table, FactoryScenes,
    ::testing::Values (
        SceneRow { "StudioSession", 0, 1, 0, 8, 0.34f, 0.54f, 0.12f, 0.08f, 0.08f, 0.84f, 0.32f, 0.67f, 0.93f, 0.37f, 2752 },
        SceneRow { "LiveArena", 1, 3, 2, 3, 0.58f, 0.78f, 0.24f, 0.14f, 0.10f, 0.88f, 0.46f, 0.78f, 0.88f, 0.46f, 4024 },
        SceneRow { "Vintage74", 2, 0, 0, 1, 0.64f, 0.62f, 0.18f, 0.07f, 0.18f, 0.82f, 0.49f, 0.71f, 0.72f, 0.40f, 4342 },
        SceneRow { "ModernMetal", 3, 3, 2, 3, 0.76f, 0.84f, 0.18f, 0.24f, 0.08f, 0.92f, 0.56f, 0.81f, 0.88f, 0.48f, 4978 },
        SceneRow { "DreamAmbient", 4, 4, 2, 7, 0.42f, 0.46f, 0.74f, 0.16f, 0.86f, 0.72f, 0.36f, 0.63f, 0.82f, 0.33f, 3176 },
        SceneRow { "Progressive", 5, 1, 2, 8, 0.52f, 0.62f, 0.58f, 0.22f, 0.38f, 0.82f, 0.42f, 0.71f, 0.93f, 0.40f, 3706 },
        SceneRow { "CyberBass", 6, 3, 2, 5, 0.68f, 0.80f, 0.62f, 0.38f, 0.54f, 0.88f, 0.51f, 0.79f, 0.88f, 0.46f, 4554 },
        SceneRow { "FretlessEmotion", 7, 4, 0, 9, 0.24f, 0.48f, 0.44f, 0.05f, 0.48f, 0.72f, 0.26f, 0.64f, 0.82f, 0.34f, 2222 },
        SceneRow { "FingerSoul", 8, 0, 0, 9, 0.38f, 0.58f, 0.14f, 0.04f, 0.12f, 0.78f, 0.34f, 0.69f, 0.72f, 0.38f, 2964 },
        SceneRow { "SlapMaster", 9, 1, 0, 4, 0.44f, 0.68f, 0.32f, 0.08f, 0.08f, 0.90f, 0.38f, 0.73f, 0.93f, 0.42f, 3282 }),
    RowName());

// Index 42 is clamped to the last scene, 9, and -3 to the first, 0.
TEST (FactoryScenes, OutOfRangeIndicesAreClamped)
{
    TovakAudioProcessor processor;

    processor.applyFactoryScene (42);
    EXPECT_EQ (getRaw (processor, "dnaType"), 4.0f); // SLAP MASTER
    EXPECT_NEAR (getRaw (processor, "texture"), 0.44f, 1.0e-6f);

    processor.applyFactoryScene (-3);
    EXPECT_EQ (getRaw (processor, "dnaType"), 8.0f); // STUDIO SESSION
    EXPECT_NEAR (getRaw (processor, "texture"), 0.34f, 1.0e-6f);
}

//==============================================================================
TEST (SetParameterPlainValue, SnapsToALegalValueInsideOneGesture)
{
    TovakAudioProcessor processor;

    const struct
    {
        const char* id;
        float plain, expected;
    } cases[] {
        { "grit", 0.3172f, 0.32f },   { "grit", 1.7f, 1.0f },        { "cutoff", 2752.4f, 2752.0f },
        { "cutoff", 10.0f, 120.0f },  { "output", -7.126f, -7.13f }, { "mode", 1.6f, 2.0f },
        { "engine", 9.0f, 4.0f },     { "driveOn", 0.2f, 0.0f },
    };

    for (auto& c : cases)
    {
        // A fresh recorder per case so the counts cover one call only.
        GestureRecorder gestures (processor);
        processor.setParameterPlainValue (c.id, c.plain);

        EXPECT_NEAR (getRaw (processor, c.id), c.expected, 1.0e-5f) << c.id << " " << c.plain;
        EXPECT_EQ (gestures.total (gestures.begins), 1) << c.id;
        EXPECT_EQ (gestures.total (gestures.ends), 1) << c.id;
    }

    GestureRecorder gestures (processor);
    // An unknown id changes nothing and opens no gesture.
    processor.setParameterPlainValue ("noSuchParameter", 0.5f);
    EXPECT_EQ (gestures.total (gestures.begins), 0);
}

//==============================================================================
TEST (Snapshots, RecallRestoresAllParametersExactly)
{
    TovakAudioProcessor processor;
    std::map<juce::String, float> captured;

    // Every parameter away from its default, then a second, different value.
    for (auto& spec : parameterTable())
    {
        const auto span = spec.maximum - spec.minimum;
        // Floats go to 37% of their range; choices and toggles with a default above 0.5 go to 0
        // and the rest to their maximum, so cabType becomes 5 and octave 0.
        setRaw (processor, spec.id, spec.kind == ParameterKind::floating ? spec.minimum + 0.37f * span : (spec.defaultValue > 0.5f ? 0.0f : spec.maximum));
        // The value is read back after setting, so later checks compare with whatever the
        // parameter actually holds after snapping.
        captured[spec.id] = getRaw (processor, spec.id);
    }

    processor.captureCognitiveSnapshot (4);

    for (auto& spec : parameterTable())
    {
        const auto span = spec.maximum - spec.minimum;
        // Floats move to 81% and discrete parameters to maximum minus their captured value, so a
        // toggle at 0 becomes 1 and cabType 5 becomes 0; the assert makes sure recall has every
        // parameter to restore.
        setRaw (processor, spec.id, spec.kind == ParameterKind::floating ? spec.minimum + 0.81f * span : spec.maximum - captured[spec.id]);
        ASSERT_NE (getRaw (processor, spec.id), captured[spec.id]) << spec.id;
    }

    processor.recallCognitiveSnapshot (4);

    for (auto& spec : parameterTable())
        EXPECT_EQ (getRaw (processor, spec.id), captured[spec.id]) << spec.id;

    EXPECT_EQ (processor.getActiveCognitiveSnapshot(), 4);
}

TEST (Snapshots, RecallOfAnEmptySlotAppliesItsScene)
{
    TovakAudioProcessor processor;
    // Slot 3 was never captured, so its scene is applied and no snapshots child is created.
    processor.recallCognitiveSnapshot (3);

    EXPECT_EQ (getRaw (processor, "engine"), 3.0f); // MODERN METAL
    EXPECT_EQ (getRaw (processor, "mode"), 2.0f);
    EXPECT_NEAR (getRaw (processor, "texture"), 0.76f, 1.0e-6f);
    EXPECT_EQ (processor.getActiveCognitiveSnapshot(), 3);
    EXPECT_FALSE (snapshotsOf (processor).isValid());
}

TEST (Snapshots, SlotsAreClamped)
{
    // Requests above 9 clamp to 9 and below 0 to 0 for the name, the stored slot and the active
    // slot alike.
    const struct
    {
        int requested, slot;
        const char* sceneName;
    } cases[] { { 12, 9, "SLAP MASTER" }, { -1, 0, "STUDIO SESSION" }, { 5, 5, "PROGRESSIVE" }, { 10, 9, "SLAP MASTER" } };

    for (auto& c : cases)
    {
        TovakAudioProcessor processor;
        EXPECT_EQ (processor.getCognitiveSnapshotName (c.requested), c.sceneName) << c.requested;

        processor.captureCognitiveSnapshot (c.requested);
        ASSERT_EQ (snapshotsOf (processor).getNumChildren(), 1) << c.requested;
        EXPECT_EQ ((int) snapshotsOf (processor).getChild (0).getProperty ("slot"), c.slot) << c.requested;
        EXPECT_EQ (processor.getActiveCognitiveSnapshot(), c.slot) << c.requested;

        // Recalling slot 0 first moves the active slot away, so the next check shows the clamped
        // recall set it.
        processor.recallCognitiveSnapshot (0);
        processor.recallCognitiveSnapshot (c.requested);
        EXPECT_EQ (processor.getActiveCognitiveSnapshot(), c.slot) << c.requested;
    }

    TovakAudioProcessor processor;
    // The active slot read from the state is clamped too: 31 reads as 9 and -4 as 0.
    processor.getValueTreeState().state.setProperty ("activeCognitiveSnapshot", 31, nullptr);
    EXPECT_EQ (processor.getActiveCognitiveSnapshot(), 9);
    processor.getValueTreeState().state.setProperty ("activeCognitiveSnapshot", -4, nullptr);
    EXPECT_EQ (processor.getActiveCognitiveSnapshot(), 0);
}

TEST (Snapshots, CapturingASlotAgainOverwritesItInPlace)
{
    TovakAudioProcessor processor;
    // Slot 5 captured, then 2, then 5 again: still two children, with slot 5 first and holding the
    // new grit.
    processor.captureCognitiveSnapshot (5);
    processor.captureCognitiveSnapshot (2);
    setRaw (processor, "grit", 0.44f);
    processor.captureCognitiveSnapshot (5);

    const auto snapshots = snapshotsOf (processor);
    ASSERT_EQ (snapshots.getNumChildren(), 2);
    EXPECT_EQ ((int) snapshots.getChild (0).getProperty ("slot"), 5);
    EXPECT_EQ ((int) snapshots.getChild (1).getProperty ("slot"), 2);
    EXPECT_NEAR ((double) snapshots.getChild (0).getProperty ("grit"), 0.44, 1.0e-6);
}

TEST (Snapshots, CaptureRecordsNameAnalysisAndVersions)
{
    TovakAudioProcessor processor;
    // Analysis values are set directly before the capture so their stored copies can be checked.
    processor.liveBands[0] = 0.25f;
    processor.liveBands[1] = 0.5f;
    processor.trackingStability = 87.5f;
    processor.noiseFloorDb = -77.25f;
    processor.detectedPitchHz = 41.25f;
    processor.getValueTreeState().state.setProperty ("vaskifyEnabled", false, nullptr);

    processor.captureCognitiveSnapshot (6);

    const auto snapshot = snapshotChild (processor, 6);
    ASSERT_TRUE (snapshot.isValid());
    EXPECT_EQ (snapshot.getType().toString(), "Snapshot");
    // With no name given, the snapshot takes the name of scene 6.
    EXPECT_EQ (snapshot.getProperty ("name").toString(), "CYBER BASS");
    EXPECT_EQ ((double) snapshot.getProperty ("lowFocus"), 0.75);
    EXPECT_EQ ((double) snapshot.getProperty ("stability"), 87.5);
    EXPECT_EQ ((double) snapshot.getProperty ("noiseFloor"), -77.25);
    EXPECT_EQ ((double) snapshot.getProperty ("pitch"), 41.25);

    const auto capturedAt = juce::Time::fromISO8601 (snapshot.getProperty ("capturedAt").toString());
    // capturedAt is an ISO 8601 time, with its 'T' separator, within ten seconds of now.
    EXPECT_LT (std::abs ((juce::Time::getCurrentTime() - capturedAt).inSeconds()), 10.0);
    EXPECT_TRUE (snapshot.getProperty ("capturedAt").toString().containsChar ('T'));

    const auto& state = processor.getValueTreeState().state;
    EXPECT_EQ ((int) state.getProperty ("activeCognitiveSnapshot"), 6);
    // The capture also writes schemaVersion 4 and mixLawVersion 2, and keeps the vaskifyEnabled
    // value set above; vaskifyBlendBeforeBypass holds 0.8, the default of blend.
    EXPECT_EQ ((int) state.getProperty ("schemaVersion"), 4);
    EXPECT_EQ ((int) state.getProperty ("mixLawVersion"), 2);
    EXPECT_FALSE ((bool) state.getProperty ("vaskifyEnabled"));
    EXPECT_EQ ((double) state.getProperty ("vaskifyBlendBeforeBypass"), (double) 0.8f);

    // Every parameter in the layout is stored as a property of the snapshot.
    for (auto& spec : parameterTable())
        EXPECT_TRUE (snapshot.hasProperty (spec.id)) << spec.id;
}

TEST (Snapshots, NameFallsBackToTheScene)
{
    TovakAudioProcessor processor;
    processor.captureCognitiveSnapshot (6);
    auto snapshot = snapshotChild (processor, 6);

    // A non-empty stored name is used; an empty or missing name falls back to the slot's scene
    // name.
    snapshot.setProperty ("name", "MY TONE", nullptr);
    EXPECT_EQ (processor.getCognitiveSnapshotName (6), "MY TONE");

    snapshot.setProperty ("name", "", nullptr);
    EXPECT_EQ (processor.getCognitiveSnapshotName (6), "CYBER BASS");

    snapshot.removeProperty ("name", nullptr);
    EXPECT_EQ (processor.getCognitiveSnapshotName (6), "CYBER BASS");
}

TEST (Snapshots, AChildWithoutASlotIsNoSnapshotOfSlotZero)
{
    TovakAudioProcessor processor;
    processor.captureCognitiveSnapshot (0);
    // Without its slot property the child is not found, so recall of slot 0 applies scene 0.
    snapshotChild (processor, 0).removeProperty ("slot", nullptr);

    processor.recallCognitiveSnapshot (0);
    EXPECT_EQ (getRaw (processor, "dnaType"), 8.0f); // STUDIO SESSION applied instead
}

//==============================================================================
struct StoredSnapshotValue
{
    const char* name;
    const char* id;
    const char* text; // nullptr: the property is missing
    float expected;
};

class SnapshotStoredValues : public ::testing::TestWithParam<StoredSnapshotValue> {};

// Captures grit 0.2, cutoff 500 and mode 1, replaces or removes one stored property, moves the
// live values away and recalls; a missing or non-finite stored value keeps the live value, while a
// finite one is limited to the range and snapped.
TEST_P (SnapshotStoredValues, RecallOfOneStoredValue)
{
    const auto& row = GetParam();
    TovakAudioProcessor processor;
    setRaw (processor, "grit", 0.2f);
    setRaw (processor, "cutoff", 500.0f);
    setRaw (processor, "mode", 1.0f);
    processor.captureCognitiveSnapshot (1);

    auto snapshot = snapshotChild (processor, 1);

    if (row.text == nullptr)
        snapshot.removeProperty (row.id, nullptr);
    else
        snapshot.setProperty (row.id, row.text, nullptr);

    setRaw (processor, "grit", 0.9f);
    setRaw (processor, "cutoff", 4000.0f);
    setRaw (processor, "mode", 0.0f);

    processor.recallCognitiveSnapshot (1);

    // Only the edited property may behave differently; the checks below make sure the other stored
    // values still come back.
    EXPECT_NEAR (getRaw (processor, row.id), row.expected, 1.0e-5f);

    // The other stored values are recalled as usual.
    if (juce::String (row.id) != "cutoff")
    {
        EXPECT_EQ (getRaw (processor, "cutoff"), 500.0f);
    }

    if (juce::String (row.id) != "grit")
    {
        EXPECT_NEAR (getRaw (processor, "grit"), 0.2f, 1.0e-6f);
    }
}

// "1e999" overflows to infinity and is kept out like "inf"; "5" is limited to grit's maximum 1,
// "3" to cutoff's minimum 120, "7" to mode's last choice 2, and "2752.4" snaps to the whole-Hz
// step.
INSTANTIATE_TEST_SUITE_P (
    Table, SnapshotStoredValues,
    ::testing::Values (
        StoredSnapshotValue { "MissingKeepsValue", "grit", nullptr, 0.9f },
        StoredSnapshotValue { "NanKeepsValue", "grit", "nan", 0.9f },
        StoredSnapshotValue { "InfKeepsValue", "grit", "inf", 0.9f },
        StoredSnapshotValue { "HugeKeepsValue", "grit", "1e999", 0.9f },
        StoredSnapshotValue { "MinusInfKeepsValue", "cutoff", "-inf", 4000.0f },
        StoredSnapshotValue { "AboveRangeIsLimited", "grit", "5", 1.0f },
        StoredSnapshotValue { "BelowRangeIsLimited", "cutoff", "3", 120.0f },
        StoredSnapshotValue { "ChoiceIsLimited", "mode", "7", 2.0f },
        StoredSnapshotValue { "OffStepIsSnapped", "cutoff", "2752.4", 2752.0f }),
    RowName());
