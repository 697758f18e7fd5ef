// VaskifyCoreComponent::paint and its layers. paint only draws the state that
// tick() left behind; the layers that change with nothing but the size, the
// language and the card colour are kept as images between paints.
#include "editor/views/VaskifyCoreComponent.h"

#include "editor/kit/CachedPaintLayer.h"
#include "editor/kit/DrawingKit.h"
#include "editor/kit/FontCompat.h"
#include "editor/kit/KeptPath.h"
#include "editor/kit/MeterDrawing.h"
#include "editor/kit/Palette.h"
#include "editor/kit/SoftwareRenderer.h"
#include "editor/kit/UiMetrics.h"
#include "editor/texts/UiLanguage.h"
#include "engine/processor/TovakAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace
{
// The field's dots, glints and strokes are small against a repaint of the
// whole core: their edge tables are built over their own bounds.
using softwarerenderer::drawLineTight;
using softwarerenderer::fillEllipseTight;
using softwarerenderer::fillPathTight;
using softwarerenderer::strokePathTight;

// Fixed colours for the metal, the glass and the waveform, used beside the Palette colours; none
// of them follows the card or the mode colour, so the cached layers built from them need neither
// colour in their keys.
const juce::Colour bodyShadeMiddle { 0xff111922 };
const juce::Colour metalLight { 0xff87939d };
const juce::Colour metalUpper { 0xff414a54 };
const juce::Colour metalLower { 0xff1b222a };
const juce::Colour glassLight { 0xff26323c };
const juce::Colour glassDark { 0xff030609 };
const juce::Colour glassMiddle { 0xff111a22 };
const juce::Colour pinkWhite { 0xffffd0df };
const juce::Colour mintWhite { 0xffb8fff0 };
const juce::Colour pink { 0xffff86ad };
const juce::Colour aqua { 0xff8afff0 };

// The bounding square of a circle, for the dot and ring calls below: centre (10, 10) with diameter
// 4 gives the square from 8 to 12 on both axes.
juce::Rectangle<float> circleAround (juce::Point<float> centre, float diameter)
{
    return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
}

/** The largest whole-pixel square inside a circle given by its bounding square. */
juce::Rectangle<int> squareInside (juce::Rectangle<float> circle)
{
    // Half the side of the square inscribed in the circle is the radius over sqrt 2, and the edges
    // round inward so the square never pokes out: width 100 centred at 50 gives half 35.36, left
    // ceil (14.64) = 15 and right floor (85.36) = 85, a 70 px square.
    const auto half = circle.getWidth() / 2.0f / juce::MathConstants<float>::sqrt2;
    const auto c = circle.getCentre();
    const auto left = (int) std::ceil (c.x - half), top = (int) std::ceil (c.y - half);
    const auto right = (int) std::floor (c.x + half), bottom = (int) std::floor (c.y + half);

    // A circle too small to hold a whole pixel, such as one 1 px wide, yields an empty rectangle,
    // which excludes nothing from the clip.
    if (right <= left || bottom <= top)
        return {};

    return juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
}

/** True when a square of side d centred on p lies inside the circle reduced by 2 px. */
bool hiddenUnder (juce::Rectangle<float> circle, juce::Point<float> p, float d)
{
    // 0.71 d is about half the square's diagonal, so the test holds only when the square's
    // farthest corner is still 2 px inside the rim. For example, with a circle 100 wide (limit
    // 48), a point 40 away and d = 10 gives 47.1, which counts as hidden.
    return p.getDistanceFrom (circle.getCentre()) + 0.71f * d < circle.getWidth() / 2.0f - 2.0f;
}

// Curved joints and rounded ends, the stroke used for every arc, trail and waveform in the field.
juce::PathStrokeType roundStroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

/** Graphics::drawEllipse of a circle. */
void drawCircle (juce::Graphics& g, juce::Rectangle<float> circle, float thickness)
{
    // Fills the outline from circleOutline through the renderer's tight fill, so the edge table
    // covers only the ring's own bounds.
    fillPathTight (g, circleOutline (circle, thickness));
}

/** Graphics::drawEllipse of a circle, with its edge table kept. */
void drawCircleKept (juce::Graphics& g, KeptPath& kept, juce::Rectangle<float> circle, float thickness)
{
    // Fills the same outline through a KeptPath, whose edge table is kept between paints while the
    // ring's geometry stays the same.
    kept.fill (g, circleOutline (circle, thickness));
}

// JUCE measures these angles in radians clockwise from twelve o'clock, so 0 is the top and pi / 2
// the right; the arc starts a new subpath.
juce::Path arcAround (juce::Point<float> centre, float radiusX, float radiusY, float from, float to)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radiusX, radiusY, 0.0f, from, to, true);
    return arc;
}

// Builds a fresh arc path and strokes it tightly; it is meant for arcs that move or are drawn only
// once per paint.
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radiusX, float radiusY,
                float from, float to, const juce::PathStrokeType& stroke)
{
    strokePathTight (g, arcAround (centre, radiusX, radiusY, from, to), stroke);
}

/** A diagonal gradient from the square's top-left corner to its bottom-right one. */
juce::ColourGradient diagonal (juce::Rectangle<float> r, juce::Colour from, juce::Colour to)
{
    // A linear gradient along the rectangle's main diagonal, from its top-left corner to its
    // bottom-right one; it is not radial.
    return { from, r.getX(), r.getY(), to, r.getRight(), r.getBottom(), false };
}

} // namespace

//==============================================================================
void VaskifyCoreComponent::paint (juce::Graphics& g)
{
    // A paint that comes before the areas are laid out first runs resized(), so that every later
    // layer has its rings and areas to draw in.
    if (coreArea.getWidth() <= 0.0f || coreArea.getHeight() <= 0.0f)
        resized();

    const auto m = UiMetrics::forComponent (*this);
    const auto s = m.scale;
    // The card colour follows learning (accent while learning, else hot). The mode colour follows
    // the "mode" parameter: index 0 gives accent, any other index hot, and a parameter the tree
    // lacks counts as 0.
    const auto cardColour = learning ? Palette::accent : Palette::hot;
    const auto* modeValue = audioProcessor.getValueTreeState().getRawParameterValue ("mode");
    const auto modeIndex = modeValue != nullptr ? (int) modeValue->load() : 0;
    const auto modeColour = modeIndex == 0 ? Palette::accent : Palette::hot;

    // The layers go from back to front, each later one drawing over the earlier ones. The frame's
    // image leaves out the middle of the disc and the inside of the strip because the metal and
    // the strip later cover them, so reordering these calls would leave those holes showing.
    drawCachedFrame (g, m, cardColour);
    drawStarsAndParticles (g, cardColour, modeColour, s);
    drawOuterWaveform (g, s);
    drawCoreRings (g, m, cardColour, modeColour);
    drawSparks (g, cardColour, modeColour, s);
    drawFocusWaveform (g, s);
    drawPupil (g, cardColour, modeColour, s);
    drawCoreTexts (g, cardColour, s);
    drawReadouts (g, s);

    // The strip changes only with the engine, the language and the size.
    const auto chainKey = CachedPaintLayer::keyOf ({ s }, { (juce::uint32) UiLanguage }) + audioProcessor.getEngineDisplayName();
    // The area is expanded by a pixel so that the anti-aliased edge of the strip's rounded outline
    // lies inside the image.
    chainCache.draw (g, chainArea.expanded (1.0f), juce::Image::ARGB, chainKey, [&] (juce::Graphics& ig) { drawChainStrip (ig, m); });
}

void VaskifyCoreComponent::drawCachedFrame (juce::Graphics& g, const UiMetrics& m, juce::Colour cardColour)
{
    // The middle of the metal disc and the inside of the chain strip are
    // painted over opaquely later; the frame need not be copied there.
    juce::Graphics::ScopedSaveState state (g);
    // Shrinking the disc by 2 px first keeps the excluded square clear of the disc's soft edge, so
    // the pixels there still get the frame beneath them.
    g.excludeClipRegion (squareInside (outerRing.reduced (2.0f)));
    // The strip shrinks by its corner radius of 5 s so the hole misses the rounded corners, and by
    // one more pixel after rounding outward so its partly covered border pixels still get the
    // frame.
    g.excludeClipRegion (chainArea.reduced (5.0f * m.scale).getSmallestIntegerContainer().reduced (1));

    // The key holds only the scale, the card colour and the language. The image is RGB because the
    // frame fills the whole bounds opaquely, so it needs no alpha channel.
    const auto key = CachedPaintLayer::keyOf ({ m.scale }, { cardColour.getARGB(), (juce::uint32) UiLanguage });
    frameCache.draw (g, getLocalBounds().toFloat(), juce::Image::RGB, key,
                      [&] (juce::Graphics& ig) { drawFrame (ig, m, cardColour); });
}

void VaskifyCoreComponent::drawFrame (juce::Graphics& g, const UiMetrics& m, juce::Colour cardColour)
{
    const auto bounds = getLocalBounds().toFloat();

    // Filling the background first leaves no pixel of the RGB image undefined before the card is
    // drawn.
    g.fillAll (Palette::background);
    drawPanelCard (g, bounds, m, cardColour, true, 0.34f);

    // The shade covers the body under the header: a vertical gradient from a faint background tint
    // at the top to half-opaque shade at the bottom, with a darker stop halfway down.
    auto shade = bounds.reduced (4.0f * m.scale);
    shade.removeFromTop (m.headerHeight);
    juce::ColourGradient shadeFill (Palette::background.withAlpha (0.2f), shade.getX(), shade.getY(),
                                    Palette::shade.withAlpha (0.5f), shade.getX(), shade.getBottom(), false);
    shadeFill.addColour (0.5, bodyShadeMiddle.withAlpha (0.42f));
    g.setGradientFill (shadeFill);
    g.fillRect (shade);

    drawSectionTitle (g, bounds, pickLanguageText ("VASKIFY / ADAPTIVE NEURAL CORE", "VASKIFY / NÚCLEO NEURAL ADAPTATIVO"),
                      m, cardColour);
}

//==============================================================================
void VaskifyCoreComponent::strokeTight (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& stroke)
{
    // As strokePathTight, into an outline whose storage is kept: a band's
    // arcs or the waveform make outlines of thousands of points, which a
    // new path would grow to on every stroke.
    stroke.createStrokedPath (strokeOutline, path, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
    // createStrokedPath writes into strokeOutline, replacing its points while keeping its storage.
    // The physical pixel scale factor sets how finely curves are flattened, so hi-dpi targets get
    // smooth outlines.
    fillPathTight (g, strokeOutline);
}

void VaskifyCoreComponent::fillDot (juce::Graphics& g, juce::Rectangle<float> circle)
{
    // Clearing before adding the ellipse keeps dotOutline's storage, so the hundreds of dots per
    // paint reuse one path.
    dotOutline.clear();
    dotOutline.addEllipse (circle);
    fillPathTight (g, dotOutline);
}

void VaskifyCoreComponent::drawStarsAndParticles (juce::Graphics& g, juce::Colour cardColour, juce::Colour modeColour, float s)
{
    if (coreArea.isEmpty())
        return;

    juce::Graphics::ScopedSaveState state (g);
    // Dots and trails reaching past the core's area are cut off at its edge, which is rounded to
    // whole pixels.
    g.reduceClipRegion (coreArea.toNearestInt());

    // The energy counts only while input is active; without it every opacity that scales with a is
    // zero and only the fixed floors remain.
    const auto a = inputActive ? energy : 0.0f;
    const auto centre = outerRing.getCentre();
    const auto coreHeight = coreArea.getHeight();
    // The free width between the core area's edge and the outer ring, minus a 7 s margin, but
    // never below 2 px: with the core at x 0, the ring at x 100 and s 1, the span is 93.
    const auto leftSpan = std::max (outerRing.getX() - coreArea.getX() - 7.0f * s, 2.0f);
    const auto rightSpan = std::max (coreArea.getRight() - outerRing.getRight() - 7.0f * s, 2.0f);
    // The jitter amplitude, in ellipse units or a fraction of the core's height, grows with noise
    // and with instability and vanishes without input: stability 0.5, a 0.8 and noise 0.5 give 0.5
    // * 0.8 * 0.017 = 0.0068.
    const auto h = (1.0f - stability) * a * (0.018f * noise + 0.008f);
    const auto fade = 18.0f * s;

    // Without input a star's opacity stays at or below its base of 0.0012,
    // under the drawing threshold: the whole field is then invisible.
    const auto starsVisible = inputActive;

    for (int i = 0; starsVisible && i < numStars; ++i)
    {
        const auto& star = stars[(size_t) i];
        const auto level = bands[star.band];
        const auto k = spectrum[star.bin];
        // Stars of bands 0 to 2, except every fifth index, run their path backwards and take the
        // mode colour instead of the card colour.
        const auto flag = star.band < 3 && i % 5 != 0;
        juce::Point<float> position;

        // Two stars in three (indices not divisible by 3) stream sideways away from the ring, the
        // even ones to the left and the odd ones to the right; every third star orbits on the
        // ellipse instead.
        if (i % 3 != 0)
        {
            const auto u = starTravel (star);
            const auto v = flag ? 1.0f - u : u;
            const auto direction = i % 2 == 0 ? -1.0f : 1.0f;
            // At v = 0 a star sits 3 s outside the ring's edge. At v = 1 it sits at ring edge ∓ (3
            // s + span), which works out to 4 s inside the core area's edge, because the span
            // already left out 7 s.
            position.x = i % 2 == 0 ? outerRing.getX() - 3.0f * s - leftSpan * v
                                    : outerRing.getRight() + 3.0f * s + rightSpan * v;
            // Three terms set the height. The first is a spread set by the star's angle and band,
            // up to 0.43 of the height, that widens from 0.3 at the ring to 1.0 at the far end.
            // The second is an arch peaking mid-path (sin pi u), bending up on the left and down
            // on the right and scaled by dynamics. The third is the noise jitter h.
            position.y = centre.y
                         + std::sin (1.73f * star.angle + 0.91f * (float) star.band) * coreHeight * 0.43f * (0.7f * v + 0.3f)
                         + std::sin (juce::MathConstants<float>::pi * u) * coreHeight * 0.075f * direction * (0.66f * dynamics + 0.34f)
                         + std::sin (oneTurn (0.41f * flowPhase) + star.drift) * coreHeight * h;
        }
        else
        {
            // An orbiting star jitters its base angle and radius by h and turns by its orbit;
            // flagged stars turn the other way.
            const auto angle = std::sin (oneTurn (0.37f * flowPhase) + star.drift) * h + star.angle
                               + starOrbitTurn (star) * (flag ? -1.0f : 1.0f);
            const auto radius = std::cos (oneTurn (0.29f * flowPhase) + star.drift) * h + star.radius;
            position = particlePosition (angle, radius);
        }

        // The star's side runs from 1 s (weight 0) to 2.35 s (weight 1).
        const auto d = (1.35f * star.weight + 1.0f) * s;

        // A star is skipped outside the core's area, or when even its glow, 3.2 d wide, would lie
        // wholly under the opaque metal disc.
        if (! coreArea.contains (position) || hiddenUnder (outerRing, position, 3.2f * d))
            continue;

        // The distance to the nearest edge of the core's area fades the star linearly over 18 s: a
        // star 9 s from the edge draws at half its opacity.
        const auto edge = std::min ({ position.x - coreArea.getX(), coreArea.getRight() - position.x,
                                      position.y - coreArea.getY(), coreArea.getBottom() - position.y });
        const auto edgeFade = juce::jlimit (0.0f, 1.0f, edge / fade);
        // The base mixes the star's band and its spectrum point and is zero without input: both at
        // 1 with a = 1 give (0.12 + 0.09) = 0.21.
        const auto base = ((0.46f * level + 0.54f * k) * 0.12f + 0.09f) * a;
        // Weight scales the opacity from 0.75 to 1, and the shimmer from 0.44 to 1, so a full star
        // peaks at 0.21.
        const auto o = (0.25f * star.weight + 0.75f) * base * edgeFade
                       * (0.28f * std::sin (starShimmer (star)) + 0.72f);

        // Stars this faint are not drawn at all, which also skips their glow.
        if (o < 0.0025f)
            continue;

        const auto colour = learning || flag ? modeColour : cardColour;

        // Only every nineteenth star, and only when brighter than 0.03, gets a round glow 3.2
        // times its size at 22 % of its opacity.
        if (i % 19 == 0 && o > 0.03f)
        {
            g.setColour (colour.withAlpha (0.22f * o));
            fillDot (g, circleAround (position, 3.2f * d));
        }

        g.setColour (colour.withAlpha (o));
        // The star itself is a filled square of side d, which takes no path.
        g.fillRect (circleAround (position, d));
    }

    // Each band's arc draws only when its band is at least 0.008 and its path exists: bands 0 to 2
    // in the mode colour, 3 and 4 in the card colour. At e = 1 and a = 1 the opacity is 0.183 and
    // the width 0.86 s.
    for (size_t k = 0; k < bandArcPaths.size(); ++k)
    {
        const auto e = bands[k];

        if (e < 0.008f || bandArcPaths[k].isEmpty())
            continue;

        g.setColour ((k < 3 ? modeColour : cardColour).withAlpha ((0.155f * e + 0.028f) * a));
        strokeTight (g, bandArcPaths[k], roundStroke ((0.34f * e + 0.52f) * s));
    }

    if (! linkPath.isEmpty())
    {
        // The link line keeps a floor of 0.014 opacity even with no input, and its width never
        // drops under 0.48 px.
        g.setColour (modeColour.withAlpha (0.045f * a * stability + 0.014f));
        strokeTight (g, linkPath, roundStroke (std::max (0.62f * s, 0.48f)));
    }

    // The trails never get thinner than 0.52 px at small scales.
    const auto trailStroke = roundStroke (std::max (0.72f * s, 0.52f));

    if (! trailPathA.isEmpty())
    {
        // Trail A follows the low bands 0 and 1, and trail B the high bands 3 and 4. Their floors
        // (0.024 and 0.018 at a = 0) keep both faintly visible without input.
        g.setColour (modeColour.withAlpha (((bands[0] + bands[1]) * 0.07f + 0.032f) * a + 0.024f));
        strokeTight (g, trailPathA, trailStroke);
    }

    if (! trailPathB.isEmpty())
    {
        g.setColour (cardColour.withAlpha (((bands[3] + bands[4]) * 0.065f + 0.02f) * a + 0.018f));
        strokeTight (g, trailPathB, trailStroke);
    }

    // Four passes sort the particles by quarters of their twinkle, so those in brighter phases
    // draw over the dimmer ones. Pass p takes twinkle in [p/4, (p+1)/4), so twinkle 0.8 gives int
    // (3.2) = 3; the clamp keeps twinkle 1.0 in pass 3 and negative values in pass 0.
    for (int pass = 0; pass < 4; ++pass)
    {
        for (const auto& particle : particles)
        {
            // Particles under 0.003 opacity are skipped in every pass.
            if (particle.alpha < 0.003f || std::min (std::max ((int) (particle.twinkle * 4.0f), 0), 3) != pass)
                continue;

            const auto position = particlePosition (particle.angle, particle.radius);
            const auto d = s * particle.size;

            // The hidden test uses the glow's size of 3.6 d, so a particle is dropped only when
            // its glow would be covered too.
            if (! coreArea.contains (position) || hiddenUnder (outerRing, position, 3.6f * d))
                continue;

            // Particles moving inward, and all of them while learning, take the mode colour.
            const auto colour = particle.inward || learning ? modeColour : cardColour;

            // A particle past 0.72 of its twinkle with opacity above 0.035 gets a glow 3.6 d wide.
            // Past 0.84 it also gets a white centre 0.34 d wide, drawn over its dot.
            if (particle.twinkle > 0.72f && particle.alpha > 0.035f)
            {
                g.setColour (colour.withAlpha (0.3f * particle.alpha));
                fillDot (g, circleAround (position, 3.6f * d));
            }

            g.setColour (colour.withAlpha (particle.alpha));
            fillDot (g, circleAround (position, d));

            if (particle.twinkle > 0.84f)
            {
                g.setColour (Palette::primaryText.withAlpha (0.54f * particle.alpha));
                fillDot (g, circleAround (position, 0.34f * d));
            }
        }
    }
}

void VaskifyCoreComponent::drawOuterWaveform (juce::Graphics& g, float s)
{
    // The outer part: a hot glow 5.2 s wide under a thin pink line. Its markers grow and brighten
    // with the transient, from 1.2 s at 0.2 opacity to 3 s at 0.62.
    const auto a = inputActive ? energy : 0.0f;
    drawWaveformPart (g, outerWavePath, false,
                      { Palette::hot.withAlpha (0.08f * a + 0.018f), 5.2f * s },
                      { pink.withAlpha (0.54f * a + 0.1f), 0.95f * s },
                      { pinkWhite.withAlpha (0.42f * transient + 0.2f), (1.8f * transient + 1.2f) * s });
}

void VaskifyCoreComponent::drawFocusWaveform (juce::Graphics& g, float s)
{
    const auto a = inputActive ? energy : 0.0f;
    // The focus part: an accent glow and an aqua line, both brighter than the outer part's, with
    // hot markers.
    drawWaveformPart (g, focusWavePath, true,
                      { Palette::accent.withAlpha (0.3f * a + 0.1f), 5.0f * s },
                      { aqua.withAlpha (0.6f * a + 0.3f), 1.12f * s },
                      { Palette::hot.withAlpha (0.4f * transient + 0.24f), (1.9f * transient + 1.25f) * s });
}

void VaskifyCoreComponent::drawWaveformPart (juce::Graphics& g, const juce::Path& path, bool focus,
                                             WaveformInk glow, WaveformInk line, WaveformInk marker)
{
    // An empty path skips only the strokes; the part's markers are still drawn.
    if (! path.isEmpty())
    {
        g.setColour (glow.colour);
        strokeTight (g, path, roundStroke (glow.size));
        g.setColour (line.colour);
        strokeTight (g, path, roundStroke (line.size));
    }

    // Both parts share one marker array. Only the first markerCount entries are used, and
    // markerInFocus sends each one to the part it belongs to.
    g.setColour (marker.colour);

    for (size_t i = 0; i < markerCount; ++i)
        if (markerInFocus[i] == focus)
            fillDot (g, circleAround (markers[i], marker.size));
}

//==============================================================================
void VaskifyCoreComponent::drawCachedMetal (juce::Graphics& g, const UiMetrics& m, int layer)
{
    const auto s = m.scale;
    const auto centre = outerRing.getCentre();
    // Both metal images share one key: the scale and the geometry of the outer and inner rings.
    // The card and mode colours are absent because neither image uses them.
    const auto key = CachedPaintLayer::keyOf ({ s, outerRing.getX(), outerRing.getY(), outerRing.getWidth(), outerRing.getHeight(),
                                                innerRing.getX(), innerRing.getY(), innerRing.getWidth(), innerRing.getHeight() });

    if (layer == 0)
    {
        // The metal disc with its rim, highlights and screws, then the body of
        // ring 2. Its middle lies under the opaque glass of the inner ring,
        // which is drawn later over whatever is there.
        juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (squareInside (innerRing.reduced (2.0f)));
        // The image reaches 2 px past the ring so that the rim stroke's anti-aliased edge fits
        // inside it.
        metalCaches[0].draw (g, outerRing.expanded (2.0f), juce::Image::ARGB, key, [&] (juce::Graphics& ig)
        {
            const auto o = outerRing;
            auto metal = diagonal (o, metalLight, Palette::frameDark);
            metal.addColour (0.16, metalUpper);
            metal.addColour (0.43, metalLower);
            metal.addColour (0.72, Palette::deepBackground);
            ig.setGradientFill (metal);
            ig.fillEllipse (o);

            ig.setColour (Palette::primaryText.withAlpha (0.22f));
            // The rim is inset by one stroke width so that the whole stroke lies inside the disc.
            ig.drawEllipse (o.reduced (m.stroke), m.stroke);

            ig.setColour (Palette::primaryText.withAlpha (0.24f));
            // A light arc from about 230° to 339° clockwise from the top (upper left) and a dark
            // one from about 47° to 136° (the right side) give the disc its lit and shaded edges.
            strokeArc (ig, centre, 0.485f * o.getWidth(), 0.485f * o.getHeight(), 4.02f, 5.92f, juce::PathStrokeType (2.0f * s));
            ig.setColour (Palette::black.withAlpha (0.68f));
            strokeArc (ig, centre, 0.475f * o.getWidth(), 0.475f * o.getHeight(), 0.82f, 2.38f, juce::PathStrokeType (3.2f * s));

            // Eight screws every 45°, 0.45 of the width from the centre, with k = 0 at the top
            // (sin 0, -cos 0). Width serves for both axes, so they sit on a circle.
            for (int k = 0; k < 8; ++k)
            {
                const auto angle = (float) k * juce::MathConstants<float>::pi / 4.0f;
                drawScrewHead (ig, { centre.x + 0.45f * o.getWidth() * std::sin (angle),
                                     centre.y - 0.45f * o.getWidth() * std::cos (angle) }, s);
            }

            // Ring 2's body sits on the disc: an opaque shade disc with a muted rim.
            ig.setColour (Palette::shade);
            ig.fillEllipse (ring2);
            ig.setColour (Palette::muted.withAlpha (0.38f));
            ig.drawEllipse (ring2, 2.0f * s);
        });
        return;
    }

    // The glass of the inner ring: its disc, the inset shadow and the sheen.
    metalCaches[1].draw (g, innerRing.expanded (2.0f), juce::Image::ARGB, key, [&] (juce::Graphics& ig)
    {
        // The glass gradient runs light to dark along the diagonal, with two stops between.
        auto glass = diagonal (innerRing, glassLight, glassDark);
        glass.addColour (0.32, glassMiddle);
        glass.addColour (0.7, Palette::background);
        ig.setGradientFill (glass);
        ig.fillEllipse (innerRing);

        ig.setColour (Palette::black.withAlpha (0.58f));

        // Four concentric strokes, each further inside and thicker, build the inset shadow. At k =
        // 4 the inset is 6.8 s and the width 3 s; all four overlap at 0.58 black.
        for (int k = 1; k <= 4; ++k)
            ig.drawEllipse (innerRing.reduced (1.7f * (float) k * s), 0.75f * (float) k * s);

        drawGlassSheen (ig, innerRing, innerRing.getWidth() / 2.0f, 0.96f);
    });
}

void VaskifyCoreComponent::drawCachedTickRing (juce::Graphics& g, int ring, float innerRadius, float outerRadius,
                                               int ticks, float level, juce::Colour colour)
{
    // A full circle of ticks (drawTickArc from 0 to 2 pi) differs between
    // levels only in which ticks are lit, and no tick reaches halfway to the
    // next one. The ring is kept as two images on the target's pixel grid,
    // every tick lit and none but the first lit, and each inked pixel is
    // blended from one of them by the tick whose sector it lies in: the
    // ring costs no more than its own pixels, whatever its level.
    const auto centre = outerRing.getCentre();
    // At least 2 ticks because the sector step below divides by n - 1; at most 256.
    const auto n = juce::jlimit (2, 256, ticks);
    const auto paintRing = [&] (juce::Graphics& rg, float ringLevel)
    {
        drawTickArc (rg, centre, innerRadius, outerRadius, 0.0f, juce::MathConstants<float>::twoPi, n, ringLevel, colour);
    };

    // The pixel path works only on the software renderer. Any other context, or CachedPaintLayer
    // painting directly, draws the ring straight at its level.
    auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());

    if (software == nullptr || CachedPaintLayer::paintsDirectly())
    {
        paintRing (g, level);
        return;
    }

    // The images start two pixels before the ring's reach, at the same
    // fraction of a pixel as the ring on the target.
    auto& state = softwarerenderer::stateOf (*software);
    // The device transform maps component points to target pixels. The ring's area has 3 px of
    // room past the outer radius.
    const auto toDevice = state.transform.getTransform();
    const auto area = circleAround (centre, 2.0f * (outerRadius + 3.0f));
    const auto corner = area.getTopLeft().transformedBy (toDevice);
    // The images' origin is the whole target pixel 2 px above and left of the area's corner, so
    // the image and the target share one pixel grid.
    const juce::Point<int> origin ((int) std::floor (corner.x) - 2, (int) std::floor (corner.y) - 2);
    const auto toImage = toDevice.translated (-origin.toFloat());
    const auto inPixel = [] (float v) { return std::round (1024.0f * v) / 1024.0f; };
    // The translation is rounded to 1/1024 of a pixel, so transforms that differ by less compare
    // equal and do not renew the images on every paint.
    const juce::AffineTransform placement (toImage.mat00, toImage.mat01, inPixel (toImage.mat02),
                                           toImage.mat10, toImage.mat11, inPixel (toImage.mat12));
    const auto covered = area.transformedBy (toImage);
    // The image size reaches the covered area's far edges plus 2 px of margin.
    const juce::Rectangle<int> size ((int) std::ceil (covered.getRight()) + 2, (int) std::ceil (covered.getBottom()) + 2);
    // The images depend on the radii, the tick count and the colour; the level is not in the key
    // because both extreme levels are painted.
    const auto key = CachedPaintLayer::keyOf ({ innerRadius, outerRadius }, { (juce::uint32) n, colour.getARGB() });
    auto& pixels = tickRings[(size_t) ring];

    // The images are painted again only when the key, the sub-pixel placement or the size changes;
    // a change of level alone reuses them.
    if (pixels.key != key || pixels.placement != placement || pixels.lit.getBounds() != size)
        pixels.renew (key, placement, toImage, size, centre, n, paintRing);

    // The ticks up to the one nearest (n - 1) * level are lit. With n = 96 and level 0.5 that
    // gives nearbyint (47.5) = 48 under the default round-to-even mode. A draw that fails falls
    // back to painting the ring directly.
    if (! pixels.draw (state, origin, (int) std::nearbyint ((float) (n - 1) * juce::jlimit (0.0f, 1.0f, level))))
        paintRing (g, level);
}

void VaskifyCoreComponent::TickRingPixels::renew (const juce::String& newKey, juce::AffineTransform newPlacement,
                                                  juce::AffineTransform toImage, juce::Rectangle<int> size,
                                                  juce::Point<float> centre, int ticks,
                                                  const std::function<void (juce::Graphics&, float)>& paintRing)
{
    // The old runs are dropped before both images are painted again.
    key = newKey;
    placement = newPlacement;
    runs.clear();
    rowStarts.clear();

    // Both images start fully transparent. The lit one is painted at level 1, and the unlit one at
    // level 0, in which only the first tick is lit.
    for (auto* image : { &lit, &unlit })
    {
        *image = juce::Image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics ig (*image);
        ig.addTransform (toImage);
        paintRing (ig, image == &lit ? 1.0f : 0.0f);
    }

    // The inverse transform takes a pixel's centre back to component coordinates, where the ring's
    // centre is known.
    const auto toRing = toImage.inverted();
    // drawTickArc spreads n ticks over the whole turn, from 0 to 2 pi, so the first and last
    // coincide at the top and the gap between ticks is 2 pi / (n - 1): 0.066 rad for 96 ticks.
    const auto step = juce::MathConstants<float>::twoPi / (float) (ticks - 1);
    const auto tickAt = [&] (int x, int y)
    {
        const auto p = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).transformedBy (toRing) - centre;
        // atan2 (x, -y) measures clockwise from the top on a y-down screen, the same convention as
        // the arcs, and the wrap puts it in 0..2 pi.
        auto angle = std::atan2 (p.x, -p.y);

        if (angle < 0.0f)
            angle += juce::MathConstants<float>::twoPi;

        // The angle rounds to the nearest tick. Sectors 0 and n - 1 both go to tick n - 1, so the
        // pixels at the top come from the unlit image, whose tick 0 is lit, until every tick is
        // lit. For example, with 96 ticks, 0.03 rad gives floor (0.95) = 0, hence tick 95.
        const auto sector = (int) std::floor (angle / step + 0.5f);
        return sector <= 0 || sector >= ticks - 1 ? ticks - 1 : sector;
    };

    // Read-only views of both freshly painted images.
    const juce::Image::BitmapData litData (lit, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData unlitData (unlit, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < size.getHeight(); ++y)
    {
        // rowStarts[y] is the index of row y's first run. The final push after the loop adds the
        // end marker, so rowStarts holds height + 1 entries.
        rowStarts.push_back (runs.size());
        const auto* litRow = reinterpret_cast<const juce::PixelARGB*> (litData.getLinePointer (y));
        const auto* unlitRow = reinterpret_cast<const juce::PixelARGB*> (unlitData.getLinePointer (y));
        // A pixel is inked when either image has anything in it, so a run covers a tick lit or
        // unlit.
        const auto inked = [&] (int x) { return (litRow[x].getNativeARGB() | unlitRow[x].getNativeARGB()) != 0; };

        for (int x = 0; x < size.getWidth();)
        {
            if (! inked (x))
            {
                ++x;
                continue;
            }

            const auto tick = tickAt (x, y);
            auto end = x + 1;

            // A run grows only while its pixels stay inked and in the same tick's sector, so each
            // run takes its source from exactly one tick.
            while (end < size.getWidth() && inked (end) && tickAt (end, y) == tick)
                ++end;

            runs.push_back ({ tick, x, end - x });
            x = end;
        }
    }

    rowStarts.push_back (runs.size());
}

namespace
{
/** Blends the inked runs of a ring of ticks into a target through a clip,
    as the renderer's own image fill does with the image whose ticks are lit
    up to 'last': pixel for pixel the same. */
template <typename DestPixel, typename Run>
class TickRunFill
{
public:
    // A callback for the clip's iterate(): it receives the clip's spans row by row and copies only
    // the ring's runs within them.
    TickRunFill (const juce::Image::BitmapData& d, const juce::Image::BitmapData& litPixels, const juce::Image::BitmapData& unlitPixels,
                 const std::vector<size_t>& starts, const std::vector<Run>& ringRuns,
                 juce::Point<int> imageOrigin, int lastLit)
        : dest (d), lit (litPixels), unlit (unlitPixels), rowStarts (starts), runs (ringRuns), origin (imageOrigin), last (lastLit)
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        // destLine is offset by the image's origin, so run x positions, which are image columns,
        // index it directly; row is the image row for target row y.
        destLine = reinterpret_cast<DestPixel*> (dest.getLinePointer (y)) + origin.x;
        row = y - origin.y;

        // Target rows above or below the images get an empty run range; the check uses
        // rowStarts.size(), which is one more than the image height.
        if (row < 0 || row + 1 >= (int) rowStarts.size())
        {
            firstRun = lastRun = 0;
            return;
        }

        firstRun = rowStarts[(size_t) row];
        lastRun = rowStarts[(size_t) row + 1];
        litLine = reinterpret_cast<const juce::PixelARGB*> (lit.getLinePointer (row));
        unlitLine = reinterpret_cast<const juce::PixelARGB*> (unlit.getLinePointer (row));
    }

    // As the renderer's image fill: a level of 0x100 blends the source
    // whole, and so does a line at 0xfe or more.
    void handleEdgeTablePixel (int x, int alphaLevel) const noexcept  { blendSpan (x, 1, alphaLevel); }
    void handleEdgeTablePixelFull (int x) const noexcept              { blendSpan (x, 1, 0x100); }
    void handleEdgeTableLineFull (int x, int width) const noexcept    { blendSpan (x, width, 0x100); }
    void handleEdgeTableLine (int x, int width, int alphaLevel) const noexcept { blendSpan (x, width, alphaLevel < 0xfe ? alphaLevel : 0x100); }

private:
    void blendSpan (int x, int width, int alphaLevel) const noexcept
    {
        // The span converted to image columns: [from, to).
        const auto from = x - origin.x, to = from + width;

        // The runs of a row were stored left to right, so the first run starting at or past the
        // span's end ends the search.
        for (auto k = firstRun; k < lastRun; ++k)
        {
            const auto& run = runs[k];

            if (run.x >= to)
                break;

            const auto start = std::max (run.x, from), end = std::min (run.x + run.width, to);
            // Each run takes its pixels from the lit image when its tick is up to 'last', and from
            // the unlit one otherwise.
            const auto* src = run.tick <= last ? litLine : unlitLine;

            // Partial coverage blends pixel by pixel at that level. Full coverage blends a whole
            // row at once on ARGB targets through blendRow, and pixel by pixel on RGB targets.
            if (alphaLevel < 0x100)
                for (int i = start; i < end; ++i)
                    destLine[i].blend (src[i], (juce::uint32) alphaLevel);
            else if constexpr (std::is_same_v<DestPixel, juce::PixelARGB>)
                softwarerenderer::blendRow (destLine + start, src + start, end - start);
            else
                for (int i = start; i < end; ++i)
                    destLine[i].blend (src[i]);
        }
    }

    const juce::Image::BitmapData& dest;
    const juce::Image::BitmapData& lit;
    const juce::Image::BitmapData& unlit;
    const std::vector<size_t>& rowStarts;
    const std::vector<Run>& runs;
    const juce::Point<int> origin;
    const int last;
    DestPixel* destLine = nullptr;
    const juce::PixelARGB* litLine = nullptr;
    const juce::PixelARGB* unlitLine = nullptr;
    int row = -1;
    size_t firstRun = 0, lastRun = 0; // the runs of the row
};
} // namespace

bool VaskifyCoreComponent::TickRingPixels::draw (softwarerenderer::SavedState& state, juce::Point<int> origin, int last) const
{
    // A null clip draws nothing; returning true keeps the caller from painting the ring another
    // way.
    if (state.clip == nullptr)
        return true;

    // The clip is cut down to the images' pixels placed at the origin; nothing overlapping means
    // nothing to draw.
    auto clip = state.clip->clone()->clipToRectangle (lit.getBounds() + origin);

    if (clip == nullptr)
        return true;

    // The target's pixels, opened for writing, and the two ring images, opened for reading.
    const juce::Image::BitmapData destData (state.image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData litData (lit, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData unlitData (unlit, juce::Image::BitmapData::readOnly);

    // The null pointer only carries the pixel type, so one lambda instantiates the filler for ARGB
    // or RGB targets.
    const auto fill = [&] (auto* destPixel)
    {
        TickRunFill<std::remove_pointer_t<decltype (destPixel)>, Run> filler (destData, litData, unlitData, rowStarts, runs, origin, last);

        // Only rectangle-list and edge-table clips are walked. Any other region type returns
        // false, so the caller paints the ring with the renderer.
        if (auto* list = dynamic_cast<softwarerenderer::SavedState::RectangleListRegionType*> (clip.get()))
            list->iterate (filler);
        else if (auto* table = dynamic_cast<softwarerenderer::SavedState::EdgeTableRegionType*> (clip.get()))
            table->edgeTable.iterate (filler);
        else
            return false;

        return true;
    };

    // Only ARGB or RGB targets with packed pixels are written; any other layout returns false.
    if (destData.pixelFormat == juce::Image::ARGB && destData.pixelStride == (int) sizeof (juce::PixelARGB))
        return fill ((juce::PixelARGB*) nullptr);

    if (destData.pixelFormat == juce::Image::RGB && destData.pixelStride == (int) sizeof (juce::PixelRGB))
        return fill ((juce::PixelRGB*) nullptr);

    return false;
}

void VaskifyCoreComponent::drawCoreRings (juce::Graphics& g, const UiMetrics& m, juce::Colour cardColour, juce::Colour modeColour)
{
    if (outerRing.isEmpty())
        return;

    const auto s = m.scale;
    const auto o = outerRing;
    const auto centre = o.getCentre();
    const auto width = innerRing.getWidth(), height = innerRing.getHeight();
    // The haze opacities follow the input level, the waveform's peak and the transient. With all
    // of them at 0 they rest at 0.006 and 0.014.
    const auto a1 = 0.022f * inputLevel + 0.006f + 0.04f * transient;
    const auto a2 = 0.035f * waveformPeak + 0.014f + 0.078f * transient;

    // The haze discs lie under the opaque metal disc: only their rims outside
    // it can show, so each is filled as a ring from just inside the disc's edge.
    // Their geometry changes only with the size: each keeps its edge table.
    const auto fillHaze = [&g, hidden = o.reduced (2.0f)] (KeptPath& kept, juce::Rectangle<float> disc)
    {
        juce::Path ring;
        ring.addEllipse (disc);
        ring.addEllipse (hidden);
        ring.setUsingNonZeroWinding (false);
        kept.fill (g, ring);
    };

    // Whether a band of radii around the centre reaches into the clip: a
    // repaint inside the middle leaves out the haze and the outer rings,
    // whose paths and strokes cost far more to build than to clip away.
    const auto clip = g.getClipBounds().toFloat().expanded (2.0f);
    // A band of radii meets the clip when the clip's point nearest the centre lies within the
    // outer radius and its farthest corner lies beyond the inner one. A clip wholly within 30 px
    // of the centre, tested against an inner radius of 48, fails.
    const auto bandShows = [clip, centre] (float innerRadius, float outerRadius)
    {
        auto farthest = 0.0f;

        for (const auto corner : { clip.getTopLeft(), clip.getTopRight(), clip.getBottomLeft(), clip.getBottomRight() })
            farthest = std::max (farthest, corner.getDistanceFrom (centre));

        return clip.getConstrainedPoint (centre).getDistanceFrom (centre) <= outerRadius && farthest >= innerRadius;
    };

    // The haze reaches 27 s past the metal, the outer glow 25 s.
    if (bandShows (0.5f * o.getWidth() - 2.0f, 0.5f * o.getWidth() + 27.0f * s))
    {
        // Six hot haze rings, from the widest (k = 6: 27 s out, 0.5 a1) down to the narrowest (k =
        // 1: 13.7 s out, 0.92 a1), kept in hazePaths 0..5; the fainter wide ones go under the
        // denser narrow ones.
        for (int k = 6; k >= 1; --k)
        {
            const auto t = (float) k / 6.0f;
            g.setColour (Palette::hot.withAlpha ((1.0f - 0.5f * t) * a1));
            fillHaze (hazePaths[(size_t) (k - 1)], o.expanded ((16.0f * t + 11.0f) * s));
        }

        // Three card-coloured rings closer in (11 s, 8.3 s and 5.7 s out) use hazePaths 6..8 and
        // follow the waveform's peak.
        for (int k = 3; k >= 1; --k)
        {
            const auto t = (float) k / 3.0f;
            g.setColour (cardColour.withAlpha ((1.0f - 0.34f * t) * a2));
            fillHaze (hazePaths[(size_t) (k + 5)], o.expanded ((8.0f * t + 3.0f) * s));
        }

        g.setColour (Palette::hot.withAlpha (0.07f * inputLevel + 0.02f + 0.055f * transient));
        // A wide hot glow circle 17 s out; the transient thickens it from 7 s to 16 s.
        drawCircle (g, o.expanded (17.0f * s), (9.0f * transient + 7.0f) * s);
        g.setColour (cardColour.withAlpha (0.15f * waveformPeak + 0.05f));
        drawCircle (g, o.expanded (5.0f * s), (4.0f * waveformPeak + 4.0f) * s);
    }

    // The metal disc goes over the haze, whose inner edge lies just under it.
    drawCachedMetal (g, m, 0);

    // Two tick rings on ring 2: 96 hot ticks lit by the energy and 72 accent ticks lit by
    // stability, both fully unlit without input.
    drawCachedTickRing (g, 0, 0.43f * ring2.getWidth(), 0.48f * ring2.getWidth(), 96, inputActive ? energy : 0.0f, Palette::hot);
    drawCachedTickRing (g, 1, 0.385f * ring2.getWidth(), 0.405f * ring2.getWidth(), 72, inputActive ? stability : 0.0f, Palette::accent);

    // The rings around ring 3 reach from 9 s inside it to 10 s outside.
    if (bandShows (0.5f * ring3.getWidth() - 9.0f * s, 0.5f * ring3.getWidth() + 10.0f * s))
    {
        g.setColour (cardColour.withAlpha (0.13f * inputLevel + 0.045f + 0.11f * transient));
        drawCircleKept (g, ringPaths[6], ring3.expanded (6.0f * s), (4.0f * transient + 4.0f) * s);
        g.setColour (Palette::hot.withAlpha (0.34f * waveformPeak + 0.58f));
        drawCircleKept (g, ringPaths[0], ring3, 3.0f * s);
        g.setColour (pinkWhite.withAlpha (0.5f * transient + 0.3f));
        drawCircleKept (g, ringPaths[1], ring3.reduced (1.5f * s), 0.8f * s);
        g.setColour (modeColour.withAlpha (0.68f * stability + 0.18f));
        drawCircleKept (g, ringPaths[2], ring3.reduced (7.0f * s), 1.45f * s);
        g.setColour (mintWhite.withAlpha (0.42f * stability + 0.1f));
        drawCircleKept (g, ringPaths[3], ring3.reduced (8.5f * s), 0.65f * s);
    }

    // The glass goes after the rings of ring 3 and covers whatever of them lies inside the inner
    // ring.
    drawCachedMetal (g, m, 1);

    // The glass arc sweeps the upper left from about 231° to 327°; a wide, faint stroke goes under
    // a thin, brighter one, each through a kept stroke.
    const auto glassArc = arcAround (centre, 0.405f * width, 0.405f * height, 4.04f, 5.7f);
    g.setColour (Palette::primaryText.withAlpha (0.035f * waveformPeak + 0.06f));
    arcStrokes[0].stroke (g, glassArc, roundStroke (10.0f * s));
    g.setColour (Palette::primaryText.withAlpha (0.08f * waveformPeak + 0.15f));
    arcStrokes[1].stroke (g, glassArc, roundStroke (s));

    for (int k = 0; k < 24; ++k)
    {
        // 24 dots around ring 3 read spectrum points (11 k) & 63: 0, 11, 22, …, 53 and then 0 + 64
        // wraps to 0, 11 … on later turns. Dots with k % 5 below 3 take the mode colour.
        const auto e = spectrum[(size_t) ((11 * k) & 63)];
        const auto angle = spectrumDotAngle (k);
        const juce::Point<float> dot (centre.x + 0.49f * ring3.getWidth() * std::sin (angle),
                                      centre.y - 0.49f * ring3.getWidth() * std::cos (angle));
        // The opacity grows with the point's level times the energy, over a floor of 0.035.
        g.setColour ((k % 5 < 3 ? modeColour : cardColour).withAlpha (0.62f * e * energy + 0.035f));
        fillEllipseTight (g, circleAround (dot, (2.2f * e + 0.9f) * s));
    }

    // Two faint circles inside the glass and a horizontal line across it at the centre's height,
    // stopping 12 % of the width from each side.
    g.setColour (Palette::muted.withAlpha (0.075f));
    drawCircleKept (g, ringPaths[4], innerRing.reduced (0.13f * width), 0.7f * s);
    g.setColour (cardColour.withAlpha (0.055f * energy + 0.04f));
    drawCircleKept (g, ringPaths[5], innerRing.reduced (0.25f * width), 0.6f * s);
    g.setColour (Palette::muted.withAlpha (0.052f));
    g.drawLine (innerRing.getX() + 0.12f * width, centre.y, innerRing.getRight() - 0.12f * width, centre.y, 0.6f * s);
}

void VaskifyCoreComponent::drawSparks (juce::Graphics& g, juce::Colour cardColour, juce::Colour modeColour, float s)
{
    // The sparks show only while input is active.
    if (! inputActive)
        return;

    const auto centre = outerRing.getCentre();
    const auto width = innerRing.getWidth();

    for (int k = 0; k < 48; ++k)
    {
        // Because 17 is odd, (3 + 17 k) & 63 takes 48 different spectrum points for k 0..47.
        // Points below 40 use the mode colour.
        const auto bin = (3 + 17 * k) & 63;
        const auto e = spectrum[(size_t) bin];

        if (e < 0.012f)
            continue;

        const auto t = (float) k / 48.0f;
        const auto angle = sparkAngle (k);
        // The radius runs from 0.17 to 0.36 of the inner ring's width. For example, k = 1 gives 7
        // t = 0.146, so r is about 0.198 width.
        const auto r = (0.19f * std::fmod (7.0f * t, 1.0f) + 0.17f) * width;
        // Sparks place their angle with cos and sin, so angle 0 points right here, while the ring
        // dots above start from the top.
        const juce::Point<float> spark (centre.x + r * std::cos (angle), centre.y + r * std::sin (angle));
        const auto colour = bin < 40 ? modeColour : cardColour;
        const auto o = (0.095f * e + 0.014f) * energy;
        const auto d = (1.55f * e + 0.62f) * s;

        // Only sparks above 0.58 of their point get a glow three times their size.
        if (e > 0.58f)
        {
            g.setColour (colour.withAlpha (0.2f * o));
            fillDot (g, circleAround (spark, 3.0f * d));
        }

        g.setColour (colour.withAlpha (o));
        fillDot (g, circleAround (spark, d));
    }
}

void VaskifyCoreComponent::drawPupil (juce::Graphics& g, juce::Colour cardColour, juce::Colour modeColour, float s)
{
    const auto centre = outerRing.getCentre();
    const auto width = innerRing.getWidth(), height = innerRing.getHeight();
    // The pupil spans 0.38 of the inner ring; r0, 0.114 of its width, sizes the rings, the spokes
    // and the hexagon.
    const auto pupil = juce::Rectangle<float> (0.38f * width, 0.38f * height).withCentre (centre);
    const auto r0 = 0.114f * width;

    // The shadow, the disc, its inner rim and the dark core keep their
    // colours: they are kept as one image. The card-coloured ring that
    // follows the energy lies on the disc's edge, clear of the inner rim and
    // of the dark core, and so goes over the image.
    const auto key = CachedPaintLayer::keyOf ({ s, pupil.getX(), pupil.getY(), pupil.getWidth(), pupil.getHeight() });
    // The image covers the disc joined with its shadow, 2 s lower, plus 2 px of margin.
    pupilCache.draw (g, pupil.getUnion (pupil.translated (0.0f, 2.0f * s)).expanded (2.0f), juce::Image::ARGB, key,
                     [&] (juce::Graphics& ig)
    {
        ig.setColour (Palette::black.withAlpha (0.28f));
        ig.fillEllipse (pupil.translated (0.0f, 2.0f * s));
        ig.setGradientFill (diagonal (pupil, Palette::primaryText.withAlpha (0.055f), Palette::shade.withAlpha (0.46f)));
        ig.fillEllipse (pupil);
        ig.setColour (Palette::primaryText.withAlpha (0.09f));
        drawCircle (ig, pupil.reduced (2.0f * s), 0.7f * s);
        ig.setColour (Palette::shade.withAlpha (0.68f));
        // The dark core reaches 4 s past r0 and covers the spokes' roots before the spokes are
        // drawn over it.
        ig.fillEllipse (circleAround (centre, 2.0f * (r0 + 4.0f * s)));
    });

    g.setColour (cardColour.withAlpha (0.22f * energy + 0.11f));
    drawCircleKept (g, pupilPaths[0], pupil, s);

    // Three rings at 0.97, 0.82 and 0.67 of r0; the middle one (k = 2) is card-coloured and
    // thicker, at 1.35 s.
    for (int k = 3; k >= 1; --k)
    {
        const auto radius = (0.52f + 0.15f * (float) k) * r0;
        g.setColour ((k == 2 ? cardColour : modeColour).withAlpha (0.16f * energy + 0.1f));
        drawCircleKept (g, pupilPaths[(size_t) k], circleAround (centre, 2.0f * radius), (k == 2 ? 1.35f : 0.72f) * s);
    }

    // 16 spokes on spectrum points (5 + 13 k) & 63 reach from 0.55 r0 to tips between 0.73 r0 and
    // 1.03 r0, thickening with their point. Each ends in a dot 2.4 s wide, and angle 0 points
    // right.
    for (int k = 0; k < 16; ++k)
    {
        const auto e = spectrum[(size_t) ((5 + 13 * k) & 63)];
        const auto angle = spokeAngle (k);
        const auto tipRadius = (0.3f * e + 0.73f) * r0;
        const juce::Point<float> tip (centre.x + tipRadius * std::cos (angle), centre.y + tipRadius * std::sin (angle));
        g.setColour ((k % 3 == 0 ? Palette::hot : modeColour).withAlpha (spokeOpacity (k)));
        drawLineTight (g, centre.x + 0.55f * r0 * std::cos (angle), centre.y + 0.55f * r0 * std::sin (angle),
                       tip.x, tip.y, (1.2f * e + 0.7f) * s);
        fillDot (g, circleAround (tip, 2.4f * s));
    }

    juce::Path hexagon;
    // The hexagon is built anew each paint, its radius from 0.34 r0 to 0.39 r0 with the energy;
    // the first corner points straight up (-pi / 2).
    const auto hexRadius = (0.05f * energy + 0.34f) * r0;

    for (int j = 0; j < 6; ++j)
    {
        const auto angle = juce::MathConstants<float>::twoPi * (float) j / 6.0f - juce::MathConstants<float>::pi / 2.0f;
        const juce::Point<float> corner (centre.x + hexRadius * std::cos (angle), centre.y + hexRadius * std::sin (angle));

        if (j == 0)
            hexagon.startNewSubPath (corner);
        else
            hexagon.lineTo (corner);
    }

    hexagon.closeSubPath();
    g.setColour (cardColour.withAlpha (0.38f * energy + 0.2f));
    fillPathTight (g, hexagon);
    g.setColour (Palette::primaryText.withAlpha (0.72f));
    strokeTight (g, hexagon, juce::PathStrokeType (s));

    g.setColour (Palette::primaryText.withAlpha (0.82f));
    // The white centre dot keeps its edge table in the last pupil path.
    pupilPaths[4].fillEllipse (g, circleAround (centre, 4.0f * s));

    if (learning)
    {
        g.setColour (Palette::accent.withAlpha (0.82f));
        // While learning, an accent arc one radian long turns at 0.43 of the inner ring from
        // learnArcStart(); both calls return the same angle because it depends only on the phases.
        strokeArc (g, centre, 0.43f * width, 0.43f * height, learnArcStart(), learnArcStart() + 1.0f, juce::PathStrokeType (3.0f * s));
    }
}

void VaskifyCoreComponent::drawKeptLine (juce::Graphics& g, KeptLine& kept, const TextLine& text)
{
    const auto& font = text.font;
    // The margin allows for ink reaching past the glyphs' boxes: 4 px for a 10 px font.
    const auto margin = 0.2f * font.getHeight() + 2.0f;

    // A line its clip does not reach is neither laid out nor drawn.
    if (! g.clipRegionIntersects (text.area.expanded (margin).getSmallestIntegerContainer()))
        return;

    // The key is the text, then the font's height and kerning, the area, the fit scale, the
    // justification flags and the colour; any change paints the line's image again.
    const auto key = text.text + "|"
                     + CachedPaintLayer::keyOf ({ font.getHeight(), font.getExtraKerningFactor(), text.area.getX(), text.area.getY(),
                                                  text.area.getWidth(), text.area.getHeight(), text.fittedScale },
                                                { (juce::uint32) text.justification.getFlags(), text.colour.getARGB() });

    // The image covers the glyphs' boxes as drawFittedText or drawText lays
    // them out, with a margin for ink reaching past them, and never more than
    // the line's area (a fitted line stays inside it, a line at the top of
    // its area within its font's height from there) with that margin.
    if (key != kept.key)
    {
        const auto fitted = text.fittedScale > 0.0f;
        // A fitted line lays out in the area rounded to whole pixels, as drawTextLine passes it to
        // drawFittedText, so the measured ink matches the drawn glyphs.
        const auto area = fitted ? text.area.toNearestInt().toFloat() : text.area;
        juce::GlyphArrangement glyphs;

        if (fitted)
        {
            glyphs.addFittedText (font, text.text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                  text.justification, 1, text.fittedScale);
        }
        else
        {
            // As drawText with ellipses: the line is curtailed to the area's width at the origin,
            // then justified into the area.
            glyphs.addCurtailedLineOfText (font, text.text, 0.0f, 0.0f, area.getWidth(), true);
            glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(), text.justification);
        }

        // A line drawn with drawText is limited to one font height from the top of its area, and a
        // fitted one to its whole area; both get the margin.
        const auto line = (fitted ? area : area.withHeight (std::min (area.getHeight(), font.getHeight()))).expanded (margin);
        const auto boxes = glyphs.getBoundingBox (0, -1, true);
        kept.key = key;
        // The kept image covers the glyphs' boxes plus the margin within that line, or the whole
        // line when there are no glyphs, as for an empty text.
        kept.ink = boxes.isEmpty() ? line : boxes.expanded (margin).getIntersection (line);
    }

    // The layer paints the line again only when the key differs from the one it holds.
    kept.layer.draw (g, kept.ink, juce::Image::ARGB, key, [&text] (juce::Graphics& tg) { drawTextLine (tg, text); });
}

void VaskifyCoreComponent::drawTextLine (juce::Graphics& g, const TextLine& text)
{
    g.setColour (text.colour);
    g.setFont (text.font);

    if (text.fittedScale > 0.0f)
        g.drawFittedText (text.text, text.area.toNearestInt(), text.justification, 1, text.fittedScale);
    else
        g.drawText (text.text, text.area, text.justification, true);
}

void VaskifyCoreComponent::drawCoreTexts (juce::Graphics& g, juce::Colour cardColour, float s)
{
    const auto width = innerRing.getWidth(), height = innerRing.getHeight();

    // A line of text draws within twice its font's height from the top of
    // its area (give or take half of it): a repaint that does not reach
    // there (the learn arc turning past) neither builds nor lays out the text.
    const auto reaches = [&g] (juce::Rectangle<float> area, float fontHeight)
    {
        // The test reaches two font heights below the area's top and half a font height around it,
        // within the area's own height.
        const auto ink = area.withHeight (std::min (area.getHeight(), 2.0f * fontHeight)).expanded (0.5f * fontHeight);
        return g.clipRegionIntersects (ink.getSmallestIntegerContainer());
    };

    // The top strip is 11 s high, inset 11 % of the width and 10 % of the height inside the glass.
    auto top = innerRing.reduced (0.11f * width, 0.1f * height);
    top = top.removeFromTop (11.0f * s);

    if (reaches (top, 6.5f * s))
    {
        const auto font = fontcompat::makeBoldFont (6.5f * s);
        const auto colour = Palette::dimText.withAlpha (0.82f);
        // The pitch line changes only with the note, so it is kept as an image. The flux line,
        // whose number changes on nearly every step, is drawn straight.
        drawKeptLine (g, coreTextCaches[2], { pickLanguageText ("PITCH  ", "ALTURA  ") + (inputActive ? noteNameForFrequency (pitchHz) : juce::String ("--")),
                                              font, colour, top, juce::Justification::topLeft });
        drawTextLine (g, { pickLanguageText ("FLUX  ", "FLUXO  ") + plainPercentNumber (flux) + "%",
                           font, colour, top, juce::Justification::topRight });
    }

    const auto wordArea = innerRing.withTrimmedTop (0.69f * height);

    if (reaches (wordArea, 17.2f * s))
    {
        auto word = fontcompat::makeBoldFont (17.2f * s);
        word.setExtraKerningFactor (0.1f);
        drawKeptLine (g, coreTextCaches[0], { "VASKIFY", word, cardColour, wordArea, juce::Justification::centredTop });
    }

    const auto statusArea = innerRing.withTrimmedTop (0.82f * height);

    if (reaches (statusArea, 7.8f * s))
    {
        // The status text follows learning, the learn progress, whether vaskify is on and whether
        // input is active; its image is painted again only when the text changes.
        drawKeptLine (g, coreTextCaches[1], { statusLineText (learning, audioProcessor.learnProgress.load(), audioProcessor.isVaskifyEnabled(), inputActive),
                                              fontcompat::makeBoldFont (7.8f * s), Palette::primaryText.withAlpha (0.8f),
                                              statusArea, juce::Justification::centredTop });
    }

    const auto line = juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (innerRing.getX() + 0.11f * width),
                                                                juce::roundToInt (innerRing.getY() + 0.89f * height),
                                                                juce::roundToInt (innerRing.getRight() - 0.11f * width),
                                                                juce::roundToInt (innerRing.getBottom()));

    if (! g.clipRegionIntersects (line))
        return;

    const auto name = audioProcessor.getEngineDisplayName();
    const auto activity = audioProcessor.getEngineCore().activityLevel.load();
    // The engine's line is hot for the engine named "ZANDER" and accent for any other. Its opacity
    // is 0.62 plus 0.28 times the engine's activity level, and it fits at down to 0.76 of its
    // width.
    drawKeptLine (g, coreTextCaches[3], { name + "  /  " + audioProcessor.getEngineStatusText(), fontcompat::makeBoldFont (6.4f * s),
                                          (name == "ZANDER" ? Palette::hot : Palette::accent).withAlpha (0.28f * activity + 0.62f),
                                          line.toFloat(), juce::Justification::centredTop, 0.76f });
}

void VaskifyCoreComponent::drawReadouts (juce::Graphics& g, float s)
{
    if (coreArea.isEmpty())
        return;

    struct Readout
    {
        const char* english;
        const char* portuguese;
        juce::String value;
        juce::Rectangle<float> area;
        juce::Colour colour;
        juce::Justification justification;
    };

    const auto centreX = outerRing.getCentreX();
    // The side readouts are 18 % of the core's width, but between 68 and 92: a core 400 wide gives
    // 72.
    const auto w = juce::jlimit (68.0f, 92.0f, 0.18f * coreArea.getWidth());
    const auto left = coreArea.getX() + 8.0f * s;
    const auto right = coreArea.getRight() - 8.0f * s - w;
    // The side readouts form two rows, at 19 % and 71 % of the core's height.
    const auto upper = coreArea.getY() + 0.19f * coreArea.getHeight();
    const auto lower = coreArea.getY() + 0.71f * coreArea.getHeight();
    // Without input every value shows "--".
    const auto valueOf = [this] (juce::String text) { return inputActive ? text : juce::String ("--"); };

    // The energy readout sits centred at the top over the core; the other four go left and right
    // in the two rows, justified toward the core's edges.
    const Readout readouts[] {
        { "ENERGY", "ENERGIA", valueOf (wholePercentText (energy)),
          { centreX - 44.0f * s, coreArea.getY() + 2.0f * s, 88.0f * s, 30.0f * s }, Palette::hot, juce::Justification::centred },
        { "INPUT", "ENTRADA", valueOf (decibelText (audioProcessor.inputLevelDb.load())),
          { left, upper, w, 34.0f * s }, Palette::accent, juce::Justification::centredLeft },
        { "DYNAMIC", "DINÂMICA", valueOf (decibelText (audioProcessor.dynamicRangeDb.load())),
          { right, upper, w, 34.0f * s }, Palette::accent, juce::Justification::centredRight },
        { "LOW FOCUS", "FOCO NOS GRAVES", valueOf (wholePercentText (lowFocus)),
          { left, lower, w, 34.0f * s }, Palette::accent, juce::Justification::centredLeft },
        { "STABILITY", "ESTABILIDADE", valueOf (tenthPercentText (stability)),
          { right, lower, w, 34.0f * s }, Palette::accent, juce::Justification::centredRight },
    };

    const auto labelColour = Palette::secondaryText.withAlpha (inputActive ? 0.7f : 0.44f);
    const auto valueOpacity = inputActive ? 0.94f : 0.3f;
    const auto labelFont = fontcompat::makeBoldFont (7.1f * s);
    const auto valueFont = fontcompat::makeBoldFont (12.0f * s);

    for (size_t k = 0; k < std::size (readouts); ++k)
    {
        const auto& readout = readouts[k];
        auto area = readout.area;
        // The label takes the top 44 % of each readout and the value the rest. Labels stay the
        // same while values change, so only the labels go through kept images.
        const auto label = area.removeFromTop (0.44f * area.getHeight());

        drawKeptLine (g, labelCaches[k], { pickLanguageText (readout.english, readout.portuguese), labelFont, labelColour,
                                           label.toNearestInt().toFloat(), readout.justification, 0.76f });
        drawTextLine (g, { readout.value, valueFont, readout.colour.withAlpha (valueOpacity),
                           area.toNearestInt().toFloat(), readout.justification, 0.78f });
    }
}

void VaskifyCoreComponent::drawChainStrip (juce::Graphics& g, const UiMetrics& m)
{
    const auto s = m.scale;

    juce::Path strip;
    // The strip is a rounded rectangle with corners of 5 s; the frame's clip hole depends on that
    // radius.
    strip.addRoundedRectangle (chainArea, 5.0f * s);
    g.setColour (Palette::sliderBackground);
    fillPathEvenly (g, strip);

    const auto name = audioProcessor.getEngineDisplayName();
    // Five slots from left to right. The engine's slot puts the name on a second line, which the
    // two-line fitted text allows.
    const juce::String labels[] {
        pickLanguageText ("YOU", "VOCÊ"),
        "VASKIFY",
        pickLanguageText ("ENGINE\n", "MOTOR\n") + name,
        "DNA",
        pickLanguageText ("FINAL SOUND", "SOM FINAL"),
    };

    // Five equal slots, each pill inset 4 s at the sides and 15 s at the top and bottom. Slots 1
    // and 3 are outlined hot, the others accent.
    const auto slotWidth = chainArea.getWidth() / 5.0f;
    g.setFont (fontcompat::makeBoldFont (6.8f * s));

    for (int k = 0; k < 5; ++k)
    {
        const auto box = juce::Rectangle<float> (chainArea.getX() + (float) k * slotWidth, chainArea.getY(),
                                                 slotWidth, chainArea.getHeight()).reduced (4.0f * s, 15.0f * s);
        g.setColour ((k == 1 || k == 3 ? Palette::hot : Palette::accent).withAlpha (0.42f));
        juce::Path pill;
        pill.addRoundedRectangle (box, 3.0f * s);
        strokePathEvenly (g, pill, juce::PathStrokeType (m.stroke));
        g.setColour (Palette::secondaryText);
        g.drawFittedText (labels[k], box.toNearestInt(), juce::Justification::centred, 2, 0.74f);
    }
}
