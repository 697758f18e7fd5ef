/*
 * Draws the round badge of one analysis band: a dark offset shadow, a gradient disc with an outer
 * and an inner ring, and a glyph chosen by band index. Every length is a multiple of the scale
 * argument s, and floors keep strokes visible at small scales. The constructor keeps the processor
 * by reference.
 */
#include "BassVisionComponent.h"

#include "Palette.h"
#include "TovakAudioProcessor.h"

#include <algorithm>

BassVisionComponent::BassVisionComponent (TovakAudioProcessor& p) : audioProcessor (p) {}

void BassVisionComponent::updateFromProcessor() {}

void BassVisionComponent::drawBandIcon (juce::Graphics& g, juce::Rectangle<float> area, int band, juce::Colour colour, float s)
{
    // The badge is square, centred in area on its shorter side, with a margin of s on each edge.
    // For example, area 40 x 30 and s = 2 give side 30, q 26, and a badge at (x + 7, y + 2).
    const auto side = std::min (area.getWidth(), area.getHeight());
    const auto q = std::max (side - 2.0f * s, 0.0f);
    const juce::Rectangle<float> badge (area.getX() + (area.getWidth() - side) / 2.0f + s,
                                        area.getY() + (area.getHeight() - side) / 2.0f + s, q, q);

    g.setColour (Palette::black.withAlpha (0.58f));
    // The shadow is the badge grown by s on each side and moved down, so it shows mostly below the
    // disc: its bottom edge is 2.5 s under the badge.
    g.fillEllipse (badge.getX() - s, badge.getY() + 0.5f * s, q + 2.0f * s, q + 2.0f * s);

    // The gradient runs diagonally, from the band colour faintly at the top left to shade at the
    // bottom right, with the panel colour at 42 %.
    juce::ColourGradient disc (colour.withAlpha (0.16f), badge.getX(), badge.getY(),
                               Palette::shade, badge.getRight(), badge.getBottom(), false);
    disc.addColour (0.42, Palette::panel);
    g.setGradientFill (disc);
    g.fillEllipse (badge);

    g.setColour (colour.withAlpha (0.74f));
    // The line widths have floors, so the rings stay visible when s is small.
    g.drawEllipse (badge, std::max (1.1f * s, 0.8f));
    g.setColour (Palette::primaryText.withAlpha (0.1f));
    g.drawEllipse (badge.reduced (2.2f * s), std::max (0.65f * s, 0.5f));

    // The glyph box is inset 0.23 of side from every badge edge, so it is centred. With side 30
    // and s = 2, gs = 26 - 13.8 = 12.2.
    const auto gx = badge.getX() + 0.23f * side, gy = badge.getY() + 0.23f * side;
    const auto gs = std::max (q - 0.46f * side, 0.0f);
    const juce::Rectangle<float> glyph (gx, gy, gs, gs);
    const auto w = std::max (1.25f * s, 1.0f);
    const auto glyphColour = colour.withAlpha (0.94f);
    // Every glyph stroke gets curved joins and rounded caps.
    const auto strokeOf = [] (float thickness)
    {
        return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    };

    g.setColour (glyphColour);

    // Indices 0 to 3 pick their own glyph; any other index, negative ones included, draws the
    // sweeps.
    switch (band)
    {
        case 0: // a wave over a stem
        {
            juce::Path wave;
            wave.startNewSubPath (gx, gy + gs / 2.0f);
            // Two cubic halves pull up toward the top, then down toward the bottom, crossing the
            // centre at the midpoint.
            wave.cubicTo (gx + 0.24f * gs, gy, gx + 0.34f * gs, gy, gx + gs / 2.0f, gy + gs / 2.0f);
            wave.cubicTo (gx + 0.66f * gs, gy + gs, gx + 0.78f * gs, gy + gs, gx + gs, gy + gs / 2.0f);
            g.strokePath (wave, strokeOf (w));
            // The stem starts just above the box bottom and ends s below it, on a foot 6 s wide.
            g.drawLine (gx + gs / 2.0f, gy + gs - 1.5f * s, gx + gs / 2.0f, gy + gs + s, w);
            g.drawLine (gx + gs / 2.0f - 3.0f * s, gy + gs + s, gx + gs / 2.0f + 3.0f * s, gy + gs + s, w);
            break;
        }

        case 1: // a target
        {
            g.drawEllipse (glyph, w);
            // The inner ring is inset a quarter of gs on each side, and the side ticks reach 1.5 s
            // outside the box.
            g.drawEllipse (glyph.reduced (0.25f * gs), std::max (0.8f * w, 0.8f));
            g.fillEllipse (juce::Rectangle<float> (3.2f * s, 3.2f * s).withCentre (glyph.getCentre()));
            g.drawLine (gx - 1.5f * s, gy + gs / 2.0f, gx + s, gy + gs / 2.0f, w);
            g.drawLine (gx + gs - s, gy + gs / 2.0f, gx + gs + 1.5f * s, gy + gs / 2.0f, w);
            break;
        }

        case 2: // a bell on a base line
        {
            juce::Path bell;
            bell.startNewSubPath (gx, gy + gs - s);
            // The bell rises from s above the bottom left to its apex at the top centre and falls
            // to the bottom right; a dot marks the apex.
            bell.cubicTo (gx + 0.28f * gs, gy + gs - s, gx + 0.29f * gs, gy, gx + gs / 2.0f, gy);
            bell.cubicTo (gx + 0.71f * gs, gy, gx + 0.72f * gs, gy + gs - s, gx + gs, gy + gs - s);
            g.strokePath (bell, strokeOf (w));
            g.fillEllipse (juce::Rectangle<float> (3.0f * s, 3.0f * s).withCentre ({ gx + gs / 2.0f, gy }));
            g.drawLine (gx, gy + gs + 1.5f * s, gx + gs, gy + gs + 1.5f * s, std::max (0.55f * w, 0.6f));
            break;
        }

        case 3: // a pulse through a centre line
        {
            juce::Path pulse;
            pulse.startNewSubPath (gx, gy + gs / 2.0f);
            pulse.lineTo (gx + 0.34f * gs, gy + gs / 2.0f);
            pulse.lineTo (gx + 0.48f * gs, gy);
            pulse.lineTo (gx + 0.58f * gs, gy + gs);
            pulse.lineTo (gx + 0.7f * gs, gy + gs / 2.0f);
            pulse.lineTo (gx + gs, gy + gs / 2.0f);
            g.strokePath (pulse, strokeOf (w));
            // The colour changes after the pulse so the centre line is faint. drawVerticalLine
            // takes an integer x, so the centre is rounded.
            g.setColour (colour.withAlpha (0.3f));
            g.drawVerticalLine (juce::roundToInt (gx + gs / 2.0f), gy - s, gy + gs + s);
            break;
        }

        default: // three sweeps and a spark
        {
            for (int j = 0; j < 3; ++j)
            {
                // e is 0, 4 s and 8 s, moving each later sweep's ends inward. Alpha falls 0.92,
                // 0.70, 0.48, and thickness falls by 0.18 per sweep, never below 0.75.
                const auto e = 4.0f * (float) j * s;
                juce::Path sweep;
                sweep.startNewSubPath (gx + 0.35f * e, gy + gs - 0.12f * e);
                sweep.cubicTo (gx + gs / 2.0f - s + 0.15f * e, gy + gs / 2.0f,
                               gx + gs / 2.0f + 0.25f * e, gy + 0.18f * e,
                               gx + gs - 0.12f * e, gy + 0.12f * e);
                g.setColour (colour.withAlpha (0.92f - 0.22f * (float) j));
                g.strokePath (sweep, strokeOf (std::max (w - 0.18f * (float) j, 0.75f)));
            }

            // The spark sits at the glyph box's top right corner, 2.2 s across.
            g.setColour (Palette::primaryText.withAlpha (0.78f));
            g.fillEllipse (gx + gs - s, gy - s, 2.2f * s, 2.2f * s);
            break;
        }
    }
}
