#pragma once

#include <juce_core/juce_core.h>

/** Texts of the editor's own controls that depend on state or language; each
    in the current interface language unless it says otherwise. */
namespace editor_texts
{
inline constexpr int numMacroKnobs = 6;
inline constexpr int numScenes = 10;

/** The learn button: "LEARNING / 27s" while a learn runs (the seconds left of
    30, never below 0), else "PROFILE CAPTURED" or "START LEARN / 30 SECONDS"
    (these two read the same in both languages). */
juce::String learnButtonText (bool learning, float learnProgress, bool profileReady);

/** The learn button's text right after construction or a language switch. */
juce::String learnButtonIdleText();

/** Caption of macro knob 0..5 (TONE .. MIX); other indices give MIX. */
juce::String macroCaption (int knob);

/** Name of scene 0..9 (STUDIO SESSION .. SLAP MASTER); other indices are clamped. */
juce::String sceneName (int scene);

/** Mode button 0..2 (LIVE, HYBRID, SYNTH): two lines. */
juce::String modeButtonText (int button);

/** A macro value 0..1 as the knob's text box shows it: 0.55 gives "55%". */
juce::String macroValueText (double value);

/** Typed knob text back to a value: the number in it (readTypedNumber) is
    read as percent, so "55%" and "55" give 0.55, "-10" -0.10 and "1,5" (a
    decimal comma) 0.015; the knob clamps the result to its range. Text
    without a number ("abc", "%", nothing) gives 'unchanged', the value the
    knob holds, so a slip of the keyboard leaves the knob where it was. */
double macroValueFromText (const juce::String& text, double unchanged);

/** Title of the sound-controls frame. */
juce::String soundControlsTitle();

/** Help texts composed by the editor itself. */
juce::String sceneHelpText();
juce::String tipsHelpText();
juce::String learnHelpText();

/** Preset dialog titles. */
juce::String savePresetDialogTitle();
juce::String loadPresetDialogTitle();

/** Question before a preset file that the user did not name is replaced. */
juce::String replacePresetQuestion (const juce::String& fileName);

/** Message after a preset could not be written. */
juce::String presetWriteFailedMessage (const juce::String& fileName);
} // namespace editor_texts
