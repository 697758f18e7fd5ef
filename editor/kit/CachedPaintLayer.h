#pragma once

#include "editor/kit/SoftwareRenderer.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

/** Part of a panel's painting that changes only with a few inputs (size,
    language, a colour), kept as an image between paints. draw() repaints the
    image when its key changes and then draws it back.

    The image is kept on the target's own pixel grid, so that drawing it back
    is a plain copy at any display scale: draw() reads the transform from the
    context's coordinates to the target's pixels (placeOnPixelGrid), paints the
    layer through that transform shifted by an even number of pixels (keeping
    the fraction of a pixel at which the area starts), and copies the image
    back to that pixel position, copying only the pixels inside the clip. The
    image is painted again when the key, the area, the transform's scale or the
    fraction of a pixel at which the area starts changes; a repaint of another
    region keeps it, and so does a target or a component shifted by whole
    pixels. (Text lying exactly half-way between two pixel rows then stays on
    the row it was painted on, where direct painting into a target shifted by
    an odd number of rows would put it on the other.)

    Using it: keep one CachedPaintLayer per kept image in the component, and
    in paint() call
        layer.draw (g, area, juce::Image::ARGB, key, [&] (juce::Graphics& lg) { ...paint in component coordinates... });
    where the key holds every input of the painting other than the area and
    the context's transform (both are compared here too), and area covers all
    the painting does (strokes and shadows reaching past a card included).
    RGB asks for an opaque layer, one that paints every pixel of its area
    opaquely (a panel's background): it is copied back without blending. While a
    ScopedDirectPainting lives, draw() paints the layer straight into g:
    tests use it to compare a kept image with direct painting. */
class CachedPaintLayer
{
public:
    /** paintLayer (juce::Graphics&) paints the layer in the caller's coordinates;
        it runs only when the key, the area or the placement within a pixel changed. */
    template <typename PaintFunction>
    void draw (juce::Graphics& g, juce::Rectangle<float> area, juce::Image::PixelFormat format,
               const juce::String& key, PaintFunction&& paintLayer)
    {
        const auto bounds = area.getSmallestIntegerContainer().toFloat();

        if (bounds.isEmpty())
            return;

        if (paintsDirectly())
        {
            juce::Graphics::ScopedSaveState state (g);
            paintLayer (g);
            return;
        }

        const auto placement = placeOnPixelGrid (g, bounds);
        const auto& t = placement.toImage;

        // The image serves every target the area lies on at the same fraction
        // of a pixel: on Linux the window paints each repaint into an image
        // that starts at the repainted region, so the same area lands on
        // another whole pixel of the target from one repaint to the next.
        // The area and the placement are compared as numbers: the placement
        // is the transform's scale and rotation, and the fraction of a pixel
        // (in 1024ths) at which the area's corner lies.
        const auto corner = bounds.getTopLeft().transformedBy (placement.toDevice);
        const juce::Point<int> wholeCorner ((int) std::floor (corner.x), (int) std::floor (corner.y));
        const auto inPixel = [] (float v) { return std::round (1024.0f * (v - std::floor (v))) / 1024.0f; };
        const juce::AffineTransform placementInPixel (t.mat00, t.mat01, inPixel (corner.x), t.mat10, t.mat11, inPixel (corner.y));

        if (key != cachedKey || bounds != cachedBounds || placementInPixel != cachedPlacement || ! image.isValid()
            || opaque != (format == juce::Image::RGB))
        {
            imageOriginFromCorner = placement.imageOrigin - wholeCorner;

            // A pixel more on every side (the placement starts the image one
            // or two pixels early): the target's clip is the whole-pixel
            // container of the component as the context rounds it, which may
            // reach a pixel past the area's own rounding, and a stroke along
            // the edge shows in that pixel when painted directly.
            const auto covered = bounds.transformedBy (t);
            const auto width = std::max ((int) std::ceil (covered.getRight()), 0) + 1;
            const auto height = std::max ((int) std::ceil (covered.getBottom()), 0) + 1;

            // An image of the same size is cleared and painted again: a
            // layer renewed on many paints (a ring of ticks following a
            // level) allocates nothing. An opaque layer (asked for as RGB)
            // is kept as an ARGB image starting opaque black, like a new RGB
            // image: painted with the same colours, and copied back a row at
            // a time.
            if (! (image.isValid() && image.getWidth() == width && image.getHeight() == height))
                image = juce::Image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());

            opaque = format == juce::Image::RGB;
            image.clear (image.getBounds(), opaque ? juce::Colours::black : juce::Colours::transparentBlack);

            cachedKey = key;
            cachedBounds = bounds;
            cachedPlacement = placementInPixel;

            juce::Graphics ig (image);
            ig.addTransform (t);
            paintLayer (ig);
        }

        // Images are drawn with the opacity of the current colour: draw this
        // one opaquely whatever colour the caller set last.
        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);

        if (! placement.exact)
        {
            g.drawImageTransformed (image, juce::AffineTransform::translation ((wholeCorner + imageOriginFromCorner).toFloat())
                                               .followedBy (placement.toDevice.inverted()));
            return;
        }

        // A whole-pixel shift: the pixels are copied without resampling, and
        // only those inside the clip. The renderer clips an image by the
        // image's whole area, row by row, so drawing all of a large layer
        // into a small repaint would cost as much as into a large one.
        const auto imageOrigin = wholeCorner + imageOriginFromCorner;
        const auto visible = g.getClipBounds().toFloat().transformedBy (placement.toDevice).getSmallestIntegerContainer()
                                .expanded (1).translated (-imageOrigin.x, -imageOrigin.y)
                                .getIntersection (image.getBounds());

        if (visible.isEmpty())
            return;

        // The renderer's own drawImage would first turn the image's area into
        // an edge table and clip that by the target's clip, which for a clip of
        // many rectangles (a window's repaint region) costs more than the copy.
        if (auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()))
        {
            softwarerenderer::drawImageAt (softwarerenderer::stateOf (*software), image, imageOrigin,
                                           visible.translated (imageOrigin.x, imageOrigin.y), opaque);
            return;
        }

        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (image.getClippedImage (visible),
                                juce::AffineTransform::translation ((imageOrigin + visible.getPosition()).toFloat())
                                    .followedBy (placement.toDevice.inverted()));
    }

    /** True while a ScopedDirectPainting lives. */
    static bool paintsDirectly() { return directPaintingScopes > 0; }

    /** A key made of numbers, each written as the bits it holds: turning a
        float into text costs more than many a small paint. */
    static juce::String keyOf (std::initializer_list<float> numbers, std::initializer_list<juce::uint32> words = {})
    {
        juce::String key;
        key.preallocateBytes (9 * (numbers.size() + words.size()));

        for (const auto number : numbers)
        {
            juce::uint32 bits;
            std::memcpy (&bits, &number, sizeof (bits));
            key << juce::String::toHexString ((int) bits) << '|';
        }

        for (const auto word : words)
            key << juce::String::toHexString ((int) word) << '|';

        return key;
    }

    /** Forgets the image; the next draw repaints it. */
    void reset() { image = {}; cachedKey = {}; }

    /** While one lives, every draw() paints its layer straight into the
        context instead of through the kept image. For tests; message thread only. */
    struct ScopedDirectPainting
    {
        ScopedDirectPainting() { ++directPaintingScopes; }
        ~ScopedDirectPainting() { --directPaintingScopes; }
        ScopedDirectPainting (const ScopedDirectPainting&) = delete;
        ScopedDirectPainting& operator= (const ScopedDirectPainting&) = delete;
    };

private:
    /** How an area drawn through g lies on the target's pixels. */
    struct PixelPlacement
    {
        juce::AffineTransform toDevice;  ///< g's coordinates to the target's pixels
        juce::AffineTransform toImage;   ///< g's coordinates to the pixels of an image holding the area
        juce::Point<int> imageOrigin;    ///< the target pixel of the image's top-left pixel
        bool exact = false;              ///< toDevice was read from the context, not assumed
    };

    /** The placement of an area on the pixel grid of g's target: an image
        painted through toImage and drawn back at imageOrigin (through
        translation (imageOrigin) followed by toDevice inverted) lands on the
        same pixels as painting straight into g would. JUCE's software
        renderer (every image, and the window on Linux) gives the transform to
        the target's pixels exactly; for any other context it is taken as the
        context's pixel scale about a whole-pixel origin. */
    static PixelPlacement placeOnPixelGrid (juce::Graphics& g, juce::Rectangle<float> area)
    {
        PixelPlacement p;
        auto& context = g.getInternalContext();

        if (auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context))
        {
            p.toDevice = softwarerenderer::stateOf (*software).transform.getTransform();
            p.exact = true;
        }
        else
        {
            p.toDevice = juce::AffineTransform::scale (context.getPhysicalPixelScaleFactor());
        }

        // The image starts at least a pixel before the area (see draw()), on
        // an even pixel: JUCE rounds a glyph's baseline to a whole pixel with
        // halves going to the even one, so a line of text exactly half-way
        // between two rows lands on the same row in the image as in the
        // target only when the two grids differ by an even number of pixels.
        // The layer is painted at the very fraction of a pixel at which direct
        // painting would put it: rounding that fraction moved text lying
        // near half a pixel to the next row.
        const auto corner = area.transformedBy (p.toDevice).getPosition();
        const auto evenStart = [] (float v) { const auto i = (int) std::floor (v) - 1; return i - (i & 1); };
        p.imageOrigin = { evenStart (corner.x), evenStart (corner.y) };
        p.toImage = p.toDevice.translated (-p.imageOrigin.toFloat());
        return p;
    }

    inline static int directPaintingScopes = 0;

    juce::Image image;
    bool opaque = false;
    juce::String cachedKey;
    juce::Rectangle<float> cachedBounds;
    juce::AffineTransform cachedPlacement;
    juce::Point<int> imageOriginFromCorner; // the image's first pixel, from the pixel of the area's corner
};
