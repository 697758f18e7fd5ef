/*
 * Paints the editor's linear sliders and rotary knobs. A linear slider is drawn in full on every
 * call: a recessed track, a value fill from its origin, halos and a thumb glow whose strength
 * follows inputLevel, then gloss, ticks and a bevelled thumb. A rotary knob is split by what each
 * part depends on. The shadow, body and top gleams depend only on geometry and go through
 * CachedPaintLayer with a geometry string as key. The glow rings, segment ring and pointer follow
 * the level and value; they are drawn each call through KeptPath edge tables held per slider in
 * knobLayers. Each knob paint also records the area inputLevel touches, which levelArea reports.
 */
#include "editor/lookandfeel/TovakLookAndFeel.h"

#include "editor/kit/DrawingKit.h"
#include "editor/kit/FontCompat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace
{
// Only these four styles count as horizontal; every other style is drawn vertically.
bool isHorizontalStyle (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
        || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}

// Clamps width and height at zero, so an inset larger than a tiny track (say tw - 0.5 with tw =
// 0.3) gives an empty rectangle rather than a negative size.
juce::Rectangle<float> nonNegative (float x, float y, float w, float h)
{
    return { x, y, std::max (w, 0.0f), std::max (h, 0.0f) };
}

// The angle runs clockwise from straight up, with y growing downward. Angle 0 gives (centre.x,
// centre.y - radius) and pi/2 gives (centre.x + radius, centre.y), matching the rotary angles JUCE
// passes in.
juce::Point<float> pointAt (juce::Point<float> centre, float angle, float radius)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// A square at (x, y) whose negative side is clamped to zero.
juce::Rectangle<float> square (float x, float y, float side)
{
    return { x, y, std::max (side, 0.0f), std::max (side, 0.0f) };
}

/** The width of a knob's glow stroke, which follows the input level. Kept
    edge tables serve while it stays on the same sixteenth of a pixel: the
    glow's faint edges (alpha at most 0.24) move by under 1/64 px, about one
    colour level. Painted directly, the width is exact. */
float keptGlowWidth (float width)
{
    // Example: a width of 1.53 becomes 1.53 * 16 = 24.48, rounds to 24 and gives 1.5. So every
    // width from 1.46875 up to just below 1.53125 shares one kept table.
    return CachedPaintLayer::paintsDirectly() ? width : std::round (width * 16.0f) / 16.0f;
}
} // namespace

//==============================================================================
void TovakLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPos, float, float,
                                         juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // The track is 7 px thick, centred across the bounds and inset 7 px at each end, never shorter
    // than 1 px. For a horizontal slider at (0, 0) of 200 x 30 it is (7, 11.5, 186, 7).
    const auto horizontal = isHorizontalStyle (style);
    const auto track = horizontal
                         ? juce::Rectangle<float> ((float) x + 7.0f, (float) y + (float) height / 2.0f - 3.5f, std::max ((float) width - 14.0f, 1.0f), 7.0f)
                         : juce::Rectangle<float> ((float) x + (float) width / 2.0f - 3.5f, (float) y + 7.0f, 7.0f, std::max ((float) height - 14.0f, 1.0f));
    const auto tx = track.getX(), ty = track.getY(), tw = track.getWidth(), th = track.getHeight();
    // The accent comes from trackColourId, looked up through parent components as well.
    const auto accent = slider.findColour (juce::Slider::trackColourId, true);

    // Recessed track.
    g.setColour (LafPalette::black.withAlpha ((juce::uint8) 0xd6));
    // The dark shadow reaches 1 px above the track and 4 px below it, so the track looks sunk.
    g.fillRoundedRectangle (nonNegative (tx - 2.5f, ty - 1.0f, tw + 5.0f, th + 5.0f), 5.0f);

    juce::ColourGradient rim (juce::Colour (0xff44505a), tx, ty, juce::Colour (0xff040608), tx + tw, ty + th, false);
    rim.addColour (0.36, juce::Colour (0xff151c22));
    g.setGradientFill (rim);
    g.fillRoundedRectangle (nonNegative (tx - 1.5f, ty - 1.5f, tw + 3.0f, th + 3.0f), 4.5f);

    juce::ColourGradient groove (juce::Colour (0xff010305), tx, ty, juce::Colour (0xff18232b), tx + tw, ty + th, false);
    groove.addColour (0.42, juce::Colour (0xff071016));
    groove.addColour (0.72, juce::Colour (0xff111c23));
    g.setGradientFill (groove);
    g.fillRoundedRectangle (track, 3.0f);

    g.setColour (LafPalette::black.withAlpha ((juce::uint8) 0xc7));
    g.drawRoundedRectangle (nonNegative (tx + 0.25f, ty + 0.25f, tw - 0.5f, th - 0.5f), 3.0f, 0.9f);

    // Value fill, from the position of 0 on a bipolar range, else from the start of the track.
    const auto bipolar = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
    const auto trackStart = horizontal ? tx : ty;
    const auto trackEnd = horizontal ? tx + tw : ty + th;
    // On a range spanning zero the fill starts at the pixel position of value 0. Otherwise it
    // starts at the low end: the left edge when horizontal, the bottom edge when vertical. Both
    // origin and thumb position are clamped onto the track.
    const auto origin = juce::jlimit (trackStart, trackEnd,
                                      bipolar ? (float) slider.getPositionOfValue (0.0) : (horizontal ? tx : ty + th));
    const auto position = juce::jlimit (trackStart, trackEnd, sliderPos);
    const auto fillStart = std::min (origin, position);
    // At least 1 px long, so a value sitting on the origin still shows a sliver of fill.
    const auto fillLength = std::max (std::abs (position - origin), 1.0f);
    const auto fill = horizontal ? juce::Rectangle<float> (fillStart, ty, fillLength, th)
                                 : juce::Rectangle<float> (tx, fillStart, tw, fillLength);
    const auto fx = fill.getX(), fy = fill.getY(), fw = fill.getWidth(), fh = fill.getHeight();

    // Three halos, each nested inside the last: k = 1 spreads d = 3 and is faintest, k = 3 spreads
    // 1 and is strongest. Each spreads 1.6 times as far across the track as along it. The alpha
    // per halo is 0.022 * k at level 0 and 0.04 * k at level 1.
    for (int k = 1; k <= 3; ++k)
    {
        const auto d = (float) (4 - k);
        const auto dx = horizontal ? d : 1.6f * d;
        const auto dy = horizontal ? 1.6f * d : d;
        g.setColour (accent.withAlpha ((inputLevel * 0.018f + 0.022f) * (float) k));
        g.fillRoundedRectangle (nonNegative (fx - dx, fy - dy, fw + 2.0f * dx, fh + 2.0f * dy), d + 3.5f);
    }

    // The value gradient runs across the track (top to bottom when horizontal, left to right when
    // vertical), so the fill looks round whatever its length.
    juce::ColourGradient valueFill (accent.brighter (0.55f), fx, fy,
                                    accent.darker (0.34f), horizontal ? fx : fx + fw, horizontal ? fy + fh : fy, false);
    valueFill.addColour (0.24, accent.brighter (0.18f));
    valueFill.addColour (0.76, accent.darker (0.12f));
    g.setGradientFill (valueFill);
    g.fillRoundedRectangle (fill, 3.0f);

    // A thin highlight along the fill's top edge when horizontal, or its left edge when vertical.
    g.setColour (LafPalette::white.withAlpha ((juce::uint8) 0x7a));

    if (horizontal)
        g.drawLine (fx + 1.25f, fy + 1.0f, fx + fw - 1.25f, fy + 1.0f, 0.75f);
    else
        g.drawLine (fx + 1.0f, fy + 1.25f, fx + 1.0f, fy + fh - 1.25f, 0.75f);

    // Gloss, inner outline and ticks over the whole track.
    g.setGradientFill (juce::ColourGradient (LafPalette::white.withAlpha ((juce::uint8) 0x38), tx, ty,
                                             juce::Colour (0x00ffffff), horizontal ? tx : tx + tw, horizontal ? ty + th / 2.0f : ty, false));

    // The gloss covers the track's first 46 percent across its thickness and fades out by the
    // middle.
    if (horizontal)
        g.fillRoundedRectangle (nonNegative (tx + 0.8f, ty + 0.35f, tw - 1.6f, std::max (th * 0.46f, 0.0f) - 0.7f), 2.4f);
    else
        g.fillRoundedRectangle (nonNegative (tx + 0.35f, ty + 0.8f, std::max (tw * 0.46f, 0.0f) - 0.7f, th - 1.6f), 2.4f);

    g.setColour (LafPalette::white.withAlpha ((juce::uint8) 0x1c));
    g.drawRoundedRectangle (nonNegative (tx + 0.55f, ty + 0.55f, tw - 1.1f, th - 1.1f), 2.6f, 0.55f);

    // Seventeen ticks at sixteenths of the track. Even ones are 5 px long and brighter, odd ones 3
    // px, and the centre tick (i == 8) is the brightest. They sit above a horizontal track and
    // right of a vertical one.
    for (int i = 0; i <= 16; ++i)
    {
        const auto t = (float) i / 16.0f;
        const auto odd = (i % 2) == 1;
        const auto length = odd ? 3.0f : 5.0f;
        g.setColour (LafPalette::white.withAlpha (i == 8 ? 0.24f : (odd ? 0.055f : 0.11f)));

        if (horizontal)
            g.drawLine (tx + tw * t, ty - length, tx + tw * t, ty - 1.0f, odd ? 0.65f : 0.9f);
        else
            g.drawLine (tx + tw + 1.0f, ty + th * t, tx + tw + length, ty + th * t, odd ? 0.65f : 0.9f);
    }

    // Bevelled thumb.
    const auto cx = horizontal ? position : tx + tw / 2.0f;
    // The thumb centres on the clamped value position along the track and on the track's middle
    // across it. It is 28 x 18 when horizontal and 18 x 30 when vertical.
    const auto cy = horizontal ? ty + th / 2.0f : position;
    const auto sw = horizontal ? 28.0f : 18.0f;
    const auto sh = horizontal ? 18.0f : 30.0f;
    const auto lx = cx - sw / 2.0f, ly = cy - sh / 2.0f;

    // The glow behind the thumb rises from alpha 0.12 at level 0 to 0.28 at level 1.
    g.setColour (accent.withAlpha (inputLevel * 0.16f + 0.12f));
    g.fillRoundedRectangle (nonNegative (lx - 4.0f, ly - 4.0f, sw + 8.0f, sh + 8.0f), 5.0f);
    g.setColour (LafPalette::black.withAlpha ((juce::uint8) 0xc7));
    // The thumb's drop shadow, 2 px lower than the thumb itself.
    g.fillRoundedRectangle (lx, ly + 2.0f, sw, sh, 4.0f);

    juce::ColourGradient metal (juce::Colour (0xffe6eef0), lx, ly, juce::Colour (0xff26323a), lx + sw, ly + sh, false);
    metal.addColour (0.25, juce::Colour (0xff8f9da4));
    metal.addColour (0.55, juce::Colour (0xff3d4a53));
    g.setGradientFill (metal);
    g.fillRoundedRectangle (lx, ly, sw, sh, 4.0f);

    const auto face = nonNegative (lx + 2.2f, ly + 2.2f, sw - 4.4f, sh - 4.4f);
    g.setGradientFill (juce::ColourGradient (LafPalette::white.withAlpha ((juce::uint8) 0x4c), face.getX(), face.getY(),
                                             LafPalette::black.withAlpha ((juce::uint8) 0x42), face.getRight(), face.getBottom(), false));
    g.fillRoundedRectangle (face, 2.8f);

    g.setColour (LafPalette::black.withAlpha ((juce::uint8) 0xad));
    g.drawRoundedRectangle (nonNegative (lx + 0.7f, ly + 0.7f, sw - 1.4f, sh - 1.4f), 3.6f, 0.85f);

    g.setColour (accent.withAlpha ((juce::uint8) 0xf5));

    // The accent stripe lies 3.2 px below centre on a horizontal thumb and 5.2 px left of centre
    // on a vertical one.
    if (horizontal)
        g.fillRoundedRectangle (cx - sw / 2.0f, cy + 3.2f, sw, 2.0f, 1.0f);
    else
        g.fillRoundedRectangle (cx - 5.2f, cy - sh / 2.0f, 2.0f, sh, 1.0f);

    g.setColour (LafPalette::white.withAlpha ((juce::uint8) 0xb8));
    g.fillEllipse (cx - 1.0f, cy - 1.0f, 2.0f, 2.0f);
}

//==============================================================================
juce::Rectangle<int> TovakLookAndFeel::levelArea (const juce::Slider& knob) const
{
    // Falls back to the whole knob when it has no entry yet or an empty area. That covers a knob
    // never painted, or one whose entry was dropped when knobLayers was cleared.
    const auto found = knobLayers.find (&knob);
    return found != knobLayers.end() && ! found->second.levelArea.isEmpty() ? found->second.levelArea : knob.getLocalBounds();
}

void TovakLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float proportion, float startAngle, float endAngle, juce::Slider& slider)
{
    // The text box height plus a 3 px gap is taken off the height, never below zero. Example:
    // width 80, height 100 and a 20 px box give available = 77. A small knob then gets d = 77 - 12
    // = 65, left = x + 7.5 and top = y + 6.
    const auto available = (float) (height - std::min (height, slider.getTextBoxHeight() + 3));
    // Only a component ID starting with "macroKnob" makes the knob large: smaller margin, wider
    // ring, more segments and a printed scale.
    const auto large = slider.getComponentID().startsWith ("macroKnob");
    const auto d = std::min (available, (float) width) - (large ? 5.0f : 12.0f);
    const auto left = (float) x + ((float) width - d) / 2.0f;
    const auto top = (float) y + (available - d) / 2.0f;
    const juce::Point<float> centre (left + d / 2.0f, top + d / 2.0f);
    const auto valueAngle = startAngle + proportion * (endAngle - startAngle);
    // The fill colour is looked up on this slider only, not its parents.
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId, false);

    const auto innerRadius = (large ? 0.475f : 0.465f) * d;
    const auto outerRadius = (large ? 0.585f : 0.545f) * d;
    const auto segments = large ? 49 : 33;

    // The cap is inset 8.5 px, with diameter e = d - 17. The disc has diameter 0.51e and is offset
    // 0.245e, so it centres on the cap (0.245e + 0.255e = 0.5e).
    const auto e = std::max (d - 17.0f, 0.0f);
    const auto cap = square (left + 8.5f, top + 8.5f, e);
    const auto m = 0.51f * e;
    const auto disc = square (left + 8.5f + 0.245f * e, top + 8.5f + 0.245f * e, m);

    // The shadow, the knob's body and its gleams and scale depend only on the
    // geometry: they are kept in images, and only the glow, the segments and
    // the pointer, which follow the level and the value, are drawn anew.
    if (knobLayers.size() > 256)   // sliders come and go; forget those no longer drawn
        knobLayers.clear();

    // operator[] default-constructs the entry on a knob's first paint. A map insertion leaves this
    // reference valid while the rest of the call uses it.
    auto& layers = knobLayers[&slider];
    // The key is written anew only when the geometry changed: numbers
    // written as text cost more than a kept layer's copy.
    const std::array<float, 6> shape { left, top, d, large ? 1.0f : 0.0f, startAngle, endAngle };

    // The empty key forces the first write. After that the cheap array comparison decides whether
    // the string must be rebuilt.
    if (layers.geometry.isEmpty() || shape != layers.shape)
    {
        layers.shape = shape;
        layers.geometry = juce::String (left) + "," + juce::String (top) + "," + juce::String (d) + (large ? "L" : "S")
                        + "," + juce::String (startAngle) + "," + juce::String (endAngle);
    }

    const auto& geometry = layers.geometry;

    // Every layer of this knob is drawn with the same geometry key.
    const auto drawLayer = [&] (CachedPaintLayer& layer, juce::Rectangle<float> area, auto&& paintLayer)
    {
        layer.draw (g, area, juce::Image::ARGB, geometry, paintLayer);
    };

    // Soft shadow, then the input-level glow rings.
    drawLayer (layers.shadow, { left - 8.0f, top - 1.0f, d + 16.0f, d + 16.0f }, [&] (juce::Graphics& lg)
    {
        for (int n = 9; n >= 1; --n)
        {
            lg.setColour (LafPalette::black.withAlpha (0.025f * (float) n));
            lg.fillEllipse (square (left - 0.75f * (float) n, top + 0.05f * (float) n, d + 1.5f * (float) n));
        }
    });

    // The glow reaches 10 px past the knob (its widest stroke is 2 px), the
    // lit segments 2.5 px past the ring plus half their width (at most 2.3 px).
    const auto levelReach = std::max (0.5f * d + 10.0f, outerRadius + 4.8f) + 2.0f;
    // Example: small d = 65 gives 0.5 * 65 + 10 = 42.5, against outerRadius 35.425 + 4.8 = 40.225.
    // The larger plus 2 gives a reach of 44.5, so an 89 px square rounded outward to whole pixels.
    layers.levelArea = square (centre.x - levelReach, centre.y - levelReach, 2.0f * levelReach).getSmallestIntegerContainer();

    // At or below glowThreshold no glow ring is drawn.
    if (inputLevel > glowThreshold)
    {
        // The ring stroke grows from 1 px toward 2 px with the level, quantised by keptGlowWidth.
        const auto ringWidth = keptGlowWidth (inputLevel + 1.0f);
        // forWidth switches to the other slot, and overwrites its width, only when the width
        // differs from the last one asked for.
        auto& rings = layers.glowRingFills.forWidth (ringWidth);

        // Five rings, each 1.8 px further out than the last. The outermost (n = 5) is the most
        // opaque, at 0.06 * inputLevel. Each ring has its own kept table in the slot.
        for (int n = 5; n >= 1; --n)
        {
            g.setColour (fill.withAlpha (inputLevel * 0.012f * (float) n));
            rings[(size_t) n - 1].fill (g, circleOutline (square (left - 1.8f * (float) n, top - 1.8f * (float) n, d + 3.6f * (float) n), ringWidth));
        }
    }

    // Segment ring: a segment is lit when the value angle has reached it.
    // Each kind of stroke is gathered into paths and filled at once, a
    // segment's glow before its line and its dot as when drawn one by one.
    // Neighbouring segments go to different paths, so that no two strokes
    // of one fill come near enough to share a pixel (the glows of a small
    // knob overlap their neighbours'): every pixel is blended as often and
    // in the same order as stroke by stroke. The paths are built anew only
    // when the geometry, the lit segments or the glow's width changed.
    const auto segmentAngle = [&] (int i) { return startAngle + (float) i * (endAngle - startAngle) / (float) (segments - 1); };
    // Bit i is set when the value angle has reached segment i. At proportion 0 segment 0 is still
    // lit, since valueAngle equals startAngle. At most 49 segments, so the mask fits in 64 bits.
    std::uint64_t lit = 0;

    for (int i = 0; i < segments; ++i)
        if (valueAngle >= segmentAngle (i))
            lit |= std::uint64_t (1) << i;

    // The glow stroke grows from 3.8 px at level 0 to 4.6 px at level 1.
    const auto glowWidth = keptGlowWidth (inputLevel * 0.8f + 3.8f);
    // Compared with the shape and mask the paths were last built for, not with the layer key.
    const auto segmentsMoved = shape != layers.ringShape || lit != layers.ringLit;

    // When only the glow width changed, just the glow paths are cleared and rebuilt; lines, unlit
    // lines and dots are kept.
    if (segmentsMoved || ! float_compare::exactlyEqual (glowWidth, layers.ringGlowWidth))
    {
        for (auto* paths : { &layers.glows, &layers.lines, &layers.unlitLines })
            for (auto& path : *paths)
                if (segmentsMoved || paths == &layers.glows)
                    path.clear();

        if (segmentsMoved)
            layers.dots.clear();

        for (int i = 0; i < segments; ++i)
        {
            const auto angle = segmentAngle (i);
            const juce::Line<float> segment (pointAt (centre, angle, innerRadius), pointAt (centre, angle, outerRadius));
            // Even segments go to path 0 and odd ones to path 1, so neighbours never share a path.
            const auto side = (size_t) (i % 2);
            const auto isLit = ((lit >> i) & 1) != 0;

            if (isLit)
                layers.glows[side].addLineSegment ({ pointAt (centre, angle, innerRadius - 1.5f), pointAt (centre, angle, outerRadius + 2.5f) },
                                                   glowWidth);

            // With the segments unchanged, only the glow strokes need rebuilding.
            if (! segmentsMoved)
                continue;

            if (isLit)
            {
                layers.lines[side].addLineSegment (segment, 2.5f);
                // A 1.5 px dot at the outer end of each lit segment.
                layers.dots.addEllipse (juce::Rectangle<float> (1.5f, 1.5f).withCentre (segment.getEnd()));
            }
            else
            {
                layers.unlitLines[side].addLineSegment (segment, 1.15f);
            }
        }

        // Recorded so the next call can tell what changed.
        layers.ringShape = shape;
        layers.ringLit = lit;
        layers.ringGlowWidth = glowWidth;
    }

    // The colour is set once for both paths; an empty path, say with no lit segments, is not
    // filled at all.
    const auto fillEach = [&g] (const std::array<juce::Path, 2>& paths, std::array<KeptPath, 2>& kept, juce::Colour colour)
    {
        g.setColour (colour);

        for (size_t k = 0; k < paths.size(); ++k)
            if (! paths[k].isEmpty())
                kept[k].fill (g, paths[k]);
    };

    // The glow's kept tables are chosen by width, so a width that flips between two steps keeps
    // both tables.
    fillEach (layers.glows, layers.glowFills.forWidth (glowWidth), fill.withAlpha (inputLevel * 0.16f + 0.075f));
    fillEach (layers.lines, layers.lineFills, fill.withAlpha (inputLevel * 0.1f + 0.9f));
    g.setColour (LafPalette::white.withAlpha ((juce::uint8) 0x4c));
    layers.dotFill.fill (g, layers.dots);
    fillEach (layers.unlitLines, layers.unlitFills, juce::Colour (0xff26313a));

    // The body layer lies over the segment ring and under the pointer.
    drawLayer (layers.body, square (left - 4.0f, top - 4.0f, d + 8.0f), [&] (juce::Graphics& lg)
    {
        // Body, metal cap and grip lines.
        lg.setColour (juce::Colour (0xff05070a));
        lg.fillEllipse (square (left - 2.0f, top - 2.0f, d + 4.0f));
        lg.setColour (juce::Colour (0xff3a424b));
        lg.drawEllipse (square (left - 1.0f, top - 1.0f, d + 2.0f), 1.2f);

        juce::ColourGradient body (juce::Colour (0xff68727c), left, top, juce::Colour (0xff080b0f), left + d, top + d, false);
        body.addColour (0.45, juce::Colour (0xff252c34));
        lg.setGradientFill (body);
        lg.fillEllipse (square (left + 5.0f, top + 5.0f, d - 10.0f));

        juce::ColourGradient capFill (juce::Colour (0xff4b555f), cap.getX(), cap.getY(),
                                      juce::Colour (0xff06090c), cap.getX() + e, cap.getY() + e, false);
        capFill.addColour (0.22, juce::Colour (0xff2b333b));
        capFill.addColour (0.58, juce::Colour (0xff10161c));
        lg.setGradientFill (capFill);
        lg.fillEllipse (cap);

        // Twenty-eight grip lines through the centre, their half-length cycling in four steps from
        // 0.3e to 0.336e, at alternating faint alphas.
        for (int j = 0; j < 28; ++j)
        {
            const auto angle = (float) j * juce::MathConstants<float>::twoPi / 28.0f;
            const auto r = (0.3f + 0.012f * (float) (j % 4)) * e;
            lg.setColour (LafPalette::white.withAlpha (j % 2 == 0 ? 0.018f : 0.008f));
            lg.drawLine (centre.x - r * std::cos (angle), centre.y - r * std::sin (angle),
                        centre.x + r * std::cos (angle), centre.y + r * std::sin (angle), 0.6f);
        }

        lg.setColour (LafPalette::black.withAlpha ((juce::uint8) 0x94));
        lg.drawEllipse (square (cap.getX() + 3.5f, cap.getY() + 5.5f, e - 7.0f), 3.2f);
        lg.setColour (LafPalette::white.withAlpha ((juce::uint8) 0x26));
        lg.drawEllipse (square (cap.getX() + 1.5f, cap.getY() + 1.5f, e - 3.0f), 1.0f);

        juce::ColourGradient discFill (LafPalette::white.withAlpha ((juce::uint8) 0x24), disc.getX(), disc.getY(),
                                       LafPalette::black.withAlpha ((juce::uint8) 0x38), disc.getRight(), disc.getBottom(), false);
        discFill.addColour (0.4, juce::Colour (0xff27313a).withAlpha ((juce::uint8) 0x38));
        lg.setGradientFill (discFill);
        lg.fillEllipse (disc);
        lg.setColour (LafPalette::white.withAlpha ((juce::uint8) 0x1f));
        lg.drawEllipse (disc, 0.9f);
    });

    // Pointer and hub.
    const auto tip = pointAt (centre, valueAngle, 0.37f * e);
    // The pointer runs from the centre to 0.37e along the value angle. Its shadow is offset down
    // and right, then come its glow and white line, each with its own kept table.
    const juce::Point<float> shadowOffset (1.2f, 1.3f);
    auto& pointer = layers.pointerFills;
    g.setColour (LafPalette::black.withAlpha ((juce::uint8) 0xc7));
    pointer[0].drawLine (g, { centre + shadowOffset, tip + shadowOffset }, 3.6f);
    g.setColour (fill.withAlpha ((juce::uint8) 0x52));
    pointer[1].drawLine (g, { centre, tip }, 3.4f);
    g.setColour (LafPalette::white.withAlpha ((juce::uint8) 0xf5));
    pointer[2].drawLine (g, { centre, tip }, 2.15f);

    g.setColour (LafPalette::black.withAlpha ((juce::uint8) 0x9e));
    // The hub's shadow sits 1 px below the hub ring.
    pointer[3].fillEllipse (g, { centre.x - 3.0f, centre.y - 2.0f, 6.0f, 6.0f });
    g.setColour (LafPalette::white.withAlpha ((juce::uint8) 0x38));
    pointer[4].fill (g, circleOutline ({ centre.x - 2.5f, centre.y - 2.5f, 5.0f, 5.0f }, 0.8f));

    // The gleams and the scale lie over the pointer.
    const auto reach = large ? 0.66f * d + 16.0f : 0.5f * d + 4.0f;
    // A large knob's top layer reaches out to the scale labels at 0.66d plus room for their boxes;
    // a small one reaches just past the body.
    drawLayer (layers.top, square (centre.x - reach, centre.y - reach, 2.0f * reach), [&] (juce::Graphics& lg)
    {
        juce::Path capGleam;
        // The arc angles are radians clockwise from twelve o'clock, so 3.86 to 5.78 puts the gleam
        // on the upper left of the cap.
        capGleam.addCentredArc (cap.getCentreX(), cap.getCentreY(), 0.46f * e, 0.46f * e, 0.0f, 3.86f, 5.78f, true);
        lg.setColour (LafPalette::white.withAlpha ((juce::uint8) 0x42));
        lg.strokePath (capGleam, juce::PathStrokeType (1.65f));

        juce::Path discGleam;
        discGleam.addCentredArc (disc.getCentreX(), disc.getCentreY(), 0.43f * m, 0.43f * m, 0.0f, 3.95f, 5.55f, true);
        lg.setColour (LafPalette::white.withAlpha ((juce::uint8) 0x29));
        lg.strokePath (discGleam, juce::PathStrokeType (1.0f));

        // Large knobs alone carry a scale: "0", "50" and "100" at the start, middle and end
        // angles, each in a 24 x 9 box centred on radius 0.66d.
        if (large)
        {
            lg.setColour (juce::Colour (0xff9aa9af).withAlpha ((juce::uint8) 0xd1));
            lg.setFont (fontcompat::makeBoldFont (6.2f));

            const std::pair<const char*, float> labels[] { { "0", 0.0f }, { "50", 0.5f }, { "100", 1.0f } };

            for (const auto& [text, f] : labels)
            {
                const auto angle = startAngle + f * (endAngle - startAngle);
                const juce::Rectangle<int> box (juce::roundToInt (centre.x + 0.66f * d * std::sin (angle) - 12.0f),
                                                juce::roundToInt (centre.y - 0.66f * d * std::cos (angle) - 4.5f), 24, 9);
                lg.drawText (text, box, juce::Justification::centred, false);
            }
        }
    });
}
