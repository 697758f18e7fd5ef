// The XML text of a saved state as hosts and preset files hand it back:
// whatever the text, setStateInformation decides at once without crashing; a
// text it takes is read as JUCE's own parser reads it, and the state saved
// after it loads again, in another instance, to the same bytes.

#include "engine/state/ParameterLayout.h"
#include "engine/state/StateXmlReader.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace testing_helpers;

namespace
{
const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

/** A blob of the form copyXmlToBinary writes around any text. */
juce::MemoryBlock blobOfText (const std::string& text)
{
    juce::MemoryBlock blob;
    {
        juce::MemoryOutputStream out (blob, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
        out.writeByte (0);
    }
    return blob;
}

/** The tree JUCE's own parser makes of a text (invalid when it makes none). */
juce::ValueTree treeJuceReads (const std::string& text)
{
    if (auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size())))
        return juce::ValueTree::fromXml (*xml);

    return {};
}

/** The tree the state reader makes of a text, with limits far beyond any
    text here (the processor's own limits are tested through the processor). */
juce::ValueTree treeStateReaderReads (const std::string& text)
{
    StateXmlReader::Limits limits;
    limits.deepestNesting = 64;
    limits.mostElements = 100000;
    limits.mostUnlistedAttributesPerElement = 100000;
    limits.mostUnlistedAttributes = 100000;
    limits.mostAttributeBytes = 1 << 30;

    if (auto xml = StateXmlReader::read (text.data(), (int) text.size(), limits))
        return juce::ValueTree::fromXml (*xml);

    return {};
}

/** Every parameter away from its default, ten captured snapshots of different
    settings, a custom cabinet path with Portuguese accents, the learned
    profile and the interface preferences. */
void configureEverything (TovakAudioProcessor& processor)
{
    for (int slot = 0; slot < TovakAudioProcessor::numSnapshotSlots; ++slot)
    {
        for (auto& spec : parameterTable())
        {
            auto* parameter = processor.getValueTreeState().getParameter (spec.id);
            parameter->setValueNotifyingHost (std::fmod (0.173f + 0.091f * (float) slot + 0.037f * (float) (&spec - parameterTable().data()), 1.0f));
        }

        processor.captureCognitiveSnapshot (slot);
    }

    setRaw (processor, "grit", 0.61f);

    auto& state = processor.getValueTreeState().state;
    state.setProperty ("uiLanguage", "pt-BR", nullptr);
    state.setProperty ("uiTooltipsEnabled", false, nullptr);
    state.setProperty ("cabCustomPath", juce::String::fromUTF8 ("/home/jogador/Respostas/Caixa de graves \xc3\xa7\xc3\xa3o \xc3\x89\xc3\xb4 & <\"4x10\"> 'fal\xc3\xa9'.wav"), nullptr);

    for (int band = 0; band < TovakAudioProcessor::numBands; ++band)
        processor.learnedBands[(size_t) band] = 0.11f * (float) (band + 1);

    processor.learnedDynamicRangeDb = 23.5f;
    processor.learnedNoiseFloorDb = -77.125f;
    processor.profileReady = true;
}
} // namespace

//==============================================================================
// The real state: read exactly as JUCE's parser read it, and back out unchanged.
TEST (StateText, RealStateIsReadAsJucesParserReadsIt)
{
    TovakAudioProcessor original;
    configureEverything (original);
    const auto blob = saveState (original);
    const auto text = stateText (blob);

    const auto expected = treeJuceReads (text);
    ASSERT_TRUE (expected.isValid());
    ASSERT_EQ (expected.getChildWithName ("CognitiveSnapshots").getNumChildren(), 10);
    EXPECT_TRUE (treeStateReaderReads (text).isEquivalentTo (expected));

    TovakAudioProcessor restored;
    restoreState (restored, blob);
    EXPECT_EQ (saveState (restored), blob);
    EXPECT_EQ (restored.getValueTreeState().state.getProperty ("cabCustomPath").toString(),
               original.getValueTreeState().state.getProperty ("cabCustomPath").toString());
}

//==============================================================================
namespace
{
/** A state text that the limits once checked differently from the parser:
    'wrap' puts a payload where the parser would read it. */
struct ReadingDifference
{
    const char* name;
    std::function<std::string (const std::string& payload)> wrap;
};

/** Writes '<' as the overlong UTF-8 C0 BC, which JUCE's parser decoded as '<'. */
std::string withOverlongLessThan (const std::string& text)
{
    std::string result;

    for (auto c : text)
        result += c == '<' ? std::string ("\xc0\xbc") : std::string (1, c);

    return result;
}

const ReadingDifference readingDifferences[] {
    { "QuoteInACommentInsideATag", [] (const std::string& payload) { return declaration + "<TOVAK><Y <!-- \" -->/>" + payload + "</TOVAK>"; } },
    { "QuoteInAProcessingInstructionInsideATag", [] (const std::string& payload) { return declaration + "<TOVAK><Y <? \" ?>/>" + payload + "</TOVAK>"; } },
    { "StrayQuoteAfterATagName", [] (const std::string& payload) { return declaration + "<TOVAK><Y \"/>" + payload + "</TOVAK>"; } },
    { "OverlongUtf8LessThan", [] (const std::string& payload) { return declaration + "<TOVAK>" + withOverlongLessThan (payload) + "</TOVAK>"; } },
};

struct Payload
{
    const char* name;
    std::function<std::string()> make;
};

const Payload payloads[] {
    { "HundredThousandLevels", [] { return repeated ("<a>", 100000) + repeated ("</a>", 100000); } },
    { "TwelveLevels", [] { return repeated ("<a>", 12) + repeated ("</a>", 12); } },
    { "FiftyThousandAttributes", [] { return "<Z" + attributes (50000) + "/>"; } },
    { "TwoThousandElements", [] { return repeated ("<x/>", 2000); } },
    { "DocumentTypeWithEntities", [] { return "<!DOCTYPE TOVAK [<!ENTITY e \"pt-BR\">]>"; } },
};

struct BypassCase
{
    std::string name;
    const ReadingDifference* difference;
    const Payload* payload;
};

std::vector<BypassCase> bypassCases()
{
    std::vector<BypassCase> cases;

    for (auto& difference : readingDifferences)
        for (auto& payload : payloads)
            cases.push_back ({ std::string (difference.name) + "_" + payload.name, &difference, &payload });

    return cases;
}

class StateTextBypass : public ::testing::TestWithParam<BypassCase> {};

// Each once passed the limits while the parser read the payload behind it:
// the nesting overflowed the stack, the attributes took seconds, and the
// state saved after the others was refused when loaded again.
TEST_P (StateTextBypass, IsRefusedAtOnceAndChangesNothing)
{
    const auto blob = blobOfText (GetParam().difference->wrap (GetParam().payload->make()));
    TovakAudioProcessor processor;
    setRaw (processor, "grit", 0.37f);
    const auto before = saveState (processor);

    const auto elapsed = cpuMillisecondsToRun ([&] { restoreState (processor, blob); });

    EXPECT_EQ (saveState (processor), before);
    EXPECT_LT (elapsed, quickDecisionCpuMs);
}

INSTANTIATE_TEST_SUITE_P (Rows, StateTextBypass, ::testing::ValuesIn (bypassCases()), RowName());

//==============================================================================
// A state at every limit, built without parameters: the processor adds its
// 41 parameters, the snapshots and its own properties, and the state it then
// saves still loads, whole, into another instance.
TEST (StateText, StateAtTheLimitsStillLoadsAfterTheProcessorAddsItsOwn)
{
    std::string nested;

    for (int level = 2; level <= 8; ++level)
        nested += "<n" + std::to_string (level) + ">";

    for (int level = 8; level >= 2; --level)
        nested += "</n" + std::to_string (level) + ">";

    // 1 root + 7 nested + 1016 others = 1024 elements that are not the processor's.
    std::string children;

    for (int i = 0; i < 1016; ++i)
        children += i < 31 ? "<x" + attributes (128) + "/>" : std::string ("<x/>");

    const auto text = declaration + "<TOVAK" + attributes (128) + ">" + nested + children + "</TOVAK>";

    TovakAudioProcessor processor;
    restoreState (processor, blobOfText (text));
    ASSERT_EQ (processor.getValueTreeState().state.getNumChildren(), 1017 + (int) parameterTable().size());

    for (int slot = 0; slot < TovakAudioProcessor::numSnapshotSlots; ++slot)
        processor.captureCognitiveSnapshot (slot);

    const auto saved = saveState (processor);
    TovakAudioProcessor reloaded;
    restoreState (reloaded, saved);
    EXPECT_EQ (saveState (reloaded), saved);

    // One more element or attribute of its own, and it is refused.
    for (const auto& beyond : { declaration + "<TOVAK" + attributes (129) + "/>",
                                declaration + "<TOVAK>" + nested + children + "<x/></TOVAK>",
                                declaration + "<TOVAK" + attributes (128) + ">" + children + "<x a=\"\"/></TOVAK>",
                                declaration + "<TOVAK><x><x><x><x><x><x><x><x/></x></x></x></x></x></x></x></TOVAK>" })
    {
        TovakAudioProcessor refusing;
        const auto before = saveState (refusing);
        restoreState (refusing, blobOfText (beyond));
        EXPECT_EQ (saveState (refusing), before) << beyond.substr (0, 80);
    }
}

} // namespace

//==============================================================================
namespace
{
struct SizedText
{
    const char* name;
    std::function<std::string()> make;
    bool accepted;
};

std::string stateWith (const std::string& attributesOfTheRoot)
{
    return declaration + "<TOVAK" + attributesOfTheRoot + "/>";
}

// Attribute text is counted in UTF-8 bytes of names and decoded values: 128 KB
// of text that is not the processor's own, each of its own values up to 256
// bytes (the cabinet path up to 131,068), and no text beyond 4 MB.
const SizedText sizedTexts[] {
    { "OtherTextAtItsBound", [] { return stateWith (" a=\"" + std::string (131071, 'a') + "\""); }, true },
    { "OtherTextBeyond", [] { return stateWith (" a=\"" + std::string (131072, 'a') + "\""); }, false },
    { "OtherTextAsReferences", [] { return stateWith (" a=\"aaa" + repeated ("&#x1F3B8;", 32767) + "\""); }, true },
    { "OtherTextAsReferencesBeyond", [] { return stateWith (" a=\"aaaa" + repeated ("&#x1F3B8;", 32767) + "\""); }, false },
    { "OtherTextAsQuotes", [] { return stateWith (" a=\"" + repeated ("&quot;", 131071) + "\""); }, true },
    { "OtherTextSpreadOverAttributes", [] { std::string a; for (int i = 0; i < 1000; ++i) a += " a" + std::to_string (i) + "=\"" + std::string (300, 'b') + "\""; return declaration + "<TOVAK>" + repeated ("<x" + a.substr (0, a.size() / 10) + "/>", 10) + "</TOVAK>"; }, false },
    { "OwnValueAtItsBound", [] { return stateWith (" uiLanguage=\"" + std::string (256, 'a') + "\""); }, true },
    { "OwnValueBeyond", [] { return stateWith (" uiLanguage=\"" + std::string (257, 'a') + "\""); }, false },
    { "CabinetPathAtItsBound", [] { return stateWith (" cabCustomPath=\"/" + repeated ("\xc3\xa9", 65533) + "\""); }, true },
    { "CabinetPathBeyond", [] { return stateWith (" cabCustomPath=\"/" + repeated ("\xc3\xa9", 65534) + "\""); }, false },
    { "ParameterValueBeyond", [] { return declaration + "<TOVAK><PARAM id=\"grit\" value=\"0." + std::string (300, '1') + "\"/></TOVAK>"; }, false },
    { "FourMegabytes", [] { return declaration + "<TOVAK" + std::string ((4 << 20) - declaration.size() - 8, ' ') + "/>"; }, true },
    { "BeyondFourMegabytes", [] { return declaration + "<TOVAK" + std::string ((4 << 20) - declaration.size() - 7, ' ') + "/>"; }, false },
};

class SizedStateText : public ::testing::TestWithParam<SizedText> {};
} // namespace

// The largest texts the bounds let through load in a few milliseconds and
// save a state that loads again and saves the same; one byte more is refused
// as quickly. Seconds went by on megabytes of one value before.
TEST_P (SizedStateText, IsDecidedAtOnceAndWhatLoadsSavesAgain)
{
    const auto blob = blobOfText (GetParam().make());
    TovakAudioProcessor processor;
    setRaw (processor, "grit", 0.37f);
    const auto before = saveState (processor);

    const auto elapsed = cpuMillisecondsToRun ([&] { restoreState (processor, blob); });
    EXPECT_LT (elapsed, quickDecisionCpuMs);

    const auto saved = saveState (processor);
    EXPECT_EQ (saved != before, GetParam().accepted);

    TovakAudioProcessor reloaded;
    restoreState (reloaded, saved);
    EXPECT_EQ (stateText (saveState (reloaded)), stateText (saved));
}

INSTANTIATE_TEST_SUITE_P (Rows, SizedStateText, ::testing::ValuesIn (sizedTexts), RowName());

//==============================================================================
namespace
{
/** Random state texts: mostly the XML JUCE writes and hand-edited variants of
    it (comments, whitespace, single quotes, entities, accents), some near the
    limits, some broken the ways fuzzing and the reading differences broke them. */
class TextGenerator
{
public:
    explicit TextGenerator (juce::int64 seed) : random (seed) {}

    std::string next()
    {
        std::string text = random.nextInt (4) != 0 ? declaration : std::string();
        text += space();
        wide = random.nextInt (12) == 0;
        element (text, 1, random.nextInt (10) != 0 ? "TOVAK" : name());
        text += space();
        return random.nextInt (3) == 0 ? damaged (text) : text;
    }

private:
    std::string name()
    {
        static const char* const names[] { "PARAM", "CognitiveSnapshots", "Snapshot", "x", "a.b", "_c:d", "id", "value" };
        return random.nextInt (3) == 0 ? "n" + std::to_string (random.nextInt (wide ? 5000 : 20)) : names[random.nextInt (8)];
    }

    std::string attributeName()
    {
        const auto& table = parameterTable();

        switch (random.nextInt (5))
        {
            case 0: return table[(size_t) random.nextInt ((int) table.size())].id;
            case 1: return random.nextBool() ? "id" : "value";
            case 2:
            {
                static const char* const keys[] { "schemaVersion", "learnedNoiseFloor", "cabCustomPath", "uiLanguage", "slot", "name", "learnedBand3" };
                return keys[random.nextInt (7)];
            }
            default: return "a" + std::to_string (random.nextInt (wide ? 6000 : 40));
        }
    }

    std::string value()
    {
        static const char* const pieces[] { "0.5", "-71.25", "nan", "1e999", "grit", "pt-BR", " ", "\t", "\n", "&amp;", "&lt;",
                                            "&gt;", "&quot;", "&apos;", "&#233;", "&#x1F600;", "&#10;", "&#1;", "\xc3\xa7\xc3\xa3o",
                                            "\xe2\x80\x93", "'", ">", "3", "/", "=" };
        std::string text;

        for (int n = random.nextInt (4); --n >= 0;)
            text += pieces[random.nextInt (juce::numElementsInArray (pieces))];

        return text;
    }

    std::string space()
    {
        switch (random.nextInt (8))
        {
            case 0: return " ";
            case 1: return "\n  ";
            case 2: return "<!-- a <comment> with \" and ' -->";
            case 3: return "<?pi \"?>";
            default: return {};
        }
    }

    void element (std::string& text, int level, const std::string& tag)
    {
        text += "<" + tag;
        const auto count = wide && random.nextInt (4) == 0 ? random.nextInt (140) : random.nextInt (8);

        for (int i = 0; i < count; ++i)
        {
            const auto quote = random.nextInt (5) == 0 ? '\'' : '"';
            auto content = value();

            if (quote == '\'')
                content = juce::String (content).replace ("'", "&apos;").toStdString();
            else
                content = juce::String (content).replace ("\"", "&quot;").toStdString();

            text += std::string (random.nextInt (6) == 0 ? "\n" : " ") + attributeName() + (random.nextInt (8) == 0 ? " = " : "=")
                    + quote + content + quote;
        }

        const auto children = level > 10 ? 0 : (wide ? random.nextInt (level == 1 ? 1200 : 3) : random.nextInt (level < 4 ? 5 : 2));

        if (children == 0 && random.nextBool())
        {
            text += random.nextBool() ? "/>" : " />";
            return;
        }

        text += ">";

        for (int i = 0; i < children; ++i)
        {
            text += space();
            element (text, level + 1, name());
        }

        text += space() + "</" + tag + (random.nextInt (6) == 0 ? " >" : ">");
    }

    std::string damaged (std::string text)
    {
        static const char* const insertions[] { "\"", "'", "<", ">", "&", "<!-- \" -->", "\xc0\xbc", "\xc3", "\xed\xa0\x80",
                                                "<!DOCTYPE x>", "<![CDATA[x]]>", "text", "\0", "&#0;", "&#xD800;", "&unknown;" };
        const auto position = (size_t) random.nextInt ((int) text.size() + 1);
        const auto piece = std::string (insertions[random.nextInt (juce::numElementsInArray (insertions))]);

        if (random.nextInt (4) == 0)
            return text.substr (0, position);

        return text.insert (position, piece.empty() ? std::string (1, '\0') : piece);
    }

    juce::Random random;
    bool wide = false;
};
} // namespace

// The promise of the reader: a text is taken only as JUCE's parser reads it,
// and whatever is taken saves a state that another instance takes whole.
TEST (StateText, AcceptedTextIsReadAsJuceReadsItAndSavesAStateThatLoadsAgain)
{
    TextGenerator generator (0x5ea7e);
    TovakAudioProcessor loading, reloading;
    auto accepted = 0, refused = 0;

    for (int round = 0; round < 250; ++round)
    {
        const auto text = generator.next();
        SCOPED_TRACE ("round " + std::to_string (round) + ": " + text.substr (0, 200));

        if (const auto mine = treeStateReaderReads (text); mine.isValid())
        {
            EXPECT_TRUE (mine.isEquivalentTo (treeJuceReads (text)));
        }

        const auto before = saveState (loading);
        restoreState (loading, blobOfText (text));
        const auto saved = saveState (loading);
        (saved == before ? refused : accepted)++;

        restoreState (reloading, saved);
        ASSERT_EQ (stateText (saveState (reloading)), stateText (saved));
    }

    // Both ways are exercised.
    EXPECT_GT (accepted, 25);
    EXPECT_GT (refused, 25);
}
