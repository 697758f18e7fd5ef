#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** Keeps the standalone application's window on the display it opens on.

    Once the editor sits in a window on the desktop, and again when that
    window first shows, the editor keeps its size where the window fits the
    display's user area, else takes the largest size within its resize limits
    that fits, never less than its minimum; the window then moves so that its
    top left corner (the title bar, and the editor's header below it) lies on
    the user area; and the editor's maximum size stops where the window would
    outgrow the user area, never below the minimum. A drag of the window's
    edges or of the editor's corner stops where the window meets the edge of
    the user area. A window that the user moves later is left where it is. */
class StandaloneWindowFit : private juce::ComponentMovementWatcher
{
public:
    struct Size
    {
        int width = 0;
        int height = 0;
    };

    /** Where the window goes and what the editor's limits become. */
    struct Placement
    {
        Size editorSize;
        Size maximumEditorSize;
        /** Of the window with its native frame, in desktop coordinates. */
        juce::Point<int> windowTopLeft;
    };

    /** The placement of a window (with its native frame) that holds an editor
        of editorSize, on userArea, for an editor whose own limits are
        minimum and maximum. What the window adds around the editor (title
        bar, borders, frame) stays as it is. */
    static Placement place (juce::Rectangle<int> window, Size editorSize, juce::Rectangle<int> userArea,
                            Size minimum, Size maximum);

    /** Takes over the editor's resize limits as they are now (the ones it
        keeps wherever a display has room for them) in a constrainer of its
        own, which the editor uses from then on. */
    explicit StandaloneWindowFit (juce::AudioProcessorEditor& editor);

    /** Fits the editor and its window to the user area of the display the
        window is on; nothing while the editor is not in a window on the
        desktop. */
    void fit();

private:
    /** The editor's limits; while an edge is dragged, also the room that the
        user area leaves on that side of the window. */
    class Constrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        explicit Constrainer (const StandaloneWindowFit& owner);

        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

    private:
        const StandaloneWindowFit& owner;
    };

    /** The editor's window with its native frame, and the user area of the
        display it is on; nothing while the editor is not in a window on the
        desktop. */
    struct WindowOnDisplay
    {
        juce::Component* window = nullptr;
        juce::BorderSize<int> frame;
        juce::Rectangle<int> windowArea, userArea;
    };

    std::optional<WindowOnDisplay> findWindow() const;

    // The watcher's overloads that take the component stay the base's own;
    // named here, they are not hidden by the callbacks below.
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    void componentMovedOrResized (bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;

    juce::AudioProcessorEditor& editor;
    Size minimum, maximum;
    Constrainer constrainer { *this };
    bool fittedSinceShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindowFit)
};
