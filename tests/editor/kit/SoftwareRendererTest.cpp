#include "editor/kit/SoftwareRenderer.h"

#include <gtest/gtest.h>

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
            pixel.setARGB (alpha, channel(), channel(), channel());
        }

    return image;
}

/** A clip of several rectangles, as a window's repaint region, or an ellipse
    (an edge table with partly covered pixels). */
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

/** A ring with soft edges filled in a colour into a target of the format,
    under a clip of rectangles or an ellipse, by the renderer's fillPath or
    through fillEdgeTableMoved. */
juce::Image filled (juce::Image::PixelFormat targetFormat, juce::Colour colour, bool ellipseClip, bool throughTable)
{
    auto target = mixedImage (targetFormat, 120, 90);
    juce::LowLevelGraphicsSoftwareRenderer context (target);
    juce::Graphics g (context);
    clipTo (g, ellipseClip);

    juce::Path ring;
    ring.addEllipse (4.6f, 3.2f, 104.3f, 80.9f);
    ring.addEllipse (21.5f, 17.75f, 60.2f, 41.1f);
    ring.setUsingNonZeroWinding (false);
    g.setColour (colour);

    if (throughTable)
        softwarerenderer::fillEdgeTableMoved (softwarerenderer::stateOf (context), juce::EdgeTable ({ 0, 0, 120, 90 }, ring, {}), {});
    else
        g.fillPath (ring);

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
// The core's rings and glows are filled from kept edge tables on every paint:
// faint, half and opaque colours give the renderer's own pixels.
TEST (SoftwareRendererCopy, FillsAnEdgeTableWithTheRenderersOwnPixels)
{
    for (const auto targetFormat : { juce::Image::ARGB, juce::Image::RGB })
        for (const auto colour : { juce::Colour (0x08ff2d6e), juce::Colour (0x80ff2d6e), juce::Colour (0xff2de0c8) })
            for (const auto ellipseClip : { false, true })
                EXPECT_TRUE (samePixels (filled (targetFormat, colour, ellipseClip, true), filled (targetFormat, colour, ellipseClip, false)))
                    << "target " << (int) targetFormat << ", colour " << colour.toString() << (ellipseClip ? ", ellipse clip" : ", rectangles");
}

// Dots, glints, short strokes and lines of the core are filled through edge tables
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
                softwarerenderer::fillPathInPlace (g, glint);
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
} // namespace
