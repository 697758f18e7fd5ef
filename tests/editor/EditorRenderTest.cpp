// The whole editor rendered while its processor plays a bass recording in
// HYBRID, at the opening size and the two size limits, in both languages:
// <test output dir>/editor_<width>x<height>_<language>.png for visual review,
// with a few pixels that the drawing makes certain checked here.

#include "editor/kit/Palette.h"
#include "engine/dsp/FloatCompare.h"
#include "tests/editor/EditorTestAccess.h"
#include "tests/editor/RenderHelpers.h"

#include <gtest/gtest.h>

using editor_testing::ShownEditor;
using Access = EditorTestAccess;
using namespace testing_helpers;

namespace
{
/** Plays the recording through the processor in blocks, ticking the editor about every 33 ms of audio. */
void playThrough (ShownEditor& shown, const juce::AudioBuffer<float>& recording, double recordingRate)
{
    constexpr int blockSize = 512;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto blocksPerTick = juce::jmax (1, juce::roundToInt (0.033 * recordingRate / blockSize));
    const auto numBlocks = juce::jmin (recording.getNumSamples() / blockSize, 120);

    for (int block = 0; block < numBlocks; ++block)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, recording, 0, block * blockSize, blockSize);

        shown.processor->processBlock (buffer, midi);

        if (block % blocksPerTick == 0)
            shown.editor->timerCallback();
    }
}

bool hasPixelBrighterThan (const juce::Image& image, juce::Rectangle<int> area, float brightness)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > brightness)
                return true;

    return false;
}
} // namespace

TEST (EditorRender, WholeEditorAtThreeSizesInBothLanguages)
{
    double rate = 44100.0;
    const auto recording = readBassRecording ("e1_finger.wav", rate);
    ASSERT_GT (recording.getNumSamples(), 0);

    for (const auto* language : { "en", "pt-BR" })
    {
        for (const auto size : { juce::Point<int> (1380, 900), juce::Point<int> (1060, 720), juce::Point<int> (1800, 1180) })
        {
            ShownEditor shown (language);
            shown.processor->setRateAndBufferSizeDetails (rate, 512); // as a host does before preparing
            shown.processor->prepareToPlay (rate, 512);
            setRaw (*shown.processor, "mode", 2.0f);
            shown.editor->setSize (size.x, size.y);
            playThrough (shown, recording, rate);

            auto& editor = *shown.editor;
            const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
            const auto name = "editor_" + juce::String (size.x) + "x" + juce::String (size.y) + "_" + language + ".png";
            render_helpers::writePng (image, name);

            ASSERT_EQ (image.getWidth(), size.x);
            ASSERT_EQ (image.getHeight(), size.y);

            // HYBRID is lit: its button has mint text, LIVE has none.
            const auto hybrid = Access::modeButton (editor, 1).getBounds();
            const auto live = Access::modeButton (editor, 0).getBounds();
            const auto isMint = [&image] (juce::Rectangle<int> area)
            {
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    for (int x = area.getX(); x < area.getRight(); ++x)
                    {
                        const auto c = image.getPixelAt (x, y);
                        if (c.getGreen() > 180 && c.getBlue() > 140 && c.getRed() < 140)
                            return true;
                    }
                return false;
            };
            EXPECT_TRUE (isMint (hybrid.reduced (4))) << name;
            EXPECT_FALSE (isMint (live.reduced (4))) << name;

            // Captions and button texts are drawn.
            EXPECT_TRUE (hasPixelBrighterThan (image, Access::label (editor, 0).getBounds(), 0.5f)) << name;
            EXPECT_TRUE (hasPixelBrighterThan (image, Access::saveButton (editor).getBounds(), 0.6f)) << name;

            // The background corners come from the dark gradient, never brighter than its lightest stop.
            EXPECT_LT (image.getPixelAt (size.x - 2, size.y - 2).getBrightness(), 0.2f) << name;
        }
    }
}

TEST (EditorRender, FreshEditorsForALookAtDisplayScales)
{
    // An editor as a host opens it: made, given its size once, painted, at
    // the display scales laptops run (into an image through a scaled context).
    for (const auto* language : { "en", "pt-BR" })
    {
        for (const auto size : { juce::Point<int> (1380, 900), juce::Point<int> (1060, 720), juce::Point<int> (1800, 1180) })
        {
            ShownEditor shown (language);
            auto& editor = *shown.editor;

            if (editor.getWidth() != size.x || editor.getHeight() != size.y)
                editor.setSize (size.x, size.y);

            for (const auto scale : { 1.0f, 1.25f, 1.5f })
            {
                if (! float_compare::exactlyEqual (scale, 1.0f) && size.x != 1380)
                    continue;

                juce::Image image (juce::Image::RGB, juce::roundToInt ((float) size.x * scale), juce::roundToInt ((float) size.y * scale), true);
                {
                    juce::Graphics g (image);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    editor.paintEntireComponent (g, true);
                }

                // The header's right end shows the TIPS button's mint text.
                const auto tips = Access::tipsButton (editor).getBounds().toFloat() * scale;
                EXPECT_TRUE (hasPixelBrighterThan (image, tips.reduced (4.0f * scale).toNearestInt(), 0.6f)) << language << " " << scale;

                render_helpers::writePng (image, "fresh_editor_" + juce::String (size.x) + "x" + juce::String (size.y) + "_" + language
                                                     + "_scale_" + juce::String (scale, 2) + ".png");
            }
        }
    }
}
