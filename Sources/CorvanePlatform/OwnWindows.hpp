#pragma once

// The windows this program shows itself (its palette, panels, guides,
// settings window, alerts, file choosers and overlays), told to the window
// system by their native window numbers as the views make them. The window
// system keeps their focus to this program: taking the keyboard in one is
// never another application's activation, nor a focus change of a managed
// window, and the keyboard goes back where it was when one lets it go.
// Main thread.

#include "CorvanePlatform/WindowServer.hpp"

namespace corvane {

class OwnWindows {
public:
    virtual ~OwnWindows() = default;
    // Before the window is first shown, and again whenever the toolkit
    // gives it a new native window.
    virtual void noteOwnWindow(WindowNumber window) = 0;
};

}  // namespace corvane
