#include "editor/TovakTooltipOverlay.h"

void TovakTooltipOverlay::paint (juce::Graphics& g)
{
    // The look-and-feel in force: this component's own, else the nearest
    // parent's, else JUCE's default.
    juce::TooltipWindow::LookAndFeelMethods& lf = getLookAndFeel();
    lf.drawTooltip (g, tipText, getWidth(), getHeight());
}

void TovakTooltipOverlay::hideTip()
{
    setVisible (false);
    tipText = {};
}
