#pragma once

#include <cstdlib>
#include <dlfcn.h>

namespace virtual_display
{
/** A bare virtual X server (no window manager) lacks the window-manager atoms
    that JUCE looks up without creating them ("WM_PROTOCOLS", ...), and X
    rejects a window created with them missing. Before main, this opens a
    connection of its own that creates them and stays open, so the server
    keeps them for the life of the program. Does nothing without a display. */
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;

        auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

        if (x11 == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));

        if (openDisplay == nullptr || internAtom == nullptr || (display = openDisplay (nullptr)) == nullptr)
            return;

        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            internAtom (display, name, 0); // a round trip: the atom exists when this returns
    }

    void* display = nullptr;
};

inline const WindowManagerAtoms windowManagerAtoms;
} // namespace virtual_display
