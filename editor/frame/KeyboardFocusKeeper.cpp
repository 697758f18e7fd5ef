/*
 * Listens to every desktop focus change for as long as it lives, registering in the constructor
 * and unregistering in the destructor. After each change it pulls the keyboard focus to the home
 * component if the focus landed on a parent of the watched component, or nowhere while that
 * component's window has the system focus.
 */
#include "editor/frame/KeyboardFocusKeeper.h"

KeyboardFocusKeeper::KeyboardFocusKeeper (juce::Component& owner, std::function<juce::Component&()> focusHome)
    : component (owner), home (std::move (focusHome))
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KeyboardFocusKeeper::~KeyboardFocusKeeper()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void KeyboardFocusKeeper::globalFocusChanged (juce::Component* focused)
{
    if (! component.isShowing())
        return;

    if (focused == nullptr)
    {
        // Focus that left for another application leaves this window unfocused.
        const auto* peer = component.getPeer();

        if (peer == nullptr || ! peer->isFocused())
            return;
    }
    else if (! focused->isParentOf (&component))
    {
        return;
    }

    // home is called again on each change, so the target is chosen at that moment.
    home().grabKeyboardFocus();
}
