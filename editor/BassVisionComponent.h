#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TovakAudioProcessor;

/** The tone analysis panel: five band rows and the live spectrum. */
class BassVisionComponent : public juce::Component
{
public:
    explicit BassVisionComponent (TovakAudioProcessor& processor);

    /** One display step; the editor's timer calls it about every 33 ms. */
    void updateFromProcessor();

    /** The round badge of an analysis band with its glyph: 0 sub (wave), 1 body
        (target), 2 low mid (bell), 3 presence (pulse), 4 and any other index
        air (sweeps). Sizes are multiples of scale. */
    static void drawBandIcon (juce::Graphics& g, juce::Rectangle<float> area, int band, juce::Colour colour, float scale);

private:
    TovakAudioProcessor& audioProcessor;
};
