#pragma once

#include "editor/kit/CachedPaintLayer.h"
#include "editor/kit/SoftwareRenderer.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

/** A path filled again and again with the same geometry, in a colour that
    changes (a ring glowing with a level). JUCE's software renderer turns a
    path into an edge table, its coverage of each row of pixels, on every
    fill; for a large ring that costs about as much as blending its pixels.
    fill() keeps the edge table while the path and the context's transform
    stay the same and fills the kept one, which covers the same pixels with
    the same levels. Through any other renderer, and while a
    CachedPaintLayer::ScopedDirectPainting lives, it is Graphics::fillPath. */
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

        if (! bounds.intersects (state.clip->getClipBounds()))
            return;

        if (table == nullptr || transform != keptTransform || path != keptPath)
        {
            keptPath = path;
            keptTransform = transform;
            table = std::make_unique<juce::EdgeTable> (bounds.expanded (1), path, transform);
        }

        softwarerenderer::fillEdgeTable (state, *table);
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

private:
    juce::Path keptPath;
    juce::AffineTransform keptTransform;
    std::unique_ptr<juce::EdgeTable> table;
};
