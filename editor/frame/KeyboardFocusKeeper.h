#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Keeps the keyboard focus inside a component while its window has the
    system's focus, so that the keys it handles work without a click first.

    A window that the system focuses takes the keyboard focus itself when
    nothing in it held it before (JUCE's standalone window does so when it
    first opens), and a text editor that closes can leave it with no
    component at all: in both cases the keys would stop short of the
    component. Once the focus has moved (JUCE reports it on the next
    message), a focus that lies on one of the component's parents, or on no
    component while the component's window has the system's focus, goes to
    the component that 'home' names, one of the component's children. A
    focus anywhere else (another window, a menu, a control the user clicked)
    stays where it is. */
class KeyboardFocusKeeper : private juce::FocusChangeListener
{
public:
    KeyboardFocusKeeper (juce::Component& component, std::function<juce::Component&()> home);
    ~KeyboardFocusKeeper() override;

private:
    void globalFocusChanged (juce::Component* focused) override;

    juce::Component& component;
    std::function<juce::Component&()> home;

    JUCE_DECLARE_NON_COPYABLE (KeyboardFocusKeeper)
};
