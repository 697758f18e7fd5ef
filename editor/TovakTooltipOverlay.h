#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The help bubble: a child of the editor that the editor's tick places and
    shows. It never takes the mouse; its drawing is the look-and-feel's
    tooltip drawing. */
class TovakTooltipOverlay : public juce::Component
{
public:
    TovakTooltipOverlay() = default;
    ~TovakTooltipOverlay() override = default;

    void paint (juce::Graphics& g) override;

    /** Hides the bubble and forgets its text. */
    void hideTip();

    /** The help text the bubble shows; empty while hidden. */
    juce::String tipText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovakTooltipOverlay)
};
