#pragma once

#include <juce_core/juce_core.h>

/** The interface language of the whole process: 1 is Portuguese (Brazil),
    anything else reads as English. Every editor of the process shares it; it
    starts as English and keeps its value when an editor goes away. Message
    thread only. */
extern int UiLanguage;

/** The Portuguese text (UTF-8) when UiLanguage is 1, else the English one (ASCII). */
juce::String pickLanguageText (const char* english, const char* portuguese);

/** Reads the stored "uiLanguage" property: a value beginning with "pt" in any
    letter case is Portuguese (1), anything else English (0). */
int uiLanguageFromStoredValue (const juce::String& stored);

/** The stored form of a language: "pt-BR" for 1, "en" for anything else. */
juce::String storedValueForUiLanguage (int language);
