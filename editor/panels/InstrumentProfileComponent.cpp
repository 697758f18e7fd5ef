/*
 * Draws the telemetry panel from five measurements held by the processor and keeps partial
 * repaints consistent with the rest of the screen. refresh() reads the measurements on each tick,
 * compares what each row would draw against the readings that row last showed, and repaints only
 * the rows that differ, or the whole panel when the learned flag flips. paint() lays out the rows
 * and stores their integer bounds in rowBounds, which refresh() and helpTextAt() rely on. It draws
 * the unchanging labels, bar tracks and rules through the cached card layer, then the values and
 * bar fills of the rows that the clip region touches.
 */
#include "editor/panels/InstrumentProfileComponent.h"

#include "editor/kit/DrawingKit.h"
#include "editor/kit/FontCompat.h"
#include "editor/kit/SoftwareRenderer.h"
#include "editor/texts/HelpTexts.h"
#include "editor/texts/UiLanguage.h"
#include "engine/dsp/FloatCompare.h"
#include "engine/processor/TovakAudioProcessor.h"

#include <algorithm>

namespace
{
// The panel's shapes are small against its repaints: their edge tables
// are built over their own bounds.
using softwarerenderer::fillRoundedRectangleTight;

// juce::String with a decimal-place count formats to one decimal, so -12.34f becomes "-12.3".
juce::String withOneDecimal (float value)
{
    return juce::String ((double) value, 1);
}

// Paired with the Portuguese entry below; panelHelpText() lets composeHelpText choose between
// them, so both must describe the same panel.
const HelpEntry panelHelpEnglish {
    "INSTRUMENT PROFILE / Telemetry",
    "Summarises level, dynamics, noise, tracking stability and detected note.",
    "Explains how octaver, tracked synth and DORIEL are likely to respond.",
    "Set INPUT first, then use LEARN TONE for a reliable profile."
};

const HelpEntry panelHelpPortuguese {
    "INSTRUMENT PROFILE / Telemetria",
    "Resume nível, dinâmica, ruído, estabilidade do rastreamento e nota detectada. O LEARN TONE transforma essas leituras em um perfil persistente.",
    "Ajuda a explicar por que o octaver, o synth rastreado ou a DORIEL respondem da maneira observada.",
    "Passe o cursor sobre cada leitura. Para obter um perfil confiável, ajuste INPUT antes de iniciar a janela de aprendizado de 30 segundos."
};
} // namespace

InstrumentProfileComponent::InstrumentProfileComponent (TovakAudioProcessor& p) : audioProcessor (p)
{
    // Declared non-opaque, so JUCE paints whatever lies behind the panel before each paint,
    // including the small per-row repaints.
    setOpaque (false);
}

InstrumentProfileComponent::~InstrumentProfileComponent() = default;

//==============================================================================
juce::String InstrumentProfileComponent::rowLabel (int row)
{
    // Any index outside 0..3, negative ones included, falls through to the detected-note label.
    switch (row)
    {
        case 0:  return pickLanguageText ("INPUT LEVEL", "NÍVEL DE ENTRADA");
        case 1:  return pickLanguageText ("DYNAMIC RANGE", "FAIXA DINÂMICA");
        case 2:  return pickLanguageText ("NOISE FLOOR", "PISO DE RUÍDO");
        case 3:  return pickLanguageText ("TRACKING STABILITY", "ESTABILIDADE DO RASTREAMENTO");
        default: return pickLanguageText ("DETECTED NOTE", "NOTA DETECTADA");
    }
}

juce::String InstrumentProfileComponent::rowValueText (int row, const Readings& r)
{
    // One activity check on the input level gates both the stability and the note rows, so with no
    // signal they show "--" or the waiting word instead of stale values.
    const auto active = isInputLevelActive (r.inputLevelDb);

    switch (row)
    {
        case 0:  return withOneDecimal (r.inputLevelDb) + " dB";
        case 1:  return withOneDecimal (r.dynamicRangeDb) + " dB";
        case 2:  return withOneDecimal (r.noiseFloorDb) + " dB";
        case 3:  return active ? withOneDecimal (r.trackingStability) + "%" : juce::String ("--");
        default: break;
    }

    // With signal at 110 Hz the row reads the note name, two spaces, then "110.0 Hz". Without
    // signal the pitch is forced to 0, so any pitch at or below 20 Hz gives the waiting word.
    const auto hz = active ? r.detectedPitchHz : 0.0f;

    if (hz > 20.0f)
        return noteNameForFrequency (hz) + "  " + withOneDecimal (hz) + " Hz";

    return pickLanguageText ("WAITING", "AGUARDANDO");
}

float InstrumentProfileComponent::rowBarFraction (int row, const Readings& r)
{
    switch (row)
    {
        // Row 0 maps -90..-18 dB onto 0..1, so -54 dB gives 36/72 = 0.5. Row 1 maps 0..30 dB, so
        // 15 dB gives 0.5. Row 2 maps -90..-40 dB, so -65 dB gives 0.5. Every result is clamped to
        // 0..1.
        case 0:  return juce::jlimit (0.0f, 1.0f, (r.inputLevelDb + 90.0f) / 72.0f);
        case 1:  return juce::jlimit (0.0f, 1.0f, r.dynamicRangeDb / 30.0f);
        case 2:  return juce::jlimit (0.0f, 1.0f, (r.noiseFloorDb + 90.0f) / 50.0f);
        case 3:  return isInputLevelActive (r.inputLevelDb) ? juce::jlimit (0.0f, 1.0f, r.trackingStability / 100.0f) : 0.0f;
        default: return 0.0f;
    }
}

juce::String InstrumentProfileComponent::titleText (bool learned)
{
    if (learned)
        return pickLanguageText ("INSTRUMENT PROFILE / LEARNED", "PERFIL DO INSTRUMENTO / APRENDIDO");

    return pickLanguageText ("INSTRUMENT PROFILE", "PERFIL DO INSTRUMENTO");
}

juce::String InstrumentProfileComponent::panelHelpText()
{
    return composeHelpText (panelHelpEnglish, panelHelpPortuguese);
}

//==============================================================================
juce::String InstrumentProfileComponent::getTooltip()
{
    // The mouse position is taken relative to this panel, which is the space rowBounds uses.
    return helpTextAt (getMouseXYRelative());
}

juce::String InstrumentProfileComponent::helpTextAt (juce::Point<int> position) const
{
    // rowBounds comes from the last paint. Before the first paint every rectangle is empty and
    // contains nothing, so the panel-wide help is returned.
    for (size_t i = 0; i < rowBounds.size(); ++i)
        if (rowBounds[i].contains (position))
            return getAnalysisReadoutHelpText (i);

    return panelHelpText();
}

InstrumentProfileComponent::Readings InstrumentProfileComponent::readProcessor() const
{
    Readings r;
    // Each measurement is loaded on its own, so one Readings may combine values that were written
    // at different moments.
    r.inputLevelDb = audioProcessor.inputLevelDb.load();
    r.dynamicRangeDb = audioProcessor.dynamicRangeDb.load();
    r.noiseFloorDb = audioProcessor.noiseFloorDb.load();
    r.trackingStability = audioProcessor.trackingStability.load();
    r.detectedPitchHz = audioProcessor.detectedPitchHz.load();
    return r;
}

void InstrumentProfileComponent::refresh()
{
    const auto learned = audioProcessor.profileReady.load();
    const auto readings = readProcessor();

    // On the first refresh, or when the learned state changes, every row takes the same readings
    // and the whole panel repaints, because the title and card depend on the learned state. The
    // per-row comparison is skipped in that case.
    if (! refreshed || learned != shownLearned)
    {
        refreshed = true;
        shownLearned = learned;
        shownReadings.fill (readings);
        repaint();
        return;
    }

    // The comparison uses what would be drawn, not the raw floats. Moving from -20.04 to -20.01 dB
    // leaves the text at "-20.0 dB", but the bar fraction changes, so row 0 still repaints. For
    // the note row, the active flag matters because it picks the text colour.
    const auto rowChanged = [&] (int row)
    {
        const auto& shown = shownReadings[(size_t) row];
        return rowValueText (row, readings) != rowValueText (row, shown)
            || (row < numRows - 1 && ! float_compare::exactlyEqual (rowBarFraction (row, readings), rowBarFraction (row, shown)))
            || (row == numRows - 1 && isInputLevelActive (readings.inputLevelDb) != isInputLevelActive (shown.inputLevelDb));
    };

    // A row's drawing (text, bar and rule) stays inside its bounds grown by
    // one pixel; a repaint that reaches into a neighbour draws the
    // neighbour's own readings there, so the screen stays one picture.
    for (int i = 0; i < numRows; ++i)
    {
        if (rowChanged (i))
        {
            // Only changed rows take the new readings. Unchanged rows keep older ones, and paint
            // draws each row from its own snapshot.
            shownReadings[(size_t) i] = readings;
            repaint (rowBounds[(size_t) i].expanded (1));
        }
    }
}

void InstrumentProfileComponent::paint (juce::Graphics& g)
{
    const auto m = UiMetrics::forComponent (*this);
    const auto s = m.scale;
    const auto w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> bounds (0.0f, 0.0f, w, h);
    // Before the first refresh there is no stored learned state, so it is read live.
    const auto learned = refreshed ? shownLearned : audioProcessor.profileReady.load();

    const auto x0 = 15.0f * s;
    const auto cw = std::max (w - 30.0f * s, 0.0f);
    juce::Rectangle<float> content (x0, 15.0f * s, cw, std::max (h - 30.0f * s, 0.0f));
    content.removeFromTop (m.headerHeight + 5.0f * s);
    // After the margins, the header and this strip are removed, the remaining height is split
    // evenly over the five rows. For example, 150 px gives 30 px per row.
    content.removeFromBottom (75.0f * s); // the editor's LEARN button lies over this strip
    const auto rowHeight = content.getHeight() / (float) numRows;

    std::array<juce::Rectangle<float>, numRows> rows;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        // The min keeps the last row from asking for more than remains when float rounding leaves
        // content slightly short.
        rows[i] = content.removeFromTop (std::min (rowHeight, content.getHeight()));
        // Paint is where rowBounds is written, so refresh() and the tooltip lookup use the layout
        // of the most recent paint.
        rowBounds[i] = rows[i].toNearestInt();
    }

    // Each bar sits on its row's bottom edge in the right part of the content. With cw = 200 and s
    // = 1 it starts 114 px after x0, is 84 px wide and at most 2.4 px tall.
    const auto barOf = [&] (juce::Rectangle<float> row)
    {
        const auto barHeight = std::min (row.getHeight(), 2.4f * s);
        return juce::Rectangle<float> (x0 + 0.57f * cw, row.getBottom() - barHeight, std::max (0.43f * cw - 2.0f * s, 0.0f), barHeight);
    };

    // The labels, the bars' tracks and the rules change only with the size
    // and the language: they are kept with the card. (A rule crosses the
    // bottom row of its bar, both in the accent colour: the order of the two
    // gives the same pixels.)
    drawCachedPanelCardWithContent (cardLayer, g, bounds, m, Palette::accent, learned, 0.38f, titleText (learned),
                                    juce::String (UiLanguage), [&] (juce::Graphics& cg)
    {
        for (int i = 0; i < numRows; ++i)
        {
            const auto row = rows[(size_t) i];
            cg.setColour (Palette::dimText);
            cg.setFont (fontcompat::makeBoldFont (8.2f * s));
            cg.drawText (rowLabel (i), row, juce::Justification::centredLeft, true);

            if (i < numRows - 1)
            {
                cg.setColour (Palette::meterTrack.withAlpha (0.92f));
                fillRoundedRectangleTight (cg, barOf (row), 1.2f * s);
            }

            if (cw > 0.0f)
            {
                cg.setColour (Palette::accent.withAlpha ((juce::uint8) 24));
                // The rule is placed at the truncated integer bottom of the row, a single pixel
                // row that lies inside the row's bounds grown by one, so any repaint of the row
                // covers it.
                cg.fillRect (juce::Rectangle<float> (x0, (float) (int) row.getBottom(), cw, 1.0f));
            }
        }
    });

    // Before the first refresh one reading serves the whole paint.
    const auto current = readProcessor();

    for (int i = 0; i < numRows; ++i)
    {
        // A row's value and bar stay inside its bounds; only the rows under
        // the repainted region are drawn.
        if (! g.clipRegionIntersects (rowBounds[(size_t) i].expanded (1)))
            continue;

        const auto row = rows[(size_t) i];
        // After the first refresh each row draws from its own stored readings, which matches what
        // refresh() compared against.
        const auto& readings = refreshed ? shownReadings[(size_t) i] : current;
        const auto isNote = i == numRows - 1;

        g.setColour (isNote ? (isInputLevelActive (readings.inputLevelDb) ? Palette::hot : Palette::dimText) : Palette::primaryText);
        g.setFont (fontcompat::makeBoldFont ((isNote ? 11.5f : 9.6f) * s));
        // The value is fitted to one line and right-aligned inside the integer row bounds, so it
        // never spills into a neighbouring row.
        g.drawFittedText (rowValueText (i, readings), rowBounds[(size_t) i], juce::Justification::centredRight, 1);

        const auto bar = barOf (row);
        const auto fillWidth = std::max (bar.getWidth() * rowBarFraction (i, readings), 0.0f);

        if (! isNote && fillWidth > 0.0f)
        {
            // The gradient runs only across the filled width, from alpha 0.72 at the bar's start
            // to 0.22 at the fill's end. A short fill therefore fades over a short distance.
            g.setGradientFill (juce::ColourGradient (Palette::accent.withAlpha (0.72f), bar.getX(), bar.getY(),
                                                     Palette::accent.withAlpha (0.22f), bar.getX() + fillWidth, bar.getY(), false));
            fillRoundedRectangleTight (g, bar.withWidth (fillWidth), 1.2f * s);
        }
    }
}
