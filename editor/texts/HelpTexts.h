#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** The four texts of one help entry in one language: English entries are
    plain ASCII, Portuguese ones UTF-8. */
struct HelpEntry
{
    const char* title;
    const char* whatItIs;
    const char* inTheSound;
    const char* howToUse;
};

/** A help text is four lines joined by single line feeds, none at the end:
    the title, then the three headed sections. */
namespace english
{
/** Joins the four texts under "WHAT IT IS: ", "IN THE SOUND: " and "HOW TO USE: ". */
juce::String composeHelpText (const juce::String& title, const juce::String& whatItIs,
                              const juce::String& inTheSound, const juce::String& howToUse);
} // namespace english

namespace portuguese
{
/** Joins the four texts under "O QUE É: ", "NO SOM: " and "COMO USAR: ". */
juce::String composeHelpText (const juce::String& title, const juce::String& whatItIs,
                              const juce::String& inTheSound, const juce::String& howToUse);
} // namespace portuguese

/** The help text of a pair of entries in the current interface language. */
juce::String composeHelpText (const HelpEntry& englishEntry, const HelpEntry& portugueseEntry);

/** Family help texts, each in the current interface language. Indices past
    the end give the last entry. */
juce::String getModeHelpText (std::size_t modeButton);          // 0 LIVE, 1 HYBRID, anything else SYNTH
juce::String getMacroHelpText (std::size_t macroKnob);          // TONE, LOW END, MOVEMENT, EDGE, AMBIENCE, MIX
juce::String getEngineHelpText (std::size_t engine);            // SARDONA .. DORIEL
juce::String getSnapshotHelpText (std::size_t slotButton);      // slots A .. D
juce::String getDnaHelpText (int dnaType);                      // TUBE .. ORGANIC; negative gives TUBE
juce::String getModuleHelpText (std::size_t module);            // OCTAVER .. CAB IR
juce::String getModuleMixHelpText (std::size_t module);         // the module's MIX knob
juce::String getInputStageHelpText (std::size_t control);       // INPUT .. OUTPUT
juce::String getSubOctaveHelpText();
juce::String getEqHelpText (std::size_t band);                  // 55 Hz .. 4.5 kHz
juce::String getAnalysisBandHelpText (std::size_t band);        // SUB .. AIR
juce::String getAnalysisReadoutHelpText (std::size_t row);      // INPUT LEVEL .. DETECTED NOTE
