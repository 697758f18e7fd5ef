#include "editor/kit/Palette.h"
#include "editor/lookandfeel/TovakLookAndFeel.h"
#include "engine/dsp/FloatCompare.h"
#include "tests/editor/RenderHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using render_helpers::render;

namespace
{
TEST (LookAndFeelColours, RegisteredOverTheV4Scheme)
{
    TovakLookAndFeel lf;
    const std::pair<int, juce::uint32> expected[] {
        { juce::PopupMenu::backgroundColourId, 0xff0b0f14 },
        { juce::PopupMenu::textColourId, 0xffffffff },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x2933f5d1 },
        { juce::PopupMenu::highlightedTextColourId, 0xff33f5d1 },
        { juce::TooltipWindow::backgroundColourId, 0xff090d12 },
        { juce::TooltipWindow::textColourId, 0xffbdc9ce },
        { juce::TooltipWindow::outlineColourId, 0x5733f5d1 },
    };

    for (const auto& [id, argb] : expected)
        EXPECT_EQ (lf.findColour (id).getARGB(), argb) << std::hex << id;

    EXPECT_EQ (lf.inputLevel, 0.0f);
}

//==============================================================================
class ButtonDrawing : public ::testing::Test
{
protected:
    ButtonDrawing()
    {
        button.setSize (120, 40);
        button.setColour (juce::TextButton::textColourOffId, Palette::accent);
    }

    juce::Image background (juce::Colour body, bool highlighted, bool down)
    {
        return render (120, 46, [&] (juce::Graphics& g) { lf.drawButtonBackground (g, button, body, highlighted, down); });
    }

    TovakLookAndFeel lf;
    juce::TextButton button;
};

TEST_F (ButtonDrawing, PressedButtonThickensTheAccentLine)
{
    // The accent line lies at y = height - 2 = 38: 1 px thick it half-covers rows 37 and 38, 2 px thick it fills both.
    const auto up = background (Palette::panel, false, false);
    const auto down = background (Palette::panel, false, true);

    EXPECT_GT ((int) down.getPixelAt (60, 38).getGreen(), (int) up.getPixelAt (60, 38).getGreen() + 25);
    EXPECT_GT ((int) down.getPixelAt (60, 37).getGreen(), (int) up.getPixelAt (60, 37).getGreen() + 25);
    EXPECT_GT (down.getPixelAt (60, 38).getGreen(), down.getPixelAt (60, 38).getRed() + 50);

    // Above the line the body is plain panel colour, darker when pressed.
    EXPECT_LT (down.getPixelAt (60, 30).getGreen(), 40);
}

TEST_F (ButtonDrawing, HighlightRaisesTheAccentAndTheBody)
{
    const auto plain = background (Palette::panel, false, false);
    const auto hover = background (Palette::panel, true, false);

    EXPECT_GT (hover.getPixelAt (60, 38).getGreen(), plain.getPixelAt (60, 38).getGreen());
    EXPECT_GT (hover.getPixelAt (60, 4).getBrightness(), plain.getPixelAt (60, 4).getBrightness());
}

TEST_F (ButtonDrawing, CornersAreCutAndTransparentBodiesDrawNothing)
{
    const auto image = background (Palette::panel, false, false);
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0); // corner cut of clamp(0.16 x 38, 3, 9) = 6.08
    EXPECT_EQ (image.getPixelAt (60, 20).getAlpha(), 255);

    EXPECT_TRUE (render_helpers::fullyTransparent (background (juce::Colour (0x00141a20), true, true)));
}

//==============================================================================
TEST (ComboBoxDrawing, NarrowArrowButtonsFallBackToAFixedWell)
{
    TovakLookAndFeel lf;
    juce::ComboBox box;
    box.setSize (200, 30);

    const auto combo = [&] (int buttonX, int buttonW)
    {
        return render (200, 32, [&] (juce::Graphics& g) { lf.drawComboBox (g, 200, 30, false, buttonX, 0, buttonW, 30, box); });
    };

    // Buttons narrower than 19 px give a well narrower than 12 px, so the well moves to x = W2 - 30.
    EXPECT_TRUE (render_helpers::identical (combo (0, 18), combo (120, 10)));
    EXPECT_FALSE (render_helpers::identical (combo (0, 18), combo (0, 19)));
    EXPECT_TRUE (render_helpers::identical (combo (170, 30), combo (170, 30)));

    const auto image = combo (170, 30);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (199, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (100, 15).getAlpha(), 255);
}

// A box lays its label out through the look-and-feel and gives the arrow what
// lies right of the label: at every width the editor uses (the language box is
// 42 px at the smallest size), that keeps the 19 px a well needs, so the
// fallback well above never covers the text.
TEST (ComboBoxDrawing, TheLabelLeavesTheArrowWellItsRoom)
{
    TovakLookAndFeel lf;

    for (const int width : { 30, 42, 48, 57, 75, 200 })
    {
        juce::ComboBox box;
        box.setLookAndFeel (&lf);
        box.addItem ("PT-BR", 1);
        box.setSize (width, 30);

        auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
        ASSERT_NE (label, nullptr);
        const auto buttonWidth = width - label->getRight();
        EXPECT_GE (buttonWidth, 19) << width;
        EXPECT_EQ (buttonWidth, juce::jlimit (19, 30, juce::roundToInt (0.4f * (float) width))) << width;
        box.setLookAndFeel (nullptr);
    }
}

//==============================================================================
TEST (LabelDrawing, PlainLabelsGetNoBoxWhateverTheirColours)
{
    TovakLookAndFeel lf;
    juce::Label label;
    label.setSize (100, 24);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::red);
    label.setColour (juce::Label::outlineColourId, juce::Colours::yellow);

    EXPECT_TRUE (render_helpers::fullyTransparent (render (100, 24, [&] (juce::Graphics& g) { lf.drawLabel (g, label); })));
}

TEST (LabelDrawing, SliderTextBoxesGetAChamferedWell)
{
    TovakLookAndFeel lf;
    juce::Slider slider;
    juce::Label label;
    slider.addChildComponent (label);
    label.setSize (70, 19);

    const auto image = render (70, 21, [&] (juce::Graphics& g) { lf.drawLabel (g, label); });
    EXPECT_EQ (image.getPixelAt (35, 9).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_LT (image.getPixelAt (35, 9).getBrightness(), 0.1f); // a dark well
}

TEST (SliderTextBox, MonospacedBoldWithEditingColours)
{
    TovakLookAndFeel lf;
    juce::Slider slider;
    slider.setColour (juce::Slider::textBoxTextColourId, Palette::secondaryText);
    std::unique_ptr<juce::Label> label (lf.createSliderTextBox (slider));

    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 11.5f);
    EXPECT_TRUE (label->getFont().isBold());
    EXPECT_EQ (label->getFont().getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_EQ (label->getBorderSize(), juce::BorderSize<int> (1, 6, 1, 6));
    EXPECT_TRUE (label->findColour (juce::Label::backgroundColourId).isTransparent());
    EXPECT_TRUE (label->findColour (juce::Label::outlineColourId).isTransparent());
    EXPECT_EQ (label->findColour (juce::Label::textWhenEditingColourId), Palette::secondaryText);
    EXPECT_EQ (label->findColour (juce::Label::textColourId), Palette::secondaryText);
    EXPECT_EQ (label->findColour (juce::TextEditor::focusedOutlineColourId).getARGB(), 0x9e33f5d1u);
}

//==============================================================================
/** A linear slider drawn at 300 x 40 with its track along y = 20. */
class LinearSliderDrawing : public ::testing::Test
{
protected:
    juce::Image draw (double minimum, double maximum, double value, juce::Slider::SliderStyle style = juce::Slider::LinearHorizontal)
    {
        slider.setSliderStyle (style);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setRange (minimum, maximum);
        slider.setValue (value, juce::dontSendNotification);
        slider.setColour (juce::Slider::trackColourId, Palette::accent);
        const auto vertical = style == juce::Slider::LinearVertical;
        slider.setSize (vertical ? 40 : 300, vertical ? 300 : 40);

        const auto position = (float) slider.getPositionOfValue (value);
        return render (slider.getWidth(), slider.getHeight(), [&] (juce::Graphics& g)
        {
            lf.drawLinearSlider (g, 0, 0, slider.getWidth(), slider.getHeight(), position, 0.0f, 0.0f, style, slider);
        });
    }

    static bool filled (juce::Colour c) { return c.getGreen() > 150 && c.getGreen() > c.getRed() + 80; }

    TovakLookAndFeel lf;
    juce::Slider slider;
};

TEST_F (LinearSliderDrawing, UnipolarRangeFillsFromTheStart)
{
    const auto image = draw (0.0, 1.0, 0.5);
    EXPECT_TRUE (filled (image.getPixelAt (60, 20)));
    EXPECT_FALSE (filled (image.getPixelAt (240, 20)));
}

TEST_F (LinearSliderDrawing, BipolarRangeFillsFromZeroInEitherDirection)
{
    const auto up = draw (-12.0, 12.0, 6.0);
    EXPECT_FALSE (filled (up.getPixelAt (120, 20)));
    EXPECT_TRUE (filled (up.getPixelAt (180, 20)));

    const auto down = draw (-12.0, 12.0, -6.0);
    EXPECT_TRUE (filled (down.getPixelAt (120, 20)));
    EXPECT_FALSE (filled (down.getPixelAt (180, 20)));
}

TEST_F (LinearSliderDrawing, VerticalSlidersFillFromTheBottom)
{
    const auto image = draw (0.0, 1.0, 0.5, juce::Slider::LinearVertical);
    EXPECT_TRUE (filled (image.getPixelAt (20, 240)));
    EXPECT_FALSE (filled (image.getPixelAt (20, 60)));
}

TEST_F (LinearSliderDrawing, InputLevelRaisesTheGlow)
{
    const auto quiet = draw (0.0, 1.0, 0.5);
    lf.inputLevel = 1.0f;
    const auto loud = draw (0.0, 1.0, 0.5);

    // Just above the track the glow layers are all there is.
    EXPECT_GT (loud.getPixelAt (52, 14).getAlpha(), quiet.getPixelAt (52, 14).getAlpha());
}

//==============================================================================
/** A rotary knob drawn in 240 x 240 at (30, 40) with a text box 20 high: the
    knob gets 240 - 23 = 217 px of height, so its diameter is 205 px in the
    standard style and 212 px in the large one. The large ring reaches past
    the area it is given, so the image leaves room around it. */
class KnobDrawing : public ::testing::Test
{
protected:
    static constexpr float start = -2.35619449f, end = 2.35619449f;

    juce::Image draw (const juce::String& componentId, float proportion, juce::Colour background = juce::Colours::black,
                      float scale = 1.0f, TovakLookAndFeel* drawing = nullptr)
    {
        auto& laf = drawing != nullptr ? *drawing : lf;
        slider.setComponentID (componentId);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 20);
        slider.setColour (juce::Slider::rotarySliderFillColourId, Palette::hot);
        slider.setSize (240, 263);
        const auto side = juce::roundToInt (300.0f * scale);

        return render (side, side, [&] (juce::Graphics& g)
        {
            g.addTransform (juce::AffineTransform::scale (scale));
            laf.drawRotarySlider (g, 30, 40, 240, 240, proportion, start, end, slider);
        }, background);
    }

    /** Lit segments counted on the part of the ring that the knob body
        (radius d / 2 + 2) leaves visible. */
    static int litSegments (const juce::Image& image, bool large)
    {
        const auto height = 240.0f - 23.0f;
        const auto d = std::min (height, 240.0f) - (large ? 5.0f : 12.0f);
        const auto cx = 30.0f + (240.0f - d) / 2.0f + d / 2.0f, cy = 40.0f + (height - d) / 2.0f + d / 2.0f;
        const auto radius = (large ? 0.55f : 0.525f) * d;
        const auto n = large ? 49 : 33;
        int lit = 0;

        for (int i = 0; i < n; ++i)
        {
            const auto a = start + (float) i * (end - start) / (float) (n - 1);
            const auto px = (int) (cx + radius * std::sin (a)), py = (int) (cy - radius * std::cos (a));
            int red = 0;

            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    red = std::max (red, (int) image.getPixelAt (px + dx, py + dy).getRed());

            lit += red > 150 ? 1 : 0;
        }

        return lit;
    }

    TovakLookAndFeel lf;
    juce::Slider slider;
};

struct KnobCase
{
    const char* componentId;
    bool large;
    float proportion;
    int expectedLit;
};

class KnobSegments : public KnobDrawing, public ::testing::WithParamInterface<KnobCase> {};

TEST_P (KnobSegments, LitUpToTheValueAngle)
{
    const auto& c = GetParam();
    EXPECT_EQ (litSegments (draw (c.componentId, c.proportion), c.large), c.expectedLit) << c.componentId << " at " << c.proportion;
}

INSTANTIATE_TEST_SUITE_P (Styles, KnobSegments, ::testing::Values (
    KnobCase { "mixKnob", false, 0.0f, 1 },
    KnobCase { "mixKnob", false, 0.51f, 17 },
    KnobCase { "mixKnob", false, 1.0f, 33 },
    KnobCase { "macroKnob", true, 0.0f, 1 },
    KnobCase { "macroKnob3", true, 0.51f, 25 },
    KnobCase { "macroKnob5", true, 1.0f, 49 },
    KnobCase { "MacroKnob1", false, 0.51f, 17 },   // the prefix test is case-sensitive
    KnobCase { "xmacroKnob", false, 1.0f, 33 }));

TEST_F (KnobDrawing, KeptLayersMatchDirectDrawingAndTinyKnobsStillDraw)
{
    // Both styles, on the first paint and on repaints that reuse the kept
    // layers and edge tables, within 8 levels of painting everything directly
    // (the shadow's nine faint rings round differently once gathered in an
    // image); over a light background, where the soft shadow shows to its
    // edge. The level and the value move as when playing: the glow's width
    // steps within one kept width, across several and back, segments light
    // up and go out, the glow rings appear and vanish at the threshold.
    const juce::Colour light (0xff9bb1b4);
    const struct { float level, proportion; } steps[] {
        { 0.0f, 0.3f }, { 0.5f, 0.3f }, { 0.51f, 0.3f }, { 1.0f, 0.31f }, { 0.5f, 0.31f },
        { 0.02f, 0.62f }, { 0.9f, 0.0f }, { 0.04f, 1.0f },
    };

    for (const auto scale : { 1.0f, 1.5f, 2.0f })
        for (const auto* id : { "macroKnob0", "dnaMixKnob" })
            for (const auto& step : steps)
            {
                // Painted directly by a look-and-feel of its own, which keeps nothing.
                lf.inputLevel = step.level;
                TovakLookAndFeel directLf;
                directLf.inputLevel = step.level;
                const auto direct = [&]
                {
                    const CachedPaintLayer::ScopedDirectPainting directPainting;
                    return draw (id, step.proportion, light, scale, &directLf);
                }();

                const auto kept = draw (id, step.proportion, light, scale);
                EXPECT_LE (render_helpers::largestChannelDifference (kept, direct), 8)
                    << id << " at scale " << scale << ", level " << step.level << ", value " << step.proportion;

                if (float_compare::exactlyEqual (scale, 1.5f) && float_compare::exactlyEqual (step.level, 1.0f))
                    render_helpers::writePng (kept, juce::String ("knob_glowing_") + id + ".png");
            }

    lf.inputLevel = 0.0f;

    // A knob whose diameter leaves no cap, or is negative, still draws
    // without failing; one with a cap draws within reach of its area.
    for (const int size : { 30, 20, 8, 1 })
    {
        slider.setSize (size, size);
        const auto image = render (size + 40, size + 40, [&] (juce::Graphics& g)
        {
            lf.drawRotarySlider (g, 20, 20, size, size, 0.5f, start, end, slider);
        });

        const auto inside = image.getBounds().reduced (12);
        auto drawnInside = false, drawnOutside = false;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    (inside.contains (x, y) ? drawnInside : drawnOutside) = true;

        if (size >= 20)
        {
            EXPECT_TRUE (drawnInside) << size;
            EXPECT_FALSE (drawnOutside) << size;
        }
    }
}
} // namespace
