/*
 * Turns the processor's detected pitch and input activity into a TunerReading, and from that
 * reading into a note name, a frequency, a cents value and a needle on a -50..+50 meter. readTuner
 * does the maths. The three text functions and the colour helpers depend only on a reading.
 * layoutTuner gives the areas that both paint and repaintChangedParts use, so both agree on where
 * each part lies. syncFromState stores one input/pitch sample per call, paint draws that stored
 * sample, and repaintChangedParts compares the readings before and after a sync to repaint only
 * the parts that differ. The power button's toggle is mirrored into the state property
 * uiTunerDisplayEnabled in both directions.
 */
#include "editor/panels/ChromaticTunerComponent.h"

#include "editor/kit/DrawingKit.h"
#include "editor/kit/FontCompat.h"
#include "editor/kit/Palette.h"
#include "editor/kit/SoftwareRenderer.h"
#include "editor/kit/UiMetrics.h"
#include "editor/texts/HelpTexts.h"
#include "editor/texts/UiLanguage.h"
#include "engine/processor/TovakAudioProcessor.h"
#include "engine/state/StateKeys.h"

#include <algorithm>
#include <cmath>

namespace
{
const HelpEntry tunerHelpEnglish {
    "CHROMATIC TUNER / A = 440 Hz",
    "Compares detected pitch with the nearest note and shows cents from -50 to +50.",
    "The centre is in tune; magenta shows flat or sharp.",
    "Play one string and let it sustain. The power button hides only the display."
};

const HelpEntry tunerHelpPortuguese {
    "CHROMATIC TUNER / Lá = 440 Hz",
    "Compara a frequência detectada com a nota cromática mais próxima e mostra o desvio de -50 a +50 cents.",
    "O centro em ciano, dentro de aproximadamente 5 cents, indica que a nota está afinada. "
    "O magenta mostra se a nota está abaixo ou acima da afinação.",
    "Toque uma corda de cada vez e deixe a nota sustentar. "
    "O botão liga/desliga apaga apenas o visor, não o rastreamento usado pelo processamento."
};

using softwarerenderer::fillEllipseTight;

// Rounds x, y, width and height each on its own, so the right edge is the rounded x plus the
// rounded width. Paint and the repaint areas both go through it, so their integer boxes match.
juce::Rectangle<int> roundedRectangle (juce::Rectangle<float> r)
{
    return { roundHalfEven (r.getX()), roundHalfEven (r.getY()), roundHalfEven (r.getWidth()), roundHalfEven (r.getHeight()) };
}
} // namespace

//==============================================================================
TunerReading readTuner (bool displayOn, bool inputActive, float pitchHz)
{
    TunerReading reading;
    reading.displayOn = displayOn;
    // With the display off there is no signal, so the frequency is 0 and the reading is never
    // valid, whatever the processor detects.
    reading.signal = displayOn && inputActive;
    reading.frequencyHz = reading.signal ? pitchHz : 0.0f;
    // The bound is strict, so exactly 20 Hz is not valid. NaN fails the comparison and infinity
    // fails isfinite.
    reading.valid = reading.frequencyHz > 20.0f && std::isfinite (reading.frequencyHz);

    if (reading.valid)
    {
        // Fractional MIDI note number with A = 440 Hz as note 69. Example: 445 Hz gives 12 × log2
        // (1.01136) + 69 ≈ 69.196.
        const auto note = 12.0f * std::log2 (reading.frequencyHz / 440.0f) + 69.0f;
        // The distance to the nearest whole note in hundredths: 69.196 rounds to 69, giving about
        // +19.6 cents, which is not in tune. The difference lies in -0.5..+0.5, so cents stay
        // within -50..+50; a note of exactly 69.5 rounds to 70 and reads -50.
        reading.cents = (note - std::round (note)) * 100.0f;
        reading.inTune = std::abs (reading.cents) < 5.0f;
    }

    return reading;
}

juce::String tunerNoteText (const TunerReading& reading)
{
    // The display switch is tested first, then validity. The frequency and cents texts test in the
    // same order, so all three describe the same state.
    if (! reading.displayOn)
        return "OFF";

    if (! reading.valid)
        return "--";

    return noteNameForFrequency (reading.frequencyHz);
}

juce::String tunerFrequencyText (const TunerReading& reading)
{
    if (! reading.displayOn)
        return pickLanguageText ("DISPLAY", "VISOR");

    if (reading.valid)
        return juce::String (reading.frequencyHz, 1) + " Hz";

    return pickLanguageText ("NO SIGNAL", "SEM SINAL");
}

juce::String tunerCentsText (const TunerReading& reading)
{
    if (! reading.displayOn)
        return pickLanguageText ("TRACKING REMAINS ACTIVE", "RASTREAMENTO CONTINUA ATIVO");

    if (reading.valid)
        return juce::String (reading.cents, 1) + " cents";

    return pickLanguageText ("PLAY A NOTE", "TOQUE UMA NOTA");
}

TunerLayout layoutTuner (float width, float height, float s)
{
    // A 12 s margin on every side, clamped so a panel smaller than 24 s gets an empty area rather
    // than a negative size.
    auto area = juce::Rectangle<float> (12.0f * s, 12.0f * s, std::max (0.0f, width - 24.0f * s), std::max (0.0f, height - 24.0f * s));
    area.removeFromRight (std::min (area.getWidth(), 34.0f * s)); // the power button's corner

    auto meterArea = area;
    // The left 30 % is the note column. Example at s = 1 for a 200 × 100 panel: the area (12, 12,
    // 176, 76) loses 34 on the right and is 142 wide, the column is 42.6 wide and the meter area
    // starts at x 54.6.
    auto noteColumn = meterArea.removeFromLeft (std::min (area.getWidth(), 0.3f * area.getWidth()));

    TunerLayout layout;
    // The upper 63 % is for the note and the rest for the frequency: 47.88 and 28.12 of 76 in the
    // example.
    layout.noteRow = noteColumn.removeFromTop (0.63f * noteColumn.getHeight());
    layout.frequencyRow = noteColumn;

    auto scaleArea = meterArea.reduced (5.0f * s);
    // The labels take the top 10 s of the inset meter area and the meter starts 8 s down, so the
    // two share 2 s. In the example the meter is (59.6, 25, 89.4, 58).
    layout.labelRow = scaleArea.withHeight (std::min (scaleArea.getHeight(), 10.0f * s));
    layout.meter = scaleArea.withTrimmedTop (std::min (scaleArea.getHeight(), 8.0f * s));
    return layout;
}

//==============================================================================
ChromaticTunerComponent::ChromaticTunerComponent (TovakAudioProcessor& p) : audioProcessor (p)
{
    setOpaque (false);
    setTooltip (composeHelpText (tunerHelpEnglish, tunerHelpPortuguese));

    // The property defaults to true, so a state without it shows the display on. The toggle is set
    // without notification, and onClick is attached afterwards, so construction writes nothing
    // back.
    const auto stored = audioProcessor.getValueTreeState().state.getProperty (StateKeys::uiTunerDisplayEnabled, true);
    powerButton.setToggleState ((bool) stored, juce::dontSendNotification);
    powerButton.onClick = [this] { powerButtonClicked(); };
    addAndMakeVisible (powerButton);
}

void ChromaticTunerComponent::powerButtonClicked()
{
    // The button has already flipped its state; the tree tells its listeners
    // only when the value really changed.
    audioProcessor.getValueTreeState().state.setProperty (StateKeys::uiTunerDisplayEnabled, powerButton.getToggleState(), nullptr);
    // Tells the host that state outside the parameters changed, since the display switch is not a
    // parameter.
    audioProcessor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
    // The whole panel is repainted because the switch changes the card's accent and every text.
    repaint();
}

void ChromaticTunerComponent::refreshLanguage()
{
    setTooltip (composeHelpText (tunerHelpEnglish, tunerHelpPortuguese));
    powerButton.refreshLanguage();
    repaint();
}

void ChromaticTunerComponent::syncFromState()
{
    // The current toggle is the default, so a state without the property leaves the button as it
    // is.
    const auto stored = (bool) audioProcessor.getValueTreeState().state.getProperty (StateKeys::uiTunerDisplayEnabled,
                                                                                    powerButton.getToggleState());

    if (stored != powerButton.getToggleState())
    {
        // The toggle is set before the before-reading below is taken, so the part comparison sees
        // only the new pitch. The switch itself is covered by this full repaint.
        powerButton.setToggleState (stored, juce::dontSendNotification);
        repaint();
    }

    // Taken before the stored sample is replaced. Before the first sync it comes from the live
    // processor values, afterwards from the previous sync.
    const auto before = shownReading();
    const auto wasSynced = synced;
    synced = true;
    syncedInputActive = isInputActive (audioProcessor);
    syncedPitchHz = audioProcessor.detectedPitchHz.load();

    // The first sync repaints everything, since earlier paints drew live values that may differ
    // from what shownReading now returns.
    if (! wasSynced)
        repaint();
    else
        repaintChangedParts (before, shownReading());
}

TunerReading ChromaticTunerComponent::shownReading() const
{
    if (! synced)
        return readTuner (isDisplayOn(), isInputActive (audioProcessor), audioProcessor.detectedPitchHz.load());

    return readTuner (isDisplayOn(), syncedInputActive, syncedPitchHz);
}

namespace
{
juce::Colour noteColour (const TunerReading& r)
{
    // Dim when off, accent within 5 cents, and primary text otherwise, which includes the "--" of
    // a reading that is not valid.
    return ! r.displayOn ? Palette::dimText : (r.inTune ? Palette::accent : Palette::primaryText);
}

/** The needle's colour, also the colour of the cents while the reading is valid. */
juce::Colour readingColour (const TunerReading& r)
{
    return r.inTune ? Palette::accent : Palette::hot;
}

juce::Colour centsColour (const TunerReading& r)
{
    return r.valid ? readingColour (r) : Palette::dimText;
}

juce::Rectangle<float> needleArea (const TunerLayout& layout, const TunerReading& r, float s)
{
    const auto diameter = 6.0f * s;
    // The clamp keeps the dot on the meter for any cents value. Example: meter x 59.6, width 89.4
    // and +19.6 cents put the centre at 59.6 + 69.6 × 0.894 ≈ 121.8.
    return juce::Rectangle<float> (diameter, diameter).withCentre ({ layout.meterX (juce::jlimit (-50.0f, 50.0f, r.cents)),
                                                                     layout.meterCentreY() });
}

/** The strip along the meter's bottom where the cents stand (bottom-justified, 7.2 s high). */
juce::Rectangle<int> centsArea (const TunerLayout& layout, float s)
{
    const auto meter = roundedRectangle (layout.meter);
    // The strip reaches ceil (11 s) pixels up from the meter's rounded bottom, never above its
    // top, and is one pixel larger on each side.
    return meter.withTop (std::max (meter.getY(), meter.getBottom() - (int) std::ceil (11.0f * s))).expanded (1);
}
} // namespace

void ChromaticTunerComponent::repaintChangedParts (const TunerReading& from, const TunerReading& to)
{
    // Without a pitch the picture follows the display switch alone, whose
    // change repaints the whole tuner: a silent input builds no texts here.
    if (! from.valid && ! to.valid)
        return;

    // The power button, the scale and its labels never change here: while a
    // note sounds, the frequency, the needle and the cents move on every tick.
    const auto s = UiMetrics::forComponent (*this).scale;
    const auto layout = layoutTuner ((float) getWidth(), (float) getHeight(), s);

    // Both text and colour are compared, because crossing the 5-cent bound recolours the same note
    // name.
    if (tunerNoteText (from) != tunerNoteText (to) || noteColour (from) != noteColour (to))
    {
        // The note stands on the bottom of its row, 24 s high: in a lower row it reaches above it.
        const auto& row = layout.noteRow;
        // In the example the row is 47.88 high, more than 24, so the area stays the row. Only a
        // row shorter than 24 s is extended upward.
        repaint (roundedRectangle (row.withTop (std::min (row.getY(), row.getBottom() - 24.0f * s))).expanded (2));
    }

    if (tunerFrequencyText (from) != tunerFrequencyText (to))
        repaint (roundedRectangle (layout.frequencyRow).expanded (2));

    // Both the old and the new dot are repainted, so the old one is erased. A reading that is not
    // valid draws no dot and needs no area.
    if (from.valid != to.valid || from.inTune != to.inTune || needleArea (layout, from, s) != needleArea (layout, to, s))
        for (const auto* r : { &from, &to })
            if (r->valid)
                repaint (needleArea (layout, *r, s).getSmallestIntegerContainer().expanded (1));

    if (tunerCentsText (from) != tunerCentsText (to) || centsColour (from) != centsColour (to))
        repaint (centsArea (layout, s));
}

int ChromaticTunerComponent::powerButtonSide (float scale)
{
    // 25 s held within 22..28 pixels: scale 1 gives 25, 0.8 gives 22 and 1.2 gives 28.
    return roundHalfEven (juce::jlimit (22.0f, 28.0f, 25.0f * scale));
}

void ChromaticTunerComponent::resized()
{
    const auto s = UiMetrics::forComponent (*this).scale;
    const auto side = powerButtonSide (s);
    // Top-right corner, 9 s from the right edge and 8 s from the top. layoutTuner keeps 34 s of
    // the right side free for it.
    powerButton.setBounds (getWidth() - roundHalfEven (9.0f * s) - side, roundHalfEven (8.0f * s), side, side);
}

void ChromaticTunerComponent::paint (juce::Graphics& g)
{
    const auto metrics = UiMetrics::forComponent (*this);
    const auto s = metrics.scale;
    const auto on = isDisplayOn();
    const auto reading = shownReading();

    // The card's accent follows the display switch.
    drawCachedPanelCard (cardLayer, g, getLocalBounds().toFloat(), metrics, on ? Palette::accent : Palette::dimText, on, 0.25f);

    const auto layout = layoutTuner ((float) getWidth(), (float) getHeight(), s);

    // Note
    g.setColour (noteColour (reading));
    g.setFont (fontcompat::makeBoldFont (24.0f * s));
    // Bottom-justified in its row, which is why repaintChangedParts extends short rows upward by
    // 24 s.
    g.drawText (tunerNoteText (reading), layout.noteRow, juce::Justification::centredBottom, true);

    // Frequency
    g.setColour (Palette::dimText);
    g.setFont (fontcompat::makeBoldFont (7.2f * s));
    // One line, squeezed horizontally to no less than 78 %.
    g.drawFittedText (tunerFrequencyText (reading), roundedRectangle (layout.frequencyRow),
                      juce::Justification::centredTop, 1, 0.78f);

    // Scale labels, the same in both languages
    g.setColour (Palette::dimText.withMultipliedAlpha (on ? 1.0f : 0.42f));
    g.setFont (fontcompat::makeBoldFont (6.4f * s));
    g.drawText ("-50", layout.labelRow, juce::Justification::topLeft, true);
    g.drawText ("A = 440 Hz", layout.labelRow, juce::Justification::centredTop, true);
    g.drawText ("+50", layout.labelRow, juce::Justification::topRight, true);

    // Meter: centre line, ticks at -50, -25, 0, +25 and +50 cents, needle
    const auto& meter = layout.meter;
    const auto cy = layout.meterCentreY();

    g.setColour (Palette::muted.withAlpha (on ? 0.34f : 0.12f));
    // The y is truncated to a whole pixel so the 1-pixel line falls on a single row.
    g.fillRect (juce::Rectangle<float> (meter.getX(), (float) (int) cy, meter.getWidth(), 1.0f));

    for (int tick = -2; tick <= 2; ++tick)
    {
        const auto centre = tick == 0;
        const auto length = (centre ? 11.0f : 5.0f) * s;

        if (on)
            g.setColour (centre ? Palette::accent : Palette::dimText.withAlpha ((juce::uint8) 0x73));
        else
            g.setColour (Palette::dimText.withAlpha ((juce::uint8) 0x29));

        // Ticks -2..2 stand at -50, -25, 0, +25 and +50 cents. Each is centred on the line, 2 × 11
        // s tall at the centre and 2 × 5 s elsewhere, with its x truncated to a whole pixel.
        g.fillRect (juce::Rectangle<float> ((float) (int) layout.meterX (25.0f * (float) tick), cy - length, 1.0f, 2.0f * length));
    }

    if (reading.valid)
    {
        g.setColour (readingColour (reading));
        fillEllipseTight (g, needleArea (layout, reading, s));
    }

    // Cents
    g.setColour (centsColour (reading));
    g.setFont (fontcompat::makeBoldFont (7.2f * s));
    // Drawn in the whole rounded meter but bottom-justified, so it lands in the strip that
    // centsArea repaints.
    g.drawFittedText (tunerCentsText (reading), roundedRectangle (meter), juce::Justification::centredBottom, 1, 0.7f);
}
