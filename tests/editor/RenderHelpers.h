#pragma once

#include "editor/texts/UiLanguage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <functional>

namespace render_helpers
{
/** Draws into a fresh software image, transparent unless a background is given. */
inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw,
                           juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    if (! background.isTransparent())
        g.fillAll (background);

    draw (g);
    return image;
}

inline bool identical (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** The largest difference of any channel between two images of one size
    (their colours as Image::getPixelAt gives them, transparent outside b;
    rows whose bytes are equal are skipped). */
inline int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    const auto sameLayout = a.getFormat() == b.getFormat() && a.getWidth() == b.getWidth();
    const auto inB = [&b] (int x, int y) { return x < b.getWidth() && y < b.getHeight(); };

    for (int y = 0; y < a.getHeight(); ++y)
    {
        if (sameLayout && y < b.getHeight() && std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) == 0)
            continue;

        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = da.getPixelColour (x, y);
            const auto q = inB (x, y) ? db.getPixelColour (x, y) : juce::Colour();
            largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
        }
    }

    return largest;
}

inline bool fullyTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

/** Writes an image as <test output folder>/<fileName> for a look by eye.
    The file is written aside and then moved into place, so that test
    programs running side by side never see one half written. */
inline void writePng (const juce::Image& image, const juce::String& fileName)
{
    const juce::File folder (VELMORA_TEST_OUTPUT_DIR);
    ASSERT_TRUE (folder.createDirectory());
    juce::TemporaryFile file (folder.getChildFile (fileName));

    {
        juce::FileOutputStream stream (file.getFile());
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    }

    ASSERT_TRUE (file.overwriteTargetFileWithTemporary());
}

/** Sets the interface language for one test and restores it afterwards. */
struct ScopedUiLanguage
{
    explicit ScopedUiLanguage (int language) : previous (UiLanguage) { UiLanguage = language; }
    ~ScopedUiLanguage() { UiLanguage = previous; }

    int previous;
};
} // namespace render_helpers
