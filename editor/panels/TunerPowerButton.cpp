/*
 * Paints a round on/off toggle entirely in paintButton; its toggle state picks the accent or dim
 * tint, and hover and press alter the shading. The help text is set as the tooltip at construction
 * and again whenever refreshLanguage() is called.
 */
#include "editor/panels/TunerPowerButton.h"

#include "editor/kit/Palette.h"
#include "editor/texts/HelpTexts.h"

#include <algorithm>

namespace
{
const HelpEntry powerHelpEnglish {
    "TUNER DISPLAY / On-Off",
    "Shows or hides the tuner reading.",
    "Pitch tracking, octaver and analysis continue when it is off.",
    "Leave on while tuning; turn off for a calmer performance view."
};

const HelpEntry powerHelpPortuguese {
    "TUNER DISPLAY / Liga-desliga",
    "Mostra ou oculta a leitura visual do afinador para reduzir distrações.",
    "Não desliga o detector de altura: octaver, camadas rastreadas e análise continuam funcionando.",
    "Deixe ligado para afinar; desligue durante a apresentação se preferir uma interface mais tranquila."
};
} // namespace

TunerPowerButton::TunerPowerButton() : juce::Button ("Tuner display power")
{
    // A click flips the toggle state by itself; listeners only react to the change.
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
    refreshLanguage();
}

void TunerPowerButton::refreshLanguage()
{
    setTooltip (composeHelpText (powerHelpEnglish, powerHelpPortuguese));
}

void TunerPowerButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto on = getToggleState();
    const auto tint = on ? Palette::accent : Palette::dimText;

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto m = std::min (w, h);
    // The disc fills the largest centred square, inset by 2 px. A 30x24 button gives m = 24, d =
    // 20, x0 = 5 and y0 = 2.
    const auto d = std::max (0.0f, m - 4.0f);
    const auto x0 = (w - m) / 2.0f + 2.0f;
    const auto y0 = (h - m) / 2.0f + 2.0f;
    const juce::Rectangle<float> disc (x0, y0, d, d);

    if (on)
    {
        // The four halo rings run from the widest (6.8 px beyond the disc) to the narrowest (1.7
        // px), with alpha rising from 0.02 to 0.08. Stacked, they glow most densely next to the
        // disc.
        for (int i = 1; i <= 4; ++i)
        {
            const auto grow = 1.7f * (float) (5 - i);
            const auto side = std::max (0.0f, d + 2.0f * grow);
            g.setColour (tint.withAlpha (0.02f * (float) i));
            g.fillEllipse (disc.withSizeKeepingCentre (side, side));
        }
    }

    g.setColour (Palette::black.withAlpha ((juce::uint8) 0xc7));
    g.fillEllipse (disc.translated (0.0f, 1.5f));

    // The body is lit from the top-left and fades to near black at the bottom-right, and it is
    // lighter under the mouse.
    juce::ColourGradient body (juce::Colour (shouldDrawButtonAsHighlighted ? 0xff58636dU : 0xff39434cU), x0, y0,
                               juce::Colour (0xff070a0eU), x0 + d, y0 + d, false);
    body.addColour (0.44, juce::Colour (0xff1a2128U));
    g.setGradientFill (body);
    g.fillEllipse (disc);

    const auto rim = std::max (0.0f, d - 1.4f);
    g.setColour (tint.withAlpha (on ? 0.66f : 0.2f));
    g.drawEllipse (x0 + 0.7f, y0 + 0.7f, rim, rim, shouldDrawButtonAsDown ? 1.8f : 1.1f);

    // Power symbol: an arc open at the top with a stroke down through the gap.
    const auto a = std::max (0.0f, d / 2.0f);
    // Since a = d/2, cx works out to x0 + d/2, the disc's horizontal centre. The symbol sits 1 px
    // below the vertical centre, with a radius of 0.24 d.
    const auto cx = x0 + d / 4.0f + a / 2.0f;
    const auto cy = y0 + d / 4.0f + a / 2.0f + 1.0f;
    const auto radius = 0.48f * a;

    juce::Path arc;
    // The arc runs from 0.72 to 5.56 radians measured clockwise from the top, leaving a gap of
    // about 0.72 rad on each side of twelve o'clock.
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, 0.72f, 5.56f, true);

    g.setColour (Palette::black.withAlpha ((juce::uint8) 0xc7));
    // A wider dark copy, shifted 1 px down, sits under the bright stroke as a shadow.
    g.strokePath (arc, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (0.0f, 1.0f));

    g.setColour (tint.withAlpha (on ? 0.96f : 0.5f));
    g.strokePath (arc, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // The stem starts just above the arc's top, at d/4 from the disc top, and ends at the arc's
    // centre.
    g.drawLine (cx, y0 + d / 4.0f - 1.0f, cx, cy, 1.8f);

    const auto ring = std::max (0.0f, d - 4.0f);
    g.setColour (Palette::primaryText.withAlpha (shouldDrawButtonAsHighlighted ? 0.22f : 0.11f));
    g.drawEllipse (x0 + 2.0f, y0 + 2.0f, ring, ring, 0.7f);
}
