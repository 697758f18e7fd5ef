/*
 * Paints the top banner and supplies its tooltip. paint draws a cached card, then uses takeRow to
 * stack rows down a left column: the wordmark, a tagline, a byline and an information line. It
 * then draws a divider and a heading on the right. The help text and the language-dependent
 * strings come from composeHelpText and pickLanguageText, so refreshLanguage is what renews the
 * tooltip and repaints after a language change.
 */
#include "editor/frame/TopNavigationComponent.h"

#include "editor/kit/DrawingKit.h"
#include "editor/kit/FontCompat.h"
#include "editor/texts/HelpTexts.h"
#include "editor/texts/UiLanguage.h"
#include "engine/processor/TovakAudioProcessor.h"

#include <algorithm>

namespace
{
// The English and Portuguese entries are passed together to composeHelpText to build the tooltip.
const HelpEntry overviewEnglish {
    "VELMORA / Overview",
    "A hybrid processor for real bass and MIDI that measures spectrum, dynamics and tuning before building the chain.",
    "The mode selects the source, the Engine selects the personality, macros shape it and DNA changes its material.",
    "Start in LIVE, play a phrase, run LEARN TONE, choose an Engine and press VASKIFY."
};

const HelpEntry overviewPortuguese {
    "VELMORA / Visão geral",
    "Um processador híbrido para baixo real e MIDI. Ele mede espectro, dinâmica e afinação e, então, combina Engine, DNA, módulos e EQ.",
    "O modo seleciona a fonte. O Engine define a personalidade. Os seis macros conduzem essa personalidade, e o DNA modifica o material sonoro.",
    "Comece em LIVE, toque algumas frases, execute LEARN TONE, escolha um Engine e clique no núcleo VASKIFY. Depois, refine o resultado com os macros."
};
} // namespace

TopNavigationComponent::TopNavigationComponent (TovakAudioProcessor& p) : audioProcessor (p)
{
    setOpaque (false);
    // The tooltip is set once here in the language then current; only refreshLanguage renews it.
    setTooltip (overviewHelpText());
}

TopNavigationComponent::~TopNavigationComponent() = default;

void TopNavigationComponent::refreshLanguage()
{
    setTooltip (overviewHelpText());
    repaint();
}

juce::String TopNavigationComponent::overviewHelpText()
{
    return composeHelpText (overviewEnglish, overviewPortuguese);
}

juce::String TopNavigationComponent::informationStripText (double sampleRate)
{
    // A rate of zero or less reads as offline; 44100 reads as 44.1 kHz.
    const auto rate = sampleRate > 0.0 ? juce::String (sampleRate / 1000.0, 1) + " kHz"
                                       : pickLanguageText ("AUDIO OFFLINE", "ÁUDIO OFFLINE");

    return pickLanguageText ("ADAPTIVE PROCESSING ENGINE", "MOTOR DE PROCESSAMENTO ADAPTATIVO")
         + "  |  V0.1.0  |  " + rate + "  |  32-BIT FLOAT  |  "
         + pickLanguageText ("LINUX NATIVE", "LINUX NATIVO");
}

void TopNavigationComponent::paint (juce::Graphics& g)
{
    const auto m = UiMetrics::forComponent (*this);
    const auto s = m.scale;
    const auto w = (float) getWidth(), h = (float) getHeight();

    drawCachedPanelCard (cardLayer, g, { 0.0f, 0.0f, w, h }, m, Palette::accent, false, 0.35f);

    // x0 and top are the insets, cw and ch the content size (never negative), and lw the left
    // column width, at most 28.5% of the component's width.
    const auto x0 = 18.0f * s, top = 10.0f * s;
    const auto cw = std::max (w - 36.0f * s, 0.0f);
    const auto ch = std::max (h - 20.0f * s, 0.0f);
    const auto lw = std::min (cw, 0.285f * w);
    auto y = top;
    auto free = ch;

    // Hands out rows down the left column, each cut to the height still free, so a short banner
    // gets clipped rows instead of rows past the bottom. For example, with 60 px left and s of 1,
    // rows of 35, 17 and 15 get 35, 17 and 8.
    const auto takeRow = [&] (float height)
    {
        const auto taken = std::min (free, height);
        const juce::Rectangle<float> row (x0, y, lw, taken);
        y += taken;
        free -= taken;
        return row;
    };

    // Logo: a shadow copy under a metallic face, then two rules.
    const auto logo = takeRow (35.0f * s);
    // This row height, which may be less than 35*s, sizes both wordmark copies and the gradient.
    const auto lh = logo.getHeight();
    g.setFont (fontcompat::makeBoldFont (31.0f * s));
    g.setColour (Palette::black.withAlpha (0.82f));
    // A dark copy, offset right and down, lies under the face drawn next.
    g.drawFittedText ("VELMORA", juce::Rectangle<float> (x0 + 1.4f * s, top + 2.0f * s, lw, lh).toNearestInt(), juce::Justification::topLeft, 1, 0.78f);

    // The gradient runs down the logo row, with two brighter stops between its ends.
    juce::ColourGradient face (Palette::primaryText, x0, top, juce::Colour (0xff839097), x0, top + lh, false);
    face.addColour (0.34, juce::Colour (0xffffffff));
    face.addColour (0.58, juce::Colour (0xffc1cbd0));
    g.setGradientFill (face);
    g.drawFittedText ("VELMORA", juce::Rectangle<float> (x0, top, lw, lh).toNearestInt(), juce::Justification::topLeft, 1, 0.78f);

    g.setColour (Palette::primaryText.withAlpha (0.16f));
    // A faint rule near the top, then an accent rule along the bottom of the logo row.
    g.drawLine (x0, 11.0f * s, x0 + 0.58f * lw, 11.0f * s, 0.7f * s);
    g.setColour (Palette::accent.withAlpha (0.58f));
    g.drawLine (x0, top + lh - s, x0 + 0.42f * lw, top + lh - s, s);

    g.setColour (Palette::accent);
    g.setFont (fontcompat::makeBoldFont (10.0f * s));
    g.drawText ("HYBRID BASS ENGINE", takeRow (17.0f * s), juce::Justification::centredLeft, true);

    g.setColour (Palette::secondaryText);
    g.setFont (fontcompat::makeBoldFont (8.5f * s));
    g.drawText ("by Orlendo", takeRow (15.0f * s), juce::Justification::centredLeft, true);

    g.setColour (Palette::dimText);
    g.setFont (fontcompat::makeFont (7.5f * s));
    // The information line takes whatever height is still free.
    const auto strip = takeRow (free);
    g.drawFittedText (informationStripText (audioProcessor.getSampleRate()),
                      strip.toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.72f);

    const auto bottom = getHeight() - 10;

    // The divider is skipped when the component is too short for a line between 10 px insets.
    if (bottom > 10)
    {
        g.setColour (Palette::muted.withAlpha (0.16f));
        g.drawVerticalLine ((int) (0.29f * w), 10.0f, (float) bottom);
    }

    // The right block spans the last 34% of the width, inset 20*s on each side; only its heading
    // is drawn, at most 15*s high.
    const auto rw = 0.34f * w;
    const juce::Rectangle<float> right (w - rw + 20.0f * s, top, std::max (rw - 40.0f * s, 0.0f), ch);
    g.setColour (Palette::dimText);
    g.setFont (fontcompat::makeBoldFont (7.5f * s));
    g.drawText (pickLanguageText ("COGNITIVE SNAPSHOT", "SNAPSHOT COGNITIVO"),
                right.withHeight (std::min (right.getHeight(), 15.0f * s)), juce::Justification::centredLeft, true);
}
