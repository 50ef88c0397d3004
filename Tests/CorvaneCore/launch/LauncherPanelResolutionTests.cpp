// The launcher process registry and the resolution of an input to one
// launcher panel: which processes and panels the registry keeps, which
// hints let an input through, and the rule that decides each resolution.

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <vector>

#include "CorvaneCore/launch/LockedWorkAreaLauncherProcessRegistry.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherInteractionResolver.hpp"
#include "LaunchTestRecords.hpp"

namespace corvane::testing {
namespace {

using Reason = WorkAreaLauncherInputRejectionReason;
using Resolution = WorkAreaLauncherInteractionResolution;

const LauncherSet kLaunchers{{"com.apple.Spotlight"}, {"Alfred"}};
const DebugWindowBounds kPanelBounds{100, 100, 600, 80};

DebugWindowSnapshot launcherRow(std::int64_t pid, std::int64_t windowID, std::int64_t layer, DebugWindowBounds bounds = kPanelBounds) {
    return DebugWindowSnapshot{.order = 0, .windowID = windowID, .ownerPID = pid, .ownerName = "", .name = "", .layer = layer, .bounds = bounds};
}

TEST(LauncherProcessRegistry, theGenerationMovesOnlyWhenTheLauncherListChangesAndNeverBecomesZero) {
    LockedWorkAreaLauncherProcessRegistry registry(kLaunchers);
    ASSERT_TRUE(registry.registerProcess(launchProcess(7), "com.apple.Spotlight", ""));
    registry.recordPanel(launchWindow(7, 70), kPanelBounds, 8, 1.0);

    EXPECT_EQ(registry.updateConfiguration(kLaunchers), 1u);
    EXPECT_EQ(registry.snapshot().panelHints.size(), 1u) << "the same list keeps processes and panels";
    EXPECT_EQ(registry.updateConfiguration(LauncherSet{{"com.apple.Spotlight"}, {}}), 2u);
    EXPECT_TRUE(registry.snapshot().processes.empty());
    EXPECT_TRUE(registry.snapshot().panelHints.empty());

    LockedWorkAreaLauncherProcessRegistry wrapping(kLaunchers, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(wrapping.updateConfiguration(LauncherSet{}), 1u);
}

TEST(LauncherProcessRegistry, registrationFollowsTheListAndTheProcessInstance) {
    LockedWorkAreaLauncherProcessRegistry registry(kLaunchers);
    EXPECT_TRUE(registry.registerProcess(launchProcess(7), "com.apple.Spotlight", "Some Name")) << "by bundle identifier alone";
    EXPECT_TRUE(registry.registerProcess(launchProcess(8), "", "Alfred")) << "by name alone";
    EXPECT_FALSE(registry.registerProcess(launchProcess(8), "com.example.editor", "Editor"));
    EXPECT_TRUE(registry.contains(launchProcess(8))) << "a refused process leaves the earlier registration";

    registry.recordPanel(launchWindow(7, 70), kPanelBounds, 8, 1.0);
    registry.recordPanel(launchWindow(9, 90), kPanelBounds, 8, 1.0);
    EXPECT_EQ(registry.snapshot().panelHints.size(), 1u) << "a panel of an unregistered process is ignored";

    // The process id is reused by a new launch.
    ASSERT_TRUE(registry.registerProcess(launchProcess(7, 2000), "com.apple.Spotlight", ""));
    EXPECT_TRUE(registry.snapshot().panelHints.empty());
    registry.recordPanel(launchWindow(7, 71), kPanelBounds, 8, 2.0);
    EXPECT_TRUE(registry.snapshot().panelHints.empty()) << "a panel of the old instance is ignored";
    EXPECT_FALSE(registry.contains(launchProcess(7)));

    registry.recordPanel(launchWindow(7, 72, 2000), kPanelBounds, 8, 2.0);
    registry.unregisterProcess(7, launchProcess(7));
    EXPECT_TRUE(registry.contains(launchProcess(7, 2000))) << "a stale identity unregisters nothing";
    registry.unregisterProcess(7, std::nullopt);
    EXPECT_FALSE(registry.contains(launchProcess(7, 2000)));
    EXPECT_TRUE(registry.snapshot().panelHints.empty());
}

TEST(LauncherProcessRegistry, thePanelsGoByWindowByProcessByAgeOrAllTogether) {
    LockedWorkAreaLauncherProcessRegistry registry(kLaunchers);
    registry.registerProcess(launchProcess(7), "com.apple.Spotlight", "");
    registry.registerProcess(launchProcess(3), "", "Alfred");
    registry.recordPanel(launchWindow(7, 71), kPanelBounds, 8, 1.0);
    registry.recordPanel(launchWindow(7, 70), kPanelBounds, 8, 3.0);
    registry.recordPanel(launchWindow(3, 30), kPanelBounds, 0, 1.0);

    const WorkAreaLauncherRegistrySnapshot sorted = registry.snapshot();
    ASSERT_EQ(sorted.processes.size(), 2u);
    EXPECT_EQ(sorted.processes[0].processIdentity.pid, 3);
    ASSERT_EQ(sorted.panelHints.size(), 3u);
    EXPECT_EQ(sorted.panelHints[1].nativeIdentity.windowID, 70) << "by process id, then window number";

    registry.dropPanelHints(launchProcess(7), 2.0);
    EXPECT_EQ(registry.snapshot().panelHints.size(), 2u) << "a panel seen after the proof began stays";
    registry.removePanel(launchWindow(7, 70), 7);
    EXPECT_EQ(registry.snapshot().panelHints.size(), 1u);
    registry.recordPanel(launchWindow(7, 70), kPanelBounds, 8, 3.0);
    registry.removePanel(std::nullopt, 7);
    EXPECT_EQ(registry.snapshot().panelHints.size(), 1u);
    registry.clearPanelHints();
    EXPECT_TRUE(registry.snapshot().panelHints.empty());
}

TEST(LauncherProcessRegistry, onlyAFreshEligibleHintOfARegisteredInstanceLetsAnInputThrough) {
    LockedWorkAreaLauncherProcessRegistry registry(kLaunchers);
    registry.registerProcess(launchProcess(7), "com.apple.Spotlight", "");
    registry.recordPanel(launchWindow(7, 70), kPanelBounds, 8, 10.0);
    registry.recordPanel(launchWindow(7, 71), DebugWindowBounds{1000, 0, 50, 50}, 3, 10.0);
    struct Row {
        const char* name;
        Point point;
        double now;
        bool counts;
    };
    const std::vector<Row> rows{
        {"inside, just seen", {100, 100}, 10.0, true},
        {"seen 10 s ago", {300, 120}, 20.0, true},
        {"seen 10.01 s ago", {300, 120}, 20.01, false},
        {"stamped in the future", {300, 120}, 9.99, false},
        {"right edge", {700, 120}, 10.5, false},
        {"bottom edge", {300, 180}, 10.5, false},
        {"a layer-3 window", {1010, 10}, 10.5, false},
    };
    for (const Row& row : rows) EXPECT_EQ(registry.hasPanelHint(row.point, row.now), row.counts) << row.name;

    EXPECT_TRUE(registry.snapshot().hasKeyboardPanelHint(20.0));
    EXPECT_FALSE(registry.snapshot().hasKeyboardPanelHint(20.01));
    EXPECT_FALSE(registry.snapshot().hasKeyboardPanelHint(9.0));

    registry.registerProcess(launchProcess(7, 2000), "com.apple.Spotlight", "");
    registry.recordPanel(launchWindow(7, 70), kPanelBounds, 8, 10.0);
    EXPECT_FALSE(registry.hasPanelHint({300, 120}, 10.5)) << "the hint's instance is no longer the registered one";
}

class LauncherPanelResolution : public ::testing::Test {
protected:
    LauncherPanelResolution() {
        registry.registerProcess(launchProcess(7), "com.apple.Spotlight", "Spotlight");
        registry.registerProcess(launchProcess(8), "", "Alfred");
    }
    Resolution resolve(const std::vector<DebugWindowSnapshot>& rows, WorkAreaLauncherInteractionKind kind) {
        return WorkAreaLauncherInteractionResolver::resolve(registry.snapshot(), rows, kind, currentIdentity());
    }
    WorkAreaLauncherInteractionResolver::CurrentProcessIdentity currentIdentity() {
        return [this](std::int32_t pid) -> std::optional<ProcessInstanceIdentity> {
            const auto found = running.find(pid);
            return found == running.end() ? std::nullopt : std::optional(found->second);
        };
    }
    WorkAreaLauncherPanelProof proof(std::int32_t pid, std::int64_t windowID, std::int64_t layer) {
        const auto processes = registry.snapshot().processes;
        const auto registration = std::find_if(processes.begin(), processes.end(), [pid](const auto& r) { return r.processIdentity.pid == pid; });
        return WorkAreaLauncherPanelProof{*registration, launchWindow(pid, windowID), kPanelBounds, layer};
    }

    LockedWorkAreaLauncherProcessRegistry registry{kLaunchers};
    std::map<std::int32_t, ProcessInstanceIdentity> running{{7, launchProcess(7)}, {8, launchProcess(8)}};
};

TEST_F(LauncherPanelResolution, eachRuleDecidesInTurn) {
    const auto keyboard = WorkAreaLauncherInteractionKind::keyboard();
    const auto inside = WorkAreaLauncherInteractionKind::pointer({150, 120});
    const auto outside = WorkAreaLauncherInteractionKind::pointer({50, 50});
    const auto editorRow = launcherRow(40, 400, 0, DebugWindowBounds{0, 0, 2000, 2000});
    struct Row {
        const char* name;
        std::vector<DebugWindowSnapshot> rows;
        WorkAreaLauncherInteractionKind kind;
        Resolution expected;
    };
    const std::vector<Row> rows{
        {"zero-height windows only", {launcherRow(7, 70, 8, {100, 100, 600, 0}), editorRow}, keyboard, Resolution::rejected(Reason::launcherPanelNotOnscreen)},
        {"a layer-3 window", {launcherRow(7, 70, 3)}, inside, Resolution::rejected(Reason::launcherPanelLayerIneligible)},
        {"a layer-0 window for Return", {launcherRow(7, 70, 0)}, keyboard, Resolution::rejected(Reason::keyboardPanelEvidenceInsufficient)},
        {"a click outside a layer-0 window", {launcherRow(7, 70, 0)}, outside, Resolution::rejected(Reason::launcherPanelHitTestMiss)},
        {"a click inside a layer-0 window", {launcherRow(7, 70, 0)}, inside, Resolution::accepted(proof(7, 70, 0))},
        {"a modal panel for Return", {editorRow, launcherRow(8, 80, 8)}, keyboard, Resolution::accepted(proof(8, 80, 8))},
        {"two modal panels", {launcherRow(7, 70, 8), launcherRow(8, 80, 8)}, keyboard, Resolution::rejected(Reason::ambiguousLauncherWindows)},
        {"one panel listed twice", {launcherRow(7, 70, 8), launcherRow(7, 70, 8)}, keyboard, Resolution::rejected(Reason::ambiguousLauncherWindows)},
        {"overlapping windows under the pointer", {launcherRow(7, 70, 8), launcherRow(7, 71, 0)}, inside,
         Resolution::rejected(Reason::ambiguousLauncherWindows)},
    };
    for (const Row& row : rows) EXPECT_EQ(resolve(row.rows, row.kind), row.expected) << row.name;

    running[7] = launchProcess(7, 2000);
    running.erase(8);
    EXPECT_EQ(resolve({launcherRow(7, 70, 8)}, keyboard), Resolution::rejected(Reason::launcherProcessEpochMismatch)) << "relaunched or quit";
    EXPECT_EQ(WorkAreaLauncherInteractionResolver::resolve({}, {launcherRow(7, 70, 8)}, keyboard, currentIdentity()),
              Resolution::rejected(Reason::launcherProcessUnregistered));
}

TEST_F(LauncherPanelResolution, aReturnWhosePanelJustClosedIsProvedByAHintAFewMomentsOld) {
    registry.recordPanel(launchWindow(7, 70), kPanelBounds, 8, 9.75);
    const auto recent = [&](double event, double now) {
        return WorkAreaLauncherInteractionResolver::resolveRecentKeyboardPanel(registry.snapshot(), event, now, currentIdentity());
    };
    EXPECT_EQ(recent(10.0, 10.05), Resolution::accepted(proof(7, 70, 8))) << "seen 0.25 s before the press";
    EXPECT_EQ(recent(10.01, 10.05), Resolution::rejected(Reason::launcherPanelNotOnscreen)) << "seen 0.26 s before";
    EXPECT_EQ(recent(10.0, 10.11), Resolution::rejected(Reason::launcherPanelNotOnscreen)) << "proof more than 0.1 s after the press";
    EXPECT_EQ(recent(10.0, 9.99), Resolution::rejected(Reason::launcherPanelNotOnscreen)) << "press stamped after now";
    EXPECT_EQ(recent(9.7, 9.72), Resolution::rejected(Reason::launcherPanelNotOnscreen)) << "hint seen after the press";

    registry.recordPanel(launchWindow(8, 80), kPanelBounds, 8, 9.9);
    EXPECT_EQ(recent(10.0, 10.05), Resolution::rejected(Reason::ambiguousLauncherWindows));
    registry.removePanel(launchWindow(8, 80), 8);
    running[7] = launchProcess(7, 2000);
    EXPECT_EQ(recent(10.0, 10.05), Resolution::rejected(Reason::launcherProcessEpochMismatch));
}

}  // namespace
}  // namespace corvane::testing
