#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

/** What the editor needs of JUCE's software renderer (every image, and the
    window on Linux) beyond the Graphics API: its current state, which it
    keeps in a protected member; copies of kept images and fills of kept edge
    tables into its target; and fills of small shapes with edge tables built
    over their own bounds. Each gives the renderer's own pixels, for less. */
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
    written on whole 32-bit pixels (PixelARGB::getNativeARGB) so that the
    compiler makes vector code of it: the same arithmetic, and so the same pixels, as the renderer's
    per-pixel loop. */
inline void blendRow (juce::PixelARGB* row, juce::PixelARGB colour, int width) noexcept
{
    const auto mask = [] (juce::uint32 x) { return (x >> 8) & 0x00ff00ffu; };
    const auto clamp = [mask] (juce::uint32 x) { return (x | (0x01000100u - mask (x))) & 0x00ff00ffu; };
    const auto even = colour.getNativeARGB() & 0x00ff00ffu, odd = mask (colour.getNativeARGB());
    const auto alpha = 0x100u - (odd >> 16);

    // A pixel value for PixelARGB::set, which takes any pixel's native ARGB.
    struct Native
    {
        juce::uint32 value;
        juce::uint32 getNativeARGB() const noexcept { return value; }
    };

    for (int i = 0; i < width; ++i)
    {
        const auto d = row[i].getNativeARGB();
        const auto blended = clamp (even + mask ((d & 0x00ff00ffu) * alpha)) | (clamp (odd + mask (((d >> 8) & 0x00ff00ffu) * alpha)) << 8);
        row[i].set (Native { blended });
    }
}

/** PixelARGB::blend of a row of premultiplied ARGB pixels over another: each
    channel becomes min (255, source + target x (256 - source alpha) / 256),
    the arithmetic PixelARGB::blend does on two channels at a time, here on
    one channel at a time in 16 bits so that the compiler makes vector code
    of it. The same pixels as blending one by one: an opaque source pixel
    comes out as it is, an empty one leaves the target's. */
inline void blendRowFrom (juce::PixelARGB* row, const juce::PixelARGB* source, int width) noexcept
{
    static_assert (sizeof (juce::PixelARGB) == 4);
    auto* d = reinterpret_cast<juce::uint8*> (row);
    const auto* s = reinterpret_cast<const juce::uint8*> (source);

    for (int i = 0; i < width; ++i)
    {
        const auto alpha = (juce::uint16) (256 - s[4 * i + juce::PixelARGB::indexA]);

        for (int k = 0; k < 4; ++k)
        {
            const auto v = (juce::uint16) (s[4 * i + k] + (juce::uint16) ((juce::uint16) (d[4 * i + k] * alpha) >> 8));
            d[4 * i + k] = (juce::uint8) std::min<juce::uint16> (v, 255);
        }
    }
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
            copyOpaque (d, s, width);
        }
        else if (opaqueSource)
        {
            copyOpaque (d, s, width);
        }
        else
        {
            // A run of opaque source pixels replaces the target's (blend()
            // gives the same), a run of empty ones leaves it; runs are found
            // four pixels at a time.
            const auto word = [s] (int k) { return s[k].getNativeARGB(); };
            const auto alpha = [s] (int k) { return s[k].getAlpha(); };

            for (int i = 0; i < width;)
            {
                auto end = i;

                while (end + 4 <= width && (word (end) | word (end + 1) | word (end + 2) | word (end + 3)) == 0)
                    end += 4;

                while (end < width && word (end) == 0)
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
                    copyOpaque (d + i, s + i, end - i);
                    i = end;
                    continue;
                }

                // A run of translucent pixels.
                while (end < width && word (end) != 0 && alpha (end) != 0xff)
                    ++end;

                if constexpr (std::is_same_v<DestPixel, juce::PixelARGB>)
                    blendRowFrom (d + i, s + i, end - i);
                else
                    for (int k = i; k < end; ++k)
                        d[k].blend (s[k]);

                i = end;
            }
        }
    }

    /** Opaque source pixels replace the target's. */
    static void copyOpaque (DestPixel* d, const SrcPixel* s, int width) noexcept
    {
        if constexpr (std::is_same_v<DestPixel, SrcPixel>)
            std::memcpy (d, s, (size_t) width * sizeof (SrcPixel));
        else
            for (int i = 0; i < width; ++i)
                d[i].set (s[i]);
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

/** Graphics::fillRoundedRectangle, through fillPathTight. */
inline void fillRoundedRectangleTight (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    juce::Path rectangle;
    rectangle.addRoundedRectangle (area, cornerSize);
    fillPathTight (g, rectangle);
}

/** Graphics::drawLine, through fillPathTight. */
inline void drawLineTight (juce::Graphics& g, juce::Line<float> line, float thickness)
{
    juce::Path stroke;
    stroke.addLineSegment (line, thickness);
    fillPathTight (g, stroke);
}

inline void drawLineTight (juce::Graphics& g, float x1, float y1, float x2, float y2, float thickness)
{
    drawLineTight (g, { x1, y1, x2, y2 }, thickness);
}

/** Fills with one colour, as the renderer's SolidColour filler does into an
    ARGB target (pixel for pixel the same), whole rows through blendRow. It
    fills an edge table moved by whole pixels, and only inside an area of the
    target: the renderer would first copy the table and clip the copy. */
class KeptColourFill
{
public:
    KeptColourFill (const juce::Image::BitmapData& d, juce::PixelARGB c, juce::Rectangle<int> inside, juce::Point<int> move)
        : dest (d), colour (c), area (inside), shift (move)
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        y += shift.y;
        line = y >= area.getY() && y < area.getBottom() ? reinterpret_cast<juce::PixelARGB*> (dest.getLinePointer (y)) : nullptr;
    }

    void handleEdgeTablePixel (int x, int alphaLevel) const noexcept
    {
        if (auto* p = pixel (x))
            p->blend (colour, (juce::uint32) alphaLevel);
    }

    void handleEdgeTablePixelFull (int x) const noexcept
    {
        if (auto* p = pixel (x))
            p->blend (colour);
    }

    void handleEdgeTableLine (int x, int width, int alphaLevel) const noexcept
    {
        auto c = colour;
        c.multiplyAlpha (alphaLevel);
        fillRow (x, width, c);
    }

    void handleEdgeTableLineFull (int x, int width) const noexcept { fillRow (x, width, colour); }

private:
    juce::PixelARGB* pixel (int x) const noexcept
    {
        x += shift.x;
        return line != nullptr && x >= area.getX() && x < area.getRight() ? line + x : nullptr;
    }

    void fillRow (int x, int width, juce::PixelARGB c) const noexcept
    {
        if (line == nullptr)
            return;

        const auto start = std::max (x + shift.x, area.getX());
        const auto end = std::min (x + shift.x + width, area.getRight());

        if (end <= start)
            return;

        if (c.getAlpha() == 0xff)
            std::fill (line + start, line + end, c);
        else
            blendRow (line + start, c, end - start);
    }

    const juce::Image::BitmapData& dest;
    const juce::PixelARGB colour;
    const juce::Rectangle<int> area;
    const juce::Point<int> shift;
    juce::PixelARGB* line = nullptr;
};

/** Fills a kept edge table moved by whole pixels (in target pixels) through
    the state's clip with its current fill, as the renderer would fill the
    moved table: the same pixels. Under a clip of rectangles (a window's
    repaint region) with a colour into an ARGB target, the table is read in
    place; otherwise, and under a clip across a few of its rows, only its
    rows and columns under the clip are copied out and filled by the renderer. */
inline void fillEdgeTableMoved (SavedState& state, const juce::EdgeTable& table, juce::Point<int> shift)
{
    if (state.clip == nullptr)
        return;

    const juce::Image::BitmapData destData (state.image, juce::Image::BitmapData::readWrite);
    auto* list = dynamic_cast<SavedState::RectangleListRegionType*> (state.clip.get());
    const auto moved = table.getMaximumBounds() + shift;
    const auto rowsUnderClip = state.clip->getClipBounds().getIntersection (moved).getHeight();

    // Reading the table in place walks all its rows: a clip across a few of
    // them (a small repaint) takes the copy of those rows instead.
    if (list != nullptr && state.fillType.isColour() && destData.pixelFormat == juce::Image::ARGB
        && destData.pixelStride == (int) sizeof (juce::PixelARGB) && 4 * rowsUnderClip >= moved.getHeight())
    {
        for (const auto& r : list->clip)
        {
            const auto area = r.getIntersection (moved);

            if (! area.isEmpty())
            {
                KeptColourFill filler (destData, state.fillType.colour.getPixelARGB(), area, shift);
                table.iterate (filler);
            }
        }

        return;
    }

    const auto area = state.clip->getClipBounds().translated (-shift.x, -shift.y).getIntersection (table.getMaximumBounds());

    if (area.isEmpty())
        return;

    auto* piece = new SavedState::EdgeTableRegionType (area);
    piece->edgeTable.clipToEdgeTable (table);
    piece->edgeTable.translate ((float) shift.x, shift.y);
    state.fillShape (*piece, false);
}

/** fillPathTight, with the edge table filled in place under the clip's
    rectangles (fillEdgeTableMoved) rather than handed to the renderer, which
    first allocates a region for it and cuts it by the clip: the same pixels,
    for less on a small dot. (On a long stroke the renderer's own fill is the
    quicker.) Through any other context it is Graphics::fillPath. */
inline void fillPathInPlace (juce::Graphics& g, const juce::Path& path)
{
    auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());

    if (software == nullptr)
    {
        g.fillPath (path);
        return;
    }

    auto& state = stateOf (*software);

    if (state.clip == nullptr || path.isEmpty())
        return;

    const auto transform = state.transform.getTransformWith ({});
    const auto area = path.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1)
                          .getIntersection (state.clip->getClipBounds());

    if (! area.isEmpty())
        fillEdgeTableMoved (state, juce::EdgeTable (area, path, transform), {});
}
} // namespace softwarerenderer
