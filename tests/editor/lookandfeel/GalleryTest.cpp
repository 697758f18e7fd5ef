// Renders every control style of the look-and-feel and everything the drawing
// kit draws, at scale 1, into one PNG for visual review:
// <test output dir>/editor_gallery.png.

#include "editor/kit/DrawingKit.h"
#include "editor/kit/FontCompat.h"
#include "editor/kit/MeterDrawing.h"
#include "editor/lookandfeel/TovakLookAndFeel.h"
#include "editor/texts/HelpTexts.h"
#include "editor/views/BassVisionComponent.h"
#include "tests/editor/RenderHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
class Gallery : public juce::Component
{
public:
    // Takes the look-and-feel by reference, so the caller must keep it alive for the gallery's
    // whole life; it is set on the gallery before any child is added, and the children, which get
    // no look-and-feel of their own, draw through it by way of their parent.
    explicit Gallery (TovakLookAndFeel& galleryLookAndFeel) : lf (galleryLookAndFeel)
    {
        setLookAndFeel (&lf);
        setSize (1100, 780);

        addButton ("LIVE\nREAL BASS", Palette::panel, Palette::dimText, { 40, 70, 110, 48 });
        addButton ("HYBRID\nBASS + NEURAL", Palette::accent.withAlpha ((juce::uint8) 0x29), Palette::accent, { 160, 70, 130, 48 });
        addButton ("SAVE", Palette::panel, Palette::accent, { 300, 70, 70, 30 });
        addButton ("CAPTURE", Palette::hot.withAlpha ((juce::uint8) 0x26), Palette::hot, { 380, 70, 90, 30 });
        addButton ("TIPS ON", Palette::accent.withAlpha ((juce::uint8) 0x24), Palette::accent, { 300, 108, 80, 26 });
        addButton ("CLOSE", Palette::panel, Palette::hot, { 390, 108, 80, 26 });
        // Only the last button added, CLOSE, is disabled, so the gallery also shows the disabled
        // button style.
        buttons.back()->setEnabled (false);

        addCombo ({ "MODERN 8x10", "VINTAGE 1x15", "DARK DI" }, { 600, 70, 180, 28 }, true);
        addCombo ({ "TUBE", "TAPE", "GERMANIUM" }, { 800, 70, 150, 28 }, false);
        addCombo ({ "-1 OCTAVE" }, { 960, 70, 100, 22 }, true);
        addLabel ("CHARACTER MATERIAL", { 600, 112, 180, 18 }, true, Palette::dimText, 8.5f, juce::Justification::centredRight);
        addLabel ("OCTAVE", { 800, 112, 120, 18 }, true, Palette::secondaryText, 9.0f, juce::Justification::centredLeft);
        addLabel ("DISABLED CAPTION", { 930, 112, 140, 18 }, false, Palette::secondaryText, 9.0f, juce::Justification::centredLeft);
        addLabel ("TONE", { 600, 140, 80, 18 }, true, Palette::secondaryText, 9.5f, juce::Justification::centred);

        addLinear (0.0, 1.0, 0.62, Palette::accent, juce::Slider::LinearHorizontal, { 40, 270, 300, 24 });
        addLinear (0.0, 1.0, 0.3, Palette::hot, juce::Slider::LinearHorizontal, { 40, 306, 300, 24 });
        addLinear (-80.0, -30.0, -62.0, Palette::accent, juce::Slider::LinearHorizontal, { 40, 342, 300, 24 });
        addLinear (0.0, 1.0, 0.8, Palette::accent, juce::Slider::TwoValueHorizontal, { 40, 378, 300, 24 });
        addLinear (-12.0, 12.0, 5.0, Palette::accent, juce::Slider::LinearVertical, { 400, 262, 40, 180 });
        addLinear (-12.0, 12.0, -7.0, Palette::accent, juce::Slider::LinearVertical, { 450, 262, 40, 180 });
        addLinear (-12.0, 12.0, 0.0, Palette::accent, juce::Slider::LinearVertical, { 500, 262, 40, 180 });

        addKnob ("macroKnob0", 0.55, Palette::accent, { 590, 262, 120, 150 }, 70);
        addKnob ("macroKnob3", 0.25, Palette::hot, { 720, 262, 120, 150 }, 70);
        addKnob ("mixKnob", 0.42, Palette::accent, { 860, 272, 90, 120 }, 58);
        addKnob ("mixKnob", 0.7, Palette::hot, { 960, 272, 90, 120 }, 58);
        // The second mix knob is disabled and faded to 46% opacity, so the disabled knob can be
        // compared beside the enabled one at the same size.
        knobs.back()->setEnabled (false);
        knobs.back()->setAlpha (0.46f);
    }

    // Detaches the look-and-feel set in the constructor, so the gallery does not keep pointing at
    // an object its caller owns.
    ~Gallery() override
    {
        setLookAndFeel (nullptr);
    }

    // Paints only the backdrop and the drawings that have no child component; JUCE paints the
    // child controls afterwards, over these cards.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (Palette::background);
        // Metrics for scale 1, the same scale the test takes its snapshots at.
        const auto m = UiMetrics::forScale (1.0f);
        drawBevelFrame (g, getLocalBounds().toFloat().reduced (4.0f), 14.0f, 2.0f, Palette::muted, Palette::frameDark);

        const std::pair<const char*, juce::Rectangle<float>> sections[] {
            { "Buttons", { 20, 20, 520, 200 } },
            { "Combo boxes and labels", { 560, 20, 520, 200 } },
            { "Linear sliders", { 20, 230, 520, 230 } },
            { "Knobs", { 560, 230, 520, 230 } },
            { "Meters, ticks and glyphs", { 20, 470, 520, 290 } },
            { "Help bubble", { 560, 470, 520, 290 } },
        };

        for (const auto& [title, area] : sections)
        {
            // The flag passed is true only for the Knobs card; all six cards get the same colour
            // and 0.42 value.
            drawPanelCard (g, area, m, Palette::accent, juce::String (title) == "Knobs", 0.42f);
            drawSectionTitle (g, area, title, m, Palette::accent);
        }

        drawButtonStates (g);
        drawKit (g);
        drawBubble (g);
    }

private:
    // The on and off body colours are both set to the body, so a toggled button keeps the same
    // body; only the off text colour is set. The vector owns the button, and the gallery shows it
    // as a child.
    void addButton (const juce::String& text, juce::Colour body, juce::Colour textColour, juce::Rectangle<int> bounds)
    {
        auto button = std::make_unique<juce::TextButton> (text);
        button->setColour (juce::TextButton::buttonColourId, body);
        button->setColour (juce::TextButton::buttonOnColourId, body);
        button->setColour (juce::TextButton::textColourOffId, textColour);
        button->setBounds (bounds);
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }

    void addCombo (const juce::StringArray& items, juce::Rectangle<int> bounds, bool enabled)
    {
        auto box = std::make_unique<juce::ComboBox>();
        // Item IDs start at 1 because a ComboBox treats ID 0 as no selection; selecting index 0
        // makes the box show its first item.
        box->addItemList (items, 1);
        box->setSelectedItemIndex (0, juce::dontSendNotification);
        box->setColour (juce::ComboBox::textColourId, Palette::primaryText);
        box->setEnabled (enabled);
        box->setBounds (bounds);
        addAndMakeVisible (*box);
        combos.push_back (std::move (box));
    }

    void addLabel (const juce::String& text, juce::Rectangle<int> bounds, bool enabled, juce::Colour colour,
                   float height, juce::Justification justification)
    {
        auto label = std::make_unique<juce::Label> (juce::String(), text);
        label->setFont (fontcompat::makeBoldFont (height));
        label->setColour (juce::Label::textColourId, colour);
        label->setColour (juce::Label::backgroundColourId, juce::Colours::red); // never drawn
        label->setJustificationType (justification);
        label->setEnabled (enabled);
        label->setBounds (bounds);
        addAndMakeVisible (*label);
        labels.push_back (std::move (label));
    }

    void addLinear (double minimum, double maximum, double value, juce::Colour track,
                    juce::Slider::SliderStyle style, juce::Rectangle<int> bounds)
    {
        // The text box position given here is replaced at once by setTextBoxStyle. Vertical
        // sliders get a 50 by 17 box below them; every other style, two-value included, gets a 56
        // by 18 box to the right.
        auto slider = std::make_unique<juce::Slider> (style, style == juce::Slider::LinearVertical ? juce::Slider::TextBoxBelow
                                                                                                    : juce::Slider::TextBoxRight);
        const auto vertical = style == juce::Slider::LinearVertical;
        slider->setTextBoxStyle (vertical ? juce::Slider::TextBoxBelow : juce::Slider::TextBoxRight, false, vertical ? 50 : 56, vertical ? 17 : 18);
        // Values snap to steps of 0.01. For the two-value slider on 0 to 1 with value 0.8, the
        // held range becomes 0.25 to 0.8.
        slider->setRange (minimum, maximum, 0.01);

        // A two-value slider holds a range: from a quarter of the way up to 'value'.
        if (style == juce::Slider::TwoValueHorizontal)
            slider->setMinAndMaxValues (minimum + 0.25 * (maximum - minimum), value, juce::dontSendNotification);
        else
            slider->setValue (value, juce::dontSendNotification);

        slider->setColour (juce::Slider::trackColourId, track);
        slider->setColour (juce::Slider::thumbColourId, Palette::primaryText);
        slider->setColour (juce::Slider::backgroundColourId, Palette::sliderBackground);
        slider->setColour (juce::Slider::textBoxTextColourId, Palette::secondaryText);
        // A fully transparent outline colour, so the text box is drawn without a visible border.
        slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
        slider->setBounds (bounds);
        addAndMakeVisible (*slider);
        sliders.push_back (std::move (slider));
    }

    // Knobs whose ID starts with "macroKnob" get a text box 19 pixels tall; all others get 18. The
    // width is passed in by the caller.
    void addKnob (const juce::String& id, double value, juce::Colour fill, juce::Rectangle<int> bounds, int textBoxWidth)
    {
        auto knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
        knob->setComponentID (id);
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, id.startsWith ("macroKnob") ? 19 : 18);
        knob->setRange (0.0, 1.0, 0.01);
        knob->setValue (value, juce::dontSendNotification);
        // Shows the value as a whole percentage: 0.55 becomes "55%". updateText must follow,
        // because the value was set before this function existed and the box would still show the
        // old text.
        knob->textFromValueFunction = [] (double v) { return juce::String (juce::roundToInt (v * 100.0)) + "%"; };
        knob->updateText();
        knob->setColour (juce::Slider::rotarySliderFillColourId, fill);
        knob->setColour (juce::Slider::textBoxTextColourId, Palette::secondaryText);
        knob->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
        knob->setBounds (bounds);
        addAndMakeVisible (*knob);
        knobs.push_back (std::move (knob));
    }

    /** Normal, highlighted, pressed and transparent bodies, drawn straight through the look-and-feel. */
    void drawButtonStates (juce::Graphics& g)
    {
        // The probe is never added to the gallery. It only supplies the text, text colour and size
        // that the look-and-feel reads while drawing.
        juce::TextButton probe ("STATE");
        probe.setColour (juce::TextButton::textColourOffId, Palette::accent);
        probe.setSize (100, 40);

        // Each pair is (highlighted, down) in the order drawButtonBackground takes them; the
        // fourth, CLEAR, is drawn pressed over a fully transparent body colour.
        const std::pair<bool, bool> states[] { { false, false }, { true, false }, { true, true }, { false, true } };
        const char* names[] { "NORMAL", "HOVER", "PRESSED", "CLEAR" };

        for (int i = 0; i < 4; ++i)
        {
            juce::Graphics::ScopedSaveState state (g);
            // Probes sit 120 pixels apart and are 100 wide, leaving 20-pixel gaps; the saved state
            // puts the origin back after each one.
            g.setOrigin (40 + i * 120, 155);
            probe.setButtonText (names[i]);
            lf.drawButtonBackground (g, probe, i == 3 ? juce::Colour (0x00000000) : Palette::panel, states[i].first, states[i].second);
            lf.drawButtonText (g, probe, states[i].first, states[i].second);
        }
    }

    void drawKit (juce::Graphics& g)
    {
        const float levels[] { 0.18f, 0.45f, 0.7f, 0.9f };

        // Four horizontal meters of 20 segments, 22 pixels apart; only the last, at 0.9, uses the
        // hot colour.
        for (int i = 0; i < 4; ++i)
            drawSegmentMeter (g, { 40.0f, 530.0f + (float) i * 22.0f, 240.0f, 12.0f }, levels[i], 20, i == 3 ? Palette::hot : Palette::accent);

        // Two vertical meters, 14 by 90, fill from the bottom up, at 60% and 95%.
        drawSegmentMeter (g, { 300.0f, 522.0f, 14.0f, 90.0f }, 0.6f, 12, Palette::accent);
        drawSegmentMeter (g, { 322.0f, 522.0f, 14.0f, 90.0f }, 0.95f, 12, Palette::hot);

        // Two tick arcs around the same centre, sharing the start and end angles the TickArc tests
        // use: 41 ticks on the outer ring at 0.64 and 11 on the inner ring at 0.3.
        drawTickArc (g, { 430.0f, 580.0f }, 38.0f, 52.0f, -2.35619449f, 2.35619449f, 41, 0.64f, Palette::accent);
        drawTickArc (g, { 430.0f, 580.0f }, 22.0f, 30.0f, -2.35619449f, 2.35619449f, 11, 0.3f, Palette::hot);

        // Screw heads on a 2 by 2 grid, 120 pixels apart: i = 3 lands at (490, 640) with scale 1 +
        // 0.4 x 3 = 2.2.
        for (int i = 0; i < 4; ++i)
            drawScrewHead (g, { 370.0f + (float) (i % 2) * 120.0f, 520.0f + (float) (i / 2) * 120.0f }, 1.0f + 0.4f * (float) i);

        const juce::Colour bandColours[] { juce::Colour (0xff35d8b8), Palette::accent, juce::Colour (0xff65e4c8),
                                           juce::Colour (0xff5fddea), juce::Colour (0xff8bddeb) };

        // Small 32-pixel icons at scale 1.0, set 54 apart; the next row holds 56-pixel icons at
        // scale 1.6, set 64 apart, so band 4 spans x 296 to 352.
        for (int band = 0; band < 5; ++band)
            BassVisionComponent::drawBandIcon (g, { 40.0f + (float) band * 54.0f, 640.0f, 32.0f, 32.0f }, band, bandColours[band], 1.0f);

        for (int band = 0; band < 5; ++band)
            BassVisionComponent::drawBandIcon (g, { 40.0f + (float) band * 64.0f, 684.0f, 56.0f, 56.0f }, band, bandColours[band], 1.6f);

        // The order of steps matters: body fill, then shadow, then grain inset by 4 pixels, then
        // sheen on top.
        const juce::Rectangle<float> glass (380.0f, 660.0f, 140.0f, 80.0f);
        g.setColour (Palette::sliderBackground);
        g.fillRoundedRectangle (glass, 8.0f);
        drawSoftShadow (g, glass, 8.0f, 4.0f, Palette::black);
        drawGrainTexture (g, glass.reduced (4.0f), 1.0f);
        drawGlassSheen (g, glass, 8.0f, 1.0f);
    }

    void drawBubble (juce::Graphics& g)
    {
        // The English language setting lasts only inside the lambda, so it is restored before
        // drawing; the returned text stays in English.
        const auto help = [] { render_helpers::ScopedUiLanguage en (0); return getEngineHelpText (2); }();
        // Only the width and height of these bounds are used. The tip is drawn at its own origin
        // (580, 525) and clipped to that size.
        const auto bounds = lf.getTooltipBounds (help, { 580, 520 }, { 0, 0, 1380, 900 });

        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (580, 525);
        g.reduceClipRegion (0, 0, bounds.getWidth(), bounds.getHeight());
        lf.drawTooltip (g, help, bounds.getWidth(), bounds.getHeight());
    }

    TovakLookAndFeel& lf;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    std::vector<std::unique_ptr<juce::ComboBox>> combos;
    std::vector<std::unique_ptr<juce::Label>> labels;
    std::vector<std::unique_ptr<juce::Slider>> sliders;
    std::vector<std::unique_ptr<juce::Slider>> knobs;
};

TEST (Gallery, WritesAPngOfEveryControlStyle)
{
    // The input level is set before the gallery is built, so every snapshot draws with the same
    // value.
    TovakLookAndFeel lf;
    lf.inputLevel = 0.6f;
    Gallery gallery (lf);

    const auto image = gallery.createComponentSnapshot (gallery.getLocalBounds(), true, 1.0f);
    // A second snapshot must match the first, so the PNG does not depend on when it is taken.
    EXPECT_TRUE (render_helpers::identical (image, gallery.createComponentSnapshot (gallery.getLocalBounds(), true, 1.0f)));

    // Every control drew itself: hidden, the part of its bounds that its own
    // children (text boxes, combo labels) leave looks different.
    for (auto* child : gallery.getChildren())
    {
        // The child's bounds are in gallery coordinates, the same space the snapshots use.
        const auto bounds = child->getBounds();
        // A pixel counts as the child's own unless a visible inner component covers it. Inner
        // bounds are moved by the child's position: a text box at (244, 3) inside a slider at (40,
        // 270) covers from (284, 273).
        const auto ownPixel = [child, bounds] (int x, int y)
        {
            for (auto* inner : child->getChildren())
                if (inner->isVisible() && inner->getBounds().translated (bounds.getX(), bounds.getY()).contains (x, y))
                    return false;
            return true;
        };

        // Only this child is hidden for the comparison snapshot, and it is shown again before the
        // next one, so each child is judged against all the others drawn.
        child->setVisible (false);
        const auto without = gallery.createComponentSnapshot (gallery.getLocalBounds(), true, 1.0f);
        child->setVisible (true);
        auto drawn = false;

        // Both loops stop at the first own pixel that differs; one such pixel is enough to count
        // as drawn.
        for (int y = bounds.getY(); y < bounds.getBottom() && ! drawn; ++y)
            for (int x = bounds.getX(); x < bounds.getRight() && ! drawn; ++x)
                drawn = ownPixel (x, y) && image.getPixelAt (x, y) != without.getPixelAt (x, y);

        EXPECT_TRUE (drawn) << child->getName() << " at " << bounds.toString() << " drew nothing";
    }

    render_helpers::writePng (image, "editor_gallery.png");
    // Checks that a file of more than 10000 bytes was written, not just that the write was
    // attempted.
    EXPECT_GT (juce::File (VELMORA_TEST_OUTPUT_DIR).getChildFile ("editor_gallery.png").getSize(), 10000);
}
} // namespace
