#pragma once

// The Settings window as the menu bar reaches it: the menu opens it, and a
// change of the status brings its shown page up to date. The window's
// controller implements it above the panes it composes. Main thread.

namespace corvane {

class SettingsWindowOpening {
public:
    virtual ~SettingsWindowOpening() = default;

    // Opens the window on its selected page.
    virtual void show() = 0;
    // Rebuilds the shown page where it reads the status.
    virtual void refresh() = 0;
};

}  // namespace corvane
