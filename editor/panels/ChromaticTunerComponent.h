#pragma once

#include "editor/kit/CachedPaintLayer.h"

#include "editor/panels/TunerPowerButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TovakAudioProcessor;

/** What the tuner shows, worked out once per paint from the display switch,
    the input-activity test and the detected pitch. */
struct TunerReading
{
    bool displayOn = false;
    bool signal = false;        // display on and the input audible
    float frequencyHz = 0.0f;   // the detected pitch while there is a signal, else 0
    bool valid = false;         // a pitch above 20 Hz
    float cents = 0.0f;         // -50..+50 from the nearest note (A = 440 Hz), 0 when not valid
    bool inTune = false;        // valid and within 5 cents
};

/** The reading of a pitch in Hz, given whether the display is on and whether
    the input counts as active. */
TunerReading readTuner (bool displayOn, bool inputActive, float pitchHz);

/** "OFF", "--" or the note name with its octave (middle C is C3). */
juce::String tunerNoteText (const TunerReading& reading);

/** "DISPLAY", the frequency with one decimal and " Hz", or "NO SIGNAL"; in the current language. */
juce::String tunerFrequencyText (const TunerReading& reading);

/** "TRACKING REMAINS ACTIVE", the cents with one decimal and " cents", or "PLAY A NOTE"; in the current language. */
juce::String tunerCentsText (const TunerReading& reading);

/** The areas of the tuner's painting for a panel of a size at a scale. */
struct TunerLayout
{
    juce::Rectangle<float> noteRow;
    juce::Rectangle<float> frequencyRow;
    juce::Rectangle<float> labelRow;
    juce::Rectangle<float> meter;

    /** Vertical centre of the meter: the row of the centre line and the needle. */
    float meterCentreY() const noexcept { return meter.getY() + 0.5f * meter.getHeight(); }

    /** The x of a cents value -50..+50 on the meter (not clamped). */
    float meterX (float cents) const noexcept { return meter.getX() + (cents + 50.0f) * meter.getWidth() / 100.0f; }
};

TunerLayout layoutTuner (float width, float height, float scale);

/** The chromatic tuner: the nearest note, its frequency and a cents meter
    from -50 to +50 against A = 440 Hz, with a power button that hides the
    reading (the pitch tracking itself always runs). The button's state is the
    state property "uiTunerDisplayEnabled". */
class ChromaticTunerComponent : public juce::Component,
                                public juce::SettableTooltipClient
{
public:
    explicit ChromaticTunerComponent (TovakAudioProcessor& processor);

    /** Follows "uiTunerDisplayEnabled" when something else changed it (a
        preset, a restored project) and reads the processor: the parts whose
        picture changed (the note, the frequency, the needle, the cents) are
        repainted. From the first call on, paint draws the reading of the
        last call, so that a paint of any part matches the rest. */
    void syncFromState();

    /** Renews the help texts of the tuner and its power button in the
        current language and repaints. */
    void refreshLanguage();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Side of the power button for a scale, in pixels. */
    static int powerButtonSide (float scale);

private:
    bool isDisplayOn() const { return powerButton.getToggleState(); }
    /** The reading paint shows: the one of the last sync, or the processor's before the first. */
    TunerReading shownReading() const;
    void repaintChangedParts (const TunerReading& from, const TunerReading& to);
    void powerButtonClicked();

    TovakAudioProcessor& audioProcessor;
    TunerPowerButton powerButton;
    // What the last sync read: whether the input was active, and the pitch.
    bool synced = false;
    bool syncedInputActive = false;
    float syncedPitchHz = 0.0f;

    CachedPaintLayer cardLayer;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChromaticTunerComponent)
};
