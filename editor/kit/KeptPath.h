#pragma once

#include "editor/kit/CachedPaintLayer.h"
#include "editor/kit/SoftwareRenderer.h"
#include "engine/dsp/FloatCompare.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <memory>
#include <optional>

/** A path filled again and again with the same geometry, in a colour that
    changes (a ring glowing with a level). JUCE's software renderer turns a
    path into an edge table, its coverage of each row of pixels, on every
    fill; for a large ring that costs about as much as blending its pixels.
    fill() keeps the edge table while the path and the context's transform
    stay the same, up to a move by whole pixels, and fills the kept one,
    which covers the same pixels with the same levels; with its runs of
    pixels kept too, a small repaint reads only the rows under it. Through
    any other renderer, and while a CachedPaintLayer::ScopedDirectPainting
    lives, it is Graphics::fillPath. */
class KeptPath
{
public:
    /** Fills path with g's current colour or brush. */
    void fill (juce::Graphics& g, const juce::Path& path)
    {
        auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());

        if (software == nullptr || CachedPaintLayer::paintsDirectly() || path.isEmpty())
        {
            g.fillPath (path);
            return;
        }

        auto& state = softwarerenderer::stateOf (*software);

        if (state.clip == nullptr)
            return;

        // As the renderer's own fillPath: the path in the target's pixels.
        const auto transform = state.transform.getTransformWith ({});
        const auto bounds = path.getBoundsTransformed (transform).getSmallestIntegerContainer();
        const auto clipBounds = state.clip->getClipBounds();

        if (! bounds.intersects (clipBounds))
            return;

        // A window paints each repaint into an image at the region's own
        // place, so the same path lands at other whole-pixel offsets from
        // paint to paint: the kept table is shifted rather than built again.
        auto shift = wholePixelShift (transform);

        if (table == nullptr || ! shift.has_value() || path != keptPath)
        {
            keptPath = path;
            keptTransform = transform;
            table = std::make_unique<juce::EdgeTable> (bounds.expanded (1), path, transform);
            runs = std::make_unique<softwarerenderer::EdgeTableRuns> (*table);
            ++tablesBuilt;
            shift = juce::Point<int>();
        }

        softwarerenderer::fillEdgeTableMoved (state, *table, *shift, runs.get());
    }

    /** Graphics::fillEllipse. */
    void fillEllipse (juce::Graphics& g, juce::Rectangle<float> area)
    {
        juce::Path ellipse;
        ellipse.addEllipse (area);
        fill (g, ellipse);
    }

    /** Graphics::drawLine. */
    void drawLine (juce::Graphics& g, juce::Line<float> line, float thickness)
    {
        juce::Path stroke;
        stroke.addLineSegment (line, thickness);
        fill (g, stroke);
    }

    /** How many edge tables fill() has built so far. */
    int tablesBuilt = 0;

private:
    /** The whole-pixel move from the kept table's transform to this one, if
        that is all that differs. */
    std::optional<juce::Point<int>> wholePixelShift (const juce::AffineTransform& transform) const
    {
        const auto dx = transform.getTranslationX() - keptTransform.getTranslationX();
        const auto dy = transform.getTranslationY() - keptTransform.getTranslationY();
        const auto whole = juce::Point<int> (juce::roundToInt (dx), juce::roundToInt (dy));

        // A thousandth of a pixel is a quarter of the table's finest step.
        if (transform.withAbsoluteTranslation (0.0f, 0.0f) != keptTransform.withAbsoluteTranslation (0.0f, 0.0f)
            || std::abs (dx - (float) whole.x) > 1.0e-3f || std::abs (dy - (float) whole.y) > 1.0e-3f)
            return std::nullopt;

        return whole;
    }

    juce::Path keptPath;
    juce::AffineTransform keptTransform;
    std::unique_ptr<juce::EdgeTable> table;
    std::unique_ptr<softwarerenderer::EdgeTableRuns> runs;
};

/** A stroke of a path that changes only with the size, in a colour that
    changes: its outline is made again only when the path, the stroke or the
    renderer's scale changes, and filled through a KeptPath. The same pixels
    as Graphics::strokePath. */
class KeptStroke
{
public:
    void stroke (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type)
    {
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

        if (path != keptPath || type != keptType || ! float_compare::exactlyEqual (scale, keptScale))
        {
            keptPath = path;
            keptType = type;
            keptScale = scale;
            outline.clear();
            type.createStrokedPath (outline, path, {}, scale);
        }

        kept.fill (g, outline);
    }

private:
    juce::Path keptPath, outline;
    juce::PathStrokeType keptType { 0.0f };
    float keptScale = 0.0f;
    KeptPath kept;
};
