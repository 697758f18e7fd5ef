#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Skeleton: the titled frame of the sound controls; its drawing comes with
// the panel's own work.
class PremiumSectionComponent : public juce::Component
{
public:
    PremiumSectionComponent (juce::String title, juce::Colour accent);

    /** Header text; the editor replaces it on a language change. */
    juce::String title;

private:
    juce::Colour accent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PremiumSectionComponent)
};
