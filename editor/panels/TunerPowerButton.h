#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The tuner's small round on/off button: a dark disc with a rim and a power
    symbol, tinted mint with a halo while on. A click toggles it; it never
    takes the keyboard focus. */
class TunerPowerButton : public juce::Button
{
public:
    TunerPowerButton();

    /** Renews the help text in the current language. */
    void refreshLanguage();

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerPowerButton)
};
