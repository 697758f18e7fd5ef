/*
 * Paints its whole bounds as one titled panel card in the accent colour, through cardLayer, sized
 * by the metrics taken from this component.
 */
#include "editor/frame/PremiumSectionComponent.h"

#include "editor/kit/DrawingKit.h"

PremiumSectionComponent::PremiumSectionComponent (juce::String titleText, juce::Colour accentColour)
    : title (std::move (titleText)), accent (accentColour)
{
    setOpaque (false);
}

void PremiumSectionComponent::paint (juce::Graphics& g)
{
    const auto m = UiMetrics::forComponent (*this);
    const auto bounds = getLocalBounds().toFloat();

    drawCachedTitledPanelCard (cardLayer, g, bounds, m, accent, false, 0.34f, title);
}
