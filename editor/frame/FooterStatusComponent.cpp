#include "editor/frame/FooterStatusComponent.h"

#include "editor/kit/DrawingKit.h"
#include "editor/kit/FontCompat.h"
#include "editor/kit/SoftwareRenderer.h"
#include "editor/texts/HelpTexts.h"
#include "editor/texts/UiLanguage.h"
#include "engine/processor/TovakAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// The panel's shapes are small against its repaints: their edge tables
// are built over their own bounds.
using softwarerenderer::drawLineTight;
using softwarerenderer::fillEllipseTight;
using softwarerenderer::strokePathTight;

constexpr float fanStart = -2.42f; // left end of the fan
constexpr float fanSpan = 1.7f;    // to -0.72 at the right end

const HelpEntry statusHelpEnglish {
    "AUDIO STATUS / Diagnostics",
    "Shows the current sample rate and whether the input rises above the minimum signal threshold.",
    "AUDIO IN ACTIVE confirms activity; WAITING means silence or a very low input.",
    "If it stays waiting, check Scarlett channel, gain, cable and host setup."
};

const HelpEntry statusHelpPortuguese {
    "AUDIO STATUS / Diagnóstico rápido",
    "Mostra a taxa de amostragem atual e se a entrada ultrapassou o limiar mínimo de sinal do VELMORA.",
    "AUDIO IN ACTIVE confirma atividade; WAITING significa silêncio ou uma entrada abaixo de aproximadamente -72 dBFS.",
    "Se permanecer em WAITING enquanto você toca, verifique o canal da Scarlett, o ganho, o cabo, o INPUT e a configuração de áudio do host."
};

juce::Point<float> pointOnFan (juce::Point<float> pivot, float radius, float angle)
{
    return { pivot.x + radius * std::cos (angle), pivot.y + radius * std::sin (angle) };
}

juce::Path fanArc (juce::Point<float> pivot, float radius)
{
    // addCentredArc measures clockwise from 12 o'clock: a quarter turn on from the x axis.
    const auto quarter = juce::MathConstants<float>::halfPi;
    juce::Path arc;
    arc.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, fanStart + quarter, fanStart + fanSpan + quarter, true);
    return arc;
}

/** Where the VU meter's parts lie in its area. */
struct VuGeometry
{
    VuGeometry (juce::Rectangle<float> area, float s)
    {
        title = area.removeFromTop (9.0f * s);
        meter = area.reduced (2.0f * s, 0.0f);
        pivot = { meter.getCentreX(), meter.getBottom() + 2.5f * s };
        radius = std::min (1.65f * meter.getHeight(), 0.47f * meter.getWidth());
    }

    juce::Rectangle<float> title, meter;
    juce::Point<float> pivot;
    float radius;
};

/** The title and the fan's arc, under the glow. */
void paintVuBase (juce::Graphics& g, const VuGeometry& vu, float s)
{
    g.setColour (Palette::dimText.withAlpha (0.78f));
    g.setFont (fontcompat::makeBoldFont (6.2f * s));
    g.drawText (pickLanguageText ("VU INPUT", "VU ENTRADA"), vu.title, juce::Justification::centredLeft, true);

    g.setColour (Palette::muted.withAlpha (0.54f));
    strokePathTight (g, fanArc (vu.pivot, vu.radius), juce::PathStrokeType (2.0f * s));
}

/** The ticks and their labels, over the glow. */
void paintVuScale (juce::Graphics& g, const VuGeometry& vu, float s)
{
    for (int i = 0; i <= 10; ++i)
    {
        const auto even = i % 2 == 0;
        const auto angle = fanStart + 0.17f * (float) i;
        g.setColour (i >= 9 ? Palette::hot : Palette::secondaryText);
        drawLineTight (g, juce::Line<float> (pointOnFan (vu.pivot, vu.radius - (even ? 7.0f : 4.0f) * s, angle),
                                             pointOnFan (vu.pivot, vu.radius + s, angle)),
                       (even ? 1.25f : 0.8f) * s);
    }

    static constexpr const char* scaleLabels[] = { "-60", "-40", "-20", "-6", "+3" };
    g.setColour (Palette::secondaryText);
    g.setFont (fontcompat::makeBoldFont (5.8f * s));

    for (int i = 0; i < 5; ++i)
    {
        const auto corner = pointOnFan (vu.pivot, vu.radius - 12.0f * s, FooterStatusComponent::vuAngle (0.25f * (float) i))
                          + juce::Point<float> (-11.0f, -4.0f);
        g.drawText (scaleLabels[i], juce::Rectangle<int> (juce::roundToInt (corner.x), juce::roundToInt (corner.y), 22, 8),
                    juce::Justification::centred, false);
    }
}
} // namespace

FooterStatusComponent::FooterStatusComponent (TovakAudioProcessor& p) : audioProcessor (p)
{
    setOpaque (false);
    setTooltip (statusHelpText());
}

FooterStatusComponent::~FooterStatusComponent() = default;

void FooterStatusComponent::refreshLanguage()
{
    setTooltip (statusHelpText());
    repaint();
}

//==============================================================================
float FooterStatusComponent::vuFraction (float levelDb)
{
    return juce::jlimit (0.0f, 1.0f, (levelDb + 60.0f) / 63.0f);
}

float FooterStatusComponent::vuAngle (float fraction)
{
    return fanStart + fanSpan * fraction;
}

juce::Colour FooterStatusComponent::needleColour (float fraction)
{
    return fraction > 0.86f ? Palette::hot : Palette::accent;
}

juce::String FooterStatusComponent::levelReadoutText (float levelDb)
{
    return juce::String ((double) levelDb, 1) + " dB";
}

juce::String FooterStatusComponent::statusText (double sampleRate, float levelDb)
{
    const auto kilohertz = sampleRate > 0.0 ? sampleRate / 1000.0 : 0.0;
    const auto active = isInputLevelActive (levelDb);

    return pickLanguageText ("NATIVE DSP  /  ", "DSP NATIVO  /  ")
         + juce::String (kilohertz, 1) + " kHz  /  "
         + pickLanguageText ("AUDIO IN  ", "ENTRADA DE ÁUDIO  ")
         + (active ? pickLanguageText ("ACTIVE", "ATIVA") : pickLanguageText ("WAITING", "AGUARDANDO"));
}

juce::String FooterStatusComponent::statusHelpText()
{
    return composeHelpText (statusHelpEnglish, statusHelpPortuguese);
}

//==============================================================================
void FooterStatusComponent::refresh()
{
    if (! paintedWhole)
    {
        repaint();
        return;
    }

    // The meter shows the level, the status line a text made of the reading
    // below: while they read as last painted, no text is built to find that
    // nothing changed (the window stays open beside a silent input for hours).
    const auto levelDb = audioProcessor.inputLevelDb.load();
    const StatusReading reading { audioProcessor.getSampleRate(), isInputLevelActive (levelDb), UiLanguage };

    if (! float_compare::exactlyEqual (levelDb, paintedMeterLevelDb)
        && (! float_compare::exactlyEqual (vuFraction (levelDb), vuFraction (paintedMeterLevelDb)) || levelReadoutText (levelDb) != levelReadoutText (paintedMeterLevelDb)))
        repaint (meterBounds);

    if (reading != paintedStatusReading)
        repaint (statusBounds);
}

namespace
{
/** The meter's parts that move with the level, over its scale kept in scaleLayer. */
void paintVuMeter (juce::Graphics& g, CachedPaintLayer& scaleLayer, const VuGeometry& vu, float s, float levelDb)
{
    using Footer = FooterStatusComponent;
    const auto v = Footer::vuFraction (levelDb);
    g.setColour (Palette::accent.withAlpha (0.1f + 0.18f * v));
    strokePathTight (g, fanArc (vu.pivot, vu.radius + 2.0f * s), juce::PathStrokeType (4.0f * s));

    // The ticks and their labels lie over the glow; they change only with the size.
    const auto scaleArea = juce::Rectangle<float> (vu.pivot.x - vu.radius - 2.0f * s - 14.0f, vu.pivot.y - vu.radius - 2.0f * s - 8.0f,
                                                   2.0f * vu.radius + 4.0f * s + 28.0f, vu.radius + 2.0f * s + 8.0f);
    scaleLayer.draw (g, scaleArea, juce::Image::ARGB, CachedPaintLayer::keyOf ({ s, vu.pivot.x, vu.pivot.y, vu.radius }),
                     [&] (juce::Graphics& sg) { paintVuScale (sg, vu, s); });

    const auto tip = pointOnFan (vu.pivot, vu.radius - 3.0f * s, Footer::vuAngle (v));
    const juce::Point<float> shadowOffset (1.5f * s, 1.5f * s);
    g.setColour (Palette::black.withAlpha (0.72f));
    drawLineTight (g, juce::Line<float> (vu.pivot + shadowOffset, tip + shadowOffset), 2.8f * s);
    g.setColour (Footer::needleColour (v));
    drawLineTight (g, juce::Line<float> (vu.pivot, tip), 1.55f * s);

    const auto cap = juce::Rectangle<float> (6.0f * s, 6.0f * s).withCentre (vu.pivot);
    g.setColour (Palette::primaryText);
    fillEllipseTight (g, cap);
    g.setColour (Palette::frameDark);
    g.drawEllipse (cap, 0.8f * s);

    g.setColour (Palette::secondaryText);
    g.setFont (fontcompat::makeFont (6.2f * s));
    g.drawText (Footer::levelReadoutText (levelDb), vu.meter.withTop (vu.meter.getBottom() - std::min (vu.meter.getHeight(), 8.0f * s)),
                juce::Justification::centredRight, true);
}
} // namespace

void FooterStatusComponent::paint (juce::Graphics& g)
{
    const auto m = UiMetrics::forComponent (*this);
    const auto s = m.scale;
    const auto w = (float) getWidth(), h = (float) getHeight();

    // One reading serves the meter, the lamp and the status line.
    const auto levelDb = audioProcessor.inputLevelDb.load();
    const auto active = isInputLevelActive (levelDb);

    juce::Rectangle<float> content (16.0f * s, 5.0f * s, std::max (w - 32.0f * s, 0.0f), std::max (h - 10.0f * s, 0.0f));
    content.removeFromRight (std::max (36.0f * s, 30.0f));
    const auto markArea = content.removeFromLeft (105.0f * s);
    const VuGeometry vu (content.removeFromLeft (205.0f * s).reduced (4.0f * s, 2.0f * s), s);

    // The mark, the meter's title and its arc change only with the size and
    // the language: they are kept with the card.
    drawCachedPanelCardWithContent (cardLayer, g, { 0.0f, 0.0f, w, h }, m, Palette::accent, false, 0.2f, {},
                                    juce::String (UiLanguage), [&] (juce::Graphics& cg)
    {
        cg.setColour (Palette::accent.withAlpha (0.72f));
        cg.setFont (fontcompat::makeBoldFont (9.0f * s));
        cg.drawText ("VELMORA", markArea, juce::Justification::centredLeft, true);
        paintVuBase (cg, vu, s);
    });

    // What the level moves (the fan's glow, the needle and its shadow, the
    // readout) stays within the meter's width; the fan reaches above it, to
    // the strip's top. The lamp and the status line stand in the content
    // right of it.
    meterBounds = vu.meter.getSmallestIntegerContainer().expanded (3, 0).withTop (0).withBottom (getHeight());
    statusBounds = content.getSmallestIntegerContainer().expanded (1);
    const auto clip = g.getClipBounds();

    if (clip.contains (meterBounds.getIntersection (getLocalBounds())))
        paintedMeterLevelDb = levelDb;

    if (clip.contains (statusBounds.getIntersection (getLocalBounds())))
        paintedStatusReading = { audioProcessor.getSampleRate(), active, UiLanguage };

    paintedWhole = paintedWhole || clip.contains (getLocalBounds());

    if (g.clipRegionIntersects (meterBounds))
        paintVuMeter (g, scaleLayer, vu, s, levelDb);

    if (! g.clipRegionIntersects (statusBounds))
        return;

    const auto lampStrip = content.removeFromRight (15.0f * s);
    const auto lampColour = active ? Palette::accent : Palette::dimText;
    const auto lampCentre = lampStrip.getCentre();
    g.setColour (lampColour.withAlpha (0.13f));
    fillEllipseTight (g, juce::Rectangle<float> (12.0f * s, 12.0f * s).withCentre (lampCentre));
    g.setColour (lampColour);
    fillEllipseTight (g, juce::Rectangle<float> (6.0f * s, 6.0f * s).withCentre (lampCentre));

    g.setColour (Palette::secondaryText);
    g.setFont (fontcompat::makeFont (7.3f * s));
    g.drawFittedText (statusText (audioProcessor.getSampleRate(), levelDb), content.toNearestInt(),
                      juce::Justification::centredRight, 1, 0.78f);
}
