#include "TovakAudioProcessor.h"
#include "StateKeys.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr juce::uint32 blobMagic = 0x21324356; // "VC2!" when read little-endian
constexpr int blobHeaderSize = 8;

/** True when an element names one attribute twice, which well-formed XML never
    does. JUCE's parser keeps both, the tree made from it holds two values
    under one key: the processor would use the first and save the last. */
bool hasRepeatedAttribute (const juce::XmlElement& element)
{
    juce::StringArray names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));

    names.sort (false);

    for (int i = 1; i < names.size(); ++i)
        if (names[i] == names[i - 1])
            return true;

    for (auto* child : element.getChildIterator())
        if (hasRepeatedAttribute (*child))
            return true;

    return false;
}

// Far beyond any state this processor writes (about sixty elements: the root,
// the parameters and up to ten snapshots, none with more than about fifty
// attributes, three levels deep), and small enough that JUCE's parser and
// trees, which recurse per level and look attributes up one by one, finish
// at once.
constexpr int mostStateElements = 1024;
constexpr int mostAttributesPerElement = 128;
constexpr int deepestStateNesting = 8;

/** Where 'pattern' next starts in text[from..length), or length. */
int find (const char* text, int from, int length, const char* pattern)
{
    const auto patternLength = (int) std::strlen (pattern);

    for (int i = from; i + patternLength <= length; ++i)
        if (std::memcmp (text + i, pattern, (size_t) patternLength) == 0)
            return i;

    return length;
}

/** One linear pass over the XML text: false when it holds more elements,
    nests them deeper, or gives one more attributes than the bounds above, or
    has a declaration other than a comment (a document type could define
    entities for the parser to expand). */
bool stateTextIsWithinBounds (const char* text, int length)
{
    auto depth = 0;
    auto elements = 0;

    for (int i = 0; i < length; ++i)
    {
        if (text[i] != '<')
            continue;

        const auto next = i + 1 < length ? text[i + 1] : '\0';

        if (next == '?')
        {
            i = find (text, i, length, "?>");
            continue;
        }

        if (next == '!')
        {
            if (find (text, i, length, "<!--") != i)
                return false;

            i = find (text, i + 4, length, "-->");
            continue;
        }

        if (next == '/')
        {
            depth = juce::jmax (0, depth - 1);
            continue;
        }

        if (++elements > mostStateElements || ++depth > deepestStateNesting)
            return false;

        // The tag up to its '>', with quoted values skipped: each '=' outside
        // them is an attribute; "/>" closes the element at once.
        auto attributes = 0;
        char quote = 0;
        auto previous = '\0';

        for (++i; i < length; ++i)
        {
            const auto c = text[i];

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '=')
            {
                if (++attributes > mostAttributesPerElement)
                    return false;
            }
            else if (c == '>')
            {
                if (previous == '/')
                    --depth;

                break;
            }

            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                previous = c;
        }
    }

    return true;
}

/** The XML of a blob written by copyXmlToBinary, or nullptr (also for text
    that is not UTF-8 and XML that is not well-formed). A stored length beyond
    the data uses the bytes that are there. */
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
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

    // JUCE's strings and its XML parser trust UTF-8: a broken sequence makes
    // them read past the end of the text.
    const auto* text = static_cast<const char*> (data) + blobHeaderSize;

    if (! juce::CharPointer_UTF8::isValidString (text, length) || ! stateTextIsWithinBounds (text, length))
        return {};

    auto xml = juce::parseXML (juce::String::fromUTF8 (text, length));

    if (xml == nullptr || hasRepeatedAttribute (*xml))
        return {};

    return xml;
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

/** A parameter value that is not finite would turn the parameter into NaN:
    without it, the parameter takes its default like any missing value. */
void dropNonFiniteParameterValues (juce::ValueTree& tree)
{
    static const juce::Identifier parameterType { "PARAM" };
    static const juce::Identifier valueKey { "value" };

    for (auto child : tree)
        if (child.hasType (parameterType) && child.hasProperty (valueKey)
            && ! std::isfinite ((double) child.getProperty (valueKey)))
            child.removeProperty (valueKey, nullptr);
}
} // namespace

void TovakAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The version and profile properties go into the copy, never into the live
    // tree: hosts save from any thread, and the live tree is the message
    // thread's. The copy keeps the live tree's property order, so the blob is
    // the same as if they had been written there.
    auto state = parameters.copyState();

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
    const auto xml = readStateXml (data, sizeInBytes);

    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid() || ! tree.hasType (parameters.state.getType()))
        return;

    dropNonFiniteParameterValues (tree);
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
