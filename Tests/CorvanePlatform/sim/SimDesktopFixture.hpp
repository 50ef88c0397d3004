#pragma once

// The desktop most simulated-platform tests start from: one 1440x900
// display with Desktop 1 (shown) and Desktop 2, Safari in front with "Start"
// and "News" on Desktop 1, and TextEdit with "Notes" on Desktop 1 and
// "Draft" on Desktop 2. The test's thread is the runtime's main thread.

#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/SimDesktopBuilder.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {

class SimDesktopTest : public ::testing::Test {
protected:
    SimDesktopTest() {
        desktop.display(Rect(0, 0, 1440, 900), 2)
            .app("TextEdit", "com.apple.TextEdit")
            .window("Notes", Rect(40, 60, 600, 500), 1)
            .window("Draft", Rect(40, 60, 600, 500), 2)
            .app("Safari", "com.apple.Safari")
            .window("Start", Rect(0, 24, 800, 600), 1)
            .window("News", Rect(200, 100, 700, 500), 1)
            .frontmost("Safari");
        services = desktop.services();
    }

    SimDesktop& world() { return *desktop.world(); }
    WindowNumber number(const std::string& title) const { return desktop.windowNumber(title); }
    AXElement element(const std::string& title) { return world().element(number(title)); }
    ProcessID pid(const std::string& app) const { return desktop.pid(app); }
    Accessibility& ax() { return *services.accessibility; }

    DeterministicRuntime runtime{deterministicTestOptions()};
    SimDesktopBuilder desktop{runtime};
    PlatformServices services;
};

}  // namespace corvane::testing
