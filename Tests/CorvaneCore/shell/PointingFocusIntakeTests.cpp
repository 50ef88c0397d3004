/*
 * Drives handlePointingFocusInput with hand-built pointer inputs and records what it asks for
 * through the callbacks in PointingFocusServices. One services object serves the whole test, so
 * the recorded clears accumulate and later steps are judged by whether their count moved. The
 * arbiter's clickAuthority flag is switched between calls to decide who owns the launch
 * destination, and the system log shows the reason when a clear is withheld.
 */
#include "CorvaneCore/shell/startup/PointingFocusIntake.hpp"

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"
#include "TraceLines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::traceEvents;

// The pointer handler without a model: no click carries evidence, so a press
// ends directional intent unless a launcher panel's click owns the launch
// destination, which that intent is what the launch lands by.
TEST(PointingFocusIntake, APressEndsDirectionalIntentUnlessALauncherClickOwnsTheDestination) {
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    auto arbiter = std::make_shared<testing::RecordingLaunchArbiter>();
    std::vector<std::string> clears;
    int confirmations = 0;
    // The callbacks capture clears and confirmations by reference, so both are declared first and
    // outlive the services.
    const PointingFocusServices services{
        .runtime = runtime,
        .log = log,
        .model = {},
        .arbiter = arbiter,
        .clearDirectionalIntent = [&](const std::string& reason) { clears.push_back(reason); },
        .confirmLater = [&](const MouseFocusIntentEvidence&) { ++confirmations; },
    };
    const ActiveDesktopPointingInput press{.eventType = 1, .buttonNumber = 0, .location = Point{200, 200}};

    handlePointingFocusInput(services, press);
    EXPECT_EQ(clears, std::vector<std::string>{"pointing-device-down"});

    // The services share this arbiter, so the new flag applies to the next press without
    // rebuilding them.
    arbiter->clickAuthority = true;
    handlePointingFocusInput(services, press);
    EXPECT_EQ(clears.size(), 1u);
    EXPECT_EQ(traceEvents(systemLog, "workspace.logical-launch-handoff.pointing-clear-withheld"),
              std::vector<std::string>{"event=workspace.logical-launch-handoff.pointing-clear-withheld reason=exact-launcher-panel-reservation"});

    // Authority is withdrawn again so that the event type alone can explain why the release clears
    // nothing.
    arbiter->clickAuthority = false;
    handlePointingFocusInput(services, {.eventType = 2, .buttonNumber = 0, .location = Point{200, 200}});
    EXPECT_EQ(clears.size(), 1u) << "a release never clears";
    EXPECT_EQ(confirmations, 0) << "no evidence, nothing to confirm";
}

}  // namespace
}  // namespace corvane
