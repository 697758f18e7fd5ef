#include "editor/kit/SoftwareRenderer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** An image whose pixels run through every kind the copy treats apart:
    opaque, empty, translucent and (premultiplied) additive ones, or only
    opaque ones. */
juce::Image mixedImage (juce::Image::PixelFormat format, int width, int height, bool opaqueOnly = false)
{
    juce::Image image (format, width, height, true, juce::SoftwareImageType());
    juce::Random random (17);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto kind = (x / (1 + y % 9) + y) % 5; // runs of 1 to 9 pixels of a kind
            const auto alpha = kind == 0 || opaqueOnly ? 0xff : kind == 1 ? 0 : (juce::uint8) random.nextInt (256);
            auto* p = data.getPixelPointer (x, y);

            if (format == juce::Image::RGB)
            {
                reinterpret_cast<juce::PixelRGB*> (p)->setARGB (0xff, (juce::uint8) random.nextInt (256),
                                                                (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256));
                continue;
            }

            // Premultiplied colours no brighter than the alpha, and a few
            // brighter (added light) where the alpha is 0.
            const auto channel = [&] { return (juce::uint8) (kind == 1 && x % 7 == 0 && ! opaqueOnly ? random.nextInt (40) : random.nextInt (alpha + 1)); };
            auto& pixel = *reinterpret_cast<juce::PixelARGB*> (p);
            pixel.setARGB ((juce::uint8) alpha, channel(), channel(), channel());
        }

    return image;
}

/** A clip of many rectangles, as a window's repaint region (large ones, and
    more small squares than a kept fill takes at once), or an ellipse (an
    edge table with partly covered pixels). */
void clipTo (juce::Graphics& g, bool ellipse)
{
    if (ellipse)
    {
        juce::Path path;
        path.addEllipse (9.3f, 6.6f, 97.5f, 71.2f);
        g.reduceClipRegion (path);
        return;
    }

    juce::RectangleList<int> region;
    region.add ({ 3, 2, 40, 30 });
    region.add ({ 60, 10, 41, 66 });
    region.add ({ 20, 70, 90, 7 });

    for (int column = 0; column < 5; ++column)
        for (int row = 0; row < 4; ++row)
            region.add ({ 5 + 10 * column, 36 + 8 * row, 5, 5 });

    g.reduceClipRegion (region);
}

/** The image drawn at origin into a target of the format, under a clip of
    several rectangles or an ellipse, by the renderer itself or through the
    copy (told that the image is opaque, or not). */
juce::Image drawn (juce::Image::PixelFormat targetFormat, const juce::Image& image, juce::Point<int> origin,
                   bool ellipseClip, bool throughCopy, bool opaque = false)
{
    auto target = mixedImage (targetFormat, 120, 90);
    juce::LowLevelGraphicsSoftwareRenderer context (target);
    juce::Graphics g (context);
    clipTo (g, ellipseClip);

    if (throughCopy)
        softwarerenderer::drawImageAt (softwarerenderer::stateOf (context), image, origin, { 0, 0, 120, 90 }, opaque);
    else
        g.drawImageAt (image, origin.x, origin.y);

    return target;
}

/** How a ring's edge table is filled: by the renderer, through
    fillEdgeTableMoved reading the table, or replaying its kept runs. (The
    renderer's own fillPath builds a table over the clip's bounds, which
    gives a shape cut by their side other levels in the last column.) */
enum class Fill { renderer, table, runs };

/** A ring with soft edges filled in a colour into a target of the format,
    under a clip of rectangles or an ellipse, and within a band of rows if
    one is given (a small repaint). */
juce::Image filled (juce::Image::PixelFormat targetFormat, juce::Colour colour, bool ellipseClip, Fill way,
                    juce::Range<int> rows = { 0, 90 })
{
    auto target = mixedImage (targetFormat, 120, 90);
    juce::LowLevelGraphicsSoftwareRenderer context (target);
    juce::Graphics g (context);
    clipTo (g, ellipseClip);
    g.reduceClipRegion (0, rows.getStart(), 120, rows.getLength());

    juce::Path ring;
    ring.addEllipse (4.6f, 3.2f, 104.3f, 80.9f);
    ring.addEllipse (21.5f, 17.75f, 60.2f, 41.1f);
    ring.setUsingNonZeroWinding (false);
    g.setColour (colour);

    const juce::EdgeTable table ({ 0, 0, 120, 90 }, ring, {});
    const softwarerenderer::EdgeTableRuns runs (table);

    auto& state = softwarerenderer::stateOf (context);

    if (way == Fill::renderer)
        state.fillShape (*new softwarerenderer::SavedState::EdgeTableRegionType (table), false);
    else
        softwarerenderer::fillEdgeTableMoved (state, table, {}, way == Fill::runs ? &runs : nullptr);

    return target;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// The kept layers are drawn back through this copy on every paint: it must
// give the very pixels the renderer's own drawImageAt gives, whatever the
// formats, the clip's kind (rectangles, or an edge table with partly covered
// pixels) and where the image lies; and so must the row copy of an ARGB image
// known to be opaque.
TEST (SoftwareRendererCopy, GivesThePixelsOfTheRenderersOwnDrawImage)
{
    struct Source { juce::Image::PixelFormat format; bool opaque; };

    for (const auto targetFormat : { juce::Image::ARGB, juce::Image::RGB })
        for (const auto source : { Source { juce::Image::ARGB, false }, Source { juce::Image::RGB, false }, Source { juce::Image::ARGB, true } })
            for (const auto ellipseClip : { false, true })
                for (const auto origin : { juce::Point<int> (0, 0), juce::Point<int> (7, 5), juce::Point<int> (-11, 31) })
                {
                    const auto image = mixedImage (source.format, 95, 70, source.opaque);
                    EXPECT_TRUE (samePixels (drawn (targetFormat, image, origin, ellipseClip, true, source.opaque),
                                             drawn (targetFormat, image, origin, ellipseClip, false)))
                        << "target " << (int) targetFormat << ", image " << (int) source.format << (source.opaque ? " opaque" : "")
                        << (ellipseClip ? ", ellipse clip" : ", rectangles") << ", origin " << origin.toString();
                }
}
// The core's rings and glows are filled from kept edge tables on every paint,
// or from their kept runs: faint, half and opaque colours give the renderer's
// own pixels, under the whole clip and a band of a few rows.
TEST (SoftwareRendererCopy, FillsAnEdgeTableWithTheRenderersOwnPixels)
{
    for (const auto targetFormat : { juce::Image::ARGB, juce::Image::RGB })
        for (const auto colour : { juce::Colour (0x08ff2d6e), juce::Colour (0x80ff2d6e), juce::Colour (0xff2de0c8) })
            for (const auto ellipseClip : { false, true })
                for (const auto rows : { juce::Range<int> (0, 90), juce::Range<int> (37, 44) })
                    for (const auto way : { Fill::table, Fill::runs })
                        EXPECT_TRUE (samePixels (filled (targetFormat, colour, ellipseClip, way, rows),
                                                 filled (targetFormat, colour, ellipseClip, Fill::renderer, rows)))
                            << "target " << (int) targetFormat << ", colour " << colour.toString()
                            << (ellipseClip ? ", ellipse clip" : ", rectangles") << ", rows " << rows.getStart() << "-" << rows.getEnd()
                            << (way == Fill::runs ? ", runs" : ", table");
}

// Dots, glints, short strokes, lines and small outlines are filled through edge tables
// built over their own bounds: at any scale and under any clip, the pixels
// of the renderer's own fills.
TEST (SoftwareRendererCopy, TightFillsGiveTheRenderersOwnPixels)
{
    const auto paint = [] (juce::Graphics& g, bool tight)
    {
        juce::Random random (5);

        for (int i = 0; i < 40; ++i)
        {
            const juce::Rectangle<float> dot (random.nextFloat() * 110.0f - 5.0f, random.nextFloat() * 80.0f - 5.0f,
                                              0.5f + 6.0f * random.nextFloat(), 0.5f + 6.0f * random.nextFloat());
            g.setColour (juce::Colour (0xffff2d6e).withAlpha (0.05f + 0.9f * random.nextFloat()));

            if (tight)
                softwarerenderer::fillEllipseTight (g, dot);
            else
                g.fillEllipse (dot);

            juce::Path glint;
            glint.addEllipse (dot.translated (3.5f, -2.25f).reduced (0.2f));

            if (tight)
                softwarerenderer::fillPathTight (g, glint);
            else
                g.fillPath (glint);

            juce::Path arc;
            arc.addCentredArc (dot.getCentreX(), dot.getCentreY(), 9.0f, 5.0f, 0.3f, 0.0f, 2.1f, true);
            const juce::PathStrokeType stroke (0.4f + 2.0f * random.nextFloat(), juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

            if (tight)
                softwarerenderer::strokePathTight (g, arc, stroke);
            else
                g.strokePath (arc, stroke);

            const juce::Line<float> spoke (dot.getCentre(), dot.getCentre() + juce::Point<float> (12.0f * random.nextFloat() - 6.0f, 9.0f));
            const auto thickness = 0.4f + 2.0f * random.nextFloat();

            if (tight)
                softwarerenderer::drawLineTight (g, spoke, thickness);
            else
                g.drawLine (spoke, thickness);

            const auto corner = 0.5f + 3.0f * random.nextFloat(), outline = 0.5f + 1.5f * random.nextFloat();

            if (tight)
                softwarerenderer::drawRoundedRectangleTight (g, dot.expanded (2.0f), corner, outline);
            else
                g.drawRoundedRectangle (dot.expanded (2.0f), corner, outline);
        }
    };

    for (const auto scale : { 1.0f, 1.5f })
        for (const auto ellipseClip : { false, true })
        {
            const auto render = [&] (bool tight)
            {
                auto target = mixedImage (juce::Image::ARGB, 120, 90);
                juce::Graphics g (target);
                clipTo (g, ellipseClip);
                g.addTransform (juce::AffineTransform::scale (scale));
                paint (g, tight);
                return target;
            };

            EXPECT_TRUE (samePixels (render (true), render (false))) << "scale " << scale << (ellipseClip ? ", ellipse clip" : ", rectangles");
        }
}
// The row and pixel blends compute PixelARGB::blend a channel at a time: for every
// source alpha, over targets and sources of every kind (opaque, empty,
// translucent, brighter than their alpha), and rows whose length leaves a
// remainder after the vector steps, they give the pixels blend() gives.
TEST (SoftwareRendererCopy, RowBlendsGiveThePixelsOfPixelBlend)
{
    juce::Random random (3);
    const auto randomPixel = [&random] (int alpha)
    {
        juce::PixelARGB p;
        const auto channel = [&] { return (juce::uint8) random.nextInt (random.nextInt (8) == 0 ? 256 : alpha + 1); };
        p.setARGB ((juce::uint8) alpha, channel(), channel(), channel());
        return p;
    };

    for (int alpha = 0; alpha < 256; ++alpha)
    {
        const auto width = 1 + alpha % 13;
        std::vector<juce::PixelARGB> row, source;

        for (int i = 0; i < width; ++i)
        {
            row.push_back (randomPixel (random.nextInt (256)));
            source.push_back (randomPixel (i % 3 == 0 ? alpha : random.nextInt (256)));
        }

        const auto colour = randomPixel (alpha);
        auto byColour = row, byPixels = row;
        softwarerenderer::blendRow (byColour.data(), colour, width);
        softwarerenderer::blendRow (byPixels.data(), source.data(), width);

        for (int i = 0; i < width; ++i)
        {
            auto expected = row[(size_t) i];
            expected.blend (colour);
            EXPECT_EQ (byColour[(size_t) i].getNativeARGB(), expected.getNativeARGB()) << "alpha " << alpha << ", pixel " << i;

            expected = row[(size_t) i];
            expected.blend (source[(size_t) i]);
            EXPECT_EQ (byPixels[(size_t) i].getNativeARGB(), expected.getNativeARGB()) << "alpha " << alpha << ", pixel " << i;

            // A partly covered pixel.
            const auto level = (juce::uint32) (1 + (alpha * 7 + i * 31) % 254);
            auto single = row[(size_t) i];
            expected = single;
            expected.blend (colour, level);
            softwarerenderer::blendPixel (single, colour, level);
            EXPECT_EQ (single.getNativeARGB(), expected.getNativeARGB()) << "alpha " << alpha << ", level " << level;
        }
    }
}
} // namespace
