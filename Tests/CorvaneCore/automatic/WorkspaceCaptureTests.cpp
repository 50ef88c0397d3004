/*
 * Runs AutomaticObservationFactory over a simulated desktop and checks what its captures report:
 * windows seen, liveness, read counts, scope, and how many windows moved since the capture before.
 * CaptureFactoryWorld builds the desktop, the controller and a factory whose provider reads the
 * simulated window server afresh. SharingFactory is a second factory on the same world that can
 * take its rows from a list the test replaces by hand. A factory remembers its previous capture,
 * so the order and number of captures in a test are part of what is checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/automatic/AutomaticObservationFactory.hpp"
#include "CorvaneCore/system/ControllerTestWorld.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"

namespace corvane {
namespace {

// Mail with two windows and Notes with one on the simulated desktop, Mail
// frontmost, and a factory over the controller.
struct CaptureFactoryWorld : testing::ControllerWorld {
    // The apps are laid out before makeController(). The factory's providers hold this, so they
    // read the desktop as it is when called, and the world must stay at its address while the
    // factory lives.
    CaptureFactoryWorld() {
        desktop.app("Mail").window("Inbox", {0, 30, 600, 400}).window("Drafts", {650, 30, 600, 400});
        desktop.app("Notes").window("Shopping", {100, 450, 500, 400});
        desktop.frontmost("Mail");
        makeController();
        factory = std::make_unique<AutomaticObservationFactory>(AutomaticObservationFactory::Collaborators{
            *controller,
            *accessibility,
            [this] { return DebugWindows::snapshots(*windowServer); },
            [this] { return world().frontmostPID(); },
            runtime.clock(),
            platform.processServices->currentProcessID(),
        });
    }

    // A member of the derived struct, so it is destroyed before the base's controller and window
    // server, which its collaborators refer to.
    std::unique_ptr<AutomaticObservationFactory> factory;

    WindowNumber window(const std::string& title) const { return desktop.windowNumber(title); }
    ProcessID mail() const { return desktop.pid("Mail"); }
    WorkspaceEvent event() const { return {1, WorkspaceEventKind::windowServer, Date{700'000'000}}; }
    AutomaticWorkspaceCapture broad(const std::vector<std::shared_ptr<ManagedWindow>>& tracked = {}) { return factory->captureBroad(event(), tracked); }
    // Sorted, so an expectation lists titles alphabetically whatever order the capture holds them
    // in.
    std::vector<std::string> titles(const AutomaticWorkspaceCapture& capture) const {
        std::vector<std::string> result;
        for (const auto& window : capture.visibleWindows) result.push_back(window->title());
        std::sort(result.begin(), result.end());
        return result;
    }
};

TEST(WorkspaceCapture, SimultaneousChangesCountOnlyMovesBeyondThreePoints) {
    struct Case {
        const char* name;
        double shift;
        bool addWindow;
        std::int64_t expected;
    };
    const std::vector<Case> cases{
        {"3.0 points is no change", 3.0, false, 0},
        // Window-server bounds are whole points.
        {"4 points is one", 4, false, 1},
        {"a window first seen now is not counted", 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, since a capture left from the last case would count as the
        // previous one.
        CaptureFactoryWorld world;
        EXPECT_EQ(world.broad().simultaneousGeometryChanges, 0) << "the first capture has nothing to compare with";
        world.world().moveWindow(world.window("Inbox"), Rect(c.shift, 30, 600, 400));
        // Outbox is in the second capture alone, so it has no earlier bounds to be measured
        // against.
        if (c.addWindow) world.world().openWindow({.pid = world.mail(), .title = "Outbox", .frame = Rect(300, 300, 400, 300)});
        EXPECT_EQ(world.broad().simultaneousGeometryChanges, c.expected);
    }
}

// Each capture compares with the one just before it, however often the
// screen stays as it is in between.
TEST(WorkspaceCapture, SimultaneousChangesCountFromThePreviousCaptureThroughUnchangedOnes) {
    CaptureFactoryWorld world;
    const auto moveInbox = [&](double x) { world.world().moveWindow(world.window("Inbox"), Rect(x, 30, 600, 400)); };
    EXPECT_EQ(world.broad().simultaneousGeometryChanges, 0);
    moveInbox(10);
    EXPECT_EQ(world.broad().simultaneousGeometryChanges, 1);
    EXPECT_EQ(world.broad().simultaneousGeometryChanges, 0) << "nothing moved since";
    EXPECT_EQ(world.broad().simultaneousGeometryChanges, 0);
    // Inbox goes from 10 back to 0, where the first capture saw it; measured against that first
    // capture the count would be 0 and not 1.
    moveInbox(0);
    EXPECT_EQ(world.broad().simultaneousGeometryChanges, 1) << "the move back counts";
    // Shopping moves 10 points down and Inbox 10 points across: a change in either coordinate
    // counts.
    world.world().moveWindow(world.window("Shopping"), Rect(100, 460, 500, 400));
    moveInbox(10);
    EXPECT_EQ(world.broad().simultaneousGeometryChanges, 2);
}

TEST(WorkspaceCapture, ADeadElementIsLeftOutButKeepsItsVerdict) {
    CaptureFactoryWorld world;
    world.world().focusWindow(world.window("Inbox"));
    // Only the pid call on the Drafts element fails, with the error for an element that no longer
    // exists.
    world.world().injectWindowFault(world.window("Drafts"), SimAXFault{.call = AXCall::pid, .error = AXError::invalidUIElement});
    const auto capture = world.broad();
    EXPECT_EQ(world.titles(capture), (std::vector<std::string>{"Inbox", "Shopping"}));
    // The dead window is missing from visibleWindows, yet its tracking ID must still map to
    // invalid, so a reader of the capture can tell it from a window that was not looked at.
    const auto invalid = std::count_if(capture.livenessByTrackingID.begin(), capture.livenessByTrackingID.end(),
                                       [](const auto& entry) { return entry.second == WindowLiveness::invalid; });
    EXPECT_EQ(invalid, 1);
    EXPECT_EQ(capture.diagnostics.visibleAXWindowCount, 2);
    EXPECT_EQ(capture.diagnostics.enumeratedPIDCount, 2);
    EXPECT_EQ(capture.diagnostics.captureScope, "broad");
    // A broad capture starts from no hint; the candidate captures tested further down do name
    // their evidence.
    EXPECT_EQ(capture.diagnostics.routingHintEvidence, std::nullopt);
}

TEST(WorkspaceCapture, OneElementBehindTwoRecordsIsReadOnce) {
    CaptureFactoryWorld world;
    // Recorded before the capture, so the capture meets Inbox twice: in the tracked list and among
    // the desktop's windows.
    const auto tracked = world.record(world.window("Inbox"));
    ASSERT_TRUE(tracked);
    const auto capture = world.broad({tracked});
    const auto visibleInbox = std::find_if(capture.visibleWindows.begin(), capture.visibleWindows.end(),
                                           [](const auto& window) { return window->title() == "Inbox"; });
    ASSERT_NE(visibleInbox, capture.visibleWindows.end());
    // Without two different IDs the equalities below would compare a record with itself.
    ASSERT_NE((*visibleInbox)->trackingID(), tracked->trackingID()) << "two records of one element";
    // Four records, the tracked one and three visible, stand for three elements, so there are 3
    // reads and not 4.
    EXPECT_EQ(capture.diagnostics.frameReadCount, 3);
    EXPECT_EQ(capture.diagnostics.manageabilityReadCount, 3);
    EXPECT_EQ(capture.frame(*tracked), capture.frame(**visibleInbox));
    // Two empty frames would also have passed the comparison before this.
    ASSERT_TRUE(capture.frame(*tracked));
    EXPECT_EQ(capture.baseManageability(*tracked), capture.baseManageability(**visibleInbox));
    EXPECT_EQ(capture.livenessByTrackingID.at(tracked->trackingID()), WindowLiveness::valid);
    EXPECT_EQ(capture.focusedWindow, *visibleInbox) << "the focused window is the visible record of its element";
}

AutomaticCandidateCaptureRequest pidRequest(ProcessID pid) {
    AutomaticCandidateCaptureRequest request;
    request.pid = pid;
    return request;
}

TEST(WorkspaceCapture, CandidateScopesAndTheirFallbacks) {
    struct Case {
        const char* name;
        std::function<AutomaticCandidateCaptureRequest(CaptureFactoryWorld&)> request;
        std::string scope;
        std::optional<std::string> fallback;
        std::int64_t scopedRows;
        // Unset for the process-only request that succeeds; false in both fallback rows, where no
        // hint was given either, and for a hint that matches no window.
        std::optional<bool> matched;
        std::string evidence;
    };
    const std::vector<Case> cases{
        {"a process without rows falls back", [](auto&) { return pidRequest(4242); }, "candidate-pid",
         "candidateSnapshotsMissing", 0, false, "pidOnly"},
        {"an invalid request falls back", [](auto&) { return pidRequest(0); }, "candidate-pid",
         "invalidCandidateRequest", 0, false, "pidOnly"},
        {"a process-only request reads candidate-pid", [](auto& w) { return pidRequest(w.mail()); },
         "candidate-pid", std::nullopt, 2, std::nullopt, "pidOnly"},
        {"a hinted address reads candidate-exact and tells an unmatched hint",
         [](auto& w) {
             auto request = pidRequest(w.mail());
             // The pid is Mail's but the window number fits none of its windows. The capture still
             // takes both Mail rows and does not fall back: a hint that misses is merely reported.
             request.hintedAddress = WindowServerAddress{w.mail(), 987'654};
             request.hintedNativeIdentity = NativeWindowIdentity{{w.mail(), Date{1}}, 987'654};
             return request;
         },
         "candidate-exact", std::nullopt, 2, false, "axWindowNumber"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureFactoryWorld world;
        const auto capture = world.factory->captureCandidate(world.event(), c.request(world), {});
        EXPECT_EQ(capture.diagnostics.captureScope, c.scope);
        EXPECT_EQ(capture.diagnostics.fallbackReason, c.fallback);
        EXPECT_EQ(capture.diagnostics.scopedSnapshotCount, c.scopedRows);
        EXPECT_EQ(capture.diagnostics.routingHintMatched, c.matched);
        EXPECT_EQ(capture.diagnostics.routingHintEvidence, c.evidence);
        // A fallback is an empty candidate capture here, not one widened to the whole desktop.
        EXPECT_FALSE(capture.scope.isBroad());
        if (!c.fallback) {
            EXPECT_EQ(world.titles(capture), (std::vector<std::string>{"Drafts", "Inbox"}));
            EXPECT_EQ(capture.identityResolution.cohorts.size(), 1u);
        } else {
            EXPECT_TRUE(capture.visibleWindows.empty());
        }
    }
}

// A factory over the same desktop that reads a shared list the test hands
// out: the same object until the test reads the window server again, as the
// window server's own list stays one object until something on it changes.
struct SharingFactory {
    // The shared provider looks up listed through this when called, so the object must stay at its
    // address; until readList() has run it hands out null.
    explicit SharingFactory(CaptureFactoryWorld& world)
        : world(world),
          factory(AutomaticObservationFactory::Collaborators{
              .controller = *world.controller,
              .accessibility = *world.accessibility,
              .snapshotsProvider = [&world] { return DebugWindows::snapshots(*world.windowServer); },
              .frontmostApplication = [&world] { return world.world().frontmostPID(); },
              .clock = world.runtime.clock(),
              .currentPID = world.platform.processServices->currentProcessID(),
              .sharedSnapshotsProvider = [this] { return listed; },
          }) {}

    // Makes a new list object even when the rows are equal, which is what separates a list read
    // again from the same list kept.
    void readList() { listed = std::make_shared<const std::vector<DebugWindowSnapshot>>(DebugWindows::snapshots(*world.windowServer)); }

    CaptureFactoryWorld& world;
    AutomaticObservationFactory::SharedSnapshots listed;
    AutomaticObservationFactory factory;
};

// Against a factory that copies the list for every capture, step by step:
// a list read again after every change, and sometimes the same list kept.
TEST(WorkspaceCapture, CandidateCapturesOfASharedListCountWhatCopiedListsCount) {
    struct Step {
        const char* name;
        std::function<void(CaptureFactoryWorld&)> change;
        bool readsList;
        bool broad;
        std::int64_t expected;
        // Whether the shared factory compares rows: not for the list it recorded last.
        bool compares;
    };
    const auto moveInbox = [](double x) {
        return [x](CaptureFactoryWorld& w) { w.world().moveWindow(w.window("Inbox"), Rect(x, 30, 600, 400)); };
    };
    const auto nothing = [](CaptureFactoryWorld&) {};
    // Positions carry over from step to step: Inbox goes 0, 4, 0, 10, 13. The last move is 3
    // points and so counts 0, while Shopping's move from 450 to 470 counts 1 and the new Outbox
    // nothing.
    const std::vector<Step> steps{
        {"the first capture", nothing, true, false, 0, true},
        {"the same list again", nothing, false, false, 0, false},
        {"Inbox moved 4 points", moveInbox(4), true, false, 1, true},
        {"that list once more", nothing, false, false, 0, false},
        {"a list read again with nothing moved", nothing, true, false, 0, true},
        {"Inbox moved back", moveInbox(0), true, false, 1, true},
        {"a broad capture after another move", moveInbox(10), true, true, 1, true},
        {"a list a broad capture recorded from a copy", nothing, false, false, 0, true},
        {"a window opened and Shopping moved",
         [](CaptureFactoryWorld& w) {
             w.world().openWindow({.pid = w.mail(), .title = "Outbox", .frame = Rect(300, 300, 400, 300)});
             w.world().moveWindow(w.window("Shopping"), Rect(100, 470, 500, 400));
         },
         true, false, 1, true},
        {"3 points is no move", moveInbox(13), true, false, 0, true},
        {"and that list again", nothing, false, false, 0, false},
    };
    CaptureFactoryWorld world;
    SharingFactory sharing(world);
    // Running total of expected comparisons. A candidate capture skips comparing when handed the
    // very list object it recorded last; after a broad capture it has to compare, since the broad
    // one recorded a copy. Eight of the eleven steps add one.
    std::uint64_t comparisons = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(world);
        // After the change and before either capture, or the shared list would still show the
        // desktop before the step.
        if (step.readsList) sharing.readList();
        // Both factories take the same captures in the same order, since each measures against its
        // own previous one.
        const auto copied = step.broad ? world.broad() : world.factory->captureCandidate(world.event(), pidRequest(world.mail()), {});
        const auto shared = step.broad ? sharing.factory.captureBroad(world.event(), {})
                                       : sharing.factory.captureCandidate(world.event(), pidRequest(world.mail()), {});
        EXPECT_EQ(shared.simultaneousGeometryChanges, copied.simultaneousGeometryChanges);
        EXPECT_EQ(shared.simultaneousGeometryChanges, step.expected);
        EXPECT_EQ(shared.diagnostics.fullSnapshotCount, copied.diagnostics.fullSnapshotCount);
        EXPECT_EQ(shared.snapshots, copied.snapshots);
        EXPECT_EQ(world.titles(shared), world.titles(copied));
        if (step.compares) ++comparisons;
        EXPECT_EQ(sharing.factory.windowServerRowComparisons(), comparisons);
    }
}

}  // namespace
}  // namespace corvane
