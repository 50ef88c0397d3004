// Focus callbacks during a closure in the running program: when the
// focused window of a running application closes, the system focuses a
// window of its own choosing; closure work takes that callback, the
// closure's successor ends focused and no model commit names the fallback.

#include "StartupHarness.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

TEST(ClosureFocusCallbackStartup, TheClosedWindowsSuccessorEndsFocusedAndTheSystemsFallbackIsNeverCommitted) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "CLOSURE-CALLBACKS"});
    const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
    const WindowNumber successor = app.world()->openWindow({.pid = notes, .title = "Successor", .frame = Rect(100, 100, 600, 500)});
    const WindowNumber closing = app.world()->openWindow({.pid = notes, .title = "Closing", .frame = Rect(300, 150, 600, 500)});
    std::optional<WindowNumber> focusedAfter;
    app.at(2, [&] { app.world()->closeWindow(closing); });
    app.at(4, [&] { focusedAfter = app.world()->focusedWindow(notes); });
    app.quitAt(5);

    app.run();

    ASSERT_FALSE(app.traces("workspace.window-closure.claimed").empty()) << ::testing::PrintToString(app.allMessages());
    // The system's focus change after the destruction was taken by the closure's reservation, not reconciled.
    EXPECT_EQ(app.traces("workspace.window-closure.reservation-fallback-withheld").size(), 1u);
    EXPECT_EQ(focusedAfter, successor);
    for (const auto& committed : app.traces("model.focus.committed")) {
        EXPECT_EQ(committed.find("cause=observed-focus"), std::string::npos) << "no ordinary commit of the fallback callback: " << committed;
    }
}

}  // namespace
}  // namespace corvane::testing
