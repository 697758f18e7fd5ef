/*
 * Constructs the titled sound-controls frame, non-opaque, with its accent colour.
 */
#include "PremiumSectionComponent.h"

PremiumSectionComponent::PremiumSectionComponent (juce::String titleText, juce::Colour accentColour)
    : title (std::move (titleText)), accent (accentColour)
{
    setOpaque (false);
}
