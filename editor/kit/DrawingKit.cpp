/*
 * Shared painting helpers for the editor's panels: chamfered cards with drop shadow, grain, scan
 * lines and accent line, section title strips, soft inner shadows, sheens and bevel frames, plus a
 * few small text and level helpers. The "evenly" functions cut curves into fine lines before
 * filling, so a shape looks the same at any whole-pixel position. The cached card functions build
 * a key from every input and hand painting to a CachedPaintLayer, which calls drawPanelCard, then
 * drawSectionTitle, then any content, only when that key, the area or the pixel placement changes.
 */
#include "editor/kit/DrawingKit.h"

#include "editor/kit/FontCompat.h"
#include "editor/texts/UiLanguage.h"
#include "engine/processor/TovakAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// A negative radius is clamped to zero, giving a plain rectangular clip.
void reduceClipToRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
{
    juce::Path clip;
    clip.addRoundedRectangle (area, std::max (cornerRadius, 0.0f));
    g.reduceClipRegion (clip);
}
} // namespace

// Deterministic noise in [0, 1]: each coordinate is multiplied by an odd constant, the products
// are xored, then mixed by shift, xor and multiply, and the low 16 bits are divided by 65535.
// Unsigned arithmetic wraps, so large or negative inputs are well defined, and equal inputs always
// give the same value, so grain stays fixed from one paint to the next.
float hashNoise (int a, int b)
{
    auto h = ((juce::uint32) a * 73244475u) ^ ((juce::uint32) b * 295559667u);
    h ^= h >> 16;
    h *= 73244475u;
    h ^= h >> 16;
    return (float) (h & 0xffffu) / 65535.0f;
}

juce::Rectangle<float> sanitiseBounds (juce::Rectangle<float> area)
{
    // The comparisons are false for zero, negative and NaN sizes alike, so each of these gives an
    // empty rectangle, which callers test to return early.
    if (area.getWidth() > 0.0f && area.getHeight() > 0.0f)
        return area;

    return {};
}

juce::Path makeChamferedPanelPath (juce::Rectangle<float> area, float cut)
{
    // The cut is clamped to zero when negative and capped at 24% of the shorter side, so the two
    // cuts on a side never cross: a 100 by 40 area with cut 12 gets k = 9.6.
    const auto k = cut < 0.0f ? 0.0f : std::min (cut, 0.24f * std::min (area.getWidth(), area.getHeight()));
    const auto left = area.getX(), top = area.getY(), right = area.getRight(), bottom = area.getBottom();

    juce::Path path;
    path.startNewSubPath (left + k, top);
    path.lineTo (right - k, top);
    path.lineTo (right, top + k);
    path.lineTo (right, bottom - k);
    path.lineTo (right - k, bottom);
    path.lineTo (left + k, bottom);
    path.lineTo (left, bottom - k);
    path.lineTo (left, top + k);
    path.closeSubPath();
    return path;
}

namespace
{
/** The path with its curves cut into lines lying within a fiftieth of a unit of them. */
juce::Path withFineLines (const juce::Path& path)
{
    juce::Path lines;

    // An identity transform and a tolerance of 0.02 units yield straight segments; the first
    // segment of each sub-path starts a new one, and the iterator's closing flag closes it.
    for (juce::PathFlatteningIterator i (path, {}, 0.02f); i.next();)
    {
        if (i.subPathIndex == 0)
            lines.startNewSubPath (i.x1, i.y1);

        lines.lineTo (i.x2, i.y2);

        if (i.closesSubPath)
            lines.closeSubPath();
    }

    // The winding rule is copied so that a ring built for even-odd filling keeps its hole.
    lines.setUsingNonZeroWinding (path.isUsingNonZeroWinding());
    return lines;
}
} // namespace

void fillPathEvenly (juce::Graphics& g, const juce::Path& path)
{
    // Filling the pre-cut copy means the context does not choose its own cut of the curve at the
    // current transform.
    g.fillPath (withFineLines (path));
}

void strokePathEvenly (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& stroke)
{
    // The outline of a curve, even one JUCE cut itself in the caller's units,
    // still came out a little different at different whole-pixel positions:
    // the curve is cut finely before the stroke, and the round joints and
    // ends the stroke adds after it.
    juce::Path outline;
    // The physical pixel scale is passed as extra accuracy so round joints and ends get enough
    // segments on dense displays; the outline is then filled through the fine-line path too.
    stroke.createStrokedPath (outline, withFineLines (path), {}, g.getInternalContext().getPhysicalPixelScaleFactor());
    fillPathEvenly (g, outline);
}

void fillEllipseEvenly (juce::Graphics& g, juce::Rectangle<float> area)
{
    juce::Path ellipse;
    ellipse.addEllipse (area);
    fillPathEvenly (g, ellipse);
}

juce::Path circleOutline (juce::Rectangle<float> circle, float thickness)
{
    // Two ellipses half the thickness outside and inside the circle, filled even-odd so the inner
    // one is a hole: a 20-wide circle with thickness 2 gives diameters 22 and 18.
    juce::Path ring;
    ring.addEllipse (circle.expanded (0.5f * thickness));
    ring.addEllipse (circle.reduced (0.5f * thickness));
    ring.setUsingNonZeroWinding (false);
    return ring;
}

void drawEllipseEvenly (juce::Graphics& g, juce::Rectangle<float> area, float thickness)
{
    // Drawn as a filled ring rather than a stroke, so it goes through the same fine-line cut as
    // other even fills.
    fillPathEvenly (g, circleOutline (area, thickness));
}

namespace
{
void drawCachedCard (CachedPaintLayer& layer, juce::Graphics& g, juce::Rectangle<float> area, const UiMetrics& m,
                     juce::Colour accent, bool highlighted, float grain, const juce::String* title,
                     const juce::String& contentKey = {}, const std::function<void (juce::Graphics&)>& paintContent = {})
{
    area = sanitiseBounds (area);

    if (area.isEmpty())
        return;

    // The outline's stroke and the accent line reach a little beyond the
    // card, the drop shadow 3.2 pixels (scaled) below it.
    const auto margin = 2.0f * m.scale + 2.0f;
    // With scale 1 the margin is 4 on each side and the bottom reaches 7.2 below the card,
    // covering the lowest shadow copy, which drawPanelCard offsets by 3.2 times the scale.
    const auto covered = area.expanded (margin).withBottom (area.getBottom() + 3.2f * m.scale + margin);
    // The title and content parts are added only when present, each behind its own marker, so a
    // card with no title and one whose title is empty-looking content never share a key.
    const auto key = area.toString() + "|" + juce::String (m.scale) + "|" + accent.toString() + "|" + juce::String ((int) highlighted)
                   + "|" + juce::String (grain) + (title != nullptr ? "|title|" + *title : juce::String())
                   + (paintContent ? "|content|" + contentKey : juce::String());

    // The lambda runs inside draw() before it returns, so capturing the arguments by reference
    // holds; the content is painted last, over the card and title.
    layer.draw (g, covered, juce::Image::ARGB, key, [&] (juce::Graphics& ig)
    {
        drawPanelCard (ig, area, m, accent, highlighted, grain);

        if (title != nullptr)
            drawSectionTitle (ig, area, *title, m, accent);

        if (paintContent)
            paintContent (ig);
    });
}
} // namespace

void drawCachedPanelCard (CachedPaintLayer& layer, juce::Graphics& g, juce::Rectangle<float> area, const UiMetrics& m,
                          juce::Colour accent, bool highlighted, float grain)
{
    drawCachedCard (layer, g, area, m, accent, highlighted, grain, nullptr);
}

void drawCachedTitledPanelCard (CachedPaintLayer& layer, juce::Graphics& g, juce::Rectangle<float> area, const UiMetrics& m,
                                juce::Colour accent, bool highlighted, float grain, const juce::String& title)
{
    drawCachedCard (layer, g, area, m, accent, highlighted, grain, &title);
}

void drawCachedPanelCardWithContent (CachedPaintLayer& layer, juce::Graphics& g, juce::Rectangle<float> area, const UiMetrics& m,
                                     juce::Colour accent, bool highlighted, float grain, const juce::String& title,
                                     const juce::String& contentKey, const std::function<void (juce::Graphics&)>& paintContent)
{
    // An empty title means no header strip is drawn at all.
    drawCachedCard (layer, g, area, m, accent, highlighted, grain, title.isEmpty() ? nullptr : &title, contentKey, paintContent);
}

void drawPanelCard (juce::Graphics& g, juce::Rectangle<float> area, const UiMetrics& m,
                    juce::Colour accent, bool highlighted, float grain)
{
    area = sanitiseBounds (area);

    if (area.isEmpty())
        return;

    const auto s = m.scale;
    // The radius is capped at 18% of the shorter side: a 200 by 50 card with a metrics radius of
    // 12 uses 9.
    const auto r = std::min (0.18f * std::min (area.getWidth(), area.getHeight()), m.cornerRadius);

    // Drop shadow: four full-size copies, the lowest the faintest.
    for (int k = 1; k <= 4; ++k)
    {
        // Copy k = 1 is offset 3.2 times the scale at alpha 0.09, copy 4 is offset 0.8 at alpha
        // 0.36; the body painted afterwards hides all but the strips below it, giving a shadow
        // that fades downwards.
        g.setColour (Palette::shade.withAlpha (0.09f * (float) k));
        g.fillPath (makeChamferedPanelPath (area.translated (0.0f, (float) (5 - k) * 0.8f * s), r));
    }

    const auto body = makeChamferedPanelPath (area, r);

    juce::ColourGradient bodyFill (juce::Colour (0xff252b32), area.getCentreX(), area.getY(),
                                   Palette::deepBackground, area.getCentreX(), area.getBottom(), false);
    bodyFill.addColour (0.18, Palette::panel.brighter (0.08f));
    bodyFill.addColour (0.56, Palette::panel);
    bodyFill.addColour (0.88, Palette::deepBackground.brighter (0.03f));
    g.setGradientFill (bodyFill);
    g.fillPath (body);

    {
        // The clip to the body is scoped so that only the grain and scan lines are limited by it;
        // the outlines below must reach past it.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (body);
        drawGrainTexture (g, area.reduced (2.0f * s), grain);

        g.setColour (Palette::primaryText.withAlpha ((juce::uint8) 6));
        const auto step = std::max (8.0f * s, 5.0f);
        const auto left = area.getX() + r, right = area.getRight() - r;

        if (right > left)
            for (int i = 1; area.getY() + (float) i * step < area.getBottom(); ++i)
                g.fillRect (juce::Rectangle<float> (left, (float) (int) (area.getY() + (float) i * step), right - left, 1.0f));
    }

    g.setColour (Palette::frameDark.withAlpha (0.95f));
    // A wide dark stroke is drawn first and a thin muted one over its centre, leaving a dark rim
    // with a lighter core.
    g.strokePath (body, juce::PathStrokeType (std::max (2.0f * m.stroke, 1.0f)));
    g.setColour (Palette::muted.withAlpha (0.36f));
    g.strokePath (body, juce::PathStrokeType (m.stroke));

    const auto d = std::max (3.0f * s, 2.0f);
    const auto inner = area.reduced (d);
    g.setColour (Palette::shade.withAlpha (0.82f));
    // The inner bevel sits d inside the card with its cut reduced by d so its chamfers run
    // parallel to the outer ones, never below 1.
    g.strokePath (makeChamferedPanelPath (inner, std::max (r - d, 1.0f)), juce::PathStrokeType (m.stroke));

    // The accent line is inset by the corner cut plus 6 units so it clears the chamfers.
    const auto inset = 6.0f * s + r;
    const auto y0 = area.getY() + m.stroke;
    const auto x0 = area.getX() + inset, x1 = area.getRight() - inset;

    if (highlighted)
    {
        for (int i = 1; i <= 4; ++i)
        {
            // Four glow lines, the widest the faintest: i = 1 gives thickness 4s at alpha 0.018, i
            // = 4 gives s at 0.072, each extended by its thickness past the line's ends.
            const auto t = (float) (5 - i) * s;
            g.setColour (accent.withAlpha (0.018f * (float) i));
            g.drawLine (x0 - t, y0 + 0.3f * t, x1 + t, y0 + 0.3f * t, t);
        }
    }

    g.setColour (accent.withAlpha (highlighted ? 0.88f : 0.25f));
    g.drawLine (x0, y0, x1, y0, std::max (m.stroke, 1.0f));

    drawSoftShadow (g, inner, 0.55f * m.innerRadius, 3.0f * s, Palette::shade);
}

void drawSectionTitle (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title,
                       const UiMetrics& m, juce::Colour accent)
{
    area = sanitiseBounds (area);

    if (area.isEmpty())
        return;

    const auto s = m.scale;
    const auto left = area.getX(), top = area.getY(), width = area.getWidth();
    // The header band is at most the area's height.
    const auto hb = std::min (area.getHeight(), m.headerHeight);

    g.setGradientFill (juce::ColourGradient (Palette::sliderBackground.withAlpha (0.92f), left, top,
                                             Palette::panel.withAlpha (0.72f), left, top + hb, false));
    g.fillRect (area.withHeight (hb));

    if (width > 0.0f)
    {
        g.setColour (Palette::muted.withAlpha (0.16f));
        // Both rules are snapped to whole pixel rows by truncation so they stay one pixel sharp.
        g.fillRect (juce::Rectangle<float> (left, (float) (int) top, width, 1.0f));
        g.setColour (Palette::shade.withAlpha (0.86f));
        g.fillRect (juce::Rectangle<float> (left, (float) (int) (top + hb - 1.0f), width, 1.0f));
    }

    // The dot diameter is 4 times the scale kept within 3 to 6; a faint halo three times its size
    // and a small highlight of 0.34 of it are drawn around and on it.
    const auto d = juce::jlimit (3.0f, 6.0f, 4.0f * s);
    const juce::Rectangle<float> dot (left + 12.0f * s, top + hb / 2.0f - d / 2.0f, d, d);
    g.setColour (accent.withAlpha (0.13f));
    fillEllipseEvenly (g, dot.withSizeKeepingCentre (3.0f * d, 3.0f * d));
    g.setColour (accent);
    fillEllipseEvenly (g, dot);
    g.setColour (Palette::primaryText.withAlpha (0.72f));
    fillEllipseEvenly (g, dot.withSizeKeepingCentre (0.34f * d, 0.34f * d));

    const auto available = std::max (width - 24.0f * s, 0.0f);
    // The offset past the dot is capped at the available width so the text box width never goes
    // negative: width 300 at scale 1 gives available 276, k 12 and a box 264 wide.
    const auto k = std::min (available, 8.0f * s + d);
    const juce::Rectangle<int> textBox (juce::roundToInt (left + 12.0f * s + k), juce::roundToInt (top),
                                        juce::roundToInt (available - k), juce::roundToInt (hb));
    g.setColour (Palette::primaryText.withAlpha (0.88f));
    g.setFont (fontcompat::makeBoldFont (juce::jlimit (8.0f, 13.0f, 10.0f * s)));
    // One line of upper-case text, squeezed horizontally down to 82% before the text is truncated.
    g.drawFittedText (title.toUpperCase(), textBox, juce::Justification::centredLeft, 1, 0.82f);

    // The rule is 18% of the width, at most 72 times the scale, ending 12 units from the right,
    // with its last 28% overlaid in the accent.
    const auto length = std::min (0.18f * width, 72.0f * s);
    const auto xr = area.getRight() - 12.0f * s;
    const auto yc = top + hb / 2.0f;
    g.setColour (Palette::dimText.withAlpha (0.24f));
    g.drawLine (xr - length, yc, xr, yc, m.stroke);
    g.setColour (accent.withAlpha (0.66f));
    g.drawLine (xr - 0.28f * length, yc, xr, yc, m.stroke);
}

void drawSoftShadow (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, float spread, juce::Colour colour)
{
    area = sanitiseBounds (area);
    // Spread is clamped to 0..12; a NaN spread fails the test below and draws nothing.
    const auto sp = juce::jlimit (0.0f, 12.0f, spread);

    if (area.isEmpty() || ! (sp > 0.0f))
        return;

    juce::Graphics::ScopedSaveState state (g);
    reduceClipToRoundedRectangle (g, area, cornerRadius);

    // One band per unit of spread, 1 to 6: a spread of 3 gives widths 3, 2 and 1 at alphas 0.055,
    // 0.09 and 0.125, so the narrow bands hugging the edge come out darkest.
    const auto n = juce::jlimit (1, 6, (int) std::ceil (sp));

    for (int j = 0; j < n; ++j)
    {
        const auto b = (float) (n - j) * sp / (float) n;
        g.setColour (colour.withAlpha (0.055f + 0.035f * (float) j));
        // Each band is shifted down by 0.35 of its width; the clip cuts off what passes the area's
        // edge.
        g.drawRoundedRectangle (area.reduced (b / 2.0f).translated (0.0f, 0.35f * b),
                                std::max (cornerRadius - 0.25f * b, 0.0f), std::max (b, 0.75f));
    }

    g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.3f), area.getX(), area.getY(),
                                             colour.withAlpha (0.0f), area.getX(), area.getY() + 2.2f * sp, false));
    // A gradient over the top 2.2 times the spread darkens the upper edge and fades to nothing.
    g.fillRect (area.withHeight (std::min (area.getHeight(), 2.2f * sp)));
}

void drawGlassSheen (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, float amount)
{
    area = sanitiseBounds (area);
    const auto a = juce::jlimit (0.0f, 1.0f, amount);

    if (area.isEmpty() || ! (a > 0.0f))
        return;

    juce::Graphics::ScopedSaveState state (g);
    reduceClipToRoundedRectangle (g, area, cornerRadius);

    // The sheen covers the upper 46% of the area, inset by 3.5% of each side.
    const auto sheen = area.withHeight (0.46f * area.getHeight())
                           .reduced (0.035f * area.getWidth(), 0.035f * area.getHeight());

    juce::ColourGradient fill (Palette::primaryText.withAlpha (0.14f * a), sheen.getCentreX(), sheen.getY(),
                               Palette::primaryText.withAlpha (0.0f), sheen.getCentreX(), sheen.getBottom(), false);
    fill.addColour (0.3, Palette::primaryText.withAlpha (0.065f * a));
    g.setGradientFill (fill);
    g.fillRoundedRectangle (sheen, std::max (0.72f * cornerRadius, 0.0f));

    g.setColour (Palette::primaryText.withAlpha (0.16f * a));
    // Half a unit down so the 0.75-wide highlight falls inside the sheen's top edge.
    g.drawLine (sheen.getX() + cornerRadius, sheen.getY() + 0.5f, sheen.getRight() - cornerRadius, sheen.getY() + 0.5f, 0.75f);
}

void drawGrainTexture (juce::Graphics& g, juce::Rectangle<float> area, float intensity)
{
    area = sanitiseBounds (area);
    const auto k = juce::jlimit (0.0f, 1.0f, intensity);

    if (area.isEmpty() || ! (k > 0.0f))
        return;

    juce::Graphics::ScopedSaveState state (g);
    // Clipping to the whole-pixel container keeps the floor and ceiling bounds below from spilling
    // outside the area.
    g.reduceClipRegion (area.getSmallestIntegerContainer());

    // The steps are the truncated values of 7 - 2k and 16 - 4k.
    const auto rowStep = std::max (3, (int) (7.0f - 2.0f * k));
    const auto dotStep = std::max (9, (int) (16.0f - 4.0f * k));
    const auto x0 = (int) std::floor (area.getX()), y0 = (int) std::floor (area.getY());
    const auto x1 = (int) std::ceil (area.getRight()), y1 = (int) std::ceil (area.getBottom());

    for (int y = y0; y < y1; y += rowStep)
    {
        // The noise depends on absolute coordinates, so the same area always gets the same
        // pattern, and a moved area a different one.
        const auto n = hashNoise (x0, y / rowStep);
        g.setColour ((n > 0.5f ? Palette::primaryText : Palette::shade).withAlpha ((0.009f * n + 0.004f) * k));

        if (x1 > x0)
            g.fillRect (x0, y, x1 - x0, 1);
    }

    const auto half = dotStep / 2;

    for (int y = y0; y < y1; y += dotStep)
    {
        const auto row = y / dotStep;

        // Odd dot rows start half a step later, staggering the dots.
        for (int x = x0 + (row & 1) * half; x < x1; x += dotStep)
        {
            const auto n = hashNoise (x / dotStep, row);
            g.setColour ((n > 0.47f ? Palette::primaryText : Palette::shade).withAlpha ((0.014f * n + 0.006f) * k));
            g.fillRect (x, y, 1, 1);
        }
    }
}

void drawBevelFrame (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, float thickness,
                     juce::Colour light, juce::Colour dark)
{
    area = sanitiseBounds (area);
    const auto t = juce::jlimit (0.5f, 8.0f, thickness);

    if (area.isEmpty())
        return;

    g.setColour (dark.withAlpha (0.9f));
    // A dark stroke shifted down by 0.35 of the thickness acts as a drop edge under the gradient
    // frame.
    g.drawRoundedRectangle (area.reduced (0.25f * t).translated (0.0f, 0.35f * t), cornerRadius, t);

    // The frame's gradient runs from light at the top-left corner to dark at the bottom-right.
    juce::ColourGradient frame (light.withAlpha (0.68f), area.getX(), area.getY(),
                                dark.withAlpha (0.92f), area.getRight(), area.getBottom(), false);
    frame.addColour (0.42, light.withAlpha (0.18f));
    frame.addColour (0.58, dark.withAlpha (0.35f));
    g.setGradientFill (frame);
    g.drawRoundedRectangle (area.reduced (0.5f * t), cornerRadius, t);

    g.setColour (Palette::primaryText.withAlpha (0.055f));
    g.drawLine (area.getX() + cornerRadius, area.getY() + t, area.getRight() - cornerRadius, area.getY() + t, 0.75f);
}

bool isInputLevelActive (float levelDb)
{
    // Above -72 dB counts as active; NaN reads as inactive because the comparison fails.
    return levelDb > -72.0f;
}

bool isInputActive (const TovakAudioProcessor& processor)
{
    // The processor's level is read once with load() and judged by the same threshold.
    return isInputLevelActive (processor.inputLevelDb.load());
}

juce::String levelWord (float level)
{
    // Thresholds are checked from the top down: 0.7 reads as STRONG, and NaN falls through to
    // SOFT.
    if (level > 0.84f)
        return pickLanguageText ("HOT", "QUENTE");

    if (level > 0.65f)
        return pickLanguageText ("STRONG", "FORTE");

    if (level > 0.38f)
        return pickLanguageText ("BALANCED", "EQUILIBRADO");

    return pickLanguageText ("SOFT", "SUAVE");
}

juce::String noteNameForFrequency (float hz)
{
    // Written so that NaN also reads as "no note".
    if (! (hz > 20.0f))
        return "--";

    // MIDI note number from A at 440 Hz as note 69: 880 Hz gives 81.
    const auto note = 12.0 * std::log2 ((double) hz / 440.0) + 69.0;

    // Above roughly 12.9 kHz the note passes 127.5 and an empty string is returned, unlike the
    // "--" given below 20 Hz.
    if (! (note > -0.5 && note < 127.5))
        return {};

    // Sharps and the octave are included with middle C as octave 3, so 440 Hz reads as A3.
    return juce::MidiMessage::getMidiNoteName (juce::roundToInt (note), true, true, 3);
}
