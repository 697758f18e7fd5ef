#pragma once

#include "editor/kit/CachedPaintLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class TovakAudioProcessor;

/** The telemetry panel: five live readouts of the input (level, dynamic
    range, noise floor, tracking stability, detected note), four with a small
    bar, and a title and card that show whether a learned profile exists. The
    editor refreshes it on every tick and lays its LEARN button over the free
    strip at the bottom. Each row has its own help text. */
class InstrumentProfileComponent : public juce::Component,
                                   public juce::TooltipClient
{
public:
    static constexpr int numRows = 5;

    /** One reading of the processor's measurements. */
    struct Readings
    {
        float inputLevelDb = -90.0f;
        float dynamicRangeDb = 0.0f;
        float noiseFloorDb = -90.0f;
        float trackingStability = 0.0f; // percent 0..100
        float detectedPitchHz = 0.0f;   // 0 when no pitch
    };

    explicit InstrumentProfileComponent (TovakAudioProcessor& processor);
    ~InstrumentProfileComponent() override;

    void paint (juce::Graphics& g) override;

    /** Reads the processor and repaints the rows whose text or bar changed
        since the last refresh, or the whole panel when the learned profile
        came or went. Called by the editor on every tick; from the first
        call on, paint draws the readings of the last refresh, so that a
        paint of any part of the panel matches what the rest of it shows. */
    void refresh();

    /** The help text of the row under the mouse, else the panel's; in the current language. */
    juce::String getTooltip() override;

    /** The help text at a position relative to the panel, from the rows of the last paint. */
    juce::String helpTextAt (juce::Point<int> position) const;

    /** The row rectangles of the last paint (empty before the first). */
    const std::array<juce::Rectangle<int>, numRows>& getRowBounds() const noexcept { return rowBounds; }

    /** Row label 0..4 in the current language. */
    static juce::String rowLabel (int row);

    /** Row value text 0..4: levels in dB with one decimal, stability in percent
        or "--" without signal, the note and frequency or the waiting word. */
    static juce::String rowValueText (int row, const Readings& readings);

    /** Bar fraction 0..1 of rows 0..3 (row 4 has no bar). */
    static float rowBarFraction (int row, const Readings& readings);

    /** The panel title in the current language. */
    static juce::String titleText (bool learned);

    /** The help text of the panel outside the rows, in the current language. */
    static juce::String panelHelpText();

private:
    Readings readProcessor() const;

    TovakAudioProcessor& audioProcessor;
    std::array<juce::Rectangle<int>, numRows> rowBounds {};
    // What the rows show once the editor refreshes the panel: the readings
    // each row took at the refresh that last changed it, and the learned state.
    std::array<Readings, numRows> shownReadings {};
    bool shownLearned = false;
    bool refreshed = false;

    CachedPaintLayer cardLayer;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentProfileComponent)
};
