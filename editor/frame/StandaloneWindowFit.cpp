/*
 * Fits the standalone editor's window to its display. findWindow finds the top-level window, its
 * native frame and the display's user area. The static place turns these into an editor size, a
 * size cap and a window corner, and fit applies them. The constructor installs Constrainer, whose
 * checkBounds also stops edge drags where the display's room runs out. fit runs when the editor
 * gets a new peer and again on the first showing after that. Moves and resizes trigger nothing.
 */
#include "editor/frame/StandaloneWindowFit.h"

StandaloneWindowFit::Placement StandaloneWindowFit::place (juce::Rectangle<int> window, Size editorSize,
                                                           juce::Rectangle<int> userArea, Size minimum, Size maximum)
{
    // What the window adds around the editor, which stays fixed through the fit. For example, a
    // 1000x700 window around a 960x640 editor leaves 40x60.
    const auto aroundWidth = window.getWidth() - editorSize.width;
    const auto aroundHeight = window.getHeight() - editorSize.height;

    Placement placement;
    // The cap is the user area less that border, held within the editor's own limits. For example,
    // a 1920x1040 area with a 40x60 border gives 1880x980 before clamping.
    placement.maximumEditorSize = { juce::jlimit (minimum.width, maximum.width, userArea.getWidth() - aroundWidth),
                                    juce::jlimit (minimum.height, maximum.height, userArea.getHeight() - aroundHeight) };
    // The present size is kept if it lies within minimum and the cap, otherwise it is clamped. For
    // example, 960x1100 under a 980 cap becomes 960x980.
    placement.editorSize = { juce::jlimit (minimum.width, placement.maximumEditorSize.width, editorSize.width),
                             juce::jlimit (minimum.height, placement.maximumEditorSize.height, editorSize.height) };

    // A window larger than the user area keeps its top left corner on it:
    // the title bar and the header stay reachable, the bottom right is cut.
    const auto width = placement.editorSize.width + aroundWidth;
    const auto height = placement.editorSize.height + aroundHeight;
    // Each coordinate lies between the area's start and the last position where the window still
    // fits. jmax keeps that bound at least the start, so an oversized window pins to the top left.
    // For example, on an area 0..1920, a 1000-wide window at x 1500 moves to 920.
    placement.windowTopLeft = { juce::jlimit (userArea.getX(), juce::jmax (userArea.getX(), userArea.getRight() - width), window.getX()),
                                juce::jlimit (userArea.getY(), juce::jmax (userArea.getY(), userArea.getBottom() - height), window.getY()) };
    return placement;
}

StandaloneWindowFit::StandaloneWindowFit (juce::AudioProcessorEditor& e)
    : juce::ComponentMovementWatcher (&e), editor (e)
{
    // The editor's own limits become the minimum and maximum that every later fit starts from.
    if (auto* own = editor.getConstrainer())
    {
        minimum = { own->getMinimumWidth(), own->getMinimumHeight() };
        maximum = { own->getMaximumWidth(), own->getMaximumHeight() };
    }

    constrainer.setSizeLimits (minimum.width, minimum.height, maximum.width, maximum.height);
    // The editor keeps only a pointer to this constrainer, which in turn refers back to this
    // object.
    editor.setConstrainer (&constrainer);
}

std::optional<StandaloneWindowFit::WindowOnDisplay> StandaloneWindowFit::findWindow() const
{
    WindowOnDisplay found;
    found.window = editor.getTopLevelComponent();
    const auto* peer = found.window->getPeer();

    // There is no window to fit when the editor is its own top-level component or is not on the
    // desktop.
    if (found.window == &editor || peer == nullptr)
        return {};

    // Without a known frame the border stays zero and the window's bounds are used as they are.
    if (const auto frame = peer->getFrameSizeIfPresent())
        found.frame = *frame;

    // The window's bounds, grown by the frame, choose the display.
    found.windowArea = found.frame.addedTo (found.window->getBounds());
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (found.windowArea);

    if (display == nullptr)
        return {};

    found.userArea = display->userArea;
    return found;
}

void StandaloneWindowFit::fit()
{
    const auto found = findWindow();

    if (! found.has_value())
        return;

    const auto placement = place (found->windowArea, { editor.getWidth(), editor.getHeight() }, found->userArea, minimum, maximum);
    // Only the cap follows the display; minimum and maximum stay as they were taken at
    // construction.
    constrainer.setSizeLimits (minimum.width, minimum.height, placement.maximumEditorSize.width, placement.maximumEditorSize.height);

    // The window follows the editor's size (JUCE's standalone window resizes
    // itself around its content), keeping its top left corner.
    editor.setSize (placement.editorSize.width, placement.editorSize.height);
    // place works with the frame included, but the component's position lies inside the frame, so
    // the frame's left and top are added back.
    found->window->setTopLeftPosition (placement.windowTopLeft + juce::Point<int> (found->frame.getLeft(), found->frame.getTop()));
}

StandaloneWindowFit::Constrainer::Constrainer (const StandaloneWindowFit& o) : owner (o) {}

void StandaloneWindowFit::Constrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                                    const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                                    bool isStretchingBottom, bool isStretchingRight)
{
    // The bounds come in the coordinates of whoever asks (the window, less
    // its border, or the editor's parent): only lengths are compared, the
    // editor's present ones plus the room beside the window.
    if (const auto found = owner.findWindow())
    {
        const auto& window = found->windowArea;
        const auto& area = found->userArea;
        // Gives the current length plus the room beyond that side of the window, or no extra room
        // when the window already overhangs it.
        const auto longest = [] (int length, int room) { return length + juce::jmax (0, room); };

        // Only a one-sided drag is limited. For example, a 900-wide editor with 120 px free to the
        // right of its window gets at most 1020.
        if (isStretchingRight && ! isStretchingLeft)
            bounds.setWidth (juce::jmin (bounds.getWidth(), longest (owner.editor.getWidth(), area.getRight() - window.getRight())));

        // The right edge stays fixed and the left edge stops at the room left of the window.
        if (isStretchingLeft && ! isStretchingRight)
            bounds.setLeft (juce::jmax (bounds.getX(), bounds.getRight() - longest (owner.editor.getWidth(), window.getX() - area.getX())));

        if (isStretchingBottom && ! isStretchingTop)
            bounds.setHeight (juce::jmin (bounds.getHeight(), longest (owner.editor.getHeight(), area.getBottom() - window.getBottom())));

        if (isStretchingTop && ! isStretchingBottom)
            bounds.setTop (juce::jmax (bounds.getY(), bounds.getBottom() - longest (owner.editor.getHeight(), window.getY() - area.getY())));
    }

    // The base class then applies the size limits set on this constrainer.
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                   isStretchingBottom, isStretchingRight);
}

// Moves and resizes refit nothing, so a window the user moved stays where it is.
void StandaloneWindowFit::componentMovedOrResized (bool, bool) {}

void StandaloneWindowFit::componentPeerChanged()
{
    // A new peer may mean a new window or display, so the window is fitted now and one more fit is
    // allowed on the next showing.
    fittedSinceShown = false;
    fit();
}

void StandaloneWindowFit::componentVisibilityChanged()
{
    // Fits at most once per peer, on the first time the editor shows.
    if (fittedSinceShown || ! editor.isShowing())
        return;

    fittedSinceShown = true;
    fit();
}
