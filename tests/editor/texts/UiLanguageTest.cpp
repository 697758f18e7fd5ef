/*
 * Checks how the UI language is read from and written to its stored string, and how
 * pickLanguageText chooses between an English and a Portuguese text. A stored value reads as
 * Portuguese (1) only when it starts with "pt" in any letter case. Only language 1 is written as
 * "pt-BR" or selects the Portuguese text; every other value falls back to English.
 */
#include "editor/texts/UiLanguage.h"
#include "tests/editor/RenderHelpers.h"

#include <gtest/gtest.h>

using render_helpers::ScopedUiLanguage;

namespace
{
struct StoredLanguageCase
{
    const char* stored;
    int expected;
};

class StoredLanguage : public ::testing::TestWithParam<StoredLanguageCase> {};

TEST_P (StoredLanguage, StartsWithPtInAnyCaseMeansPortuguese)
{
    EXPECT_EQ (uiLanguageFromStoredValue (GetParam().stored), GetParam().expected) << GetParam().stored;
}

// A leading space, a lone "p", an empty string and "pt" later in the string all read as English,
// so the match is made at the start with no trimming.
INSTANTIATE_TEST_SUITE_P (Values, StoredLanguage, ::testing::Values (
    StoredLanguageCase { "pt-BR", 1 },
    StoredLanguageCase { "PT", 1 },
    StoredLanguageCase { "pt_PT", 1 },
    StoredLanguageCase { "Pt-br", 1 },
    StoredLanguageCase { "en", 0 },
    StoredLanguageCase { "es", 0 },
    StoredLanguageCase { "", 0 },
    StoredLanguageCase { "p", 0 },
    StoredLanguageCase { " pt", 0 },
    StoredLanguageCase { "en-pt", 0 }));

TEST (StoredLanguage, WrittenFormsAreExact)
{
    EXPECT_EQ (storedValueForUiLanguage (1), "pt-BR");
    EXPECT_EQ (storedValueForUiLanguage (0), "en");
    // Values other than 0 and 1 are also written as English.
    EXPECT_EQ (storedValueForUiLanguage (2), "en");
    EXPECT_EQ (storedValueForUiLanguage (-1), "en");
}

TEST (PickLanguageText, OnlyTheValueOneSelectsPortuguese)
{
    for (const int language : { 0, 2, -1, 42 })
    {
        ScopedUiLanguage scoped (language);
        EXPECT_EQ (pickLanguageText ("AMBIENCE", "AMBI\xc3\x8aNCIA"), "AMBIENCE") << language;
    }
}

// The Portuguese argument arrives as UTF-8 bytes and must decode so that the accented letter
// counts as one character, not as its bytes.
TEST (PickLanguageText, DecodesPortugueseAsUtf8)
{
    ScopedUiLanguage scoped (1);
    const auto text = pickLanguageText ("AMBIENCE", "AMBIÊNCIA");

    // Nine characters, the fifth being U+00CA (LATIN CAPITAL E WITH CIRCUMFLEX).
    ASSERT_EQ (text.length(), 9);
    EXPECT_EQ (text[4], (juce::juce_wchar) 0xca);
    EXPECT_TRUE (text.startsWith ("AMBI"));
    EXPECT_TRUE (text.endsWith ("NCIA"));
}
} // namespace
