#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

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

/** PixelARGB::blend works on two pairs of channels in 32-bit words: each
    channel c of the target becomes min (255, s + ((c * (256 - a)) >> 8)),
    with s the source's channel and a its alpha. The row blends below compute
    the same a channel at a time: four pixels at once in SSE2 (16-bit
    products, packed back to bytes, and a saturating add), the rest one byte
    at a time. The same pixels, several times faster. */
inline juce::uint8 blendChannel (juce::uint8 target, juce::uint8 source, juce::uint16 keep) noexcept
{
    const auto sum = (juce::uint16) (source + (juce::uint16) ((juce::uint16) (target * keep) >> 8));
    return (juce::uint8) std::min<juce::uint16> (sum, 0xff);
}

inline void blendBytes (juce::uint8* target, const juce::uint8* source, juce::uint16 keep) noexcept
{
    for (int k = 0; k < 4; ++k)
        target[k] = blendChannel (target[k], source[k], keep);
}

#if defined (__SSE2__)
static_assert (juce::PixelARGB::indexA == 3, "the alpha is the top byte of a pixel's word, the last of its bytes");

/** blendChannel on four pixels; keepLow holds what the first two keep of
    each channel (in 16-bit lanes), keepHigh what the last two keep. */
inline __m128i blendFour (__m128i target, __m128i source, __m128i keepLow, __m128i keepHigh) noexcept
{
    const auto zero = _mm_setzero_si128();
    const auto low = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (target, zero), keepLow), 8);
    const auto high = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (target, zero), keepHigh), 8);
    return _mm_adds_epu8 (_mm_packus_epi16 (low, high), source);
}
#endif

/** PixelARGB::blend of one colour along a row of pixels. */
inline void blendRow (juce::PixelARGB* row, juce::PixelARGB colour, int width) noexcept
{
    const auto keep = (juce::uint16) (0x100 - colour.getAlpha());
    int i = 0;

   #if defined (__SSE2__)
    const auto colours = _mm_set1_epi32 ((int) colour.getNativeARGB());
    const auto keeps = _mm_set1_epi16 ((short) keep);

    for (; i + 4 <= width; i += 4)
    {
        auto* four = reinterpret_cast<__m128i*> (row + i);
        _mm_storeu_si128 (four, blendFour (_mm_loadu_si128 (four), colours, keeps, keeps));
    }
   #endif

    juce::uint8 source[4];
    std::memcpy (source, &colour, sizeof (source));

    for (; i < width; ++i)
        blendBytes (reinterpret_cast<juce::uint8*> (row + i), source, keep);
}

/** PixelARGB::blend (colour, level) of one pixel: the colour's channels
    scaled by the level (each (level * c) >> 8), then blended as above. */
inline void blendPixel (juce::PixelARGB& pixel, juce::PixelARGB colour, juce::uint32 level) noexcept
{
   #if defined (__SSE2__)
    const auto zero = _mm_setzero_si128();
    const auto channels = [zero] (juce::PixelARGB p) { return _mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) p.getNativeARGB()), zero); };
    const auto scaled = _mm_srli_epi16 (_mm_mullo_epi16 (channels (colour), _mm_set1_epi16 ((short) level)), 8);
    const auto keep = _mm_sub_epi16 (_mm_set1_epi16 (0x100), _mm_shufflelo_epi16 (scaled, _MM_SHUFFLE (3, 3, 3, 3)));
    const auto sum = _mm_add_epi16 (scaled, _mm_srli_epi16 (_mm_mullo_epi16 (channels (pixel), keep), 8));
    // PixelARGB::set takes the native word of any pixel type.
    struct Native
    {
        juce::uint32 value;
        juce::uint32 getNativeARGB() const noexcept { return value; }
    };

    pixel.set (Native { (juce::uint32) _mm_cvtsi128_si32 (_mm_packus_epi16 (sum, sum)) });
   #else
    pixel.blend (colour, level);
   #endif
}

/** PixelARGB::blend of a row of pixels onto another, pixel by pixel. */
inline void blendRow (juce::PixelARGB* row, const juce::PixelARGB* pixels, int width) noexcept
{
    int i = 0;

   #if defined (__SSE2__)
    for (; i + 4 <= width; i += 4)
    {
        auto* four = reinterpret_cast<__m128i*> (row + i);
        const auto source = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (pixels + i));

        // Each pixel's 256 - alpha, in all four 16-bit lanes of its channels.
        const auto alpha = _mm_srli_epi32 (source, 24);
        const auto keep = _mm_sub_epi16 (_mm_set1_epi32 (0x01000100), _mm_or_si128 (alpha, _mm_slli_epi32 (alpha, 16)));
        _mm_storeu_si128 (four, blendFour (_mm_loadu_si128 (four), source, _mm_unpacklo_epi32 (keep, keep), _mm_unpackhi_epi32 (keep, keep)));
    }
   #endif

    for (; i < width; ++i)
    {
        const auto* source = reinterpret_cast<const juce::uint8*> (pixels + i);
        blendBytes (reinterpret_cast<juce::uint8*> (row + i), source, (juce::uint16) (0x100 - source[juce::PixelARGB::indexA]));
    }
}

/** Writes an untransformed image into the target through the clip, as the
    renderer's own ImageFill does at full opacity, pixel for pixel the same.
    The renderer blends every pixel of a row through strides read at run time;
    this copies rows of opaque pixels whole, skips transparent ones and blends
    only the rest, with the pixel types' own arithmetic (blendRow's, the same,
    into an ARGB target). */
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

                // blend() leaves a target pixel under an empty source pixel
                // and replaces it under an opaque one, so the run is blended
                // whole up to the next four empty or opaque pixels.
                end = i + 1;

                while (end + 4 <= width && (word (end) | word (end + 1) | word (end + 2) | word (end + 3)) != 0
                       && (alpha (end) & alpha (end + 1) & alpha (end + 2) & alpha (end + 3)) != 0xff)
                    end += 4;

                if constexpr (std::is_same_v<DestPixel, juce::PixelARGB>)
                    blendRow (d + i, s + i, end - i);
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

/** Fills with one colour, as the renderer's SolidColour filler does into an
    ARGB target (pixel for pixel the same), whole rows through blendRow. It
    fills an edge table moved by whole pixels, and only inside a set of
    rectangles of the target that do not overlap (a clip region's): the
    renderer would first copy the table and clip the copy. */
class KeptColourFill
{
public:
    /** The most rectangles that one fill handles. */
    static constexpr int maxAreas = 16;

    KeptColourFill (const juce::Image::BitmapData& d, juce::PixelARGB c, const juce::Rectangle<int>* inside, int numInside,
                    juce::Point<int> move)
        : dest (d), colour (c), areas (inside), numAreas (std::min (numInside, maxAreas)), shift (move)
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        y += shift.y;

        if (y < bandTop || y >= bandBottom)
            findSpans (y);

        line = numSpans > 0 ? reinterpret_cast<juce::PixelARGB*> (dest.getLinePointer (y)) : nullptr;
    }

    void handleEdgeTablePixel (int x, int alphaLevel) const noexcept
    {
        if (auto* p = pixel (x))
            blendPixel (*p, colour, (juce::uint32) alphaLevel);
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
        fillRow (x, width, c, alphaLevel);
    }

    void handleEdgeTableLineFull (int x, int width) const noexcept { fillRow (x, width, colour, 0xff); }

private:
    /** The columns of the rectangles across row y, and the rows around it
        across which they stay the same. */
    void findSpans (int y) noexcept
    {
        numSpans = 0;
        bandTop = std::numeric_limits<int>::min();
        bandBottom = std::numeric_limits<int>::max();

        for (int i = 0; i < numAreas; ++i)
        {
            const auto& r = areas[i];

            if (y < r.getY())
            {
                bandBottom = std::min (bandBottom, r.getY());
            }
            else if (y >= r.getBottom())
            {
                bandTop = std::max (bandTop, r.getBottom());
            }
            else
            {
                bandTop = std::max (bandTop, r.getY());
                bandBottom = std::min (bandBottom, r.getBottom());
                spans[(size_t) numSpans++] = { r.getX(), r.getRight() };
            }
        }
    }

    juce::PixelARGB* pixel (int x) const noexcept
    {
        x += shift.x;

        if (line != nullptr)
            for (int i = 0; i < numSpans; ++i)
                if (spans[(size_t) i].contains (x))
                    return line + x;

        return nullptr;
    }

    /** A line of pixels at a level, in the colour c it makes. */
    void fillRow (int x, int width, juce::PixelARGB c, int level) const noexcept
    {
        if (line == nullptr)
            return;

        for (int i = 0; i < numSpans; ++i)
        {
            auto start = std::max (x + shift.x, spans[(size_t) i].getStart());
            const auto end = std::min (x + shift.x + width, spans[(size_t) i].getEnd());

            if (end <= start)
                continue;

            // The renderer clips the table to the rectangle first: a line
            // across its left side then starts there with a pixel of its
            // own, blended as a partly covered pixel is.
            if (level < 0xff && start == spans[(size_t) i].getStart())
            {
                blendPixel (line[start], colour, (juce::uint32) level);

                if (++start == end)
                    continue;
            }

            if (c.getAlpha() == 0xff)
                std::fill (line + start, line + end, c);
            else
                blendRow (line + start, c, end - start);
        }
    }

    const juce::Image::BitmapData& dest;
    const juce::PixelARGB colour;
    const juce::Rectangle<int>* const areas;
    const int numAreas;
    const juce::Point<int> shift;
    std::array<juce::Range<int>, maxAreas> spans;
    int numSpans = 0, bandTop = 0, bandBottom = 0;
    juce::PixelARGB* line = nullptr;
};

/** An edge table's runs of pixels, row by row, as EdgeTable::iterate hands
    them to a filler. Kept beside a kept table, they let a fill under a clip
    across a few rows replay those rows alone, where iterate walks them all. */
class EdgeTableRuns
{
public:
    explicit EdgeTableRuns (const juce::EdgeTable& table)
        : bounds (table.getMaximumBounds())
    {
        rowStarts.resize ((size_t) bounds.getHeight() + 1);
        Recorder recorder { *this };
        table.iterate (recorder);
        recorder.startRowsUpTo (bounds.getHeight());
    }

    /** Hands the runs of the rows from firstRow up to endRow (in the table's
        own rows) to filler, as EdgeTable::iterate would. */
    template <typename Filler>
    void iterate (Filler& filler, int firstRow, int endRow) const noexcept
    {
        for (auto y = std::max (firstRow, bounds.getY()); y < std::min (endRow, bounds.getBottom()); ++y)
        {
            const auto row = (size_t) (y - bounds.getY());

            if (rowStarts[row] == rowStarts[row + 1])
                continue;

            filler.setEdgeTableYPos (y);

            for (auto i = rowStarts[row]; i < rowStarts[row + 1]; ++i)
            {
                const auto& run = runs[i];

                switch (run.kind)
                {
                    case Kind::pixel:     filler.handleEdgeTablePixel (run.x, run.level); break;
                    case Kind::pixelFull: filler.handleEdgeTablePixelFull (run.x); break;
                    case Kind::line:      filler.handleEdgeTableLine (run.x, run.width, run.level); break;
                    case Kind::lineFull:  filler.handleEdgeTableLineFull (run.x, run.width); break;
                }
            }
        }
    }

    const juce::Rectangle<int> bounds;

private:
    enum class Kind : juce::uint8 { pixel, pixelFull, line, lineFull };

    struct Run
    {
        int x, width, level;
        Kind kind;
    };

    struct Recorder
    {
        void setEdgeTableYPos (int y)                         { startRowsUpTo (y - owner.bounds.getY()); }
        void handleEdgeTablePixel (int x, int level)          { owner.runs.push_back ({ x, 1, level, Kind::pixel }); }
        void handleEdgeTablePixelFull (int x)                 { owner.runs.push_back ({ x, 1, 0xff, Kind::pixelFull }); }
        void handleEdgeTableLine (int x, int width, int level) { owner.runs.push_back ({ x, width, level, Kind::line }); }
        void handleEdgeTableLineFull (int x, int width)       { owner.runs.push_back ({ x, width, 0xff, Kind::lineFull }); }

        /** Rows up to row (counted from the table's top) start at the next run. */
        void startRowsUpTo (int row)
        {
            for (; nextRow <= row; ++nextRow)
                owner.rowStarts[(size_t) nextRow] = owner.runs.size();
        }

        EdgeTableRuns& owner;
        int nextRow = 0;
    };

    std::vector<Run> runs;
    std::vector<size_t> rowStarts;
};

/** Fills a kept edge table moved by whole pixels (in target pixels) through
    the state's clip with its current fill, as the renderer would fill the
    moved table: the same pixels. Under a clip of rectangles (a window's
    repaint region) with a colour into an ARGB target, the table is read in
    place, once for up to 16 rectangles, or only the rows under the clip when
    its runs are given; otherwise, and under a clip across a few of its rows
    without its runs, only its rows and columns under the clip are copied out
    and filled by the renderer. */
inline void fillEdgeTableMoved (SavedState& state, const juce::EdgeTable& table, juce::Point<int> shift,
                                const EdgeTableRuns* runs = nullptr)
{
    if (state.clip == nullptr)
        return;

    const juce::Image::BitmapData destData (state.image, juce::Image::BitmapData::readWrite);
    auto* list = dynamic_cast<SavedState::RectangleListRegionType*> (state.clip.get());
    const auto moved = table.getMaximumBounds() + shift;
    const auto clipBounds = state.clip->getClipBounds();
    const auto rowsUnderClip = clipBounds.getIntersection (moved).getHeight();

    // Reading the table in place walks all its rows: a clip across a few of
    // them (a small repaint) takes the copy of those rows instead.
    if (list != nullptr && state.fillType.isColour() && destData.pixelFormat == juce::Image::ARGB
        && destData.pixelStride == (int) sizeof (juce::PixelARGB) && (runs != nullptr || 4 * rowsUnderClip >= moved.getHeight()))
    {
        const auto colour = state.fillType.colour.getPixelARGB();
        const auto* rectangles = list->clip.begin();

        for (int i = 0; i < list->clip.getNumRectangles(); i += KeptColourFill::maxAreas)
        {
            KeptColourFill filler (destData, colour, rectangles + i, list->clip.getNumRectangles() - i, shift);

            if (runs != nullptr)
                runs->iterate (filler, clipBounds.getY() - shift.y, clipBounds.getBottom() - shift.y);
            else
                table.iterate (filler);
        }

        return;
    }

    const auto area = clipBounds.translated (-shift.x, -shift.y).getIntersection (table.getMaximumBounds());

    if (area.isEmpty())
        return;

    auto* piece = new SavedState::EdgeTableRegionType (area);
    piece->edgeTable.clipToEdgeTable (table);
    piece->edgeTable.translate ((float) shift.x, shift.y);
    state.fillShape (*piece, false);
}

/** Graphics::fillPath for a path much smaller than the clip. The renderer
    builds a path's edge table over every row of its clip (a whole repaint
    region) and walks all of them, which for a dot of a few pixels costs many
    times its blending; this builds it over the path's own bounds, which gives
    the same levels for every pixel, and fills it as fillEdgeTableMoved does:
    the same pixels. Through any other context it is Graphics::fillPath. */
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
        fillEdgeTableMoved (state, juce::EdgeTable (area, path, transform), {});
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

/** Graphics::drawRoundedRectangle, through strokePathTight. */
inline void drawRoundedRectangleTight (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, float thickness)
{
    juce::Path rectangle;
    rectangle.addRoundedRectangle (area, cornerSize);
    strokePathTight (g, rectangle, juce::PathStrokeType (thickness));
}
} // namespace softwarerenderer
