#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstring>

/** What the kept layers need of JUCE's software renderer (every image, and
    the window on Linux) beyond the Graphics API: its current state, which it
    keeps in a protected member, and a faster copy of a kept image into its
    target. */
namespace softwarerenderer
{
using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;

/** The renderer's current state: its transform, clip and target image. */
inline SavedState& stateOf (juce::LowLevelGraphicsSoftwareRenderer& context)
{
    struct Access : juce::LowLevelGraphicsSoftwareRenderer
    {
        static SavedState& of (juce::LowLevelGraphicsSoftwareRenderer& c)
        {
            const auto stateStack = &Access::stack;
            return *((c.*stateStack).operator->());
        }
    };

    return Access::of (context);
}

/** PixelARGB::blend of one colour along a row of premultiplied ARGB pixels,
    written on whole 32-bit pixels so that the compiler makes vector code of
    it: the same arithmetic, and so the same pixels, as the renderer's
    per-pixel loop. */
inline void blendRow (juce::PixelARGB* row, juce::PixelARGB colour, int width) noexcept
{
    const auto mask = [] (juce::uint32 x) { return (x >> 8) & 0x00ff00ffu; };
    const auto clamp = [mask] (juce::uint32 x) { return (x | (0x01000100u - mask (x))) & 0x00ff00ffu; };
    const auto even = colour.getNativeARGB() & 0x00ff00ffu, odd = mask (colour.getNativeARGB());
    const auto alpha = 0x100u - (odd >> 16);
    auto* d = reinterpret_cast<juce::uint32*> (row);

    for (int i = 0; i < width; ++i)
        d[i] = clamp (even + mask ((d[i] & 0x00ff00ffu) * alpha)) | (clamp (odd + mask (((d[i] >> 8) & 0x00ff00ffu) * alpha)) << 8);
}

/** Writes an untransformed image into the target through the clip, as the
    renderer's own ImageFill does at full opacity, pixel for pixel the same.
    The renderer blends every pixel of a row through strides read at run time;
    this copies rows of opaque pixels whole, skips transparent ones and blends
    only the rest, with the pixel types' own arithmetic. */
template <typename DestPixel, typename SrcPixel>
class KeptImageFill
{
public:
    KeptImageFill (const juce::Image::BitmapData& d, const juce::Image::BitmapData& s, juce::Point<int> origin, bool opaque)
        : dest (d), src (s), offset (origin), opaqueSource (opaque)
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        destLine = reinterpret_cast<DestPixel*> (dest.getLinePointer (y));
        srcLine = reinterpret_cast<const SrcPixel*> (src.getLinePointer (y - offset.y)) - offset.x;
    }

    void handleEdgeTablePixel (int x, int alphaLevel) const noexcept  { destLine[x].blend (srcLine[x], (juce::uint32) alphaLevel); }
    void handleEdgeTablePixelFull (int x) const noexcept              { copyRow (x, 1); }
    void handleEdgeTableLineFull (int x, int width) const noexcept    { copyRow (x, width); }

    void handleEdgeTableLine (int x, int width, int alphaLevel) const noexcept
    {
        if (alphaLevel >= 0xfe)
        {
            copyRow (x, width);
            return;
        }

        for (int i = x; i < x + width; ++i)
            destLine[i].blend (srcLine[i], (juce::uint32) alphaLevel);
    }

private:
    void copyRow (int x, int width) const noexcept
    {
        auto* d = destLine + x;
        const auto* s = srcLine + x;

        if constexpr (std::is_same_v<SrcPixel, juce::PixelRGB>)
        {
            if constexpr (std::is_same_v<DestPixel, juce::PixelRGB>)
                std::memcpy (d, s, (size_t) width * sizeof (SrcPixel));
            else
                for (int i = 0; i < width; ++i)
                    d[i].set (s[i]);
        }
        else if (opaqueSource)
        {
            if constexpr (std::is_same_v<DestPixel, SrcPixel>)
                std::memcpy (d, s, (size_t) width * sizeof (SrcPixel));
            else
                for (int i = 0; i < width; ++i)
                    d[i].set (s[i]);
        }
        else
        {
            // A run of opaque source pixels replaces the target's (blend()
            // gives the same), a run of empty ones leaves it; runs are found
            // four pixels at a time.
            const auto* word = reinterpret_cast<const juce::uint32*> (s);
            const auto alpha = [s] (int k) { return s[k].getAlpha(); };

            for (int i = 0; i < width;)
            {
                auto end = i;

                while (end + 4 <= width && (word[end] | word[end + 1] | word[end + 2] | word[end + 3]) == 0)
                    end += 4;

                while (end < width && word[end] == 0)
                    ++end;

                if (end > i)
                {
                    i = end;
                    continue;
                }

                while (end + 4 <= width && (alpha (end) & alpha (end + 1) & alpha (end + 2) & alpha (end + 3)) == 0xff)
                    end += 4;

                while (end < width && alpha (end) == 0xff)
                    ++end;

                if (end > i)
                {
                    if constexpr (std::is_same_v<DestPixel, SrcPixel>)
                        std::memcpy (d + i, s + i, (size_t) (end - i) * sizeof (SrcPixel));
                    else
                        for (int k = i; k < end; ++k)
                            d[k].set (s[k]);

                    i = end;
                    continue;
                }

                d[i].blend (s[i]);
                ++i;
            }
        }
    }

    const juce::Image::BitmapData& dest;
    const juce::Image::BitmapData& src;
    const juce::Point<int> offset;
    const bool opaqueSource;
    DestPixel* destLine = nullptr;
    const SrcPixel* srcLine = nullptr;
};

/** Draws image (untransformed, at full opacity) with its top-left pixel at
    the target pixel origin, through the state's clip limited to area (in
    target pixels). The same pixels as the renderer's drawImageAt. Pass
    opaque = true only for an image whose every pixel is opaque: its rows are
    then copied without looking at them. */
inline void drawImageAt (SavedState& state, const juce::Image& image, juce::Point<int> origin, juce::Rectangle<int> area,
                         bool opaque = false)
{
    if (state.clip == nullptr)
        return;

    auto clip = state.clip->clone()->clipToRectangle (area.getIntersection (image.getBounds() + origin));

    if (clip == nullptr)
        return;

    const juce::Image::BitmapData destData (state.image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData srcData (image, juce::Image::BitmapData::readOnly);

    const auto fill = [&] (auto* destPixel, auto* srcPixel)
    {
        using Dest = std::remove_pointer_t<decltype (destPixel)>;
        using Src = std::remove_pointer_t<decltype (srcPixel)>;
        KeptImageFill<Dest, Src> filler (destData, srcData, origin, opaque);

        if (auto* list = dynamic_cast<SavedState::RectangleListRegionType*> (clip.get()))
            list->iterate (filler);
        else if (auto* table = dynamic_cast<SavedState::EdgeTableRegionType*> (clip.get()))
            table->edgeTable.iterate (filler);
        else
            return false;

        return true;
    };

    const auto packed = [] (const juce::Image::BitmapData& d, auto pixelSize) { return d.pixelStride == (int) pixelSize; };
    auto done = false;

    if (destData.pixelFormat == juce::Image::ARGB && packed (destData, sizeof (juce::PixelARGB)))
    {
        if (srcData.pixelFormat == juce::Image::ARGB && packed (srcData, sizeof (juce::PixelARGB)))
            done = fill ((juce::PixelARGB*) nullptr, (juce::PixelARGB*) nullptr);
        else if (srcData.pixelFormat == juce::Image::RGB && packed (srcData, sizeof (juce::PixelRGB)))
            done = fill ((juce::PixelARGB*) nullptr, (juce::PixelRGB*) nullptr);
    }
    else if (destData.pixelFormat == juce::Image::RGB && packed (destData, sizeof (juce::PixelRGB)))
    {
        if (srcData.pixelFormat == juce::Image::ARGB && packed (srcData, sizeof (juce::PixelARGB)))
            done = fill ((juce::PixelRGB*) nullptr, (juce::PixelARGB*) nullptr);
        else if (srcData.pixelFormat == juce::Image::RGB && packed (srcData, sizeof (juce::PixelRGB)))
            done = fill ((juce::PixelRGB*) nullptr, (juce::PixelRGB*) nullptr);
    }

    // Any other layout of pixels: the renderer's own copy.
    if (! done)
        clip->renderImageUntransformed (state, image, 255, origin.x, origin.y, false);
}

/** Graphics::fillPath for a path much smaller than the clip. The renderer
    builds a path's edge table over every row of its clip (a whole repaint
    region) and walks all of them, which for a dot of a few pixels costs many
    times its blending; this builds it over the path's own bounds, which gives
    the same levels for every pixel, and so the same pixels. Through any other
    context it is Graphics::fillPath. */
inline void fillPathTight (juce::Graphics& g, const juce::Path& path)
{
    auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());

    if (software == nullptr || path.isEmpty())
    {
        g.fillPath (path);
        return;
    }

    auto& state = stateOf (*software);

    if (state.clip == nullptr)
        return;

    const auto transform = state.transform.getTransformWith ({});
    const auto area = path.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1)
                          .getIntersection (state.clip->getClipBounds());

    if (! area.isEmpty())
        state.fillShape (*new SavedState::EdgeTableRegionType (area, path, transform), false);
}

/** Graphics::fillEllipse, through fillPathTight. */
inline void fillEllipseTight (juce::Graphics& g, juce::Rectangle<float> area)
{
    juce::Path ellipse;
    ellipse.addEllipse (area);
    fillPathTight (g, ellipse);
}

/** Graphics::strokePath, through fillPathTight. */
inline void strokePathTight (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& stroke)
{
    juce::Path outline;
    stroke.createStrokedPath (outline, path, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
    fillPathTight (g, outline);
}

/** Fills with one colour, as the renderer's SolidColour filler does into an
    ARGB target (pixel for pixel the same), whole rows through blendRow. */
class KeptColourFill
{
public:
    KeptColourFill (const juce::Image::BitmapData& d, juce::PixelARGB c) : dest (d), colour (c) {}

    void setEdgeTableYPos (int y) noexcept                           { line = reinterpret_cast<juce::PixelARGB*> (dest.getLinePointer (y)); }
    void handleEdgeTablePixel (int x, int alphaLevel) const noexcept { line[x].blend (colour, (juce::uint32) alphaLevel); }
    void handleEdgeTablePixelFull (int x) const noexcept             { line[x].blend (colour); }
    void handleEdgeTableLineFull (int x, int width) const noexcept   { fillRow (x, width, colour); }

    void handleEdgeTableLine (int x, int width, int alphaLevel) const noexcept
    {
        auto c = colour;
        c.multiplyAlpha (alphaLevel);
        fillRow (x, width, c);
    }

private:
    void fillRow (int x, int width, juce::PixelARGB c) const noexcept
    {
        if (c.getAlpha() == 0xff)
            std::fill (line + x, line + x + width, c);
        else
            blendRow (line + x, c, width);
    }

    const juce::Image::BitmapData& dest;
    const juce::PixelARGB colour;
    juce::PixelARGB* line = nullptr;
};

/** Fills an edge table (in target pixels) through the state's clip with its
    current fill, as the renderer fills a path: the same pixels. */
inline void fillEdgeTable (SavedState& state, const juce::EdgeTable& table)
{
    if (state.clip == nullptr)
        return;

    using Region = SavedState::EdgeTableRegionType;

    if (! state.fillType.isColour() || state.image.getFormat() != juce::Image::ARGB)
    {
        state.fillShape (*new Region (table), false);
        return;
    }

    const juce::Image::BitmapData destData (state.image, juce::Image::BitmapData::readWrite);
    auto shape = state.clip->applyClipTo (*new Region (table));
    auto* region = dynamic_cast<Region*> (shape.get());

    if (region != nullptr && destData.pixelStride == (int) sizeof (juce::PixelARGB))
    {
        KeptColourFill filler (destData, state.fillType.colour.getPixelARGB());
        region->edgeTable.iterate (filler);
    }
    else if (shape != nullptr)
    {
        shape->fillAllWithColour (state, state.fillType.colour.getPixelARGB(), false);
    }
}
} // namespace softwarerenderer
