#include "editor/TovakAudioProcessorEditor.h"

namespace
{
constexpr juce::uint32 hoverDelayMs = 600;
constexpr float movementThreshold = 6.0f;
} // namespace

void TovakAudioProcessorEditor::updateTooltipOverlay()
{
    if (! tooltipsEnabled || ! showsOnScreen() || readPointer == nullptr)
        return;

    const auto pointer = readPointer();
    const auto mouse = pointer.screenPosition;
    const auto local = getLocalPoint (nullptr, mouse);

    juce::Component* hit = nullptr;

    if (! pointer.touch && getLocalBounds().contains (local))
        hit = getComponentAt (local);

    // The nearest component, from the one under the mouse up to the editor,
    // with a help text of its own.
    juce::Component* resultComponent = nullptr;
    juce::String resultText;

    for (auto* c = hit; c != nullptr; c = c->getParentComponent())
    {
        if (c == &tooltipOverlay)
            continue;

        if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
        {
            const auto text = client->getTooltip();

            if (text.isNotEmpty())
            {
                resultComponent = c;
                resultText = text;
                break;
            }
        }

        if (c == this)
            break;
    }

    const auto now = pointer.nowMs;
    const auto changed = resultComponent != hoveredTipComponent.getComponent() || resultText != lastTipText;
    const auto distance = mouse.toFloat().getDistanceFrom (lastMousePosition);

    // A menu or a dialog lies over the window: a bubble would show cut by it
    // or over it. As after a mouse button, the delay starts again once it has
    // closed.
    if (pointer.anyButtonDown || menuOrDialogOpen())
    {
        tooltipOverlay.setVisible (false);
        tooltipOverlay.tipText = {};
        lastMoveTimeMs = now;
        lastMousePosition = mouse.toFloat();
        return;
    }

    if (resultComponent == nullptr)
    {
        if (tooltipOverlay.isVisible())
            tooltipOverlay.hideTip();

        hoveredTipComponent = nullptr;
        lastTipText = {};
        lastMoveTimeMs = now;
        lastMousePosition = mouse.toFloat();
        return;
    }

    if (changed)
    {
        if (tooltipOverlay.isVisible())
            tooltipOverlay.hideTip();

        hoveredTipComponent = resultComponent;
        lastTipText = resultText;
        lastMousePosition = mouse.toFloat();
        lastMoveTimeMs = now;
        return;
    }

    if (distance > movementThreshold)
    {
        // A visible bubble stays while the mouse moves within the same help area.
        if (tooltipOverlay.isVisible())
            return;

        lastMousePosition = mouse.toFloat();
        lastMoveTimeMs = now;
    }

    if (! tooltipOverlay.isVisible() && now > lastMoveTimeMs + hoverDelayMs)
        showTipAt (local);
}

bool TovakAudioProcessorEditor::menuOrDialogOpen() const
{
    // Popup menus, JUCE's own file dialog, message boxes and, on Windows, the
    // native file dialog are modal components; a value box being edited is a
    // modal label, and its help may show. Zenity's and kdialog's dialogs are
    // other programs: the choosers that run them tell.
    for (int i = juce::Component::getNumCurrentlyModalComponents(); --i >= 0;)
        if (dynamic_cast<juce::Label*> (juce::Component::getCurrentlyModalComponent (i)) == nullptr)
            return true;

    return presetDialogOpen || advancedPanel.isChoosingCabinetFile();
}

void TovakAudioProcessorEditor::showTipAt (juce::Point<int> localPosition)
{
    tooltipOverlay.tipText = lastTipText;

    if (auto* parent = tooltipOverlay.getParentComponent())
    {
        juce::TooltipWindow::LookAndFeelMethods& lf = tooltipOverlay.getLookAndFeel();
        tooltipOverlay.setBounds (lf.getTooltipBounds (tooltipOverlay.tipText, localPosition,
                                                       { 0, 0, parent->getWidth(), parent->getHeight() }));
    }

    tooltipOverlay.setVisible (true);
    tooltipOverlay.toFront (false);
    tooltipOverlay.repaint();
}
