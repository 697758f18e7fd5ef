/*
 * Checks the help texts of every family in both languages: the shape of each entry (a title
 * holding " / " and three lines led by the language's headings), that out-of-range indices clamp
 * to an end of the family, that titles keep their accented letters, that the language is read at
 * each call, how composeHelpText joins its parts, and the Portuguese hints of the module-mix and
 * EQ entries. Each check sets the language through a ScopedUiLanguage before it reads a text.
 */
#include "editor/texts/HelpTexts.h"
#include "engine/state/ParameterLayout.h"
#include "tests/editor/RenderHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using render_helpers::ScopedUiLanguage;

namespace
{
using Family = juce::String (*) (std::size_t);

// One family of help texts: a label for failure messages, a getter taking an index, and how many
// indices are valid (0 to entries - 1).
struct FamilyCase
{
    const char* name;
    Family get;
    std::size_t entries;
};

// Getters whose signature differs from Family are wrapped in capture-free lambdas. The DNA getter
// takes an int, so the index is cast. The sub-octave getter takes no index, so its family has a
// single entry.
const FamilyCase families[] {
    { "mode", getModeHelpText, 3 },
    { "macro", getMacroHelpText, 6 },
    { "engine", getEngineHelpText, 5 },
    { "snapshot", getSnapshotHelpText, 4 },
    { "dna", [] (std::size_t i) { return getDnaHelpText ((int) i); }, 10 },
    { "module", getModuleHelpText, 7 },
    { "moduleMix", getModuleMixHelpText, 7 },
    { "inputStage", getInputStageHelpText, 8 },
    { "subOctave", [] (std::size_t) { return getSubOctaveHelpText(); }, 1 },
    { "eq", getEqHelpText, 5 },
    { "analysisBand", getAnalysisBandHelpText, 5 },
    { "analysisReadout", getAnalysisReadoutHelpText, 5 },
};

// The three section headings of one language, each with its trailing space, and the UiLanguage
// value that selects them (0 for English, 1 for Portuguese).
struct Headings
{
    int language;
    juce::String first, second, third;
};

const Headings englishHeadings { 0, "WHAT IT IS: ", "IN THE SOUND: ", "HOW TO USE: " };
// Only the first Portuguese heading has an accented letter, so only that one is built from UTF-8.
const Headings portugueseHeadings { 1, juce::String::fromUTF8 ("O QUE É: "), "NO SOM: ", "COMO USAR: " };

// Splits at each newline. The empty quote-character set means a quote mark in a text never keeps a
// newline inside one token.
juce::StringArray splitLines (const juce::String& text)
{
    return juce::StringArray::fromTokens (text, "\n", "");
}

// Walks the text's code points and fails at the first one above 127.
bool isAscii (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p > 127)
            return false;

    return true;
}

//==============================================================================
class HelpTextShape : public ::testing::TestWithParam<Headings> {};

// For every family and index, in the parameter's language, each entry must have a title and three
// headed sections, and the entries of one family must all be different.
TEST_P (HelpTextShape, EveryEntryHasTitleAndThreeHeadedSections)
{
    const auto& headings = GetParam();
    ScopedUiLanguage scoped (headings.language);

    for (const auto& family : families)
    {
        // The texts already seen in this family. The set is rebuilt for each family, so two
        // families may share a text.
        std::set<juce::String> seen;

        for (std::size_t i = 0; i < family.entries; ++i)
        {
            const auto text = family.get (i);
            // Each failure message names the family, the index and the full text.
            const auto where = juce::String (family.name) + " " + juce::String ((int) i) + ": " + text;
            const auto lines = splitLines (text);

            ASSERT_EQ (lines.size(), 4) << where;
            // A trailing newline or a carriage return would not show up in the line count alone,
            // so each is checked directly.
            EXPECT_FALSE (text.endsWithChar ('\n')) << where;
            EXPECT_FALSE (text.containsChar ('\r')) << where;
            EXPECT_TRUE (lines[0].contains (" / ")) << where;
            EXPECT_TRUE (lines[1].startsWith (headings.first)) << where;
            EXPECT_TRUE (lines[2].startsWith (headings.second)) << where;
            EXPECT_TRUE (lines[3].startsWith (headings.third)) << where;

            // Each section says something.
            EXPECT_GT (lines[1].length(), headings.first.length() + 10) << where;
            // For example, "IN THE SOUND: " has 14 characters, so its line must be longer than 24.
            EXPECT_GT (lines[2].length(), headings.second.length() + 10) << where;
            EXPECT_GT (lines[3].length(), headings.third.length() + 10) << where;

            if (headings.language == 0)
            {
                // Only the English texts are held to ASCII; the Portuguese ones carry accents.
                EXPECT_TRUE (isAscii (text)) << where;
            }

            // No two indices of a family share a text (catches a wrong index mapping).
            EXPECT_TRUE (seen.insert (text).second) << where;
        }
    }
}

// Runs the shape test once with each language's headings.
INSTANTIATE_TEST_SUITE_P (Languages, HelpTextShape, ::testing::Values (englishHeadings, portugueseHeadings));

//==============================================================================
struct ClampCase
{
    const char* what;
    // A getter fixed to one index, stored as a capture-free lambda converted to a function
    // pointer.
    juce::String (*get)();
    const char* expectedTitle;
};

// Out-of-range indices land on the nearer end of the family. Mode 7 gives mode 2's title. Macro 9
// and (std::size_t) -1, the largest size_t, both give the last macro. DNA -3 and 12 give the first
// and last DNA titles. The in-range cases check how titles are composed.
const ClampCase clampCases[] {
    { "mode 1", [] { return getModeHelpText (1); }, "HYBRID / Bass + neural" },
    { "mode 2", [] { return getModeHelpText (2); }, "SYNTH / Neural instrument" },
    { "mode 7", [] { return getModeHelpText (7); }, "SYNTH / Neural instrument" },
    { "macro 9", [] { return getMacroHelpText (9); }, "MIX / Full personality" },
    { "macro -1", [] { return getMacroHelpText ((std::size_t) -1); }, "MIX / Full personality" },
    { "engine 7", [] { return getEngineHelpText (7); }, "DORIEL / Adaptive profile" },
    { "dna -3", [] { return getDnaHelpText (-3); }, "DNA / TUBE" },
    { "dna 12", [] { return getDnaHelpText (12); }, "DNA / ORGANIC" },
    { "module 9", [] { return getModuleHelpText (9); }, "CAB IR / Tracked module" },
    { "input stage 8", [] { return getInputStageHelpText (8); }, "OUTPUT / Final gain" },
    { "eq 5", [] { return getEqHelpText (5); }, "EQ AIR / 4.5 kHz" },
    { "band 5", [] { return getAnalysisBandHelpText (5); }, "AIR / 2.5-8 kHz" },
    { "readout 5", [] { return getAnalysisReadoutHelpText (5); }, "DETECTED NOTE / Note and frequency" },
    { "snapshot 1", [] { return getSnapshotHelpText (1); }, "SNAPSHOT B / Quick recall" },
    { "module mix 0", [] { return getModuleMixHelpText (0); }, "OCTAVER MIX / Participation" },
    { "module 1", [] { return getModuleHelpText (1); }, "DRIVE / Tracked module" },
};

// Only the first line of each English text, its title, is compared.
TEST (HelpTextIndex, OutOfRangeIndicesClampAndTitlesAreComposed)
{
    ScopedUiLanguage scoped (0);

    for (const auto& c : clampCases)
        EXPECT_EQ (splitLines (c.get())[0], c.expectedTitle) << c.what;
}

// Accented titles must equal their UTF-8 spelling, so non-ASCII characters survive. The DNA and
// mode cases show that some Portuguese titles keep English words.
TEST (HelpTextIndex, PortugueseTitlesKeepTheirAccents)
{
    ScopedUiLanguage scoped (1);

    EXPECT_EQ (splitLines (getMacroHelpText (4))[0], juce::String::fromUTF8 ("AMBIÊNCIA / Profundidade"));
    EXPECT_EQ (splitLines (getSnapshotHelpText (2))[0], juce::String::fromUTF8 ("SNAPSHOT C / Recuperação rápida"));
    EXPECT_EQ (splitLines (getModuleMixHelpText (6))[0], juce::String::fromUTF8 ("CAB IR MIX / Participação"));
    EXPECT_EQ (splitLines (getDnaHelpText (0))[0], "DNA / Tube");
    EXPECT_EQ (splitLines (getModuleHelpText (2))[0], "FILTER / Wah din\xc3\xa2mico");
    EXPECT_EQ (splitLines (getModeHelpText (1))[0], "HYBRID / Baixo + Neural");
}

// Pins one whole entry: lines are joined by a single newline, there is no trailing newline, and
// each heading is followed by exactly one space.
TEST (HelpTextIndex, LiveButtonTextIsExactlyTheFourJoinedLines)
{
    ScopedUiLanguage scoped (0);

    EXPECT_EQ (getModeHelpText (0),
               "LIVE / Real bass\n"
               "WHAT IT IS: Your physical interface input is the main instrument; the internal MIDI synth is not added.\n"
               "IN THE SOUND: Preserves the direct bass response through conditioning, Engine, DNA, modules, EQ and output.\n"
               "HOW TO USE: Use for a plugged-in bass. If nothing reacts, check the input channel and AUDIO IN meter.");
}

// Inside a Portuguese scope, setting the global UiLanguage to 0 must switch the very next call to
// English, so a text isn't fixed by the language at the first call.
TEST (HelpTextIndex, LanguageIsReadAtEveryCall)
{
    ScopedUiLanguage scoped (1);
    const auto portugueseText = getEngineHelpText (2);
    UiLanguage = 0;
    const auto englishText = getEngineHelpText (2);

    EXPECT_TRUE (portugueseText.startsWith ("ZANDER / Caos controlado"));
    EXPECT_TRUE (englishText.startsWith ("ZANDER / Controlled chaos"));
}

//==============================================================================
TEST (ComposeHelpText, JoinsWithTheHeadingsOfEachLanguageAndNothingElse)
{
    // Parts are joined exactly as given. A colon inside a part, the spaces around " c " and an
    // empty last part are all kept, so composeHelpText neither trims nor skips.
    EXPECT_EQ (english::composeHelpText ("T / s", "a: b", " c ", ""),
               "T / s\nWHAT IT IS: a: b\nIN THE SOUND:  c \nHOW TO USE: ");
    EXPECT_EQ (portuguese::composeHelpText ("T / s", "a", "b", "c"),
               juce::String::fromUTF8 ("T / s\nO QUE É: a\nNO SOM: b\nCOMO USAR: c"));
}

// The HelpEntry overload picks the English or the Portuguese entry by UiLanguage and joins it with
// that language's headings.
TEST (ComposeHelpText, EntryPairFollowsTheLanguage)
{
    const HelpEntry en { "CLOSE / Main panel", "One.", "Two.", "Three." };
    const HelpEntry pt { "CLOSE / Voltar", "Um.", "Dois.", "Tr\xc3\xaas." };

    {
        ScopedUiLanguage scoped (0);
        EXPECT_EQ (composeHelpText (en, pt), "CLOSE / Main panel\nWHAT IT IS: One.\nIN THE SOUND: Two.\nHOW TO USE: Three.");
    }
    {
        ScopedUiLanguage scoped (1);
        EXPECT_EQ (composeHelpText (en, pt),
                   juce::String::fromUTF8 ("CLOSE / Voltar\nO QUE É: Um.\nNO SOM: Dois.\nCOMO USAR: Três."));
    }
}

//==============================================================================
TEST (ModuleMixHelp, PortugueseNamesEachModulesDefaultMixAsPercent)
{
    // Parameter ids in module-mix index order 0 to 6, one for each of the seven moduleMix entries.
    const char* mixIds[] { "octaverMix", "driveMix", "filterMix", "chorusMix", "synthLayerMix", "spaceMix", "cabMix" };

    for (std::size_t i = 0; i < 7; ++i)
    {
        const auto* parameter = findParameterSpec (mixIds[i]);
        ASSERT_NE (parameter, nullptr) << mixIds[i];
        // A default of 0.5, for instance, becomes 50, so the Portuguese line must hold "O ponto de
        // fábrica, 50%, ".
        const auto percent = juce::roundToInt (parameter->defaultValue * 100.0f);

        juce::String portugueseLine, englishLine;
        {
            ScopedUiLanguage scoped (1);
            portugueseLine = splitLines (getModuleMixHelpText (i))[1];
        }
        {
            ScopedUiLanguage scoped (0);
            englishLine = splitLines (getModuleMixHelpText (i))[1];
        }

        EXPECT_TRUE (portugueseLine.contains (juce::String::fromUTF8 ("O ponto de fábrica, ") + juce::String (percent) + "%, "))
            << mixIds[i] << ": " << portugueseLine;
        // The English line has no digits, so the default percent is named only in Portuguese.
        EXPECT_FALSE (englishLine.containsAnyOf ("0123456789")) << englishLine;
    }
}

// All five EQ bands, checked in Portuguese only.
TEST (EqHelp, PortugueseEntriesEndWithTheDoubleClickHint)
{
    ScopedUiLanguage scoped (1);

    for (std::size_t band = 0; band < 5; ++band)
        EXPECT_TRUE (getEqHelpText (band).endsWith ("Um clique duplo redefine para 0 dB.")) << (int) band;
}
} // namespace
