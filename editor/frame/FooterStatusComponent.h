#pragma once

#include "editor/kit/CachedPaintLayer.h"
#include "engine/dsp/FloatCompare.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TovakAudioProcessor;

/** The strip along the bottom of the editor: the product mark, an
    analog-style VU meter of the input level and a status line with the sample
    rate and whether bass signal arrives. The editor refreshes it every tick;
    every paint reads the processor anew. */
class FooterStatusComponent : public juce::Component,
                              public juce::SettableTooltipClient
{
public:
    explicit FooterStatusComponent (TovakAudioProcessor& processor);
    ~FooterStatusComponent() override;

    void paint (juce::Graphics& g) override;

    /** Repaints the meter when its needle or readout moved since it was last
        painted, and the lamp and status line when they changed. Called by the
        editor on every tick. */
    void refresh();

    /** Renews the help text in the current language and repaints the strip. */
    void refreshLanguage();

    /** The needle position 0..1 of a level: -60 dBFS reads 0, +3 dBFS reads 1. */
    static float vuFraction (float levelDb);

    /** The fan angle of a needle position, from the positive x axis with y down:
        -2.42 at the left end, -0.72 at the right end. */
    static float vuAngle (float fraction);

    /** The needle turns hot above 0.86 of the scale. */
    static juce::Colour needleColour (float fraction);

    /** The level readout under the meter, e.g. "-12.5 dB". */
    static juce::String levelReadoutText (float levelDb);

    /** The status line for a sample rate (0 or less reads as 0.0 kHz) and an input level, in the current language. */
    static juce::String statusText (double sampleRate, float levelDb);

    /** The footer's help text in the current language. */
    static juce::String statusHelpText();

private:
    TovakAudioProcessor& audioProcessor;

    // Where the last paint put the meter and the lamp with the status line,
    // and what the screen shows there.
    juce::Rectangle<int> meterBounds, statusBounds;
    /** What the status line's text is made of (statusText). */
    struct StatusReading
    {
        double sampleRate = -1.0;
        bool active = false;
        int language = -1;

        bool operator!= (const StatusReading& other) const
        {
            return ! float_compare::exactlyEqual (sampleRate, other.sampleRate) || active != other.active || language != other.language;
        }
    };

    float paintedMeterLevelDb = 0.0f;
    StatusReading paintedStatusReading;
    bool paintedWhole = false;

    CachedPaintLayer cardLayer; // the card, the mark and the meter's title and arc
    CachedPaintLayer scaleLayer; // the meter's ticks and their labels
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterStatusComponent)
};
