#include "TovakAudioProcessor.h"
#include "ParameterLayout.h"
#include "StateKeys.h"
#include "StateXmlReader.h"

#include <cmath>

namespace
{
constexpr juce::uint32 blobMagic = 0x21324356; // "VC2!" when read little-endian
constexpr int blobHeaderSize = 8;

// Far beyond any state this processor writes (the root, 41 parameters and up
// to ten snapshots under one more element: 53 elements three levels deep,
// every attribute of a name the processor itself writes), and small enough
// that reading, checking and replacing the tree take a few milliseconds.
constexpr int deepestStateNesting = 8;
constexpr int mostOtherElements = 1024;
constexpr int mostUnlistedAttributesPerElement = 128;
constexpr int mostUnlistedAttributes = 4096;

const juce::Identifier parameterIdKey { "id" };
const juce::Identifier parameterValueKey { "value" };

bool isParameterId (const juce::String& text)
{
    for (auto& spec : parameterTable())
        if (text == spec.id)
            return true;

    return false;
}

/** The names the processor, the editor and JUCE's parameter state write. An
    element may hold each of them once besides its other attributes, so the
    processor's writes never take a state it has read beyond the limits. */
bool isStateAttributeName (const juce::Identifier& name)
{
    static const auto names = []
    {
        auto all = StateKeys::allPropertyNames();
        all.addArray ({ parameterIdKey, parameterValueKey });

        for (auto& spec : parameterTable())
            all.add (spec.id);

        return all;
    }();

    return names.contains (name);
}

/** How many elements of the tree are ones the processor would add if they
    were missing: the child of the root carrying each parameter's id (JUCE's
    parameter state adds a "PARAM" child for an id no child carries), the
    first "CognitiveSnapshots" child and, in it, the first "Snapshot" of each
    slot (a capture adds one for a slot that has none). A state is judged by
    its other elements, of which the processor never adds any: the state it
    saves after reading one is judged the same. */
int countElementsTheProcessorWouldAdd (const juce::ValueTree& root)
{
    juce::StringArray ids;

    for (const auto& child : root)
    {
        const auto id = child.getProperty (parameterIdKey).toString();

        if (isParameterId (id))
            ids.addIfNotAlreadyThere (id);
    }

    auto count = ids.size();
    const auto snapshots = root.getChildWithName (StateKeys::cognitiveSnapshots);

    if (snapshots.isValid())
    {
        bool slotSeen[TovakAudioProcessor::numSnapshotSlots] {};
        ++count;

        for (const auto& snapshot : snapshots)
        {
            if (! snapshot.hasType (StateKeys::snapshot) || ! snapshot.hasProperty (StateKeys::slot))
                continue;

            const auto slot = (int) snapshot.getProperty (StateKeys::slot);

            if (slot >= 0 && slot < TovakAudioProcessor::numSnapshotSlots && ! slotSeen[slot])
            {
                slotSeen[slot] = true;
                ++count;
            }
        }
    }

    return count;
}

int countElements (const juce::ValueTree& tree)
{
    auto count = 1;

    for (const auto& child : tree)
        count += countElements (child);

    return count;
}

/** The tree of a blob written by copyXmlToBinary, or an invalid tree (also
    for text that is not UTF-8 or not XML, or beyond the limits above). A
    stored length beyond the data uses the bytes that are there. */
juce::ValueTree readStateTree (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= blobHeaderSize)
        return {};

    if (juce::ByteOrder::littleEndianInt (data) != blobMagic)
        return {};

    const auto storedLength = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (storedLength < 1)
        return {};

    const auto available = (juce::uint32) (sizeInBytes - blobHeaderSize);
    const auto length = (int) juce::jmin (storedLength, available);

    StateXmlReader::Limits limits;
    limits.deepestNesting = deepestStateNesting;
    limits.mostElements = mostOtherElements + (int) parameterTable().size() + 1 + TovakAudioProcessor::numSnapshotSlots;
    limits.mostUnlistedAttributesPerElement = mostUnlistedAttributesPerElement;
    limits.mostUnlistedAttributes = mostUnlistedAttributes;
    limits.isListedName = isStateAttributeName;

    const auto xml = StateXmlReader::read (static_cast<const char*> (data) + blobHeaderSize, length, limits);

    if (xml == nullptr)
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid() || countElements (tree) - countElementsTheProcessorWouldAdd (tree) > mostOtherElements)
        return {};

    return tree;
}

/** JUCE reads "nan" and "inf" as numbers and clamping lets NaN through, so a
    non-finite value in outside data counts as absent. */
double readFiniteProperty (const juce::ValueTree& tree, const juce::Identifier& key, double fallback)
{
    const auto value = (double) tree.getProperty (key, fallback);
    return std::isfinite (value) ? value : fallback;
}

double readClampedProperty (const juce::ValueTree& tree, const juce::Identifier& key,
                            double fallback, double minimum, double maximum)
{
    return juce::jlimit (minimum, maximum, readFiniteProperty (tree, key, fallback));
}

/** The value JUCE's parameter state ends up holding when it sets a
    parameter to `value` and reads it back: clamped to the range, snapped to
    its step and taken through its skew, in float. One trip can land a
    rounding away from where it started, so trips repeat until the value
    stays; should two values keep swapping, the smaller one is taken. */
float settledParameterValue (const juce::RangedAudioParameter& parameter, float value)
{
    const auto roundTrip = [&parameter] (float x) { return parameter.convertFrom0to1 (parameter.convertTo0to1 (x)); };

    for (int trip = 0; trip < 16; ++trip)
    {
        const auto next = roundTrip (value);

        if (next == value)
            return value;

        value = next;
    }

    return juce::jmin (value, roundTrip (value));
}

/** Gives every parameter a child of the root holding the value the
    parameter will settle on: its default where the state has no child for
    it, or one without a value, or one whose value is not finite (JUCE reads
    "nan" and "inf" as numbers, and NaN would pass its clamping). JUCE's own
    loading keeps whatever an instance held for a parameter without a child,
    writes a value back only when a parameter moved, and may keep a value a
    rounding away from the one stored: without this, one state would load
    and save differently in every instance. JUCE takes a parameter's value
    from any child of the root with its id, not only from "PARAM" children. */
void settleParameterValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    juce::StringArray idsWithAChild;

    const auto settled = [] (const juce::RangedAudioParameter& parameter, const juce::var& stored)
    {
        auto value = stored.isVoid() ? std::nanf ("") : (float) stored;

        if (! std::isfinite (value))
            value = parameter.convertFrom0to1 (parameter.getDefaultValue());

        return (double) settledParameterValue (parameter, value);
    };

    for (auto child : tree)
    {
        const auto id = child.getProperty (parameterIdKey).toString();

        if (auto* parameter = parameters.getParameter (id))
        {
            idsWithAChild.addIfNotAlreadyThere (id);
            child.setProperty (parameterValueKey, settled (*parameter, child.getProperty (parameterValueKey)), nullptr);
        }
    }

    for (const auto& spec : parameterTable())
    {
        if (idsWithAChild.contains (spec.id))
            continue;

        juce::ValueTree child ("PARAM");
        child.setProperty (parameterIdKey, juce::String (spec.id), nullptr);
        child.setProperty (parameterValueKey, settled (*parameters.getParameter (spec.id), {}), nullptr);
        tree.appendChild (child, nullptr);
    }
}
} // namespace

void TovakAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The version and profile properties go into the copy, never into the live
    // tree: hosts save from any thread, and the live tree is the message
    // thread's. The copy keeps the live tree's property order, so the blob is
    // the same as if they had been written there. Parameter values are
    // stored as a loading instance will settle them, so that one saves the
    // same bytes again.
    auto state = parameters.copyState();
    settleParameterValues (state, parameters);

    state.setProperty (StateKeys::schemaVersion, StateKeys::currentSchemaVersion, nullptr);
    state.setProperty (StateKeys::mixLawVersion, StateKeys::currentMixLawVersion, nullptr);
    state.setProperty (StateKeys::learnedProfileReady, profileReady.load(), nullptr);

    for (int band = 0; band < numBands; ++band)
        state.setProperty (StateKeys::learnedBand (band), (double) learnedBands[(size_t) band].load(), nullptr);

    state.setProperty (StateKeys::learnedDynamicRange, (double) learnedDynamicRangeDb.load(), nullptr);
    state.setProperty (StateKeys::learnedNoiseFloor, (double) learnedNoiseFloorDb.load(), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TovakAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto tree = readStateTree (data, sizeInBytes);

    if (! tree.isValid() || ! tree.hasType (parameters.state.getType()))
        return;

    settleParameterValues (tree, parameters);
    parameters.replaceState (tree);
    restoreProfileFromState();

    // A preset or project with a custom cabinet should sound with it at once,
    // not only after the host's next prepare.
    reloadCustomCabinet();
}

void TovakAudioProcessor::restoreProfileFromState()
{
    const auto& state = parameters.state;

    for (int band = 0; band < numBands; ++band)
        learnedBands[(size_t) band] = (float) readClampedProperty (state, StateKeys::learnedBand (band), 0.0, 0.0, 1.0);

    learnedDynamicRangeDb = (float) readClampedProperty (state, StateKeys::learnedDynamicRange, 0.0, 0.0, 48.0);
    learnedNoiseFloorDb = (float) readClampedProperty (state, StateKeys::learnedNoiseFloor, -90.0, -120.0, 0.0);
    profileReady = (bool) state.getProperty (StateKeys::learnedProfileReady, false);
    blendBeforeBypass = (float) readClampedProperty (state, StateKeys::vaskifyBlendBeforeBypass, (double) 0.8f, 0.05, 1.0);
}
