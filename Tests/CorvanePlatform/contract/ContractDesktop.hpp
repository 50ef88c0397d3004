#pragma once

// The test's hands on a desktop for the platform contract: the same
// behaviours are asked of the simulated desktop and of the live X11 backend,
// each driven the way its own users and applications would drive it.

#include "CorvanePlatform/PlatformServices.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <functional>
#include <memory>
#include <string>

namespace corvane::testing {

struct ContractWindowSpec {
    std::string title;
    std::string className;
    Rect frame{100, 100, 400, 300};
    std::optional<Size> minimumSize{};
    // A window of an application of its own (a terminal), rather than one of
    // the application that shares `className` with other such windows.
    bool ownApplication = false;
};

struct ContractWindow {
    ProcessID pid = 0;
    WindowNumber number = 0;
};

class ContractDesktop {
public:
    virtual ~ContractDesktop() = default;

    virtual Runtime& runtime() = 0;
    virtual PlatformServices& services() = 0;

    virtual ContractWindow openWindow(const ContractWindowSpec& spec) = 0;
    virtual void moveWindow(const ContractWindow& window, Rect clientFrame) = 0;
    virtual void setTitle(const ContractWindow& window, const std::string& title) = 0;
    virtual void closeWindow(const ContractWindow& window) = 0;
    // The part of the window its application draws: the frame without the
    // window manager's decoration.
    virtual Rect clientArea(const ContractWindow& window) = 0;
    virtual void showDesktop(std::uint32_t index) = 0;
    virtual void splitIntoTwoDisplays() = 0;

    // The keyboard, as the user works it: keys are virtual key codes,
    // modifiers hot-key masks (hot_key_modifier).
    // Presses and releases the key while the modifiers are held.
    virtual void typeKey(std::uint32_t keyCode, std::uint32_t modifiers) = 0;
    virtual void holdModifiers(std::uint32_t modifiers) = 0;
    virtual void releaseModifiers(std::uint32_t modifiers) = 0;
    virtual void setLocks(bool numLock, bool capsLock) = 0;
    // The pointer: moves to `location` and clicks there (button 0 left, 1 right).
    virtual void click(Point location, std::int64_t buttonNumber) = 0;
    // Another application takes a combination for itself, or gives it back.
    virtual void holdInAnotherApplication(std::uint32_t keyCode, std::uint32_t modifiers) = 0;
    virtual void releaseInAnotherApplication(std::uint32_t keyCode, std::uint32_t modifiers) = 0;

    // Runs the main queue until `condition` holds; false after the deadline.
    bool waitFor(const std::function<bool()>& condition, double seconds = 15.0) { return runtime().runMainLoopUntil(condition, seconds); }
};

std::unique_ptr<ContractDesktop> makeSimulatedContractDesktop();
std::unique_ptr<ContractDesktop> makeX11ContractDesktop();

}  // namespace corvane::testing
