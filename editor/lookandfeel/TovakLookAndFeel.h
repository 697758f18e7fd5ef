#pragma once

#include "editor/kit/CachedPaintLayer.h"
#include "editor/kit/KeptPath.h"
#include "engine/dsp/FloatCompare.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <map>

/** The look-and-feel's own colours; close to, but kept apart from, Palette. */
struct LafPalette
{
    static inline const juce::Colour cyan      { 0xff33f5d1 };
    static inline const juce::Colour magenta   { 0xffff4f8b };
    static inline const juce::Colour comboBase { 0xff11161d };
    static inline const juce::Colour white     { 0xffffffff };
    static inline const juce::Colour black     { 0xff000000 };
};

/** The editor's look-and-feel: chamfered dark bodies with layered shadows,
    gradients and thin cyan rims for buttons, combo boxes, labels, slider text
    boxes, linear sliders and rotary knobs, and the help bubble. Member
    functions are spread over TovakLookAndFeel.cpp (colours and controls),
    TovakLookAndFeelSliders.cpp and TovakLookAndFeelTooltip.cpp. */
class TovakLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TovakLookAndFeel();

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    /** JUCE's combo-box font, made smaller (down to the readable height) in
        a box too narrow for its longest item, so that items show whole
        rather than as "...". */
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> mousePosition,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    //==============================================================================
    /** A help text as styled text: a bright title line, then per line a
        monospaced heading (up to its first colon) and a grey body. */
    static juce::AttributedString buildTooltipText (const juce::String& helpText);

    /** The styled help text laid out to a maximum width. */
    static juce::TextLayout createTooltipLayout (const juce::String& helpText, float maximumWidth);

    //==============================================================================
    /** Capitals of button and box texts are never drawn lower than this, in pixels. */
    static constexpr float minimumCapitalHeight = 7.0f;

    /** The height of button texts before a narrow button shrinks them. */
    static constexpr float buttonFontHeight = 12.0f;

    /** The height of a font whose capitals are minimumCapitalHeight tall. */
    static float readableFontHeight (const juce::Font& font);

    /** A button text as drawButtonText draws it: its glyphs, and the
        transform that centres and squeezes them into the text area. */
    struct ButtonText
    {
        juce::GlyphArrangement glyphs;
        juce::AffineTransform placement;
    };

    static ButtonText layOutButtonText (const juce::String& text, juce::Rectangle<float> area);

    /** The narrowest button that shows each line of a text on one line with readable capitals. */
    static int buttonWidthForText (const juce::String& text);

    /** The narrowest combo box that shows each item on one line with readable capitals. */
    int comboBoxWidthForItems (juce::ComboBox& box);

    /** A closed rectangle path with every corner cut by cut at 45 degrees. */
    static juce::Path makeChamferedRectPath (juce::Rectangle<float> area, float cut);

    /** 0..1, the processor's input level; the editor's timer writes it when
        it moved enough to change the slider and knob glows that follow it. */
    float inputLevel = 0.0f;

    /** The knobs' glow rings show above this input level. */
    static constexpr float glowThreshold = 0.03f;

    /** The part of a rotary knob, in its own coordinates, that inputLevel
        changes (the glow rings and the segment ring) as last painted; the
        whole knob before its first paint. */
    juce::Rectangle<int> levelArea (const juce::Slider& knob) const;

private:
    /** Kept edge tables of a knob's glow strokes for the two widths last
        drawn: a level that wavers across a step of the width finds both. */
    template <size_t numStrokes>
    struct GlowTables
    {
        std::array<KeptPath, numStrokes>& forWidth (float width)
        {
            if (! float_compare::exactlyEqual (widths[last], width))
            {
                last = 1 - last;
                widths[last] = width;
            }

            return tables[last];
        }

        std::array<std::array<KeptPath, numStrokes>, 2> tables;
        std::array<float, 2> widths { -1.0f, -1.0f };
        size_t last = 0;
    };

    /** The parts of a rotary knob that depend only on its geometry. */
    struct KnobLayers
    {
        CachedPaintLayer shadow, body, top;
        juce::Rectangle<int> levelArea;
        std::array<float, 6> shape {}; // left, top, diameter, large (0/1), start and end angle
        juce::String geometry;         // the layers' key, written from shape

        // The segment ring's strokes, built for the shape, the lit segments
        // (a bit each) and the glow's width, and their kept edge tables.
        std::array<float, 6> ringShape {};
        std::uint64_t ringLit = 0;
        float ringGlowWidth = -1.0f;
        std::array<juce::Path, 2> glows, lines, unlitLines;
        juce::Path dots;
        GlowTables<2> glowFills;
        std::array<KeptPath, 2> lineFills, unlitFills;
        KeptPath dotFill;
        GlowTables<5> glowRingFills;
        std::array<KeptPath, 5> pointerFills; // its shadow, glow and line, the hub's shadow and ring
    };

    std::map<const juce::Slider*, KnobLayers> knobLayers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovakLookAndFeel)
};
