/*
 * Reads what remains of a tracked window after its element is replaced, it closes, or its
 * application quits, and checks which signs of life each case leaves. EvidenceWorld fixes the
 * window and its native identity while the window is still alive, then a test changes the
 * simulated desktop and calls read() to compare the present state with that record.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CorvaneCore/closure/WindowClosureRetirementEvidenceReader.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/ControllerTestWorld.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/shell/TraceLines.hpp"

namespace corvane::testing {
namespace {

// Notes with two windows on the simulated desktop; the read looks at "Draft".
struct EvidenceWorld : ControllerWorld {
    // The desktop is described before the controller is made, and the window is recorded after it.
    // The identity is copied into the context now, so later reads can still look for it once the
    // window is gone.
    EvidenceWorld() {
        desktop.app("Notes").window("Draft", {0, 30, 700, 500}).window("List", {720, 30, 700, 500});
        desktop.frontmost("Notes");
        makeController();
        tracked = record(desktop.windowNumber("Draft"));
        context.destroyedNativeIdentity = *tracked->nativeWindowIdentity();
    }
    // A new reader is built for each call, and the snapshots and uptime are callbacks, so a read
    // sees the desktop as it stands at that moment.
    WindowClosureRetirementReadResult read(std::vector<std::shared_ptr<ManagedWindow>> siblings = {}) {
        WindowClosureRetirementEvidenceReader reader({.snapshots = [this] { return DebugWindows::snapshots(*windowServer); },
                                                      .accessibility = *controller,
                                                      .processes = *platform.processServices,
                                                      .uptime = [this] { return runtime.uptime(); },
                                                      .log = log});
        return reader.read(context, {tracked, std::move(siblings)});
    }

    std::shared_ptr<ManagedWindow> tracked;
    WindowClosurePendingContext context;
};

TEST(WindowClosureRetirementRead, theSameElementIsNoFreshWrapperButANewLiveOneIs) {
    EvidenceWorld world;
    const auto unchanged = world.read();
    EXPECT_TRUE(unchanged.exactCGWindowIsPresent);
    EXPECT_FALSE(unchanged.freshWrapperIsPresent) << "the tracked element offered again";
    EXPECT_EQ(unchanged.liveness, WindowLiveness::valid);
    EXPECT_EQ(unchanged.captureHealth, WindowRetirementCaptureHealth::stableAuthoritative);

    // The window keeps its number but gets a new accessibility element, while tracked still holds
    // the old one.
    world.world().reissueElement(world.desktop.windowNumber("Draft"));
    EXPECT_TRUE(world.read().freshWrapperIsPresent);
    const auto captured = traceEvents(world.systemLog, "workspace.window-closure.retirement-capture");
    // Two reads were made, and each leaves one capture event. The clock is not advanced in
    // between, hence the zero elapsed time.
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_NE(captured[0].find(" elapsedMs=0"), std::string::npos) << captured[0];
}

TEST(WindowClosureRetirementRead, aClosedWindowOfARunningProcessLeavesTargetProcessEvidence) {
    EvidenceWorld world;
    world.world().closeWindow(world.desktop.windowNumber("Draft"));
    const auto closed = world.read();
    EXPECT_FALSE(closed.exactCGWindowIsPresent);
    EXPECT_FALSE(closed.freshWrapperIsPresent);
    EXPECT_TRUE(closed.targetProcessEvidenceIsPresent) << "the process still runs";
    EXPECT_NE(closed.liveness, WindowLiveness::valid);
}

// Notes is the only application on this desktop, so quitting it takes the sibling window too and
// empties the list. In the test above the sibling and the process stay, which is why process
// evidence survives there.
TEST(WindowClosureRetirementRead, aQuitApplicationLeavesAnEmptyListAndNoEvidence) {
    EvidenceWorld world;
    world.world().quitApplication(world.desktop.pid("Notes"));
    const auto quit = world.read();
    EXPECT_EQ(quit.captureHealth, WindowRetirementCaptureHealth::empty);
    EXPECT_FALSE(quit.captureSignature);
    EXPECT_FALSE(quit.exactCGWindowIsPresent);
    EXPECT_FALSE(quit.targetProcessEvidenceIsPresent);
}

}  // namespace
}  // namespace corvane::testing
