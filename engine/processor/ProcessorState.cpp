#include "engine/processor/TovakAudioProcessor.h"
#include "engine/dsp/FloatCompare.h"
#include "engine/state/ParameterLayout.h"
#include "engine/state/StateKeys.h"
#include "engine/state/StateXmlReader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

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

// Attribute text, counted in UTF-8 bytes of names and decoded values. Each of
// the processor's own attributes holds at most what the processor writes
// there (a number, a name, a date, or the path of a cabinet file), and all
// other attribute text together far more than any real state holds. What
// both let through comes to under 480 KB (65 names at the root and in the
// first snapshot of each slot, 41 parameters, the path and the rest), and to
// under 3 MB written out with every byte as a character reference ("&quot;"):
// the reader stops beyond either bound, and the largest text it reads takes
// a few tens of milliseconds.
constexpr size_t longestOwnValue = 256;
constexpr size_t longestOwnCabinetPath = 4 * TovakAudioProcessor::longestCabinetPath; // in 4-byte characters
constexpr size_t mostOtherAttributeBytes = 128 * 1024;
constexpr int mostAttributeBytes = 512 * 1024;
constexpr juce::uint32 longestStateText = 4 * 1024 * 1024;

const juce::Identifier parameterIdKey { "id" };
const juce::Identifier parameterValueKey { "value" };

bool isParameterId (const juce::String& text)
{
    for (auto& spec : parameterTable())
        if (text == spec.id)
            return true;

    return false;
}

/** The names the processor and the editor write, the parameters' ids among
    them (snapshots hold each parameter under its id). */
bool isOwnProperty (const juce::Identifier& name)
{
    static const auto names = StateKeys::allPropertyNames();
    return names.contains (name) || isParameterId (name.toString());
}

bool isParameterProperty (const juce::Identifier& name) { return name == parameterIdKey || name == parameterValueKey; }
bool isNone (const juce::Identifier&)                   { return false; }

/** The names the processor, the editor and JUCE's parameter state write. An
    element may hold each of them once besides its other attributes, so the
    processor's writes never take a state it has read beyond the limits. */
bool isStateAttributeName (const juce::Identifier& name)
{
    return isOwnProperty (name) || isParameterProperty (name);
}

/** The children of a state's root that are the processor's own, decided once
    for the bounds, the clean-up and every later read alike. The snapshot
    slots live in the first "CognitiveSnapshots" child, the one every lookup
    and capture finds. Each parameter takes its value from the last other
    child carrying its id, of any type, as in JUCE's parameter state; the
    slots' container is never a parameter's child (the clean-up takes a
    parameter id off it, so JUCE's parameter state passes it by too), so that
    one child never plays both parts. */
struct OwnChildren
{
    explicit OwnChildren (const juce::ValueTree& root)
    {
        for (int i = 0; i < root.getNumChildren(); ++i)
        {
            const auto child = root.getChild (i);

            if (snapshots < 0 && child.hasType (StateKeys::cognitiveSnapshots))
                snapshots = i;
            else if (const auto id = child.getProperty (parameterIdKey).toString(); isParameterId (id))
                parameters[id] = i;
        }
    }

    /** Whether the child at this index is the one its parameter id names. */
    bool isParameterChild (const juce::ValueTree& root, int index) const
    {
        const auto owner = parameters.find (root.getChild (index).getProperty (parameterIdKey).toString());
        return owner != parameters.end() && owner->second == index;
    }

    std::map<juce::String, int> parameters; // parameter id -> index of its child
    int snapshots = -1;                     // index of the slots' container, or -1
};

/** For each child of a "CognitiveSnapshots" element, whether it is the first
    "Snapshot" of its slot: the one a capture of that slot replaces. */
std::vector<bool> firstOfTheirSlots (const juce::ValueTree& snapshots)
{
    std::vector<bool> first;
    bool slotSeen[TovakAudioProcessor::numSnapshotSlots] {};

    for (const auto& snapshot : snapshots)
    {
        const auto slot = snapshot.hasType (StateKeys::snapshot) && snapshot.hasProperty (StateKeys::slot)
                              ? (int) snapshot.getProperty (StateKeys::slot) : -1;
        const auto isFirst = slot >= 0 && slot < TovakAudioProcessor::numSnapshotSlots && ! slotSeen[slot];

        if (isFirst)
            slotSeen[slot] = true;

        first.push_back (isFirst);
    }

    return first;
}

/** How many elements of the tree are ones the processor would add if they
    were missing: the child of the root carrying each parameter's id (JUCE's
    parameter state adds a "PARAM" child for an id no child carries), the
    first "CognitiveSnapshots" child and, in it, the first "Snapshot" of each
    slot (a capture adds one for a slot that has none). A state is judged by
    its other elements, of which the processor never adds any: the state it
    saves after reading one is judged the same. */
int countElementsTheProcessorWouldAdd (const juce::ValueTree& root, const OwnChildren& own)
{
    auto count = (int) own.parameters.size();

    if (own.snapshots >= 0)
    {
        const auto first = firstOfTheirSlots (root.getChild (own.snapshots));
        count += 1 + (int) std::count (first.begin(), first.end(), true);
    }

    return count;
}

/** The attribute text of a state, weighed element by element: the
    processor's own attributes one by one, all other text as one total. */
struct AttributeText
{
    using Predicate = bool (*) (const juce::Identifier&);

    void weighAttributes (const juce::ValueTree& element, Predicate isOwn)
    {
        for (int i = 0; i < element.getNumProperties(); ++i)
        {
            const auto name = element.getPropertyName (i);
            const auto bytes = (size_t) element[name].toString().getNumBytesAsUTF8();

            if (isOwn (name))
                ownWithinBounds = ownWithinBounds && bytes <= (name == StateKeys::cabCustomPath ? longestOwnCabinetPath : longestOwnValue);
            else
                otherBytes += (size_t) name.toString().getNumBytesAsUTF8() + bytes;
        }
    }

    /** The element's attributes, and everything below it as other text. */
    void weigh (const juce::ValueTree& element, Predicate isOwn)
    {
        weighAttributes (element, isOwn);

        for (const auto& child : element)
            weigh (child, isNone);
    }

    size_t otherBytes = 0;
    bool ownWithinBounds = true;
};

/** Whether the attribute text of a state is within the bounds above, judged
    so that the state the processor saves after reading it is within them
    too. The processor's own attributes, which it writes or may rewrite, are
    bounded one by one: its properties on the root, the id and value of each
    parameter's child, and the properties of the first snapshot of each slot
    (a capture rewrites it). All other attribute text, kept as it is or
    dropped (a parameter's earlier children), counts against one total. */
bool attributeTextIsWithinBounds (const juce::ValueTree& root, const OwnChildren& own)
{
    AttributeText text;
    text.weighAttributes (root, isOwnProperty);

    for (int i = 0; i < root.getNumChildren(); ++i)
    {
        const auto child = root.getChild (i);

        if (i == own.snapshots)
        {
            text.weighAttributes (child, isNone);
            const auto first = firstOfTheirSlots (child);

            for (int j = 0; j < child.getNumChildren(); ++j)
                text.weigh (child.getChild (j), first[(size_t) j] ? isOwnProperty : isNone);
        }
        else if (own.isParameterChild (root, i))
        {
            text.weigh (child, isParameterProperty);
        }
        else
        {
            text.weigh (child, isNone);
        }
    }

    return text.ownWithinBounds && text.otherBytes <= mostOtherAttributeBytes;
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
    const auto length = juce::jmin (storedLength, available);

    if (length > longestStateText)
        return {};

    StateXmlReader::Limits limits;
    limits.deepestNesting = deepestStateNesting;
    limits.mostElements = mostOtherElements + (int) parameterTable().size() + 1 + TovakAudioProcessor::numSnapshotSlots;
    limits.mostUnlistedAttributesPerElement = mostUnlistedAttributesPerElement;
    limits.mostUnlistedAttributes = mostUnlistedAttributes;
    limits.mostAttributeBytes = mostAttributeBytes;
    limits.isListedName = isStateAttributeName;

    const auto xml = StateXmlReader::read (static_cast<const char*> (data) + blobHeaderSize, (int) length, limits);

    if (xml == nullptr)
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return {};

    const OwnChildren own (tree);

    if (countElements (tree) - countElementsTheProcessorWouldAdd (tree, own) > mostOtherElements
        || ! attributeTextIsWithinBounds (tree, own))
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

        if (float_compare::exactlyEqual (next, value))
            return value;

        value = next;
    }

    return juce::jmin (value, roundTrip (value));
}

/** Gives every parameter one child of the root, holding the value the
    parameter will settle on: its default where the state has no child for
    it, or one without a value, or one whose value is not finite (JUCE reads
    "nan" and "inf" as numbers, and NaN would pass its clamping). JUCE's own
    loading keeps whatever an instance held for a parameter without a child,
    writes a value back only when a parameter moved, and may keep a value a
    rounding away from the one stored: without this, one state would load
    and save differently in every instance. JUCE takes a parameter's value
    from the last child of the root with its id, of any type; earlier ones
    would set the parameter only for a moment, and are dropped, but for the
    snapshot slots' container, which only loses the id (OwnChildren). */
void settleParameterValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    const auto settled = [] (const juce::RangedAudioParameter& parameter, const juce::var& stored)
    {
        auto value = stored.isVoid() ? std::nanf ("") : (float) stored;

        if (! std::isfinite (value))
            value = parameter.convertFrom0to1 (parameter.getDefaultValue());

        return (double) settledParameterValue (parameter, value);
    };

    const OwnChildren own (tree);

    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild (i);
        const auto id = child.getProperty (parameterIdKey).toString();

        if (! isParameterId (id))
            continue;

        if (i == own.snapshots)
            child.removeProperty (parameterIdKey, nullptr);
        else if (own.isParameterChild (tree, i))
            child.setProperty (parameterValueKey, settled (*parameters.getParameter (id), child.getProperty (parameterValueKey)), nullptr);
        else
            tree.removeChild (i, nullptr);
    }

    for (const auto& spec : parameterTable())
    {
        if (own.parameters.count (spec.id) > 0)
            continue;

        juce::ValueTree child ("PARAM");
        child.setProperty (parameterIdKey, juce::String (spec.id), nullptr);
        child.setProperty (parameterValueKey, settled (*parameters.getParameter (spec.id), {}), nullptr);
        tree.appendChild (child, nullptr);
    }
}

/** JUCE's parameter state moves a parameter on a load only where the value
    loaded differs from the one it holds, and that one is snapped to the
    parameter's steps: a switch a host left at 0.57 holds 1, so a state
    holding 1 leaves it reporting 0.57. Each parameter that reports another
    value than the one loaded is moved to it, telling the host as a load
    does. */
void reportLoadedValues (juce::AudioProcessorValueTreeState& parameters)
{
    for (const auto& spec : parameterTable())
    {
        auto* parameter = parameters.getParameter (spec.id);
        const auto loaded = parameter->convertTo0to1 (parameters.getRawParameterValue (spec.id)->load());

        if (std::abs (parameter->getValue() - loaded) > 1.0e-6f)
            parameter->setValueNotifyingHost (loaded);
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
    reportLoadedValues (parameters);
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
