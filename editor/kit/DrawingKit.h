#pragma once

#include "editor/kit/CachedPaintLayer.h"
#include "editor/kit/Palette.h"
#include "editor/kit/UiMetrics.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>

class TovakAudioProcessor;

/** The panel painters and small display helpers every panel shares. All of
    them run on the message thread inside paint or layout calls and keep no
    state between calls. */

/** Nearest integer, halves to even. */
inline int roundHalfEven (float value)
{
    return (int) std::nearbyint (value);
}

/** Deterministic hash of two integers (32-bit unsigned arithmetic), 0..1. */
float hashNoise (int a, int b);

/** The area unchanged when its width and height are both above 0, else an empty rectangle at the origin. */
juce::Rectangle<float> sanitiseBounds (juce::Rectangle<float> area);

/** A closed octagon with 45-degree corner cuts of min(cut, 0.24 x shorter side); no cut when cut < 0. */
juce::Path makeChamferedPanelPath (juce::Rectangle<float> area, float cut);

/** The outline Graphics::drawEllipse strokes around a circle: the ring
    between two circles, which covers the same pixels with the same levels
    and costs far less to build than a stroke. */
juce::Path circleOutline (juce::Rectangle<float> circle, float thickness);

/** Graphics::fillPath, strokePath, fillEllipse and drawEllipse (the last for
    circles) with the curves first cut into lines lying within a fiftieth of a
    unit of them. JUCE cuts the curves of a path it fills in the target's
    pixels, into fewer lines the smaller the curve, and which cut it takes can
    change with where on the pixel grid the curve lands: a small ellipse or a
    rounded corner moved by whole pixels came out up to 30 levels different at
    its edge. Drawn through these, a shape covers the same pixels wherever it
    lands, so a kept image agrees with direct painting. */
void fillPathEvenly (juce::Graphics& g, const juce::Path& path);
void strokePathEvenly (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& stroke);
void fillEllipseEvenly (juce::Graphics& g, juce::Rectangle<float> area);
void drawEllipseEvenly (juce::Graphics& g, juce::Rectangle<float> area, float thickness);

/** The card of a panel: drop shadow, body gradient, grain, scan lines, outline, inner frame and accent line. */
void drawPanelCard (juce::Graphics& g, juce::Rectangle<float> area, const UiMetrics& metrics,
                    juce::Colour accent, bool highlighted, float grain);

/** The header band along the top of a panel with its marker dot, title and rule. */
void drawSectionTitle (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title,
                       const UiMetrics& metrics, juce::Colour accent);

/** drawPanelCard kept in the layer's image: painted again only when one of
    its inputs changes, else the image is drawn back. */
void drawCachedPanelCard (CachedPaintLayer& layer, juce::Graphics& g, juce::Rectangle<float> area, const UiMetrics& metrics,
                          juce::Colour accent, bool highlighted, float grain);

/** drawPanelCard and drawSectionTitle kept in the layer's image, as drawCachedPanelCard. */
void drawCachedTitledPanelCard (CachedPaintLayer& layer, juce::Graphics& g, juce::Rectangle<float> area, const UiMetrics& metrics,
                                juce::Colour accent, bool highlighted, float grain, const juce::String& title);

/** A card (with drawSectionTitle when title is not empty) and the fixed
    painting a panel lays over it (labels, tracks, rules, scales), kept
    together in the layer's image, as drawCachedPanelCard. paintContent
    paints within the card; contentKey holds every input of it other than
    the area and the scale. */
void drawCachedPanelCardWithContent (CachedPaintLayer& layer, juce::Graphics& g, juce::Rectangle<float> area, const UiMetrics& metrics,
                                     juce::Colour accent, bool highlighted, float grain, const juce::String& title,
                                     const juce::String& contentKey, const std::function<void (juce::Graphics&)>& paintContent);

/** An inset shadow inside a rounded rectangle, darkest along its top edge; spread 0..12 pixels. */
void drawSoftShadow (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, float spread, juce::Colour colour);

/** A glass highlight over the upper part of a rounded box; amount 0..1. */
void drawGlassSheen (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, float amount);

/** Deterministic film grain of lines and dots; intensity 0..1. */
void drawGrainTexture (juce::Graphics& g, juce::Rectangle<float> area, float intensity);

/** The bevelled frame around the editor; thickness 0.5..8 pixels. */
void drawBevelFrame (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, float thickness,
                     juce::Colour light, juce::Colour dark);

/** True for an input level above -72 dBFS: the level at which bass counts as arriving. */
bool isInputLevelActive (float levelDb);

/** True while the processor's input level is above -72 dBFS. */
bool isInputActive (const TovakAudioProcessor& processor);

/** The word for a band level 0..1 in the current language: HOT, STRONG, BALANCED or SOFT. */
juce::String levelWord (float level);

/** The nearest note name with sharps and middle C as C3, "--" at or below 20 Hz,
    empty outside MIDI notes 0..127. */
juce::String noteNameForFrequency (float hz);
