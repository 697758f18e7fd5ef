/*
 * Keeps the process-wide language flag and maps it to display text and to a stored value. The two
 * mappings round-trip: "pt-BR" reads back as 1 and "en" as 0.
 */
#include "editor/texts/UiLanguage.h"

int UiLanguage = 0;

juce::String pickLanguageText (const char* english, const char* portuguese)
{
    if (UiLanguage == 1)
        return juce::String::fromUTF8 (portuguese);

    return juce::String (english);
}

int uiLanguageFromStoredValue (const juce::String& stored)
{
    return stored.startsWithIgnoreCase ("pt") ? 1 : 0;
}

juce::String storedValueForUiLanguage (int language)
{
    return language == 1 ? "pt-BR" : "en";
}
