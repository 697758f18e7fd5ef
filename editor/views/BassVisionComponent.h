#pragma once

#include "editor/kit/CachedPaintLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class TovakAudioProcessor;

/** The tone analysis panel: five band rows (glyph, name, range, segment meter
    with a falling peak, level word and dB value) over the live spectrum.
    It only shows the processor's analysis and changes nothing in the sound. */
class BassVisionComponent : public juce::Component,
                            public juce::TooltipClient
{
public:
    static constexpr int numBands = 5;
    static constexpr int numSpectrumPoints = 64;

    explicit BassVisionComponent (TovakAudioProcessor& processor);

    /** One display step; the editor's timer calls it about every 33 ms. The
        levels move 0.24 and the spectrum 0.3 of the way to the live values;
        a peak falls 0.0055 per step and never lies below its level. Only the
        parts of the rows (badge, value, meter, peak line) and the spectrum
        whose picture moved are repainted. */
    void updateFromProcessor();

    void paint (juce::Graphics& g) override;

    /** The help text of the row or the spectrum under the mouse, else of the panel. */
    juce::String getTooltip() override;

    /** The help text for a point in local coordinates. */
    juce::String getTooltipAt (juce::Point<int> position) const;

    /** A band level 0..1 as dB on the panel's scale (level x 60 - 72), one decimal: "-42.0 dB". */
    static juce::String levelDecibelText (float level);

    /** The round badge of an analysis band with its glyph: 0 sub (wave), 1 body
        (target), 2 low mid (bell), 3 presence (pulse), 4 and any other index
        air (sweeps). Sizes are multiples of scale. */
    static void drawBandIcon (juce::Graphics& g, juce::Rectangle<float> area, int band, juce::Colour colour, float scale);

private:
    friend struct BassVisionTestAccess;

    /** The fixed parts of a row (background, glyph, name, range) and its moving parts (badge, value, meter, peak). */
    void paintRowBackground (juce::Graphics& g, juce::Rectangle<float> row, int band, float s);
    void paintRowLevels (juce::Graphics& g, juce::Rectangle<float> row, int band, float s);
    /** The spectrum box with its grid, and the curve with the waiting lines and axis labels. */
    void paintSpectrumBackground (juce::Graphics& g, juce::Rectangle<float> box, float s);
    void paintSpectrum (juce::Graphics& g, juce::Rectangle<float> box, float s);
    static juce::Rectangle<float> spectrumPlot (juce::Rectangle<float> box, float s);

    /** What a row's moving parts show: texts, lit segments, colour and peak line. */
    struct RowPicture
    {
        juce::String word, decibels;
        int lit = -1, peakX = -1;
        bool hot = false;

        bool operator== (const RowPicture& other) const
        {
            return word == other.word && decibels == other.decibels && lit == other.lit && peakX == other.peakX && hot == other.hot;
        }
    };

    /** Where a row's moving parts lie as the last paint laid them out, in
        whole pixels covering all their drawing: the level badge, the dB
        value, the meter (with its glow) and the peak line at an x. */
    struct RowAreas
    {
        juce::Rectangle<int> badge, value, meter;
        juce::Rectangle<float> meterBox;
        int segments = 0;

        juce::Rectangle<int> peakLine (int x) const;
    };

    RowPicture rowPicture (int band) const;
    void repaintWhatMoved();
    void repaintRowChanges (int band, const RowPicture& from, const RowPicture& to);

    TovakAudioProcessor& audioProcessor;
    std::array<float, numBands> bandLevels {};
    std::array<float, numBands> bandPeaks {};
    std::array<float, numSpectrumPoints> spectrum {};
    std::array<juce::Rectangle<int>, numBands> rowBounds {};
    juce::Rectangle<int> spectrumBounds;
    // The rows' geometry of the last paint, and what the last repaints showed.
    std::array<RowAreas, numBands> rowAreas {};
    float spectrumPlotHeight = 0.0f;
    std::array<RowPicture, numBands> shownRows {};
    std::array<float, numSpectrumPoints> shownSpectrum {};
    bool shownActive = false;
    bool shown = false;
    juce::Path curve;     // the spectrum line, rebuilt at each paint
    juce::Path curveFill; // the same line closed along the bottom
    CachedPaintLayer background; // card, row backgrounds, spectrum box

    /** A row's meter pictures for the last few keys (counts of lit segments,
        colours): a level going up and down across a few segments draws them
        back instead of painting them again. */
    struct MeterImages
    {
        /** The layer kept for the key, else the one least recently used. */
        CachedPaintLayer& forKey (const juce::String& key);

        std::array<CachedPaintLayer, 6> layers;
        std::array<juce::String, 6> keys;
        std::array<juce::uint32, 6> lastUse {};
        juce::uint32 uses = 0;
    };

    std::array<MeterImages, numBands> meterImages;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BassVisionComponent)
};
