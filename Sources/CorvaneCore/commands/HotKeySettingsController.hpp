#pragma once

// The Keyboard Shortcuts window as the hot-key manager sees it. Its widgets
// need the UI toolkit, so the UI layer builds it; the manager keeps the one
// it was given and shows it again. Main thread only.

namespace corvane {

class HotKeySettingsController {
public:
    virtual ~HotKeySettingsController() = default;
    // Opens the window, or raises it when it is open.
    virtual void show() = 0;
};

}  // namespace corvane
