#pragma once

// The Getting Started window as its controller drives it. The Qt window
// implements it; without one the program keeps a window that shows nothing.
// Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "CorvaneCore/menubar/OnboardingPage.hpp"

namespace corvane {

// What the window tells its controller.
class OnboardingWindowDelegate {
public:
    virtual ~OnboardingWindowDelegate() = default;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    // "Set Up Later": the window closes, nothing is stored.
    virtual void setUpLater() = 0;
    // A layout radio button, by its tag.
    virtual void defaultLayoutChanged(int tag) = 0;
    virtual void borderChanged(bool visible) = 0;
    virtual void colorModeChanged(int index) = 0;
    // Absent: the colour could not be converted to sRGB.
    virtual void customColorChanged(std::optional<WorkAreaBorderColor> color) = 0;
    virtual void stackBarChanged(int index) = 0;
    virtual void stackBarSizeChanged(int index) = 0;
    virtual void gapChanged(std::int64_t value) = 0;
    virtual void launchAtLoginChanged(bool on) = 0;
    virtual void enableAccessibility() = 0;
    // Any close: "Set Up Later", the close button or completion.
    virtual void windowWillClose() = 0;
};

class OnboardingWindow {
public:
    virtual ~OnboardingWindow() = default;
    // Draws the state: a page of another step replaces the shown one, the
    // same step's page is brought up to date in place.
    virtual void show(const OnboardingWindowState& state) = 0;
    // Brings the application forward, centres the window and makes it key.
    virtual void present() = 0;
    // Redraws at once, before the caller goes on.
    virtual void displayImmediately() = 0;
    // Closes the window; the delegate hears windowWillClose.
    virtual void close() = 0;
};

using OnboardingWindowFactory = std::function<std::shared_ptr<OnboardingWindow>(std::weak_ptr<OnboardingWindowDelegate>)>;

}  // namespace corvane
