// The external activation claim in the running program: an application
// activated from outside onto another Desktop, before it has a window
// there, gets its window raised once the window appears; and the launch
// focus leases are kept in their store.

#include "StartupHarness.hpp"

#include "CorvaneCore/desktops/LayoutManagerSpaceChanges.hpp"
#include "CorvaneCore/events/ExternalActivationIntent.hpp"
#include "CorvaneCore/launch/LayoutManagerExternalActivationClaim.hpp"
#include "CorvaneCore/launch/LogicalLaunchFocusTransactionStore.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

TEST(ExternalActivationClaimStartup, anOutsideActivationOntoAnotherDesktopRaisesTheWindowTheApplicationOpensThere) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-0000000053A1")});
    const SpaceID second = app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-0000000053A2")});
    const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
    app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(40, 60, 600, 700), .focused = true});
    const ProcessID terminal = app.world()->launchApplication({.bundleIdentifier = "com.example.terminal", .name = "Terminal"});

    bool storeInstalled = false;
    app.at(1, [&] {
        auto& c = app.session()->components();
        storeInstalled = c.logicalLaunchFocusTransactions != nullptr && c.externalActivationClaim != nullptr;
        app.world()->showSpace(second);
    });
    // Activation routing hands the Space change the terminal's intent: the
    // terminal, activated from outside, has no window on that Desktop yet.
    app.at(1.5, [&] {
        ExternalActivationIntent intent;
        intent.targetProcessIdentifier = terminal;
        intent.targetBundleIdentifier = "com.example.terminal";
        intent.provenance = ExternalActivationIntent::Provenance::applicationActivationBeforeSpace;
        app.session()->components().layoutManager->spaceChanges().handleActiveSpaceDidChange(intent, nullptr, nullptr);
    });
    app.at(2, [&] { app.world()->openWindow({.pid = terminal, .title = "Shell", .frame = Rect(100, 100, 600, 500), .spaces = {second}, .focused = false}); });
    app.quitAt(5);
    app.run();

    EXPECT_TRUE(storeInstalled);
    const auto registered = app.traces("external-activation.claim.registered");
    ASSERT_EQ(registered.size(), 1u) << ::testing::PrintToString(app.traces("external-activation.claim.not-needed"));
    EXPECT_NE(registered[0].find("targetPID=" + std::to_string(terminal)), std::string::npos) << registered[0];
    const auto raised = app.traces("external-activation.claim.raised");
    ASSERT_EQ(raised.size(), 1u) << ::testing::PrintToString(app.traces("external-activation.claim.cancelled"));
    EXPECT_NE(raised[0].find("confirmed=true"), std::string::npos) << raised[0];
    EXPECT_EQ(app.world()->frontmostPID(), terminal);
}

}  // namespace
}  // namespace corvane::testing
