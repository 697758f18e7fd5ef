/*
 * Applies factory scenes and stores and recalls per-slot snapshots inside the parameter state
 * tree. Snapshots are "Snapshot" children of one container child of the root, each keyed by a slot
 * property, and findCognitiveSnapshot returns the first match, which recall, capture and name
 * lookup all share. Recall sets each stored finite value through setParameterPlainValue, or
 * applies the factory scene of the same index when the slot has no snapshot. Capture creates or
 * overwrites the slot's snapshot with every parameter plus live analysis readings. Both record the
 * slot as active on the root.
 */
#include "engine/processor/TovakAudioProcessor.h"
#include "engine/state/FactoryScene.h"
#include "engine/state/ParameterLayout.h"
#include "engine/state/StateKeys.h"

#include <cmath>

namespace
{
constexpr int zanderEngine = 2;

// Out-of-range slots are pinned to the ends rather than rejected, so -3 becomes 0.
int clampSlot (int slot)
{
    return juce::jlimit (0, TovakAudioProcessor::numSnapshotSlots - 1, slot);
}

/** Module switches and their mixes at each module's neutral point. */
struct SceneModule
{
    const char* switchId;
    const char* mixId;
    float neutralMix;
};

// Every switch listed here is turned on by a factory scene, and its mix is set to this neutral
// value.
constexpr SceneModule sceneModules[] {
    { "octaverOn", "octaverMix", 0.42f },
    { "driveOn", "driveMix", 0.52f },
    { "filterOn", "filterMix", 0.38f },
    { "chorusOn", "chorusMix", 0.34f },
    { "synthLayerOn", "synthLayerMix", 0.34f },
    { "spaceOn", "spaceMix", 0.25f },
    { "cabOn", "cabMix", 0.58f },
};
} // namespace

void TovakAudioProcessor::setParameterPlainValue (const juce::String& id, float plainValue)
{
    // An id with no parameter is ignored without error.
    auto* parameter = parameters.getParameter (id);

    if (parameter == nullptr)
        return;

    // Snapping before normalising keeps the value on a legal step, and the gesture brackets the
    // change as one edit for the host.
    parameter->beginChangeGesture();
    const auto normalised = parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (plainValue));
    parameter->setValue (normalised);
    parameter->sendValueChangedMessageToListeners (normalised);
    parameter->endChangeGesture();
}

void TovakAudioProcessor::applyFactoryScene (int index)
{
    // An out-of-range index uses the nearest scene, so 99 gives the last one.
    const auto& scene = factoryScenes[(size_t) juce::jlimit (0, numFactoryScenes - 1, index)];

    setParameterPlainValue ("engine", (float) scene.engine);
    setParameterPlainValue ("mode", (float) scene.mode);
    setParameterPlainValue ("dnaType", (float) scene.dnaType);
    setParameterPlainValue ("texture", scene.texture);
    setParameterPlainValue ("weight", scene.weight);
    setParameterPlainValue ("motion", scene.motion);
    setParameterPlainValue ("chaos", scene.chaos);
    setParameterPlainValue ("space", scene.space);
    setParameterPlainValue ("blend", scene.blend);

    for (auto& module : sceneModules)
        setParameterPlainValue (module.switchId, 1.0f);

    for (auto& module : sceneModules)
        setParameterPlainValue (module.mixId, module.neutralMix);

    // Example: engine 2 with chaos 0.5 and texture 0.5 gives grit 0.29 + 0.12 + 0.11 = 0.52,
    // inside the 0.10 to 0.88 bounds.
    const auto zanderBite = scene.engine == zanderEngine ? scene.chaos * 0.22f : 0.0f;
    setParameterPlainValue ("grit", juce::jlimit (0.10f, 0.88f, scene.texture * 0.58f + 0.12f + zanderBite));
    // Weight 0.5 gives power 0.23 + 0.42 = 0.65 and, below, submix 0.19 + 0.16 = 0.35.
    setParameterPlainValue ("power", juce::jlimit (0.30f, 0.92f, scene.weight * 0.46f + 0.42f));
    setParameterPlainValue ("attackkeep", sceneAttackKeepByEngine[(size_t) scene.engine]);
    setParameterPlainValue ("submix", juce::jlimit (0.12f, 0.62f, scene.weight * 0.38f + 0.16f));
    // Texture 0 to 1 maps cutoff from 950 to 6250, so 0.5 gives 3600.
    setParameterPlainValue ("cutoff", scene.texture * 5300.0f + 950.0f);

    for (auto* id : eqParameterIds)
        setParameterPlainValue (id, 0.0f);
}

juce::ValueTree TovakAudioProcessor::findCognitiveSnapshot (int slot) const
{
    const auto snapshots = parameters.state.getChildWithName (StateKeys::cognitiveSnapshots);

    // Only the first child of a slot counts; later duplicates are never read.
    for (const auto& snapshot : snapshots)
        if (snapshot.hasType (StateKeys::snapshot) && snapshot.hasProperty (StateKeys::slot)
            && (int) snapshot.getProperty (StateKeys::slot) == slot)
            return snapshot;

    return {};
}

void TovakAudioProcessor::recallCognitiveSnapshot (int slot)
{
    slot = clampSlot (slot);
    const auto snapshot = findCognitiveSnapshot (slot);

    if (snapshot.isValid())
    {
        for (auto& spec : parameterTable())
        {
            // Parameters missing from the snapshot keep their current values.
            const auto* stored = snapshot.getPropertyPointer (spec.id);

            if (stored == nullptr)
                continue;

            // A snapshot from outside data may hold "nan" or "inf": that
            // parameter keeps its value rather than turning non-finite.
            const auto value = (double) *stored;

            if (std::isfinite (value))
                setParameterPlainValue (spec.id, (float) value);
        }
    }
    else
    {
        // Without a captured snapshot the slot falls back to the factory scene sharing its index.
        applyFactoryScene (slot);
    }

    // The slot becomes active whether it came from a snapshot or a factory scene.
    parameters.state.setProperty (StateKeys::activeCognitiveSnapshot, slot, nullptr);
}

void TovakAudioProcessor::captureCognitiveSnapshot (int slot)
{
    slot = clampSlot (slot);
    auto& state = parameters.state;
    auto snapshots = state.getOrCreateChildWithName (StateKeys::cognitiveSnapshots, nullptr);
    auto snapshot = findCognitiveSnapshot (slot);

    // A new snapshot is appended only when the slot has none, so repeated captures overwrite in
    // place.
    if (! snapshot.isValid())
    {
        snapshot = juce::ValueTree (StateKeys::snapshot);
        snapshot.setProperty (StateKeys::slot, slot, nullptr);
        snapshots.appendChild (snapshot, nullptr);
    }

    // The name is reset to the factory name on every capture.
    snapshot.setProperty (StateKeys::name, factorySceneNames[(size_t) slot], nullptr);
    snapshot.setProperty (StateKeys::capturedAt, juce::Time::getCurrentTime().toISO8601 (true), nullptr);
    // Low focus is the sum of the first two live bands.
    snapshot.setProperty (StateKeys::lowFocus, (double) liveBands[0].load() + (double) liveBands[1].load(), nullptr);
    snapshot.setProperty (StateKeys::stability, (double) trackingStability.load(), nullptr);
    snapshot.setProperty (StateKeys::noiseFloor, (double) noiseFloorDb.load(), nullptr);
    snapshot.setProperty (StateKeys::pitch, (double) detectedPitchHz.load(), nullptr);

    for (auto& spec : parameterTable())
        snapshot.setProperty (spec.id, (double) parameters.getRawParameterValue (spec.id)->load(), nullptr);

    state.setProperty (StateKeys::activeCognitiveSnapshot, slot, nullptr);
    state.setProperty (StateKeys::schemaVersion, StateKeys::currentSchemaVersion, nullptr);
    state.setProperty (StateKeys::mixLawVersion, StateKeys::currentMixLawVersion, nullptr);
    state.setProperty (StateKeys::vaskifyEnabled, isVaskifyEnabled(), nullptr);
    state.setProperty (StateKeys::vaskifyBlendBeforeBypass, (double) blendBeforeBypass, nullptr);

    // Nothing the host can see as a parameter changed: tell it the project did.
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

int TovakAudioProcessor::getActiveCognitiveSnapshot() const
{
    // A missing property reads as slot 0, and a stored value is clamped like any input.
    return clampSlot ((int) parameters.state.getProperty (StateKeys::activeCognitiveSnapshot, 0));
}

juce::String TovakAudioProcessor::getCognitiveSnapshotName (int slot) const
{
    slot = clampSlot (slot);
    const auto name = findCognitiveSnapshot (slot).getProperty (StateKeys::name).toString();

    // An empty or absent name falls back to the factory scene's name.
    return name.isNotEmpty() ? name : juce::String (factorySceneNames[(size_t) slot]);
}
