/*
 * Draws a live analysis panel: five band rows, each with a glyph, a name, a range, a level badge,
 * a dB value, a segment meter and a decaying peak line, above a smoothed spectrum curve.
 * updateFromProcessor loads the processor's band levels and spectrum bins, smooths them and calls
 * repaintWhatMoved. That method compares each row's RowPicture and the curve with what was last
 * shown and repaints only the changed rectangles. paint lays out the rows and the spectrum box and
 * records their rectangles for the repaint logic and the tooltips. It draws the parts that depend
 * on size and language through a cached layer, then the moving parts over them.
 */
#include "editor/views/BassVisionComponent.h"

#include "editor/kit/DrawingKit.h"
#include "editor/kit/FontCompat.h"
#include "editor/kit/SoftwareRenderer.h"
#include "editor/kit/MeterDrawing.h"
#include "editor/kit/Palette.h"
#include "editor/kit/UiMetrics.h"
#include "editor/texts/HelpTexts.h"
#include "editor/texts/UiLanguage.h"
#include "engine/processor/TovakAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// The panel's shapes are small against its repaints: their edge tables
// are built over their own bounds.
using softwarerenderer::drawLineTight;
using softwarerenderer::drawRoundedRectangleTight;
using softwarerenderer::fillPathTight;
using softwarerenderer::fillRoundedRectangleTight;
using softwarerenderer::strokePathTight;

// The fixed labels of one band row: its name in both languages, a frequency range drawn the same
// in every language, and the colour used for its glyph, gradient and edge line.
struct BandRow
{
    const char* english;
    const char* portuguese;
    const char* range;
    juce::Colour colour;
};

// Indexed by band, so row k shows the processor's liveBands[k] and the tooltip
// getAnalysisBandHelpText(k). The array holds exactly numBands rows, SUB first.
const BandRow bandRows[BassVisionComponent::numBands] {
    { "SUB", "SUBGRAVE", "25-80 Hz", juce::Colour (0xff35d8b8) },
    { "BODY", "CORPO", "80-180 Hz", Palette::accent },
    { "LOW MID", "MÉDIO-GRAVE", "180-600 Hz", juce::Colour (0xff65e4c8) },
    { "PRESENCE", "PRESENÇA", "600 Hz-2.5 kHz", juce::Colour (0xff5fddea) },
    { "AIR", "AR", "2.5-8 kHz", juce::Colour (0xff8bddeb) },
};

// Tooltip for any point over the panel outside the rows and the spectrum box; the spectrum pair
// below covers the spectrum box.
const HelpEntry panelEnglish {
    "BASS VISION / Live analysis",
    "Splits the bass into five musical regions and shows their relative energy. It does not change the audio.",
    "Reveals sub, body, low-mid, presence and air balance.",
    "Play the groove and hover each row to understand its role."
};

const HelpEntry panelPortuguese {
    "BASS VISION / Análise em tempo real",
    "Divide o baixo em cinco regiões musicais e mostra a energia relativa em tempo real. Não é um EQ e não altera o áudio.",
    "Revela onde o instrumento concentra peso, corpo, madeira, definição e ar; os estados SOFT, BALANCED, STRONG e HOT são guias visuais.",
    "Toque o groove real e compare as regiões. Passe o cursor sobre cada linha para entender o que ela representa."
};

const HelpEntry spectrumEnglish {
    "SPECTRUM / Continuous map",
    "Shows energy from roughly 20 Hz to 20 kHz beneath the five musical regions.",
    "Peaks reveal fundamentals, harmonics and noise; the curve is not EQ gain.",
    "Use it to confirm what you hear, not to chase a pretty curve."
};

const HelpEntry spectrumPortuguese {
    "SPECTRUM / Mapa contínuo",
    "Mostra a distribuição completa de energia, aproximadamente de 20 Hz a 20 kHz, abaixo das cinco regiões musicais.",
    "Os picos revelam fundamentais, harmônicos e ruído; a curva é suavizada para facilitar a leitura e não representa o ganho do EQ.",
    "Use para confirmar o que você ouve, não para perseguir uma curva bonita. Se não houver sinal, verifique a interface e o canal de entrada."
};
} // namespace

BassVisionComponent::BassVisionComponent (TovakAudioProcessor& p) : audioProcessor (p)
{
    // Marked not opaque, so JUCE draws whatever lies behind the component first; the component
    // does not claim to cover every pixel.
    setOpaque (false);
    // Leaves room for every spectrum point plus the closing segments, so rebuilding the two paths
    // on each paint need not grow them. The fill gets more room for its two extra lines and its
    // close.
    curve.preallocateSpace (3 * numSpectrumPoints + 8);
    curveFill.preallocateSpace (3 * numSpectrumPoints + 16);
}

void BassVisionComponent::updateFromProcessor()
{
    // Exponential smoothing toward the processor's level: a jump from 0 to 1 reads 0.24 after one
    // call and 0.4224 after two. The peak falls 0.0055 per call but never below the level, so a
    // peak at 1 over silence takes about 182 calls to reach 0.
    for (size_t k = 0; k < bandLevels.size(); ++k)
    {
        const auto live = audioProcessor.liveBands[k].load();
        bandLevels[k] += (live - bandLevels[k]) * 0.24f;
        bandPeaks[k] = std::max (bandPeaks[k] - 0.0055f, bandLevels[k]);
    }

    // The spectrum is smoothed the same way, a little faster, taking 0.3 of the gap per call.
    for (size_t i = 0; i < spectrum.size(); ++i)
        spectrum[i] += (audioProcessor.spectrumBins[i].load() - spectrum[i]) * 0.3f;

    // Repaint decisions follow the smoothed values, not the raw ones.
    repaintWhatMoved();
}

// Reduces a row to the values that decide its repaints. Example: a level of 0.5 with 20 segments
// lights nearbyint(10.0) = 10 segments, and a peak of 0.5 over a meter at x 100 that is 200 wide
// gives peakX 200. A level above 0.84 makes the row hot. rowAreas comes from the last paint, so
// the meter geometry is the one last drawn.
BassVisionComponent::RowPicture BassVisionComponent::rowPicture (int band) const
{
    const auto level = bandLevels[(size_t) band];
    const auto& areas = rowAreas[(size_t) band];
    const auto& meter = areas.meterBox;
    return { levelWord (level), levelDecibelText (level),
             (int) std::nearbyint (juce::jlimit (0.0f, 1.0f, level) * (float) areas.segments),
             (int) (meter.getX() + meter.getWidth() * bandPeaks[(size_t) band]), level > 0.84f };
}

// Example: a meter at y 10.4 that is 8.3 high gives a rectangle from 8 to 22. That holds the line
// paintRowLevels draws from 9.4 to 19.7, whatever the rounding.
juce::Rectangle<int> BassVisionComponent::RowAreas::peakLine (int x) const
{
    // drawVerticalLine from a pixel above the meter to one below it.
    return { x, (int) std::floor (meterBox.getY()) - 2, 1, (int) std::ceil (meterBox.getHeight()) + 5 };
}

void BassVisionComponent::repaintRowChanges (int band, const RowPicture& from, const RowPicture& to)
{
    // Each moving part is repainted alone: while a bass plays, the dB value
    // changes on almost every tick, the meter only when a segment lights or
    // goes out, the badge when the level word does.
    const auto& areas = rowAreas[(size_t) band];

    // A hot change recolours both the badge and the meter, so it triggers both repaints.
    if (from.word != to.word || from.hot != to.hot)
        repaint (areas.badge);

    if (from.decibels != to.decibels)
        repaint (areas.value);

    if (from.lit != to.lit || from.hot != to.hot)
        repaint (areas.meter);

    if (from.peakX != to.peakX)
    {
        // The old position is repainted too, so its line is erased as the new one is drawn.
        repaint (areas.peakLine (from.peakX));
        repaint (areas.peakLine (to.peakX));
    }
}

// Until shown is set, every row and the curve are repainted whole. After that, only rectangles
// whose pictures differ from shownRows and shownSpectrum are repainted.
void BassVisionComponent::repaintWhatMoved()
{
    // Before the first paint the geometry is unknown.
    if (spectrumBounds.isEmpty())
    {
        repaint();
        return;
    }

    for (int k = 0; k < numBands; ++k)
    {
        const auto picture = rowPicture (k);

        // Repaints the whole row, one pixel wider on each side, before anything has been compared.
        if (! shown)
            repaint (rowBounds[(size_t) k].expanded (1));
        else if (! (picture == shownRows[(size_t) k]))
            repaintRowChanges (k, shownRows[(size_t) k], picture);

        // Stored on every call, changed or not, so the next call compares against what was just
        // scheduled.
        shownRows[(size_t) k] = picture;
    }

    // The curve is redrawn when a point moved by a fiftieth of a pixel.
    const auto active = isInputActive (audioProcessor);
    // A change in input activity shows or hides the waiting message, so it forces a redraw of the
    // curve.
    auto moved = ! shown || active != shownActive;

    // Example: with a 100 px plot, a bin must move by more than 0.0002 to count. shownSpectrum is
    // updated only on a redraw, so slow drifts add up against the last drawn curve until they pass
    // the threshold.
    for (size_t i = 0; i < spectrum.size() && ! moved; ++i)
        moved = std::abs (spectrum[i] - shownSpectrum[i]) * spectrumPlotHeight > 0.02f;

    if (moved)
    {
        shownSpectrum = spectrum;
        shownActive = active;
        repaint (spectrumBounds.expanded (1));
    }

    shown = true;
}

juce::String BassVisionComponent::levelDecibelText (float level)
{
    // Maps 0..1 onto -72..-12 dB with one decimal place: 0 gives "-72.0 dB", 0.5 gives "-42.0 dB"
    // and 1 gives "-12.0 dB".
    return juce::String ((double) level * 60.0 - 72.0, 1) + " dB";
}

juce::String BassVisionComponent::getTooltip()
{
    // Uses the pointer position relative to this component at the moment the tooltip is requested.
    return getTooltipAt (getMouseXYRelative());
}

juce::String BassVisionComponent::getTooltipAt (juce::Point<int> position) const
{
    // Tests the rows first, then the spectrum box, with the panel text as the fallback. Every
    // rectangle is the one recorded by the last paint.
    for (size_t k = 0; k < rowBounds.size(); ++k)
        if (rowBounds[k].contains (position))
            return getAnalysisBandHelpText (k);

    if (spectrumBounds.contains (position))
        return composeHelpText (spectrumEnglish, spectrumPortuguese);

    return composeHelpText (panelEnglish, panelPortuguese);
}

void BassVisionComponent::paint (juce::Graphics& g)
{
    const auto m = UiMetrics::forComponent (*this);
    const auto s = m.scale;
    const auto bounds = getLocalBounds().toFloat();

    // Layout: a 14s inset, then the header; the bottom 27% of the rest goes to the spectrum, a 5s
    // gap follows, and the remainder splits evenly into rows. Example at s 1 with 300 px under the
    // header: the spectrum gets 81 px, each row (300 - 81 - 5) / 5 = 42.8 px, and 38.8 px after
    // its 2 px insets.
    auto area = bounds.reduced (14.0f * s);
    area.removeFromTop (m.headerHeight + 3.0f * s);
    const auto spectrumBox = area.removeFromBottom (0.27f * area.getHeight());
    // Recorded for repaintWhatMoved and the tooltip; once it is non-empty, repaintWhatMoved treats
    // the layout as known.
    spectrumBounds = spectrumBox.toNearestInt();
    area.removeFromBottom (5.0f * s);
    const auto rowHeight = area.getHeight() / (float) numBands;
    std::array<juce::Rectangle<float>, numBands> rows;

    for (size_t k = 0; k < rows.size(); ++k)
    {
        rows[k] = area.removeFromTop (rowHeight).reduced (0.0f, 2.0f * s);
        // Integer row rectangles, kept for the tooltips and for the first whole-row repaints.
        rowBounds[k] = rows[k].toNearestInt();
    }

    // Everything but the levels, the peaks and the spectrum curve depends only
    // on the size and the language: the card, the rows' backgrounds, glyphs and
    // names, the spectrum box and its grid. The rows do not overlap, so their
    // fixed parts may all be drawn before their moving parts.
    background.draw (g, bounds, juce::Image::ARGB, juce::String (s) + "|" + juce::String (UiLanguage), [&] (juce::Graphics& ig)
    {
        // The cache key names only the scale and the language; the size reaches the layer as the
        // bounds.
        drawPanelCard (ig, bounds, m, Palette::accent, true, 0.42f);
        drawSectionTitle (ig, bounds, pickLanguageText ("TONE ANALYSIS / LIVE", "ANÁLISE DE TIMBRE / AO VIVO"), m, Palette::accent);

        for (int k = 0; k < numBands; ++k)
            paintRowBackground (ig, rows[(size_t) k], k, s);

        paintSpectrumBackground (ig, spectrumBox, s);
    });

    // The moving parts are drawn after and over the cached background on every paint.
    for (int k = 0; k < numBands; ++k)
        paintRowLevels (g, rows[(size_t) k], k, s);

    paintSpectrum (g, spectrumBox, s);
}

void BassVisionComponent::paintRowBackground (juce::Graphics& g, juce::Rectangle<float> row, int band, float s)
{
    // Draws the fixed parts of a row: a base fill, a faint band-coloured gradient that fades out
    // by 48% of the width, an edge line inset 8s from top and bottom, a shadow, then the glyph and
    // two name lines. Its column widths (32s glyph, 6s gap, 76s names) are repeated in
    // paintRowLevels, so the two must change together.
    const auto& info = bandRows[band];
    const auto c = info.colour;

    g.setColour (Palette::sliderBackground);
    fillRoundedRectangleTight (g, row, 5.0f * s);
    g.setGradientFill (juce::ColourGradient (c.withAlpha (0.014f), row.getX(), row.getCentreY(),
                                             c.withAlpha (0.0f), row.getX() + 0.48f * row.getWidth(), row.getCentreY(), false));
    fillRoundedRectangleTight (g, row.reduced (s), 4.0f * s);
    g.setColour (c.withAlpha (0.3f));
    drawLineTight (g, row.getX() + s, row.getY() + 8.0f * s, row.getX() + s, row.getBottom() - 8.0f * s, s);
    drawSoftShadow (g, row, 5.0f * s, 2.0f * s, Palette::black);

    auto inner = row.reduced (8.0f * s, 3.0f * s);
    drawBandIcon (g, inner.removeFromLeft (32.0f * s), band, c, s);
    inner.removeFromLeft (6.0f * s);

    auto names = inner.removeFromLeft (76.0f * s);
    const auto nameArea = names.removeFromTop (0.52f * names.getHeight());
    g.setColour (Palette::primaryText);
    g.setFont (fontcompat::makeBoldFont (10.0f * s));
    // Fitted on one line; JUCE squeezes the text horizontally down to 82% of its width before
    // truncating it.
    g.drawFittedText (pickLanguageText (info.english, info.portuguese), nameArea.toNearestInt(), juce::Justification::centredLeft, 1, 0.82f);
    g.setColour (Palette::dimText);
    g.setFont (fontcompat::makeFont (7.4f * s));
    // The range is drawn as stored, whatever the language.
    g.drawFittedText (info.range, names.toNearestInt(), juce::Justification::centredLeft, 1, 0.72f);
}

void BassVisionComponent::paintRowLevels (juce::Graphics& g, juce::Rectangle<float> row, int band, float s)
{
    // Works out each part's repaint rectangle for repaintWhatMoved, then draws the badge, the dB
    // value and the meter only where the clip touches them. The peak line is drawn every time.
    const auto level = bandLevels[(size_t) band];
    auto& areas = rowAreas[(size_t) band];

    // The same columns as paintRowBackground: glyph, gap and names on the left.
    auto inner = row.reduced (8.0f * s, 3.0f * s);
    inner.removeFromLeft (32.0f * s);
    inner.removeFromLeft (6.0f * s);
    inner.removeFromLeft (76.0f * s);

    // The right column holds the badge in its top 52% and the dB value below it.
    auto right = inner.removeFromRight (58.0f * s).reduced (2.0f * s, 0.0f);
    const auto badgeArea = right.removeFromTop (0.52f * right.getHeight());
    // The meter keeps the middle 38% of the row's height, since 31% comes off the top and 31% off
    // the bottom.
    const auto meter = inner.reduced (6.0f * s, 0.31f * inner.getHeight());
    // About one segment per 5.2 scaled pixels, never narrower than 4 px, clamped to 14..26.
    // Example: a 100 px meter at s 1 gives round(19.2) = 19; a 50 px meter at s 0.5 divides by 4
    // for 13, which is raised to 14.
    const auto segments = juce::jlimit (14, 26, juce::roundToInt (meter.getWidth() / std::max (5.2f * s, 4.0f)));
    const auto badge = badgeArea.reduced (3.0f * s, 2.0f * s);

    // The badge's outline and a lit segment's glow (1.5 px) reach a little
    // beyond their boxes; the value's text stands inside its area, below the
    // badge's (a value repaint draws no badge).
    areas.badge = badge.getSmallestIntegerContainer().expanded (1);
    areas.value = right.getSmallestIntegerContainer().expanded (1, 0);
    areas.meter = meter.getSmallestIntegerContainer().expanded (3);
    areas.meterBox = meter;
    areas.segments = segments;

    // What the row shows, as the tick compares it to decide on a repaint.
    const auto picture = rowPicture (band);
    const auto levelColour = picture.hot ? Palette::hot : Palette::accent;

    // Only the parts under the repainted region are drawn: their texts and
    // outlines cost far more than the pixels they cover.
    if (g.clipRegionIntersects (areas.badge))
    {
        g.setColour (levelColour.withAlpha (0.075f));
        fillRoundedRectangleTight (g, badge, 3.0f * s);
        g.setColour (levelColour.withAlpha (0.28f));
        drawRoundedRectangleTight (g, badge, 3.0f * s, std::max (0.7f * s, 0.6f));
        g.setColour (levelColour);
        g.setFont (fontcompat::makeBoldFont (7.8f * s));
        g.drawFittedText (picture.word, badge.toNearestInt(), juce::Justification::centred, 1, 0.72f);
    }

    if (g.clipRegionIntersects (areas.value))
    {
        g.setColour (Palette::secondaryText);
        g.setFont (fontcompat::makeFont (7.5f * s));
        g.drawFittedText (picture.decibels, right.toNearestInt(), juce::Justification::centred, 1, 0.78f);
    }

    // A meter's picture changes only with its count of lit segments and its
    // colour; the last few are kept as images. The glow of a lit segment
    // reaches 1.5 px beyond it.
    if (g.clipRegionIntersects (areas.meter))
    {
        // The meter rectangle is in the key too, so images drawn for other geometry stay under
        // other keys.
        const auto key = juce::String (picture.lit) + "|" + juce::String (segments) + "|" + levelColour.toString() + "|" + meter.toString();
        // Drawn over the meter plus 2 px, so the segment glow fits inside the image.
        meterImages[(size_t) band].forKey (key).draw (g, meter.expanded (2.0f), juce::Image::ARGB, key, [&] (juce::Graphics& ig)
        {
            drawSegmentMeter (ig, meter, level, segments, levelColour);
        });
    }

    g.setColour (Palette::primaryText.withAlpha (0.72f));
    // Drawn on every paint without a clip test; peakLine's rectangle covers this line from end to
    // end.
    g.drawVerticalLine (picture.peakX, meter.getY() - 1.0f, meter.getBottom() + 1.0f);
}

CachedPaintLayer& BassVisionComponent::MeterImages::forKey (const juce::String& key)
{
    // Picks a layer by least recent use: uses counts the calls, and lastUse holds each slot's
    // stamp. A hit refreshes its stamp. A miss hands out the slot with the smallest stamp, ties
    // going to the lowest index, and gives it the new key. Example: stamps {5, 2, 7} and an
    // unknown key give slot 1, stamped with the new count.
    ++uses;
    size_t slot = 0;

    for (size_t i = 0; i < layers.size(); ++i)
    {
        if (keys[i] == key)
        {
            lastUse[i] = uses;
            return layers[i];
        }

        // Tracked during the scan, but used only when no key matches.
        if (lastUse[i] < lastUse[slot])
            slot = i;
    }

    keys[slot] = key;
    lastUse[slot] = uses;
    return layers[slot];
}

juce::Rectangle<float> BassVisionComponent::spectrumPlot (juce::Rectangle<float> box, float s)
{
    // Shared by the background and the curve, so the grid and the curve line up; the top loses an
    // extra 12s.
    auto plot = box.reduced (8.0f * s);
    plot.removeFromTop (12.0f * s);
    return plot;
}

void BassVisionComponent::paintSpectrumBackground (juce::Graphics& g, juce::Rectangle<float> box, float s)
{
    g.setColour (Palette::sliderBackground);
    fillRoundedRectangleTight (g, box, 5.0f * s);
    drawSoftShadow (g, box, 5.0f * s, 3.0f * s, Palette::black);

    const auto plot = spectrumPlot (box, s);
    g.setColour (Palette::dimText.withAlpha (0.22f));

    // Four lines at the fifths of the width; on a 200 px plot they fall 40, 80, 120 and 160 px
    // from its left edge.
    for (int j = 1; j <= 4; ++j)
        g.drawVerticalLine ((int) (plot.getX() + (float) j * plot.getWidth() / 5.0f), plot.getY(), plot.getBottom());
}

void BassVisionComponent::paintSpectrum (juce::Graphics& g, juce::Rectangle<float> box, float s)
{
    const auto plot = spectrumPlot (box, s);
    // Stored for repaintWhatMoved's pixel threshold.
    spectrumPlotHeight = plot.getHeight();
    curve.clear();

    for (int i = 0; i < numSpectrumPoints; ++i)
    {
        // Points are spread evenly from the left edge to the right edge; a value of 1 touches the
        // top and 0 the bottom. Dividing by numSpectrumPoints - 1 requires at least two points.
        const juce::Point<float> point (plot.getX() + (float) i * plot.getWidth() / (float) (numSpectrumPoints - 1),
                                        plot.getBottom() - plot.getHeight() * spectrum[(size_t) i]);

        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }

    // The fill is the curve closed down to the bottom right and back along the bottom, so the
    // gradient covers the area under it.
    curveFill = curve;
    curveFill.lineTo (plot.getRight(), plot.getBottom());
    curveFill.lineTo (plot.getX(), plot.getBottom());
    curveFill.closeSubPath();

    g.setGradientFill (juce::ColourGradient (Palette::accent.withAlpha (0.2f), plot.getCentreX(), plot.getY(),
                                             Palette::accent.withAlpha (0.0f), plot.getCentreX(), plot.getBottom(), false));
    fillPathTight (g, curveFill);
    g.setColour (Palette::accent.withAlpha (0.12f));
    // A wide, faint stroke goes under the thin line as a glow.
    strokePathTight (g, curve, juce::PathStrokeType (4.0f * s));
    g.setColour (Palette::accent);
    strokePathTight (g, curve, juce::PathStrokeType (s));

    // The second line's box starts 18% of the height lower, so its centre sits 9% below the first
    // line's.
    if (! isInputActive (audioProcessor))
    {
        g.setColour (Palette::accent.withAlpha (0.58f));
        g.setFont (fontcompat::makeBoldFont (8.0f * s));
        g.drawText (pickLanguageText ("WAITING FOR BASS INPUT", "AGUARDANDO ENTRADA DO BAIXO"), plot, juce::Justification::centred, true);
        g.setColour (Palette::dimText);
        g.setFont (fontcompat::makeFont (6.8f * s));
        g.drawText (pickLanguageText ("CHECK AUDIO DEVICE AND INPUT CHANNEL", "VERIFIQUE O DISPOSITIVO E O CANAL DE ENTRADA"),
                    plot.withTrimmedTop (0.18f * plot.getHeight()), juce::Justification::centred, true);
    }

    g.setColour (Palette::dimText);
    g.setFont (fontcompat::makeFont (6.5f * s));
    // Each axis label sits in a strip 10s high at the bottom of the plot; the max keeps the trim
    // from going negative on a shorter plot.
    g.drawText ("20", plot.withTrimmedTop (std::max (plot.getHeight() - 10.0f * s, 0.0f)), juce::Justification::bottomLeft, false);
    const auto inside = box.reduced (8.0f * s);
    g.drawText ("20K", inside.withTrimmedTop (std::max (inside.getHeight() - 10.0f * s, 0.0f)), juce::Justification::bottomRight, false);
}

void BassVisionComponent::drawBandIcon (juce::Graphics& g, juce::Rectangle<float> area, int band, juce::Colour colour, float s)
{
    // Draws a shaded disc in a square centred in area, then the band's glyph. Example at s 1 in a
    // 32 by 34 area: side 32, disc 30, glyph box 15.28 wide and starting 7.36 in. Every band past
    // 3 takes the last glyph.
    const auto side = std::min (area.getWidth(), area.getHeight());
    const auto q = std::max (side - 2.0f * s, 0.0f);
    const juce::Rectangle<float> badge (area.getX() + (area.getWidth() - side) / 2.0f + s,
                                        area.getY() + (area.getHeight() - side) / 2.0f + s, q, q);

    g.setColour (Palette::black.withAlpha (0.58f));
    // The shadow is s wider than the disc on each side and sits lower, from half a scaled pixel
    // below the disc's top.
    fillEllipseEvenly (g, { badge.getX() - s, badge.getY() + 0.5f * s, q + 2.0f * s, q + 2.0f * s });

    // The disc runs from a tint at the top left to shade at the bottom right, through panel at
    // 42%.
    juce::ColourGradient disc (colour.withAlpha (0.16f), badge.getX(), badge.getY(),
                               Palette::shade, badge.getRight(), badge.getBottom(), false);
    disc.addColour (0.42, Palette::panel);
    g.setGradientFill (disc);
    fillEllipseEvenly (g, badge);

    g.setColour (colour.withAlpha (0.74f));
    drawEllipseEvenly (g, badge, std::max (1.1f * s, 0.8f));
    g.setColour (Palette::primaryText.withAlpha (0.1f));
    drawEllipseEvenly (g, badge.reduced (2.2f * s), std::max (0.65f * s, 0.5f));

    const auto gx = badge.getX() + 0.23f * side, gy = badge.getY() + 0.23f * side;
    const auto gs = std::max (q - 0.46f * side, 0.0f);
    const juce::Rectangle<float> glyph (gx, gy, gs, gs);
    // Keeps the stroke width at 1 px or more, however small the scale.
    const auto w = std::max (1.25f * s, 1.0f);
    const auto glyphColour = colour.withAlpha (0.94f);
    const auto strokeOf = [] (float thickness)
    {
        return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    };

    g.setColour (glyphColour);

    switch (band)
    {
        case 0: // a wave over a stem
        {
            juce::Path wave;
            wave.startNewSubPath (gx, gy + gs / 2.0f);
            wave.cubicTo (gx + 0.24f * gs, gy, gx + 0.34f * gs, gy, gx + gs / 2.0f, gy + gs / 2.0f);
            wave.cubicTo (gx + 0.66f * gs, gy + gs, gx + 0.78f * gs, gy + gs, gx + gs, gy + gs / 2.0f);
            strokePathEvenly (g, wave, strokeOf (w));
            drawLineTight (g, gx + gs / 2.0f, gy + gs - 1.5f * s, gx + gs / 2.0f, gy + gs + s, w);
            drawLineTight (g, gx + gs / 2.0f - 3.0f * s, gy + gs + s, gx + gs / 2.0f + 3.0f * s, gy + gs + s, w);
            break;
        }

        case 1: // a target
        {
            drawEllipseEvenly (g, glyph, w);
            drawEllipseEvenly (g, glyph.reduced (0.25f * gs), std::max (0.8f * w, 0.8f));
            fillEllipseEvenly (g, juce::Rectangle<float> (3.2f * s, 3.2f * s).withCentre (glyph.getCentre()));
            drawLineTight (g, gx - 1.5f * s, gy + gs / 2.0f, gx + s, gy + gs / 2.0f, w);
            drawLineTight (g, gx + gs - s, gy + gs / 2.0f, gx + gs + 1.5f * s, gy + gs / 2.0f, w);
            break;
        }

        case 2: // a bell on a base line
        {
            juce::Path bell;
            bell.startNewSubPath (gx, gy + gs - s);
            bell.cubicTo (gx + 0.28f * gs, gy + gs - s, gx + 0.29f * gs, gy, gx + gs / 2.0f, gy);
            bell.cubicTo (gx + 0.71f * gs, gy, gx + 0.72f * gs, gy + gs - s, gx + gs, gy + gs - s);
            strokePathEvenly (g, bell, strokeOf (w));
            fillEllipseEvenly (g, juce::Rectangle<float> (3.0f * s, 3.0f * s).withCentre ({ gx + gs / 2.0f, gy }));
            drawLineTight (g, gx, gy + gs + 1.5f * s, gx + gs, gy + gs + 1.5f * s, std::max (0.55f * w, 0.6f));
            break;
        }

        case 3: // a pulse through a centre line
        {
            juce::Path pulse;
            pulse.startNewSubPath (gx, gy + gs / 2.0f);
            pulse.lineTo (gx + 0.34f * gs, gy + gs / 2.0f);
            pulse.lineTo (gx + 0.48f * gs, gy);
            pulse.lineTo (gx + 0.58f * gs, gy + gs);
            pulse.lineTo (gx + 0.7f * gs, gy + gs / 2.0f);
            pulse.lineTo (gx + gs, gy + gs / 2.0f);
            strokePathEvenly (g, pulse, strokeOf (w));
            g.setColour (colour.withAlpha (0.3f));
            // Drawn after the pulse, so the faint centre line lies over it.
            g.drawVerticalLine (juce::roundToInt (gx + gs / 2.0f), gy - s, gy + gs + s);
            break;
        }

        default: // three sweeps and a spark
        {
            for (int j = 0; j < 3; ++j)
            {
                // Each sweep j shifts by e = 4s * j, giving offsets 0, 4s and 8s, with alpha 0.92,
                // 0.70 and 0.48 and thinner strokes that never drop below 0.75.
                const auto e = 4.0f * (float) j * s;
                juce::Path sweep;
                sweep.startNewSubPath (gx + 0.35f * e, gy + gs - 0.12f * e);
                sweep.cubicTo (gx + gs / 2.0f - s + 0.15f * e, gy + gs / 2.0f,
                               gx + gs / 2.0f + 0.25f * e, gy + 0.18f * e,
                               gx + gs - 0.12f * e, gy + 0.12f * e);
                g.setColour (colour.withAlpha (0.92f - 0.22f * (float) j));
                strokePathEvenly (g, sweep, strokeOf (std::max (w - 0.18f * (float) j, 0.75f)));
            }

            g.setColour (Palette::primaryText.withAlpha (0.78f));
            fillEllipseEvenly (g, { gx + gs - s, gy - s, 2.2f * s, 2.2f * s });
            break;
        }
    }
}
