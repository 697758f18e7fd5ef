#pragma once

#include "editor/kit/CachedPaintLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A titled frame: a card with a header band, laid by the editor under the
    engine selector and the macro knobs. It has no controls. */
class PremiumSectionComponent : public juce::Component
{
public:
    PremiumSectionComponent (juce::String title, juce::Colour accent);

    void paint (juce::Graphics& g) override;

    /** Header text; the editor replaces it on a language change and repaints. */
    juce::String title;

private:
    juce::Colour accent;

    CachedPaintLayer cardLayer;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PremiumSectionComponent)
};
