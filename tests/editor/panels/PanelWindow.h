#pragma once

#include "editor/lookandfeel/TovakLookAndFeel.h"
#include "tests/editor/RenderHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace panel_window
{
/** A stand-in for the editor's window: panels take their scale from the
    width of their top-level component, so a window 1380 x s pixels wide
    gives them scale s. The window carries the editor's look-and-feel. */
class ScaledWindow : public juce::Component
{
public:
    explicit ScaledWindow (float scale)
    {
        setLookAndFeel (&lookAndFeel);
        setSize (juce::roundToInt (1380.0f * scale), juce::roundToInt (900.0f * scale));
    }

    ~ScaledWindow() override
    {
        removeAllChildren();
        setLookAndFeel (nullptr);
    }

    /** Places a panel at the origin with a size given at scale 1, scaled. */
    void mount (juce::Component& panel, int widthAtScaleOne, int heightAtScaleOne, float scale)
    {
        addAndMakeVisible (panel);
        panel.setBounds (0, 0, juce::roundToInt ((float) widthAtScaleOne * scale), juce::roundToInt ((float) heightAtScaleOne * scale));
    }

private:
    TovakLookAndFeel lookAndFeel;
};

/** The panel and its children painted into an image of its size. */
inline juce::Image snapshotOf (juce::Component& panel)
{
    return panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
}

/** Writes an image as <test output dir>/<name>.png for a look by eye. */
inline void writePng (const juce::Image& image, const juce::String& name)
{
    render_helpers::writePng (image, name + ".png");
}

/** For each of the editor's default size and its two size limits (scales
    1, 0.6901 and 1.1523) and each language, writes the sheet a render makes
    as <prefix>_<en|pt>_scale_<scale>.png. */
inline void writeReviewSheets (const juce::String& prefix, const std::function<juce::Image (float scale)>& renderSheet)
{
    for (const auto scale : { 1.0f, 0.6901f, 1.1523f })
    {
        for (const auto language : { 0, 1 })
        {
            const render_helpers::ScopedUiLanguage chosen (language);
            const auto sheet = renderSheet (scale);
            EXPECT_FALSE (render_helpers::fullyTransparent (sheet));
            writePng (sheet, prefix + (language == 1 ? "_pt" : "_en") + "_scale_" + juce::String (scale, 4));
        }
    }
}

/** Mint (the accent) dominates: green well above red. */
inline bool looksMint (juce::Colour c)
{
    return c.getGreen() > 110 && c.getGreen() > c.getRed() + 60;
}

/** Magenta (the hot colour) dominates: red well above green. */
inline bool looksMagenta (juce::Colour c)
{
    return c.getRed() > 110 && c.getRed() > c.getGreen() + 60;
}

/** Clicks a button the way a mouse click ends: the toggle flips first when
    clicking toggles it, then its onClick runs. */
inline void click (juce::Button& button)
{
    if (button.getClickingTogglesState())
        button.setToggleState (! button.getToggleState(), juce::dontSendNotification);

    if (button.onClick)
        button.onClick();
}
} // namespace panel_window
