/*
 * Draws the editor's controls as dark chamfered shapes and keeps button and combo box text on one
 * readable line. Text is measured from its glyph bounding box, and a font is never shrunk below
 * the height at which its capital H reaches minimumCapitalHeight. buttonWidthForText and
 * comboBoxWidthForItems work out the width at which layOutButtonText and getComboBoxFont will
 * still fit the text, so callers can size a control before laying it out. createSliderTextBox
 * gives slider text boxes transparent colours, and drawLabel paints its own well behind their
 * text.
 */
#include "editor/lookandfeel/TovakLookAndFeel.h"

#include "editor/kit/FontCompat.h"

#include <algorithm>

namespace
{
// Width of the laid-out ink with whitespace included; -1 takes every glyph of the line.
float textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

float widestWidth (const juce::Font& font, const juce::StringArray& pieces)
{
    auto widest = 0.0f;

    for (const auto& piece : pieces)
        widest = std::max (widest, textWidth (font, piece));

    return widest;
}

// Measures the outline of a capital H rather than the font's ascent, so the result is the visible
// capital height; a font whose H has no outline gives 0.
float capitalHeight (const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "H", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline.getBounds().getHeight();
}

// Button text is drawn at 0.7 of its natural width, so a 70 px text area holds 100 px of
// unsqueezed text.
constexpr float buttonTextSqueeze = 0.7f;
constexpr int buttonTextInset = 8;
} // namespace

TovakLookAndFeel::TovakLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff0b0f14));
    setColour (juce::PopupMenu::textColourId, LafPalette::white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, LafPalette::cyan.withAlpha ((juce::uint8) 0x29));
    setColour (juce::PopupMenu::highlightedTextColourId, LafPalette::cyan);
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xff090d12));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (0xffbdc9ce));
    setColour (juce::TooltipWindow::outlineColourId, LafPalette::cyan.withAlpha ((juce::uint8) 0x57));
}

// Eight points, clockwise from just after the top-left cut; each corner is cut by k along both
// edges it joins.
juce::Path TovakLookAndFeel::makeChamferedRectPath (juce::Rectangle<float> r, float k)
{
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    juce::Path path;
    path.startNewSubPath (x + k, y);
    path.lineTo (x + w - k, y);
    path.lineTo (x + w, y + k);
    path.lineTo (x + w, y + h - k);
    path.lineTo (x + w - k, y + h);
    path.lineTo (x + k, y + h);
    path.lineTo (x, y + h - k);
    path.lineTo (x, y + k);
    path.closeSubPath();
    return path;
}

//==============================================================================
void TovakLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                             bool highlighted, bool down)
{
    // A fully transparent background draws nothing at all, not even the shadow or the underline.
    if (background.getAlpha() == 0)
        return;

    // The 1 px inset on each side keeps the 1 px outline inside the button's bounds.
    const auto w2 = (float) std::max (button.getWidth() - 2, 0);
    const auto h2 = (float) std::max (button.getHeight() - 2, 0);
    // The corner cut follows the height: a 30 px button has h2 = 28 and k = 4.48; an 80 px button
    // would give 12.48, clamped to 9.
    const auto k = juce::jlimit (3.0f, 9.0f, 0.16f * h2);

    g.setColour (LafPalette::black.withAlpha ((juce::uint8) 0x12));

    // Four copies of the body at low alpha, shifted 4, 3, 2 and 1 px down, overlap into a shadow
    // that is darkest just under the body.
    for (int n = 4; n >= 1; --n)
        g.fillPath (makeChamferedRectPath ({ 1.0f, 1.0f + (float) n, w2, h2 }, k));

    const auto body = makeChamferedRectPath ({ 1.0f, 1.0f, w2, h2 }, k);
    // Hovering brightens the top of the gradient more; pressing darkens its bottom more.
    g.setGradientFill (juce::ColourGradient (background.brighter (highlighted ? 0.14f : 0.04f), 1.0f, 1.0f,
                                             background.darker (down ? 0.35f : 0.18f), 1.0f, h2 + 1.0f, false));
    g.fillPath (body);

    g.setColour (LafPalette::white.withAlpha ((juce::uint8) 0x1c));
    g.strokePath (body, juce::PathStrokeType (1.0f));

    // An underline in the text colour sits on the body's bottom edge, shortened at both ends past
    // the corner cuts, and is twice as thick while pressed.
    g.setColour (button.findColour (juce::TextButton::textColourOffId, false).withAlpha (highlighted ? 0.68f : 0.4f));
    g.drawLine (k + 4.0f, h2, w2 - 2.0f - k, h2, down ? 2.0f : 1.0f);
}

float TovakLookAndFeel::readableFontHeight (const juce::Font& font)
{
    const auto capital = capitalHeight (font);
    // Capital height grows in proportion to font height, so this ratio gives the height at which
    // the capital equals minimumCapitalHeight: a 12 px font with an 8 px capital and a minimum of
    // 6 gives 9 px.
    return capital > 0.0f ? font.getHeight() * minimumCapitalHeight / capital : font.getHeight();
}

// Each line of the text stays one line: squeezed to 0.7 of its width, then
// drawn smaller, but never with capitals under the readable height. A line
// that does not fit so goes on between words at the full size; a single word
// that does not fit is squeezed further rather than shrunk or broken.
TovakLookAndFeel::ButtonText TovakLookAndFeel::layOutButtonText (const juce::String& text, juce::Rectangle<float> area)
{
    ButtonText laidOut;

    // A button lower than the insets still shows its text, centred.
    if (area.getWidth() <= 0.0f || text.isEmpty())
        return laidOut;

    // Lines decide the width the text needs; words decide the narrowest it may wrap to without
    // breaking a word.
    const auto lines = juce::StringArray::fromLines (text);
    const auto words = juce::StringArray::fromTokens (text, " \r\n", {});
    const auto room = area.getWidth() / buttonTextSqueeze;

    auto font = fontcompat::makeBoldFont (buttonFontHeight);
    auto widestLine = widestWidth (font, lines);

    // The 1 px of spare width is kept in every fit test, so the text never lands exactly on the
    // edge of the room.
    if (widestLine + 1.0f > room)
    {
        // Width scales with height, so for a 12 px font, a 120 px widest line and 100 px of room
        // the fitting height is 12 × 99 / 120 = 9.9.
        const auto fitting = font.getHeight() * (room - 1.0f) / widestLine;

        if (fitting >= readableFontHeight (font))
        {
            font = font.withHeight (fitting);
            // Measured again at the new height, because the layout width below uses it.
            widestLine = widestWidth (font, lines);
        }
    }

    // The layout width is the widest line plus 1, but never below the area (text is never
    // stretched) and never above the room unless one word is wider. For a 70 px area (room 100)
    // and a 130 px line, text wraps at 100; a 115 px word raises that to 116 and squeezes to
    // 70/116.
    const auto layoutWidth = juce::jlimit (area.getWidth(), std::max (room, widestWidth (font, words) + 1.0f), widestLine + 1.0f);

    laidOut.glyphs.addJustifiedText (font, text, 0.0f, 0.0f, layoutWidth, juce::Justification::horizontallyCentred);
    const auto box = laidOut.glyphs.getBoundingBox (0, -1, true);

    // Centres the layout horizontally and its ink box vertically on the origin, squeezes only x to
    // fit the area, then moves the block to the area's centre.
    laidOut.placement = juce::AffineTransform::translation (-0.5f * layoutWidth, -box.getCentreY())
                            .scaled (area.getWidth() / layoutWidth, 1.0f)
                            .translated (area.getCentreX(), area.getCentreY());
    return laidOut;
}

int TovakLookAndFeel::buttonWidthForText (const juce::String& text)
{
    const auto font = fontcompat::makeBoldFont (buttonFontHeight);
    // Measured at the smallest size layOutButtonText would shrink to; the room formula is then run
    // backwards. A 90 px line gives ceil(0.7 × 91) + 16 = 80 px.
    const auto widestLine = widestWidth (font.withHeight (std::min (buttonFontHeight, readableFontHeight (font))), juce::StringArray::fromLines (text));
    return (int) std::ceil (buttonTextSqueeze * (widestLine + 1.0f)) + 2 * buttonTextInset;
}

void TovakLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    // Capping the inset at half the height keeps a short button's text area from going negative;
    // pressing moves the text 1 px down.
    const auto verticalInset = std::min (buttonTextInset, button.getHeight() / 2);
    const auto area = juce::Rectangle<int> (buttonTextInset, verticalInset + (down ? 1 : 0),
                                            std::max (button.getWidth() - 2 * buttonTextInset, 0),
                                            std::max (button.getHeight() - 2 * verticalInset, 0));
    const auto text = layOutButtonText (button.getButtonText(), area.toFloat());

    // The off text colour is used whether or not the button is toggled, the same colour that
    // colourTextButton sets.
    g.setColour (button.findColour (juce::TextButton::textColourOffId));
    text.glyphs.draw (g, text.placement);
}

//==============================================================================
namespace
{
// The right part of a combo box is its arrow well: JUCE keeps 30 pixels for
// it; a narrow box (the language box at the editor's smaller sizes) keeps
// 0.4 of its width, but never less than the 19 pixels the well needs. The
// label keeps a small border on each side.
int comboArrowWidth (int boxWidth)
{
    // A 60 px box keeps 24 px for the arrow, a 100 px box 30, a 40 px box 19.
    return juce::jlimit (19, 30, juce::roundToInt (0.4f * (float) boxWidth));
}

// The label starts one pixel in and ends where the arrow well starts: JUCE
// gives the well what lies right of the label.
int comboLabelWidth (int boxWidth)
{
    // The 1 subtracts the label's 1 px offset from the left edge.
    return std::max (boxWidth - comboArrowWidth (boxWidth) - 1, 0);
}

int comboLabelWidth (const juce::ComboBox& box)
{
    return comboLabelWidth (box.getWidth());
}

// Top 1, left 4, bottom 1, right 2, so the text loses 6 px of width to the border.
const juce::BorderSize<int> comboTextBorder { 1, 4, 1, 2 };
constexpr float comboMinimumSqueeze = 0.75f;

juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;

    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));

    return texts;
}
} // namespace

juce::Font TovakLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    auto font = LookAndFeel_V4::getComboBoxFont (box);
    // The room is the label's width less its 6 px of left and right border.
    const auto room = (float) (comboLabelWidth (box) - comboTextBorder.getLeftAndRight());
    const auto widest = widestWidth (font, itemTexts (box));

    // JUCE keeps a text on one line only while its squeezed width stays
    // below the room: the fitted font leaves a pixel to spare.
    if (room > 1.0f && widest * comboMinimumSqueeze + 1.0f > room)
        font = font.withHeight (std::max (std::min (font.getHeight(), readableFontHeight (font)),
                                          font.getHeight() * (room - 1.0f) / (widest * comboMinimumSqueeze)));

    return font;
}

int TovakLookAndFeel::comboBoxWidthForItems (juce::ComboBox& box)
{
    // The box's own typeface; its height does not matter here (a box not
    // laid out yet has none).
    const auto font = LookAndFeel_V4::getComboBoxFont (box).withHeight (16.0f);
    // Measured at the readable height, the narrowest the text can get, and at the label's 0.75
    // squeeze.
    const auto needed = comboMinimumSqueeze * widestWidth (font.withHeight (readableFontHeight (font)), itemTexts (box)) + 1.0f;
    auto width = 0;

    // Label width never falls as the box widens, so the search stops at the smallest fitting
    // width: for 40 px of text, 76 gives 39 px of room and 77 gives 40, so 77 is returned.
    while ((float) (comboLabelWidth (width) - comboTextBorder.getLeftAndRight()) < needed)
        ++width;

    return width;
}

void TovakLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 1, comboLabelWidth (box), std::max (box.getHeight() - 2, 0));
    label.setFont (getComboBoxFont (box));
    label.setBorderSize (comboTextBorder);
    // The same minimum squeeze that getComboBoxFont and comboBoxWidthForItems measure with, so the
    // drawn text matches their fit.
    label.setMinimumHorizontalScale (comboMinimumSqueeze);
}

void TovakLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool down,
                                     int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    const auto w2 = (float) std::max (width - 2, 0);
    const auto h2 = (float) std::max (height - 2, 0);
    // A 24 px box has h2 = 22 and k = 3.96; the inner cut is 1.5 px smaller, but at least 1.
    const auto k = juce::jlimit (3.0f, 7.0f, 0.18f * h2);
    const auto ki = std::max (k - 1.5f, 1.0f);
    const auto innerW = std::max (w2 - 4.0f, 0.0f), innerH = std::max (h2 - 4.0f, 0.0f);
    const auto innerRight = innerW + 3.0f, innerBottom = innerH + 3.0f;

    const auto outer = makeChamferedRectPath ({ 1.0f, 1.0f, w2, h2 }, k);
    const auto inner = makeChamferedRectPath ({ 3.0f, 3.0f, innerW, innerH }, ki);

    // The outer shape, filled again 1.5 px lower under the body, gives a dark drop shadow.
    g.setColour (LafPalette::black.withAlpha ((juce::uint8) 0xb8));
    g.fillPath (outer, juce::AffineTransform::translation (0.0f, 1.5f));

    juce::ColourGradient outerFill (juce::Colour (0xff39434c), 1.0f, 1.0f, juce::Colour (0xff05070a), w2 + 1.0f, h2 + 1.0f, false);
    outerFill.addColour (0.28, juce::Colour (0xff20272e));
    outerFill.addColour (0.62, juce::Colour (0xff0b0f14));
    g.setGradientFill (outerFill);
    g.fillPath (outer);

    juce::ColourGradient innerFill (juce::Colour (0xff171e25), 3.0f, 3.0f, juce::Colour (0xff070a0e), 3.0f, innerBottom, false);
    innerFill.addColour (0.18, LafPalette::comboBase.brighter (0.04f));
    innerFill.addColour (0.72, LafPalette::comboBase.darker (0.22f));
    g.setGradientFill (innerFill);
    g.fillPath (inner);

    g.setColour (LafPalette::black.withAlpha ((juce::uint8) 0xeb));
    // A dark outer rim, then a cyan inner rim that dims when the box is disabled, a light line
    // along the inner top and a dark one along the inner bottom.
    g.strokePath (outer, juce::PathStrokeType (1.5f));
    g.setColour (LafPalette::cyan.withAlpha (box.isEnabled() ? 0.23f : 0.10f));
    g.strokePath (inner, juce::PathStrokeType (0.75f));
    g.setColour (LafPalette::white.withAlpha ((juce::uint8) 0x18));
    g.drawLine (ki + 3.0f, 3.5f, innerRight - ki, 3.5f, 0.65f);
    g.setColour (LafPalette::black.withAlpha (0.68f));
    g.drawLine (ki + 3.0f, innerBottom - 0.5f, innerRight - ki, innerBottom - 0.5f, 0.7f);

    // Arrow well: inside the arrow button, or at the right end when the button is too narrow.
    auto wx = (float) buttonX + 3.5f, wy = (float) buttonY + 4.0f;
    auto ww = (float) std::max (buttonW - 7, 0), wh = (float) std::max (buttonH - 8, 0);

    // A 19 px arrow button, the least comboArrowWidth gives, leaves exactly 12 px; only narrower
    // areas fall back to a fixed 27 px well 30 px from the right edge.
    if (ww < 12.0f)
    {
        wx = w2 - 30.0f;
        wy = 5.0f;
        ww = 27.0f;
        wh = h2 - 8.0f;
    }

    // A dark line with a faint light line beside it separates the label from the well; both stop
    // 0.55 k short of the top and bottom edges so they stay inside the corner cuts.
    const auto dividerTop = 0.55f * k + 1.0f, dividerBottom = h2 + 1.0f - 0.55f * k;
    g.setColour (LafPalette::black.withAlpha (0.82f));
    g.drawVerticalLine (juce::roundToInt (wx - 3.5f), dividerTop, dividerBottom);
    g.setColour (LafPalette::white.withAlpha (0.055f));
    g.drawVerticalLine (juce::roundToInt (wx - 2.5f), dividerTop, dividerBottom);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff030507), wx, wy, juce::Colour (0xff161d23), wx + ww, wy + wh, false));
    g.fillRoundedRectangle (wx, wy, ww, wh, 2.5f);
    g.setColour (LafPalette::black.withAlpha (0.84f));
    g.drawRoundedRectangle (wx, wy, ww, wh, 2.5f, 0.8f);
    g.setColour (LafPalette::white.withAlpha (0.055f));
    g.drawLine (wx + 3.0f, wy + wh - 1.0f, wx + ww - 3.0f, wy + wh - 1.0f, 0.6f);

    const auto cx = wx + ww / 2.0f;
    const auto cy = wy + wh / 2.0f + (down ? 1.0f : 0.0f);
    // The chevron's half-width follows the well: a 30 px button gives a 23 px well and 0.22 × 23 ≈
    // 5.1, clamped to 5.
    const auto a = juce::jlimit (3.0f, 5.0f, 0.22f * ww);
    juce::Path chevron;
    chevron.startNewSubPath (cx - a, cy - 1.5f);
    chevron.lineTo (cx, cy + 2.0f);
    chevron.lineTo (cx + a, cy - 1.5f);

    // A thick dark copy 1 px lower sits under the thinner chevron in the text colour as its
    // shadow.
    g.setColour (LafPalette::black.withAlpha (0.76f));
    g.strokePath (chevron, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (0.0f, 1.0f));
    g.setColour (box.findColour (juce::ComboBox::textColourId, false)
                     .withAlpha (! box.isEnabled() ? 0.34f : (down ? 1.0f : 0.82f)));
    g.strokePath (chevron, juce::PathStrokeType (1.25f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Three small ticks along the bottom left, the first in cyan.
    for (int i = 0; i < 3; ++i)
    {
        g.setColour (i == 0 ? LafPalette::cyan.withAlpha (0.48f) : LafPalette::white.withAlpha (0.09f));
        g.fillRect (juce::Rectangle<float> (k + 4.0f + 4.0f * (float) i, h2 - 2.0f, 2.0f, 0.75f));
    }
}

//==============================================================================
void TovakLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // A slider's text box is a child of the slider, so the parent's type tells it apart from other
    // labels.
    const auto isSliderTextBox = dynamic_cast<juce::Slider*> (label.getParentComponent()) != nullptr;

    if (isSliderTextBox)
    {
        const auto w2 = (float) std::max (label.getWidth() - 2, 0);
        const auto h1 = (float) std::max (label.getHeight() - 1, 0);
        const auto k = juce::jlimit (1.5f, 3.0f, 0.14f * h1);
        const auto well = makeChamferedRectPath ({ 1.0f, 0.5f, w2, h1 }, k);
        const auto innerW = std::max (w2 - 3.0f, 0.0f), innerH = std::max (h1 - 3.0f, 0.0f);

        g.setColour (LafPalette::black.withAlpha ((juce::uint8) 0xd1));
        g.fillPath (well, juce::AffineTransform::translation (0.0f, 1.25f));
        g.setColour (juce::Colour (0xff2c343c));
        g.strokePath (well, juce::PathStrokeType (1.5f));

        juce::ColourGradient fill (juce::Colour (0xff020406), 2.5f, 2.0f, juce::Colour (0xff0b1116), 2.5f, innerH + 2.0f, false);
        fill.addColour (0.28, juce::Colour (0xff05090d));
        fill.addColour (0.78, juce::Colour (0xff0e151a));
        g.setGradientFill (fill);
        g.fillRoundedRectangle (2.5f, 2.0f, innerW, innerH, std::max (k - 0.5f, 1.0f));

        g.setColour (LafPalette::black.withAlpha ((juce::uint8) 0xe0));
        g.drawLine (k + 2.5f, 2.5f, innerW + 2.5f - k, 2.5f, 1.0f);
        g.setColour (LafPalette::white.withAlpha ((juce::uint8) 0x12));
        g.drawLine (k + 2.5f, innerH + 1.5f, innerW + 2.5f - k, innerH + 1.5f, 0.6f);
        g.setColour (LafPalette::cyan.withAlpha ((juce::uint8) 0x3d));
        g.strokePath (well, juce::PathStrokeType (0.65f));
        g.setColour (LafPalette::cyan.withAlpha ((juce::uint8) 0x4c));
        g.fillRect (juce::Rectangle<float> (3.0f, h1 / 2.0f - 0.5f, 1.0f, 2.0f));
        g.fillRect (juce::Rectangle<float> (w2 - 2.0f, h1 / 2.0f - 0.5f, 1.0f, 2.0f));
    }

    // While the value is being typed in, the text editor shows the text; only the well is painted
    // behind it.
    if (label.isBeingEdited())
        return;

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.45f));

    // A monospaced font keeps every digit the same width, so the value does not shift sideways as
    // it changes.
    const auto font = isSliderTextBox
                        ? fontcompat::makeMonospacedFont (juce::jlimit (8.0f, 12.5f, label.getFont().getHeight()), juce::Font::bold)
                        : label.getFont();
    g.setFont (font);

    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    // As many lines as whole font heights fit, at least one: a 30 px area with a 12 px font allows
    // 2.
    const auto maxLines = std::max (1, (int) ((float) area.getHeight() / std::max (font.getHeight(), 1.0f)));
    // The label's minimum horizontal scale is passed on, so combo box labels squeeze to the 0.75
    // that getComboBoxFont allows for.
    g.drawFittedText (label.getText(), area, label.getJustificationType(), maxLines, label.getMinimumHorizontalScale());
}

juce::Label* TovakLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);

    // drawLabel clamps this height to 8..12.5 px when it draws.
    label->setFont (fontcompat::makeMonospacedFont (11.5f, juce::Font::bold));
    // The 6 px side borders keep the text clear of the well's corner cuts and of the cyan ticks
    // drawLabel puts near each end.
    label->setBorderSize ({ 1, 6, 1, 6 });

    // Transparent, so only the well that drawLabel paints shows behind the value.
    label->setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    label->setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    // The remaining colours are for the text editor that takes the label's place while a value is
    // typed in.
    label->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xff030609));
    label->setColour (juce::Label::textWhenEditingColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::Label::outlineWhenEditingColourId, LafPalette::cyan.withAlpha ((juce::uint8) 0x7a));
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff030609));
    label->setColour (juce::TextEditor::outlineColourId, LafPalette::cyan.withAlpha ((juce::uint8) 0x47));
    label->setColour (juce::TextEditor::focusedOutlineColourId, LafPalette::cyan.withAlpha ((juce::uint8) 0x9e));
    label->setColour (juce::TextEditor::shadowColourId, LafPalette::black.withAlpha ((juce::uint8) 0xd9));

    return label;
}
