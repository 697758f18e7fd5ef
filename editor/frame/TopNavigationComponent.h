#pragma once

#include "editor/kit/CachedPaintLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TovakAudioProcessor;

/** The header strip: logo, subtitle, byline, a one-line information strip
    with the sample rate, and the caption of the right-hand control group.
    The editor lays the mode buttons and the header controls over it; the
    bar itself has no controls. Its help text is the product overview. */
class TopNavigationComponent : public juce::Component,
                               public juce::SettableTooltipClient
{
public:
    explicit TopNavigationComponent (TovakAudioProcessor& processor);
    ~TopNavigationComponent() override;

    /** Renews the help text in the current language and repaints the bar. */
    void refreshLanguage();

    void paint (juce::Graphics& g) override;

    /** The information strip for a sample rate (0 or less: audio offline), in the current language. */
    static juce::String informationStripText (double sampleRate);

    /** The overview help text in the current language. */
    static juce::String overviewHelpText();

private:
    TovakAudioProcessor& audioProcessor;

    CachedPaintLayer cardLayer;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopNavigationComponent)
};
