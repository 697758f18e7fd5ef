/*
 * Checks how the processor's state travels through a host blob: four magic bytes, a little-endian
 * length, single-line XML text and a closing zero. Helpers build good and damaged blobs either by
 * editing the decoded ValueTree (restoreModified, store, drop) or by editing the XML text in place
 * (withXmlEdit, withLength). The tests cover a full round trip, rejection that leaves the live
 * state byte-for-byte unchanged, and clamping or defaulting of single values. They also check that
 * every instance loads and saves a state alike, and run a randomized pass after which every value
 * and every audio sample must stay finite. Most tests call configure first, so a change shows up
 * as a difference from that state.
 */
#include "engine/state/ParameterLayout.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

#include <functional>
#include <string>

using namespace testing_helpers;

namespace
{
// Pairs a parameter id with a plain (unnormalized) value, which configure hands to setRaw and the
// round-trip test compares through getRaw.
struct PlainValue
{
    const char* id;
    float value;
};

// Values away from the defaults, each on a legal step of its parameter.
const PlainValue configuredValues[] {
    { "mode", 2.0f },      { "character", 3.0f }, { "soul", 0.12f },  { "cutoff", 3210.0f },
    { "output", -7.5f },   { "input", 4.25f },    { "gate", -51.5f }, { "octave", 2.0f },
    { "eqair", 3.25f },    { "engine", 4.0f },    { "blend", 0.66f }, { "dnaType", 7.0f },
    { "driveOn", 0.0f },   { "cabMix", 0.91f },   { "cabType", 3.0f },
};

// One entry per learned band; configure and the round-trip test both walk exactly five bands.
const float configuredLearnedBands[] { 0.1f, 0.25f, 0.5f, 0.75f, 0.9f };

juce::String cabinetPath()
{
    // Holds a non-ASCII two-byte UTF-8 character and each of XML's special characters (& < " >),
    // so a round trip must escape the path and decode it back unchanged.
    return juce::String::fromUTF8 ("/home/player/IRs/My Cab \xc3\xa9 & <\"4x10\">.wav");
}

/** Rewrites one part of the processor's state through a blob, as a host would. */
void restoreModified (TovakAudioProcessor& processor, const std::function<void (juce::ValueTree&)>& modify)
{
    // Edits go through a full save and restore rather than the live tree, so the value also passes
    // the processor's own loading checks, as it would when a host loads it.
    auto tree = treeFromBlob (saveState (processor));
    modify (tree);
    restoreState (processor, blobFromTree (tree));
}

/** Every kind of remembered value away from its default: parameters, two
    snapshot slots, preferences, the custom cabinet and the learned profile. */
void configure (TovakAudioProcessor& processor)
{
    // Each configured value sits on a legal step, so the later exact and near comparisons do not
    // depend on the parameter's rounding.
    for (auto& entry : configuredValues)
        setRaw (processor, entry.id, entry.value);

    // The two snapshots differ only in grit: slot 2 holds 0.37 and slot 7 holds 0.61. The live
    // grit ends at 0.61 and slot 7 is the last one captured, which the round-trip test checks.
    setRaw (processor, "grit", 0.37f);
    processor.captureCognitiveSnapshot (2);
    setRaw (processor, "grit", 0.61f);
    processor.captureCognitiveSnapshot (7);

    // Preferences and the custom cabinet path are plain properties on the state tree, not
    // parameters, so they are set directly.
    auto& state = processor.getValueTreeState().state;
    state.setProperty ("uiLanguage", "pt-BR", nullptr);
    state.setProperty ("uiTooltipsEnabled", false, nullptr);
    state.setProperty ("uiTunerDisplayEnabled", false, nullptr);
    state.setProperty ("cabCustomPath", cabinetPath(), nullptr);

    for (size_t band = 0; band < 5; ++band)
        processor.learnedBands[band] = configuredLearnedBands[band];

    // These learned values are written straight to the processor's atomics. The header test finds
    // the noise floor as a root attribute in the saved text, and the live-tree test shows it never
    // lands on the live tree itself.
    processor.learnedDynamicRangeDb = 17.5f;
    processor.learnedNoiseFloorDb = -71.25f;
    processor.profileReady = true;

    // The blend kept before bypass is only reached through a loaded state here, so it is stored in
    // the tree and loaded; 0.5 lies inside the clamped range of 0.05 to 1 that the Clamps rows
    // expect.
    restoreModified (processor, [] (juce::ValueTree& tree) { tree.setProperty ("vaskifyBlendBeforeBypass", 0.5, nullptr); });
}

// Builds a blob one byte at a time from literal values, for headers written by hand such as the
// NotXml row.
juce::MemoryBlock bytes (std::initializer_list<juce::uint8> values)
{
    juce::MemoryBlock block;

    for (auto value : values)
        block.append (&value, 1);

    return block;
}

juce::MemoryBlock withLength (juce::MemoryBlock blob, juce::uint32 length)
{
    // Bytes 4 to 7 hold the length in little-endian order on any host, so the value is swapped on
    // big-endian machines before it is copied over them.
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
    blob.copyFrom (&littleEndian, 4, 4);
    return blob;
}

/** The blob with its XML text edited: the first 'find' becomes 'replace'. */
juce::MemoryBlock withXmlEdit (const juce::MemoryBlock& blob, const char* find, const char* replace)
{
    // The XML text starts after the 8-byte header and excludes the closing zero, hence size - 9
    // bytes. The find text must occur, or the assertion fires in debug builds.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
    const auto index = text.indexOf (find);
    jassert (index >= 0);
    const auto edited = text.replaceSection (index, (int) std::strlen (find), replace);

    // Keeps only the 4 magic bytes of the original; the stream opened in append mode then adds the
    // new length, the text and its zero.
    juce::MemoryBlock result (blob.getData(), 4);
    juce::MemoryOutputStream out (result, true);
    // The length written is the edited text's UTF-8 byte count plus one for the closing zero that
    // the next write also copies.
    out.writeInt ((int) edited.getNumBytesAsUTF8() + 1);
    out.write (edited.toRawUTF8(), edited.getNumBytesAsUTF8() + 1);
    out.flush();
    return result;
}
} // namespace

//==============================================================================
TEST (StateBlob, RestoresEverythingIntoAFreshProcessor)
{
    // The restore goes into a separate, untouched instance, so every value it shows must have come
    // from the blob.
    TovakAudioProcessor original;
    configure (original);
    const auto blob = saveState (original);

    TovakAudioProcessor restored;
    restoreState (restored, blob);

    // The tolerance of 1e-5 absorbs float rounding of plain values passed through the normalized
    // range.
    for (auto& entry : configuredValues)
        EXPECT_NEAR (getRaw (restored, entry.id), entry.value, 1.0e-5f) << entry.id;

    EXPECT_NEAR (getRaw (restored, "grit"), 0.61f, 1.0e-6f);

    // Checks every parameter in the table, not just the configured ones, so defaults must also
    // survive the trip unchanged.
    for (auto& spec : parameterTable())
        EXPECT_EQ (getRaw (restored, spec.id), getRaw (original, spec.id)) << spec.id;

    const auto& state = restored.getValueTreeState().state;
    EXPECT_EQ (state.getProperty ("uiLanguage").toString(), "pt-BR");
    EXPECT_FALSE ((bool) state.getProperty ("uiTooltipsEnabled"));
    EXPECT_FALSE ((bool) state.getProperty ("uiTunerDisplayEnabled"));
    EXPECT_EQ (state.getProperty ("cabCustomPath").toString(), cabinetPath());

    for (size_t band = 0; band < 5; ++band)
        EXPECT_EQ (restored.learnedBands[band].load(), configuredLearnedBands[band]) << band;

    EXPECT_EQ (restored.learnedDynamicRangeDb.load(), 17.5f);
    EXPECT_EQ (restored.learnedNoiseFloorDb.load(), -71.25f);
    EXPECT_TRUE (restored.profileReady.load());
    // Set only through the load in configure, so this also shows that the value is saved again and
    // restored.
    EXPECT_EQ (restored.getBlendBeforeBypass(), 0.5f);

    // Slot 7 was captured last in configure, and the active slot is restored with it.
    EXPECT_EQ (restored.getActiveCognitiveSnapshot(), 7);
    // Capturing into slot 2 keeps the slot's factory name, and the name comes back from the blob.
    EXPECT_EQ (restored.getCognitiveSnapshotName (2), "VINTAGE 74");
    restored.recallCognitiveSnapshot (2);
    // The recall applies what was captured into slot 2: grit 0.37, and cabType 3 from the
    // configured values that were already live then.
    EXPECT_NEAR (getRaw (restored, "grit"), 0.37f, 1.0e-6f);
    EXPECT_EQ (getRaw (restored, "cabType"), 3.0f);

    // Nothing is lost or reordered on the way back out.
    TovakAudioProcessor again;
    restoreState (again, blob);
    // Byte equality proves the load keeps every attribute and child, in the same order, and that
    // saving recomputes the header identically.
    EXPECT_EQ (saveState (again), blob);
}

TEST (StateBlob, SavingTwiceGivesTheSameBytes)
{
    TovakAudioProcessor processor;
    configure (processor);

    // Two saves with nothing changed between them must match byte for byte, so the state text can
    // carry nothing that varies from call to call.
    EXPECT_EQ (saveState (processor), saveState (processor));
}

TEST (StateBlob, HeaderLengthAndClosingZero)
{
    TovakAudioProcessor processor;
    configure (processor);
    const auto blob = saveState (processor);
    const auto* data = static_cast<const char*> (blob.getData());
    const auto size = blob.getSize();

    // At least the 8-byte header, one byte of text and the closing zero.
    ASSERT_GT (size, 9u);
    EXPECT_EQ (juce::String (data, 4), "VC2!");
    // The stored length counts only the text: for a 1009-byte blob it is 1000, excluding the 8
    // header bytes and the final zero.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (data + 4), size - 9);
    EXPECT_EQ (data[size - 1], 0);

    const auto text = juce::String::fromUTF8 (data + 8, (int) size - 9);
    EXPECT_TRUE (text.startsWith ("<?xml"));
    // The text is written on a single line, so no newline may appear anywhere in it.
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_TRUE (text.contains ("<TOVAK "));
    EXPECT_TRUE (text.contains ("schemaVersion=\"4\""));
    EXPECT_TRUE (text.contains ("mixLawVersion=\"2\""));
    // Learned values are saved as root attributes; -71.25 is exact in binary, so its text is exact
    // too.
    EXPECT_TRUE (text.contains ("learnedNoiseFloor=\"-71.25\""));
    EXPECT_TRUE (text.contains ("learnedProfileReady=\"1\""));
}

TEST (StateBlob, SavingLeavesTheLiveTreeAlone)
{
    // Hosts may save from any thread while the editor writes the tree.
    TovakAudioProcessor processor;
    processor.learnedNoiseFloorDb = -80.0f;
    // A deep copy made before saving, so any change the save makes to the live tree would show up
    // in the comparison.
    const auto before = processor.getValueTreeState().state.createCopy();

    saveState (processor);

    EXPECT_TRUE (processor.getValueTreeState().state.isEquivalentTo (before));
    // The learned noise floor is set away from its default, yet saving must not write it back as a
    // property on the live tree.
    EXPECT_FALSE (processor.getValueTreeState().state.hasProperty ("learnedNoiseFloor"));
}

//==============================================================================
struct BadBlob
{
    const char* name;
    // Builds the bad blob from a valid one, saved by an instance whose values all differ from the
    // configured ones.
    std::function<juce::MemoryBlock (const juce::MemoryBlock& valid)> make;
};

class StateBlobRejection : public ::testing::TestWithParam<BadBlob> {};

TEST_P (StateBlobRejection, LeavesEverythingUnchanged)
{
    // A blob that would change everything if it were read.
    TovakAudioProcessor other;
    setRaw (other, "grit", 0.93f);
    other.getValueTreeState().state.setProperty ("uiLanguage", "en", nullptr);
    other.learnedNoiseFloorDb = -100.0f;
    // Every value here differs from configure's, so a partial load from the bad blob would change
    // at least one of them.
    const auto bad = GetParam().make (saveState (other));

    TovakAudioProcessor processor;
    configure (processor);
    // The reference bytes are taken after configure, including its load of the blend value.
    const auto before = saveState (processor);

    processor.setStateInformation (bad.getData(), (int) bad.getSize());

    // The full saved bytes must match, so a rejected blob can change no parameter, preference,
    // snapshot or learned value.
    EXPECT_EQ (saveState (processor), before);
    // Checked directly as well, because the learned atomics are kept on the processor itself,
    // outside the value tree.
    EXPECT_EQ (processor.learnedNoiseFloorDb.load(), -71.25f);
    EXPECT_EQ (processor.getBlendBeforeBypass(), 0.5f);
}

// Each row names a way a blob can be damaged. RowName presumably turns the row's name field into
// the test's suffix.
INSTANTIATE_TEST_SUITE_P (
    Table, StateBlobRejection,
    ::testing::Values (
        BadBlob { "Empty", [] (const juce::MemoryBlock&) { return juce::MemoryBlock(); } },
        BadBlob { "EightBytes", [] (const juce::MemoryBlock& valid) { return juce::MemoryBlock (valid.getData(), 8); } },
        BadBlob { "WrongMagic", [] (const juce::MemoryBlock& valid) { auto blob = valid; blob[3] = '?'; return blob; } },
        BadBlob { "ZeroLength", [] (const juce::MemoryBlock& valid) { return withLength (valid, 0); } },
        BadBlob { "NotXml", [] (const juce::MemoryBlock&) {
                      // A valid header and a length of 9, matching the nine text characters,
                      // followed by text that holds no XML element.
                      return bytes ({ 'V', 'C', '2', '!', 9, 0, 0, 0, 'n', 'o', 't', ' ', '<', 'x', 'm', 'l', '>', 0 });
                  } },
        BadBlob { "TruncatedXml", [] (const juce::MemoryBlock& valid) { return juce::MemoryBlock (valid.getData(), valid.getSize() / 2); } },
        BadBlob { "XmlOfAnotherType", [] (const juce::MemoryBlock&) {
                      // Well-formed state XML whose root type is not TOVAK must be refused even
                      // though it carries a known preference.
                      auto tree = juce::ValueTree ("PROPERTIES");
                      tree.setProperty ("uiLanguage", "en", nullptr);
                      return blobFromTree (tree);
                  } },
        BadBlob { "AnotherTypeHoldingParameters", [] (const juce::MemoryBlock& valid) {
                      auto tree = treeFromBlob (valid);
                      // Carries every attribute and child of a real state under a different root
                      // name, so the root's type alone must decide.
                      auto renamed = juce::ValueTree ("TOVAK2");
                      renamed.copyPropertiesAndChildrenFrom (tree, nullptr);
                      return blobFromTree (renamed);
                  } },
        // Not well-formed XML: the tree would hold two values under one key.
        BadBlob { "RootAttributeTwice", [] (const juce::MemoryBlock& valid) {
                      // The root already carries uiLanguage, because the other instance set it, so
                      // this adds a second copy of the same attribute.
                      return withXmlEdit (valid, "<TOVAK ", "<TOVAK uiLanguage=\"pt\" ");
                  } },
        BadBlob { "ParameterValueTwice", [] (const juce::MemoryBlock& valid) {
                      // The edit adds a value attribute right after grit's id, and the element's
                      // own value attribute follows, giving it two.
                      return withXmlEdit (valid, "<PARAM id=\"grit\" ", "<PARAM id=\"grit\" value=\"0.1\" ");
                  } },
        // A two-byte UTF-8 lead followed by the closing quote instead of a continuation byte.
        BadBlob { "BrokenUtf8", [] (const juce::MemoryBlock& valid) {
                      auto blob = valid;
                      const auto text = juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
                      // The index is taken in characters and used as a byte offset. 'uiLanguage="'
                      // is 12 characters, so +12 is the 'e' and +13 is the 'n' that becomes a lead
                      // byte, which the closing quote then follows.
                      const auto index = text.indexOf ("uiLanguage=\"en\"");
                      jassert (index >= 0);
                      blob[(size_t) (8 + index + 13)] = (char) 0xc3;
                      return blob;
                  } },
        // Far more than any state holds: JUCE's parser and trees would take
        // seconds over them, or run out of stack.
        BadBlob { "TwoHundredRootAttributes", [] (const juce::MemoryBlock& valid) {
                      // Replaces the root's opening so that two hundred attributes from
                      // attributes(200) sit before the ones it already had.
                      return withXmlEdit (valid, "<TOVAK ", ("<TOVAK" + attributes (200) + " ").c_str());
                  } },
        BadBlob { "TwoThousandElements", [] (const juce::MemoryBlock& valid) {
                      // Inserts two thousand empty children ahead of the first parameter element.
                      return withXmlEdit (valid, "<PARAM ", (repeated ("<x/>", 2000) + "<PARAM ").c_str());
                  } },
        BadBlob { "NineLevelsBelowTheRoot", [] (const juce::MemoryBlock& valid) {
                      // Eight nested x elements put y nine levels below the root.
                      return withXmlEdit (valid, "<PARAM ", (repeated ("<x>", 8) + "<y/>" + repeated ("</x>", 8) + "<PARAM ").c_str());
                  } },
        BadBlob { "DocumentType", [] (const juce::MemoryBlock& valid) {
                      // A document type declaration that defines an entity must be refused even
                      // though nothing in the document refers to the entity.
                      return withXmlEdit (valid, "<TOVAK ", "<!DOCTYPE TOVAK [<!ENTITY e \"x\">]><TOVAK ");
                  } }),
    RowName());

// The bounds leave room: comments, a hundred more attributes on the root and
// elements eight levels deep are read like any state.
TEST (StateBlob, StateWithinTheBoundsIsRead)
{
    TovakAudioProcessor other;
    configure (other);
    // A comment that contains angle brackets sits before the root, and a hundred extra root
    // attributes are added: both must still load.
    auto blob = withXmlEdit (saveState (other), "<TOVAK ", ("<!-- a <comment> --><TOVAK" + attributes (100) + " ").c_str());
    // Six nested x elements put y seven levels below the root, inside the limit. The attribute
    // value "/>" checks that a quoted value is not taken for a tag's end.
    blob = withXmlEdit (blob, "<PARAM ", (repeated ("<x a=\"/>\">", 6) + "<y/>" + repeated ("</x>", 6) + "<PARAM ").c_str());

    TovakAudioProcessor processor;
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    // Values from the configured instance arrive, so the extra content was read past and did not
    // cause the whole state to be refused.
    EXPECT_NEAR (getRaw (processor, "grit"), 0.61f, 1.0e-6f);
    EXPECT_EQ (processor.learnedNoiseFloorDb.load(), -71.25f);
}

struct HugeText
{
    const char* name;
    std::function<std::string()> make;
};

class HugeStateText : public ::testing::TestWithParam<HugeText> {};

// A megabyte of XML built to make the parser or the tree work: refused at once.
TEST_P (HugeStateText, IsRefusedAtOnce)
{
    // Builds the huge text for this row; the assertion then makes sure it really is close to a
    // megabyte.
    const auto text = GetParam().make();
    ASSERT_GT (text.size(), (size_t) 900000);
    juce::MemoryBlock blob;
    // Encodes an empty TOVAK root, whose text ends in "<TOVAK/>", so the edit below can swap that
    // element for the huge text.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("TOVAK"), blob);
    blob = withXmlEdit (blob, "<TOVAK/>", text.c_str());

    TovakAudioProcessor processor;
    configure (processor);
    const auto before = saveState (processor);

    // The decision must use less CPU time than quickDecisionCpuMs, measured around the load call
    // alone.
    EXPECT_LT (cpuMillisecondsToRun ([&] { processor.setStateInformation (blob.getData(), (int) blob.getSize()); }), quickDecisionCpuMs);
    // Refused as well as quick: the configured state must stay exactly as it was.
    EXPECT_EQ (saveState (processor), before);
}

INSTANTIATE_TEST_SUITE_P (Rows, HugeStateText, ::testing::Values (
    HugeText { "HundredThousandAttributes", [] { return "<TOVAK" + attributes (100000) + "/>"; } },
    HugeText { "SixtyThousandChildren", [] { return "<TOVAK>" + repeated ("<PARAM id=\"x\"/>", 60000) + "</TOVAK>"; } },
    HugeText { "ThreeHundredThousandLevels", [] { return "<TOVAK>" + repeated ("<a>", 300000) + "</TOVAK>"; } }),
    RowName());

TEST (StateBlob, LengthBeyondTheDataUsesWhatIsThere)
{
    TovakAudioProcessor other;
    configure (other);
    const auto valid = saveState (other);

    // Lengths 1000 bytes past the data, the largest signed 32-bit value and the largest unsigned
    // one: each must load the bytes that are actually there.
    for (auto length : { (juce::uint32) valid.getSize() + 1000, 0x7fffffffu, 0xffffffffu })
    {
        TovakAudioProcessor processor;
        const auto blob = withLength (valid, length);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());

        EXPECT_NEAR (getRaw (processor, "grit"), 0.61f, 1.0e-6f) << length;
        EXPECT_EQ (processor.learnedNoiseFloorDb.load(), -71.25f) << length;
        // Saving writes its own length again, so the state reloaded from an overlong header saves
        // to the original blob.
        EXPECT_EQ (saveState (processor), valid) << length;
    }
}

//==============================================================================
struct RestoredValue
{
    const char* name;
    std::function<void (juce::ValueTree&)> modify;
    std::function<float (TovakAudioProcessor&)> read;
    // The value the row's read function must return after the load, compared as floats.
    float expected;
};

class StateBlobRestoredValues : public ::testing::TestWithParam<RestoredValue> {};

TEST_P (StateBlobRestoredValues, ClampsAndDefaults)
{
    TovakAudioProcessor processor;
    configure (processor);

    // The edit goes through a save and restore on top of the configured state, so only the one
    // edited key differs from it.
    restoreModified (processor, GetParam().modify);

    const auto value = GetParam().read (processor);
    // Checked apart from the equality so that a NaN result is reported as non-finite rather than
    // as a plain mismatch.
    EXPECT_TRUE (std::isfinite (value));
    EXPECT_FLOAT_EQ (value, GetParam().expected);
}

namespace
{
// The value is stored as text, as it would come from XML, so the loader's own parsing of numbers
// is exercised.
std::function<void (juce::ValueTree&)> store (const char* key, const char* text)
{
    return [=] (juce::ValueTree& tree) { tree.setProperty (key, text, nullptr); };
}

std::function<void (juce::ValueTree&)> drop (const char* key)
{
    return [=] (juce::ValueTree& tree) { tree.removeProperty (key, nullptr); };
}

std::function<void (juce::ValueTree&)> storeParameter (const char* id, const char* text)
{
    // Edits the value attribute of the PARAM child whose id matches, leaving the other parameters
    // alone.
    return [=] (juce::ValueTree& tree) { findParameterChild (tree, id).setProperty ("value", text, nullptr); };
}

std::function<void (juce::ValueTree&)> dropParameterValue (const char* id)
{
    return [=] (juce::ValueTree& tree) { findParameterChild (tree, id).removeProperty ("value", nullptr); };
}

std::function<void (juce::ValueTree&)> dropParameter (const char* id)
{
    return [=] (juce::ValueTree& tree) { tree.removeChild (findParameterChild (tree, id), nullptr); };
}

float noiseFloor (TovakAudioProcessor& p) { return p.learnedNoiseFloorDb.load(); }
float dynamicRange (TovakAudioProcessor& p) { return p.learnedDynamicRangeDb.load(); }
float band1 (TovakAudioProcessor& p) { return p.learnedBands[1].load(); }
float band4 (TovakAudioProcessor& p) { return p.learnedBands[4].load(); }
float blendKept (TovakAudioProcessor& p) { return p.getBlendBeforeBypass(); }
// Maps the flag to 1 or 0 so that it fits the float comparison shared by every row.
float profileReady (TovakAudioProcessor& p) { return p.profileReady.load() ? 1.0f : 0.0f; }
float grit (TovakAudioProcessor& p) { return getRaw (p, "grit"); }
float soul (TovakAudioProcessor& p) { return getRaw (p, "soul"); }
float cutoff (TovakAudioProcessor& p) { return getRaw (p, "cutoff"); }
} // namespace

// Out-of-range learned values and parameters are clamped to their nearest bound: noise floor -120
// to 0 dB, bands 0 to 1, dynamic range 0 to 48 dB, kept blend 0.05 to 1, cutoff up to 8000.
INSTANTIATE_TEST_SUITE_P (
    Clamps, StateBlobRestoredValues,
    ::testing::Values (
        RestoredValue { "NoiseFloorBelowRange", store ("learnedNoiseFloor", "-200"), noiseFloor, -120.0f },
        RestoredValue { "NoiseFloorAboveRange", store ("learnedNoiseFloor", "12"), noiseFloor, 0.0f },
        RestoredValue { "NoiseFloorInRange", store ("learnedNoiseFloor", "-100.5"), noiseFloor, -100.5f },
        RestoredValue { "BandAboveRange", store ("learnedBand1", "1.7"), band1, 1.0f },
        RestoredValue { "BandBelowRange", store ("learnedBand4", "-0.4"), band4, 0.0f },
        RestoredValue { "RangeAboveRange", store ("learnedDynamicRange", "60"), dynamicRange, 48.0f },
        RestoredValue { "RangeBelowRange", store ("learnedDynamicRange", "-3"), dynamicRange, 0.0f },
        RestoredValue { "BlendBelowRange", store ("vaskifyBlendBeforeBypass", "0"), blendKept, 0.05f },
        RestoredValue { "BlendAboveRange", store ("vaskifyBlendBeforeBypass", "3"), blendKept, 1.0f },
        RestoredValue { "ParameterAboveRange", storeParameter ("cutoff", "20000"), cutoff, 8000.0f }),
    RowName());

// Missing keys fall back to fixed defaults: noise floor -90, bands 0, range 0, profile not ready,
// kept blend 0.8, soul 0.78, cutoff 1800.
INSTANTIATE_TEST_SUITE_P (
    Absent, StateBlobRestoredValues,
    ::testing::Values (
        RestoredValue { "NoiseFloor", drop ("learnedNoiseFloor"), noiseFloor, -90.0f },
        RestoredValue { "Band", drop ("learnedBand1"), band1, 0.0f },
        RestoredValue { "Range", drop ("learnedDynamicRange"), dynamicRange, 0.0f },
        RestoredValue { "ProfileReady", drop ("learnedProfileReady"), profileReady, 0.0f },
        RestoredValue { "Blend", drop ("vaskifyBlendBeforeBypass"), blendKept, 0.8f },
        // A state from before a parameter existed: it starts from its
        // default, never from what the instance held before.
        RestoredValue { "ParameterValue", dropParameterValue ("soul"), soul, 0.78f },
        RestoredValue { "ParameterChild", dropParameter ("cutoff"), cutoff, 1800.0f }),
    RowName());

// JUCE reads these texts as numbers; clamping alone would let NaN through.
INSTANTIATE_TEST_SUITE_P (
    NonFinite, StateBlobRestoredValues,
    ::testing::Values (
        RestoredValue { "NoiseFloorNan", store ("learnedNoiseFloor", "nan"), noiseFloor, -90.0f },
        RestoredValue { "NoiseFloorMinusInf", store ("learnedNoiseFloor", "-inf"), noiseFloor, -90.0f },
        RestoredValue { "BandNan", store ("learnedBand1", "nan"), band1, 0.0f },
        RestoredValue { "BandInf", store ("learnedBand4", "inf"), band4, 0.0f },
        RestoredValue { "RangeNan", store ("learnedDynamicRange", "nan"), dynamicRange, 0.0f },
        RestoredValue { "RangeHuge", store ("learnedDynamicRange", "1e999"), dynamicRange, 0.0f },
        RestoredValue { "BlendNan", store ("vaskifyBlendBeforeBypass", "nan"), blendKept, 0.8f },
        RestoredValue { "BlendInf", store ("vaskifyBlendBeforeBypass", "inf"), blendKept, 0.8f },
        RestoredValue { "ParameterNan", storeParameter ("grit", "nan"), grit, 0.0f },
        RestoredValue { "ParameterInf", storeParameter ("cutoff", "inf"), cutoff, 1800.0f }),
    RowName());

namespace
{
struct StateEdit
{
    const char* name;
    std::function<void (juce::ValueTree&)> modify;
};

/** An instance whose every parameter sits at the end of its range away from
    its default: what it held before a load must leave no trace. */
void moveEveryParameterAway (TovakAudioProcessor& processor)
{
    // Pushes each parameter to the normalized end away from its default. A default of 0.3 moves to
    // 1.0; a default of 0.5 or more moves to 0.0.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
}
} // namespace

// One state loads to the same values in every instance, whatever it held
// before, and saves the same bytes, which load and save unchanged. Values off
// a parameter's step ("1799.99988" Hz on the skewed tone range) settle where
// the parameter rounds them.
TEST (StateBlob, OneStateLoadsAndSavesAlikeInEveryInstance)
{
    const StateEdit edits[] {
        { "as saved", [] (juce::ValueTree&) {} },
        { "parameter without value", dropParameterValue ("soul") },
        { "no parameter child", dropParameter ("cutoff") },
        { "tone off its step", storeParameter ("cutoff", "1799.99988") },
        { "tone off its step below", storeParameter ("cutoff", "3209.6") },
        { "float off its step", storeParameter ("soul", "0.123456789") },
        { "text", storeParameter ("blend", "abc") },
        { "not finite", storeParameter ("grit", "nan") },
        { "choice between steps", storeParameter ("engine", "2.5") },
        { "parameter given twice", [] (juce::ValueTree& tree)
          {
              juce::ValueTree earlier ("PARAM");
              // The added child is placed at index 0, ahead of the saved soul child, with a NaN
              // value, so the two copies disagree.
              earlier.setProperty ("id", "soul", nullptr).setProperty ("value", "nan", nullptr);
              tree.addChild (earlier, 0, nullptr);
          } },
    };

    TovakAudioProcessor source;
    configure (source);
    // Every edit starts from a copy of this decoded tree, so one edit never carries over into the
    // next.
    const auto base = treeFromBlob (saveState (source));

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.name);
        auto tree = base.createCopy();
        edit.modify (tree);
        const auto blob = blobFromTree (tree);

        TovakAudioProcessor fresh, moved;
        // One instance starts from defaults and the other from the opposite ends, so any value
        // that survived from before a load would make them differ.
        moveEveryParameterAway (moved);
        restoreState (fresh, blob);
        restoreState (moved, blob);

        // JUCE 8 leaves a parameter alone when the value loaded is within a
        // rounding of the one it holds.
        for (auto& spec : parameterTable())
            EXPECT_FLOAT_EQ (getRaw (moved, spec.id), getRaw (fresh, spec.id)) << spec.id;

        // The save of the freshly loaded instance is the reference; the moved instance must
        // produce the same text.
        const auto saved = saveState (fresh);
        EXPECT_EQ (stateText (saveState (moved)), stateText (saved));

        // Moving the parameters away again and loading that save must give the same text once
        // more, so the saved state is stable under a second load.
        moveEveryParameterAway (moved);
        restoreState (moved, saved);
        EXPECT_EQ (stateText (saveState (moved)), stateText (saved));
    }
}

namespace
{
/** Moves the slots' container of a saved state (captured in configure) to
    'index' among the root's children, with a parameter's id on it; and may
    put an empty container before all. */
std::function<void (juce::ValueTree&)> containerWithParameterId (int index, bool emptyContainerFirst = false)
{
    // Index -1 means appending after every other child of the root.
    return [index, emptyContainerFirst] (juce::ValueTree& tree)
    {
        auto container = tree.getChildWithName ("CognitiveSnapshots");
        tree.removeChild (container, nullptr);
        // Gives the container the id of a real parameter, which the loader must not take for that
        // parameter's child.
        container.setProperty ("id", "grit", nullptr);
        tree.addChild (container, index, nullptr);

        // The empty container goes in last, at index 0, so it comes before both the moved
        // container and every other child.
        if (emptyContainerFirst)
            tree.addChild (juce::ValueTree ("CognitiveSnapshots"), 0, nullptr);
    };
}
} // namespace

// The snapshot slots live in the first "CognitiveSnapshots" child, whatever
// else it carries: a parameter's id on it must neither lose the slots nor
// make a state that loads but saves one that no longer loads the same, also
// once the player has captured every slot.
TEST (StateBlob, SnapshotContainerCarryingAParameterIdKeepsItsSlots)
{
    const StateEdit edits[] {
        { "before the parameter's own child", containerWithParameterId (0) },
        { "as the last child carrying the id", containerWithParameterId (-1) },
        { "after an empty container", containerWithParameterId (0, true) },
    };

    TovakAudioProcessor source;
    configure (source);
    const auto base = treeFromBlob (saveState (source));
    // The grit value live when saved, 0.61, which loading must bring back even with the container
    // also carrying grit's id.
    const auto grit = getRaw (source, "grit");

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.name);
        auto tree = base.createCopy();
        edit.modify (tree);
        // True only in the third edit, where child 0 is the inserted container with no slots in
        // it.
        const auto emptyContainerFirst = tree.getChild (0).hasType ("CognitiveSnapshots") && tree.getChild (0).getNumChildren() == 0;

        TovakAudioProcessor loaded;
        restoreState (loaded, blobFromTree (tree));
        // The parameter's value comes from its own child, not from the container that carries the
        // same id.
        EXPECT_FLOAT_EQ (getRaw (loaded, "grit"), grit);

        // The first container holds the slots; an empty one holds none, and
        // a recall applies the factory scene ("VINTAGE 74", "FRETLESS
        // EMOTION", their grit on the parameter's step of 0.01).
        loaded.recallCognitiveSnapshot (2);
        EXPECT_FLOAT_EQ (getRaw (loaded, "grit"), emptyContainerFirst ? 0.49f : 0.37f);
        loaded.recallCognitiveSnapshot (7);
        EXPECT_FLOAT_EQ (getRaw (loaded, "grit"), emptyContainerFirst ? 0.26f : 0.61f);

        // Capturing every slot fills the container completely before saving, the case the comment
        // above calls out.
        for (int slot = 0; slot < TovakAudioProcessor::numSnapshotSlots; ++slot)
            loaded.captureCognitiveSnapshot (slot);

        const auto saved = saveState (loaded);
        TovakAudioProcessor fresh;
        restoreState (fresh, saved);
        EXPECT_EQ (stateText (saveState (fresh)), stateText (saved));
    }
}

// A host may leave any parameter at any raw value, a switch at 0.57 among
// them: after a load every parameter reports the value of the state, as the
// instance that saved it did.
TEST (StateBlob, EveryParameterReportsTheLoadedValueWhateverTheHostLeft)
{
    // A fixed seed keeps the twenty rounds the same on every run.
    juce::Random random (33);

    for (int round = 0; round < 20; ++round)
    {
        TovakAudioProcessor saving, loading;

        for (auto* parameter : saving.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (ranged->convertFrom0to1 (random.nextFloat())));

        // The loading instance gets normalized values that need not sit on any step, a switch at
        // 0.57 for example.
        for (auto* parameter : loading.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());

        // After this load the saving instance's values must win over whatever the loading instance
        // held.
        restoreState (loading, saveState (saving));

        // Compared in normalized form, by index, since both instances build the same parameters in
        // the same order.
        for (int i = 0; i < saving.getParameters().size(); ++i)
            EXPECT_NEAR (loading.getParameters()[i]->getValue(), saving.getParameters()[i]->getValue(), 1.0e-5f)
                << "round " << round << ", " << saving.getParameters()[i]->getName (64);
    }
}

//==============================================================================
namespace
{
::testing::AssertionResult everythingFinite (TovakAudioProcessor& processor)
{
    // Checks both the plain and the normalized value of each parameter, since a NaN could show in
    // either one.
    for (auto& spec : parameterTable())
    {
        auto* parameter = processor.getValueTreeState().getParameter (spec.id);

        if (! std::isfinite (getRaw (processor, spec.id)) || ! std::isfinite (parameter->getValue()))
            return ::testing::AssertionFailure() << spec.id << " is not finite";
    }

    for (auto& band : processor.learnedBands)
        if (! std::isfinite (band.load()))
            return ::testing::AssertionFailure() << "a learned band is not finite";

    if (! std::isfinite (processor.learnedDynamicRangeDb.load()) || ! std::isfinite (processor.learnedNoiseFloorDb.load())
        || ! std::isfinite (processor.getBlendBeforeBypass()))
        return ::testing::AssertionFailure() << "a learned value is not finite";

    return ::testing::AssertionSuccess();
}

/** Replaces a few attribute values of the blob's XML with texts that parse
    as non-finite or out-of-range numbers. */
juce::MemoryBlock withMutatedNumbers (const juce::MemoryBlock& valid, juce::Random& random)
{
    // Texts that parse to NaN, infinity, overflow past float or an out-of-range number, plus an
    // empty text and one that is not a number at all.
    static const char* const texts[] { "nan", "-nan", "NaN", "inf", "-inf", "1e999", "-1e999", "3.4e39", "-7", "", "x" };

    auto text = juce::String::fromUTF8 (static_cast<const char*> (valid.getData()) + 8, (int) valid.getSize() - 9);
    juce::Array<int> starts;

    // Records the offset of each attribute value: the character just after each '="'.
    for (int i = text.indexOf ("=\""); i >= 0; i = text.indexOf (i + 2, "=\""))
        starts.add (i + 2);

    // Makes one to six replacements, since nextInt(6) returns 0 to 5.
    for (int n = 1 + random.nextInt (6); --n >= 0;)
    {
        const auto start = starts[random.nextInt (starts.size())];
        // A value ends at the next quote, so the replacement swaps the whole value and leaves its
        // quotes in place.
        const auto end = text.indexOfChar (start, '"');
        text = text.replaceSection (start, end - start, texts[random.nextInt (juce::numElementsInArray (texts))]);

        // Each replacement changes the length of the text, so the offsets are found again before
        // the next pick.
        starts.clear();
        for (int i = text.indexOf ("=\""); i >= 0; i = text.indexOf (i + 2, "=\""))
            starts.add (i + 2);
    }

    // Re-encoding through copyXmlToBinary gives a header whose length matches the changed text.
    if (auto xml = juce::parseXML (text))
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
        return blob;
    }

    // If the edited text no longer parses, the round falls back to the valid blob.
    return valid;
}

juce::MemoryBlock randomBytes (juce::Random& random)
{
    // Up to 199 bytes, starting zeroed and then filled with random bytes; a size of zero is
    // possible.
    juce::MemoryBlock blob ((size_t) random.nextInt (200), true);

    for (size_t i = 0; i < blob.getSize(); ++i)
        blob[i] = (char) random.nextInt (256);

    // Half of them get a valid header, so the text reaches the parser.
    if (blob.getSize() >= 8 && random.nextBool())
    {
        blob.copyFrom ("VC2!", 0, 4);
        // The length is drawn from 0 up to 15 past the blob's size, so it may be short of the data
        // or run past it.
        blob = withLength (blob, (juce::uint32) random.nextInt ((int) blob.getSize() + 16));
    }

    return blob;
}
} // namespace

TEST (StateBlob, DamagedBlobsNeverLeaveNonFiniteValues)
{
    // Prepared at 48 kHz with 256-sample blocks so that processBlock can run between the loads.
    auto processor = makePrepared (48000.0, 256);
    configure (*processor);
    const auto valid = saveState (*processor);

    juce::Random random (0x7e57b10b);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    long position = 0;

    // 6000 rounds cycle through four kinds of damage, 1500 of each.
    for (int round = 0; round < 6000; ++round)
    {
        juce::MemoryBlock blob;

        switch (round % 4)
        {
            case 0:
                blob = randomBytes (random);
                break;

            case 1:
                blob = valid;
                // Flips 1 to 12 random bits of the valid blob, anywhere from the header to the
                // closing zero.
                for (int flips = 1 + random.nextInt (12); --flips >= 0;)
                    blob[(size_t) random.nextInt ((int) blob.getSize())] ^= (char) (1 << random.nextInt (8));
                break;

            case 2:
                // Keeps a random prefix between 0 bytes and the whole blob.
                blob = juce::MemoryBlock (valid.getData(), (size_t) random.nextInt ((int) valid.getSize() + 1));
                break;

            default:
                blob = withMutatedNumbers (valid, random);
                break;
        }

        // Blobs are fed to the processor straight through setStateInformation, so a rejected blob
        // leaves the state from the previous round in place.
        processor->setStateInformation (blob.getData(), (int) blob.getSize());

        // Mutated snapshots reach the parameters only through a recall.
        if (round % 4 == 3)
            processor->recallCognitiveSnapshot (random.nextBool() ? 2 : 7);

        // Stops at the first round that leaves any value non-finite, since every later round would
        // be built on it.
        ASSERT_TRUE (everythingFinite (*processor)) << "round " << round;

        // Audio runs on rounds 0, 64, 128 and so on up to 5952, 94 blocks in all; since 64 is a
        // multiple of 4 these are always random-byte rounds.
        if (round % 64 == 0)
        {
            // A 55 Hz sine at 0.5 amplitude whose phase carries on across blocks because the
            // position advances each time.
            fillSine (buffer, 55.0, 48000.0, 0.5f, position);
            position += buffer.getNumSamples();
            processor->processBlock (buffer, midi);
            ASSERT_TRUE (allFinite (buffer)) << "round " << round;
        }
    }

    // 200 more blocks of 256 samples, 51200 samples or about 1.07 s at 48 kHz, let any damage that
    // builds up over time show up in the output.
    for (int block = 0; block < 200; ++block)
    {
        fillSine (buffer, 55.0, 48000.0, 0.5f, position);
        position += buffer.getNumSamples();
        processor->processBlock (buffer, midi);
        ASSERT_TRUE (allFinite (buffer)) << "block " << block;
    }
}
