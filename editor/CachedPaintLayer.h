#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

/** Part of a panel's painting that changes only with a few inputs (size,
    language, a colour), kept as an image between paints. draw() repaints the
    image when its key changes and then draws it. The image covers an area of
    the component at the context's physical pixel scale, so drawing it back
    is a plain copy when that scale is 1. */
class CachedPaintLayer
{
public:
    /** paintLayer (juce::Graphics&) paints the layer in the component's own
        coordinates; it runs only when the key, the area or the scale changed. */
    template <typename PaintFunction>
    void draw (juce::Graphics& g, juce::Rectangle<float> area, juce::Image::PixelFormat format,
               juce::String key, PaintFunction&& paintLayer)
    {
        const auto bounds = area.getSmallestIntegerContainer();

        if (bounds.isEmpty())
            return;

        const auto physical = g.getInternalContext().getPhysicalPixelScaleFactor();
        key << "|" << bounds.toString() << "|" << physical;

        if (key != cachedKey || ! image.isValid())
        {
            const auto width = (int) std::ceil ((float) bounds.getWidth() * physical);
            const auto height = (int) std::ceil ((float) bounds.getHeight() * physical);
            image = juce::Image (format, std::max (width, 1), std::max (height, 1), true, juce::SoftwareImageType());
            origin = bounds.getPosition();
            cachedKey = key;

            juce::Graphics ig (image);
            ig.addTransform (juce::AffineTransform::scale (physical));
            ig.setOrigin (-origin);
            paintLayer (ig);
        }

        // Images are drawn with the opacity of the current colour: draw this
        // one opaquely whatever colour the caller set last.
        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);

        if (std::abs (physical - 1.0f) < 1.0e-6f)
            g.drawImageAt (image, origin.x, origin.y);
        else
            g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / physical)
                                               .translated ((float) origin.x, (float) origin.y));
    }

    /** Forgets the image; the next draw repaints it. */
    void reset() { image = {}; cachedKey = {}; }

private:
    juce::Image image;
    juce::Point<int> origin;
    juce::String cachedKey;
};
