#pragma once

// The Keyboard Shortcuts window of its own, as the hot-key manager builds
// it on first show: one window, raised again by later shows; closing it
// ends any recording and forgets the rows, the next show builds them anew.
// The page's view records the keys. Main thread only.

#include <memory>

#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/HotKeySettingsController.hpp"
#include "CorvaneCore/commands/HotKeySettingsPage.hpp"

namespace corvane {

class HotKeySettingsView;

class HotKeySettingsWindow : public HotKeySettingsController {
public:
    static constexpr const char* kTitle = "Keyboard Shortcuts";

    // The manager keeps the window, so the window holds it weakly.
    explicit HotKeySettingsWindow(std::weak_ptr<GlobalHotKeyManager> manager);
    ~HotKeySettingsWindow() override;

    void show() override;

    // The open window, or none.
    HotKeySettingsView* view() const { return view_; }

private:
    void windowClosed();

    std::weak_ptr<GlobalHotKeyManager> manager_;
    std::shared_ptr<HotKeySettingsPage> page_;
    HotKeySettingsView* view_ = nullptr;
};

}  // namespace corvane
