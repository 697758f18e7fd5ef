#pragma once

#include <juce_graphics/juce_graphics.h>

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
            // An opaque source pixel replaces the target's (blend() gives the
            // same), an empty one leaves it.
            for (int i = 0; i < width;)
            {
                if (s[i].getAlpha() == 0xff)
                {
                    auto end = i + 1;

                    while (end < width && s[end].getAlpha() == 0xff)
                        ++end;

                    if constexpr (std::is_same_v<DestPixel, SrcPixel>)
                        std::memcpy (d + i, s + i, (size_t) (end - i) * sizeof (SrcPixel));
                    else
                        for (int k = i; k < end; ++k)
                            d[k].set (s[k]);

                    i = end;
                }
                else
                {
                    if (s[i].getNativeARGB() != 0)
                        d[i].blend (s[i]);

                    ++i;
                }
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
} // namespace softwarerenderer
