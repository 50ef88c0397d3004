/*
 * Drives WindowIdentityReconciler against fakes and checks which window wrappers it drops, which
 * window numbers it binds and what it reports. ReconcilerWorld wires the reconciler to a profile
 * with WorkAreas 1 and 2, a recording coordinator and a recording log, and reconcilerWindow turns
 * a small spec into a wrapper. A cleanup test stacks wrappers first, runs the pass, then reads the
 * result back from the same world. The resolution and capture tests pass snapshot rows in
 * directly, so their outcome rests on the window, the rows, the frame and the canonicalIdentity
 * switch, which selects between two sets of matching rules.
 */
#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"

#include <gtest/gtest.h>

#include <map>
#include <unordered_map>
#include <string>
#include <vector>

#include "CorvaneCore/identity/BoundRowIndex.hpp"
#include "CorvaneCore/identity/IdentityTestSupport.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"
#include "Support/retirement/RecordingWindowRetirementCoordinator.hpp"
#include "Support/system/FakeAccessibility.hpp"
#include "Support/system/FakeApplications.hpp"

namespace corvane {
namespace {

using testing::Numbers;
using testing::row;
using testing::trackingIDNumber;
using Evidence = CGWindowBindingEvidence;
using Confidence = WindowIdentityConfidence;

// Has to equal the process id that row() fills in by default. If the two differed, rows built
// without a pid would belong to another process and the resolution tests would find no match.
constexpr std::int32_t kReconcilerPID = 100;
// Two wrappers count as the same run of the process unless a spec overrides this date. The
// relaunch case sets 2000 against this 1000.
const Date kReconcilerLaunch{1000};

struct ReconcilerSpec {
    std::uint32_t number = 1;
    // Falls back to number, so windows with different numbers have different elements. Two specs
    // that name the same element are two wrappers of it: numbers 1 and 2 with element 77 share
    // one, and so do number 1 by default and number 2 with element 1.
    std::optional<std::uint64_t> element{};
    // Empty means that the start of the process is unknown. The tests then expect no process
    // identity and no match by window number.
    std::optional<Date> launch = kReconcilerLaunch;
    std::optional<std::int64_t> windowID{};
    // Qualifies windowID and decides how firmly the number holds. With canonical identity off, a
    // number from axWindowNumber stays even if no row lists it, while one from uniqueFrame may be
    // replaced by a new frame match.
    Evidence evidence = Evidence::axWindowNumber;
    std::string title = "Inbox";
    // Gives the wrapper a recorded pair of differing numbers, 40 and 41. In these tests such a
    // wrapper is neither dropped as a duplicate nor bound to a row.
    bool mismatch = false;
};

// The tracking ID comes from number alone, which lets tests read results back as plain numbers. It
// is independent of the element, so two wrappers can share an element and still be told apart
// afterwards.
std::shared_ptr<ManagedWindow> reconcilerWindow(const ReconcilerSpec& spec) {
    return ManagedWindow::make({
        .element = AXElement::uiObject(kReconcilerPID, spec.element.value_or(spec.number)),
        .appElement = AXElement::application(kReconcilerPID),
        .pid = kReconcilerPID,
        .appName = "Mail",
        .title = spec.title,
        .windowID = spec.windowID,
        .windowIDEvidence = spec.evidence,
        .processLaunchDate = spec.launch,
        .trackingID = trackingIDNumber(spec.number),
        .identityMismatch = spec.mismatch ? std::optional(CGWindowIdentityMismatch{40, 41}) : std::nullopt,
    });
}

// Answers from a map keyed by element, and an element without an entry has no frame. A test must
// therefore enter the frame under the wrapper's own element() before it runs a capture.
class FakeFrames final : public WindowFrameAccessing {
public:
    std::unordered_map<AXElement, Rect> frames;
    std::optional<Rect> frame(const AXElement& element) override {
        const auto found = frames.find(element);
        if (found == frames.end()) return std::nullopt;
        return found->second;
    }
    std::optional<bool> isZoomed(const AXElement&) override { return false; }
};

// Members are initialised in the order they are declared, and some are built from earlier ones:
// log takes clock, systemLog and sessionHealth, readers takes accessibility and applications.
// Moving one of these above its sources would hand it objects that are not constructed yet.
// reconciler is optional because it is built in the constructor body, once it is settled whether
// there is a registry.
struct ReconcilerWorld {
    explicit ReconcilerWorld(bool canonicalIdentity = true, bool enforce = false, bool withRegistry = true) {
        testing::shape(*profile, testing::halves());
        // Must come before the emplace below, because the store and the reconciler are both given
        // this pointer there and would otherwise receive the live registry.
        if (!withRegistry) registry.reset();
        reconciler.emplace(readers, std::make_shared<WorkspaceStateStore>(registry, enforce, log), registry, canonicalIdentity, coordinator, log);
    }

    DesktopLayer& active() { return *profile->activeLayer(); }
    // The active layer ID is kept, so windows put into the new layer belong to the profile but not
    // to the active layer. The installed list is exactly the front layer and this one, so a second
    // call would not keep the hidden layer of the first.
    std::shared_ptr<DesktopLayer> addHiddenLayer() {
        auto hidden = profile->makeLayer("Hidden", active());
        profile->installLayers({profile->layers().front(), hidden}, profile->activeLayerID());
        return hidden;
    }
    // Replaces the whole stack of one WorkArea and then sets its focus. Leaving out focused clears
    // the focus, it does not keep an earlier one. The order of the list is the stack order that
    // the cleanup scans.
    void stack(DesktopLayer& layer, std::int64_t workAreaID, std::vector<std::shared_ptr<ManagedWindow>> windows,
               std::optional<std::uint32_t> focused = std::nullopt) {
        // This is the runtime registry of the layer. It hides the member of the same name, which
        // is the canonical registry.
        const auto registry = layer.runtimeWindowRegistry();
        registry->replaceStack(windows, 0, std::nullopt, workAreaID, layer.profileID());
        registry->setFocusedTrackingID(focused ? std::optional(trackingIDNumber(*focused)) : std::nullopt, workAreaID);
    }
    void unassigned(std::vector<std::shared_ptr<ManagedWindow>> windows) { active().runtimeWindowRegistry()->replaceUnassigned(windows); }

    // Returns how many wrappers were dropped. captured is not cleared here, so it grows over
    // repeated calls, and it keeps the wrappers it holds alive.
    int deduplicate() {
        return reconciler->deduplicateTrackedWindows(profile, false, [this](const std::shared_ptr<ManagedWindow>& w) { captured.push_back(w); });
    }
    // Looks at the active layer only. A wrapper that survives in the hidden layer does not show
    // up, so a case can rightly expect both lists to be empty.
    Numbers stackNumbers(std::int64_t workAreaID) { return testing::stackOf(active(), workAreaID); }
    Numbers unassignedNumbers() { return testing::numbersOf(active().unassignedWindows()); }
    std::optional<Uuid> focused(std::int64_t workAreaID) { return active().runtimeWindowRegistry()->focusedTrackingID(workAreaID); }

    TestClock clock{50};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{clock, systemLog, sessionHealth};
    testing::FakeAccessibility accessibility;
    testing::FakeApplicationWorkspace applications;
    AccessibilityWindowReaders readers{accessibility, applications};
    // This time differs from the 50 of the clock, so a test can tell which of the two a reported
    // time came from.
    testing::RecordingWindowRetirementCoordinator coordinator{7.5};
    std::shared_ptr<CanonicalWindowRegistry> registry = std::make_shared<CanonicalWindowRegistry>();
    std::shared_ptr<DesktopProfile> profile = testing::makeProfile();
    std::optional<WindowIdentityReconciler> reconciler;
    std::vector<std::shared_ptr<ManagedWindow>> captured;
};

// When two wrappers stand for one window, the one scanned first stays. The cases fix the order:
// the hidden layer before the active one, lower WorkArea numbers first, then the position in the
// stack, and unassigned windows last. The last three cases drop nothing, because the wrappers do
// not count as the same window.
TEST(DuplicateCleanup, SurvivorshipFollowsScanOrder) {
    struct Case {
        const char* name;
        std::function<void(ReconcilerWorld&)> arrange;
        // Counts removals in the whole profile, while the three lists after it show only what is
        // left in the active layer.
        int dropped;
        Numbers first;
        Numbers second;
        Numbers unassigned;
    };
    const std::vector<Case> cases{
        {"two wrappers of one element: the lower WorkArea wins",
         [](ReconcilerWorld& w) {
             // WorkArea 2 is filled before WorkArea 1, so a rule based on insertion order would
             // keep window 2. Window 1 stays because its WorkArea has the lower number.
             w.stack(w.active(), 2, {reconcilerWindow({.number = 2, .element = 77})});
             w.stack(w.active(), 1, {reconcilerWindow({.number = 1, .element = 77})});
         },
         1, {1}, {}, {}},
        {"an earlier stack position wins",
         [](ReconcilerWorld& w) { w.stack(w.active(), 1, {reconcilerWindow({.number = 3}), reconcilerWindow({.number = 1, .element = 9}), reconcilerWindow({.number = 2, .element = 9})}); },
         1, {3, 1}, {}, {}},
        {"a hidden layer's window wins over the active layer's",
         [](ReconcilerWorld& w) {
             const auto hidden = w.addHiddenLayer();
             // The elements differ here, 5 and 60, so the match comes from number 40 within the
             // same run of the process. With window 6 dropped, the active layer has nothing left
             // to show.
             w.stack(*hidden, 1, {reconcilerWindow({.number = 5, .windowID = 40})});
             w.stack(w.active(), 2, {reconcilerWindow({.number = 6, .element = 60, .windowID = 40})});
         },
         1, {}, {}, {}},
        {"a stacked window wins over an unassigned one",
         [](ReconcilerWorld& w) {
             w.unassigned({reconcilerWindow({.number = 2, .element = 9}), reconcilerWindow({.number = 3})});
             // Window 2 gives way to this one because both have element 9. Window 3 has an element
             // of its own and stays unassigned.
             w.stack(w.active(), 2, {reconcilerWindow({.number = 1, .element = 9})});
         },
         1, {}, {1}, {3}},
        {"a relaunched application is never a duplicate",
         [](ReconcilerWorld& w) {
             w.stack(w.active(), 1, {reconcilerWindow({.number = 1, .element = 9, .windowID = 40})});
             // Element 9 and number 40 both equal those of window 1. The launch date alone, 2000
             // against 1000, keeps the two apart, since a process id can be used again by a later
             // process.
             w.stack(w.active(), 2, {reconcilerWindow({.number = 2, .element = 9, .launch = Date{2000}, .windowID = 40})});
         },
         0, {1}, {2}, {}},
        {"unknown launch dates never match by window number",
         [](ReconcilerWorld& w) {
             // The elements are 1 and 2, so number 40 is all that could join this pair. Two empty
             // launch dates do not count as equal, otherwise windows from different runs of a
             // process could be merged.
             w.stack(w.active(), 1, {reconcilerWindow({.number = 1, .launch = std::nullopt, .windowID = 40})});
             w.stack(w.active(), 2, {reconcilerWindow({.number = 2, .launch = std::nullopt, .windowID = 40})});
         },
         0, {1}, {2}, {}},
        {"a wrapper with a recorded mismatch survives",
         [](ReconcilerWorld& w) {
             w.stack(w.active(), 1, {reconcilerWindow({.number = 1, .element = 9})});
             // The shared element 9 would make this wrapper the duplicate, as in the first case.
             // The recorded mismatch is what keeps it.
             w.stack(w.active(), 2, {reconcilerWindow({.number = 2, .element = 9, .mismatch = true})});
         },
         0, {1}, {2}, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case needs a world of its own, because a pass changes the stacks it works on.
        ReconcilerWorld world;
        testCase.arrange(world);
        EXPECT_EQ(world.deduplicate(), testCase.dropped);
        EXPECT_EQ(world.stackNumbers(1), testCase.first);
        EXPECT_EQ(world.stackNumbers(2), testCase.second);
        EXPECT_EQ(world.unassignedNumbers(), testCase.unassigned);
    }
}

// WorkArea 2 is filled first, yet the callback sees 1, 2, 3, that is by WorkArea number and then
// by stack position. The unassigned window 4 is not passed to it.
TEST(DuplicateCleanup, CapturesTheIdentityOfEveryStackedWindowInOrder) {
    ReconcilerWorld world;
    world.stack(world.active(), 2, {reconcilerWindow({.number = 3})});
    world.stack(world.active(), 1, {reconcilerWindow({.number = 1}), reconcilerWindow({.number = 2})});
    world.unassigned({reconcilerWindow({.number = 4})});
    world.deduplicate();
    EXPECT_EQ(testing::numbersOf(world.captured), (Numbers{1, 2, 3}));
}

// Focus is handed on only if the focused wrapper itself is dropped and its survivor sits in the
// same WorkArea.
TEST(DuplicateCleanup, FocusIsNeverInventedAndFollowsTheSurvivingWrapper) {
    struct Case {
        const char* name;
        std::function<void(ReconcilerWorld&)> arrange;
        std::optional<std::uint32_t> first;
        std::optional<std::uint32_t> second;
    };
    const std::vector<Case> cases{
        {"a WorkArea without focus stays without",
         [](ReconcilerWorld& w) { w.stack(w.active(), 1, {reconcilerWindow({.number = 1}), reconcilerWindow({.number = 2})}); }, std::nullopt, std::nullopt},
        {"a focused window that stays keeps the focus",
         [](ReconcilerWorld& w) { w.stack(w.active(), 1, {reconcilerWindow({.number = 1}), reconcilerWindow({.number = 2})}, 2); }, 2, std::nullopt},
        {"a dropped focused wrapper hands the focus to its survivor",
         [](ReconcilerWorld& w) {
             // Window 2 is focused and shares element 9 with the earlier window 1, so it is
             // dropped. The focus goes to 1, not to 3, which is first in the stack.
             w.stack(w.active(), 1, {reconcilerWindow({.number = 3}), reconcilerWindow({.number = 1, .element = 9}), reconcilerWindow({.number = 2, .element = 9})}, 2);
         },
         1, std::nullopt},
        {"a survivor in another WorkArea takes no focus there",
         [](ReconcilerWorld& w) {
             w.stack(w.active(), 1, {reconcilerWindow({.number = 1, .element = 9})});
             // Window 2 loses to window 1 in WorkArea 1. WorkArea 2 ends without focus although
             // window 3 is still there, and WorkArea 1 had no focus and is given none.
             w.stack(w.active(), 2, {reconcilerWindow({.number = 2, .element = 9}), reconcilerWindow({.number = 3})}, 2);
         },
         std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ReconcilerWorld world;
        testCase.arrange(world);
        world.deduplicate();
        EXPECT_EQ(world.focused(1), testCase.first ? std::optional(trackingIDNumber(*testCase.first)) : std::nullopt);
        EXPECT_EQ(world.focused(2), testCase.second ? std::optional(trackingIDNumber(*testCase.second)) : std::nullopt);
    }
}

// An enforcing store without a canonical registry refuses the commit. The reconciler must then
// return 0 and leave both wrappers stacked, so that the count agrees with what the stacks show.
TEST(DuplicateCleanup, AFailedCommitIsLoggedAndReportsNothingRemoved) {
    ReconcilerWorld world(true, /*enforce=*/true, /*withRegistry=*/false);
    world.stack(world.active(), 1, {reconcilerWindow({.number = 1, .element = 9}), reconcilerWindow({.number = 2, .element = 9})});
    EXPECT_EQ(world.deduplicate(), 0);
    EXPECT_EQ(world.stackNumbers(1), (Numbers{1, 2}));
    const auto messages = world.systemLog.messages("desktop");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "[identity] Duplicate cleanup projection failed: invariantViolation([canonical-registry-unavailable])");
}

// The observations have to be taken before the cleanup. Window 2 is dropped as a duplicate of
// window 1, yet it is among the four reported; taken afterwards, the report would lack it.
TEST(TrackedWindowReconciliation, ReportsEveryRuntimeWindowsLivenessBeforeTheCleanup) {
    ReconcilerWorld world;
    const auto hidden = world.addHiddenLayer();
    const auto alive = reconcilerWindow({.number = 1, .windowID = 40});
    // The role is what makes this element count as valid. The element of window 3 gets no role and
    // is reported as invalid.
    world.accessibility.setAttribute(alive->element(), "AXRole", PlistValue("AXWindow"));
    // Window 2 points at element 1, which belongs to window 1. It is therefore valid through the
    // same role and also a duplicate, and that one drop is the 1 returned below.
    world.stack(world.active(), 2, {alive, reconcilerWindow({.number = 2, .element = 1})});
    world.unassigned({reconcilerWindow({.number = 3, .launch = std::nullopt})});
    world.stack(*hidden, 1, {reconcilerWindow({.number = 4})});

    EXPECT_EQ(world.reconciler->reconcileTrackedWindows(world.profile, false, [](const auto&) {}), 1);

    ASSERT_EQ(world.coordinator.calls().size(), 1u);
    const auto& call = world.coordinator.calls().front();
    EXPECT_EQ(call.captureHealth, WindowRetirementCaptureHealth::partial);
    EXPECT_EQ(call.captureSignature, std::nullopt);
    EXPECT_EQ(call.eventKind, WorkspaceEventKind::timer);
    EXPECT_EQ(call.now, 7.5);
    std::map<std::uint32_t, WindowRetirementObservation> byNumber;
    // Keying by number frees the checks from the order of the observations. Entries with the same
    // number would merge, so the size checked next counts distinct windows.
    for (const auto& observation : call.observations) byNumber[testing::numberOf(observation.trackingID)] = observation;
    ASSERT_EQ(byNumber.size(), 4u);
    const std::string profileID = world.profile->nativeSpaceID();
    // Window 1 has both a number and a launch date, so it carries a native window identity besides
    // the process identity. The 2 is its WorkArea.
    EXPECT_EQ(byNumber[1], (WindowRetirementObservation{trackingIDNumber(1), NativeWindowIdentity{{kReconcilerPID, kReconcilerLaunch}, 40}, ProcessInstanceIdentity{kReconcilerPID, kReconcilerLaunch},
                                                        profileID, 2, WindowLiveness::valid}));
    EXPECT_EQ(byNumber[2].liveness, WindowLiveness::valid);
    // A process identity needs the launch date as well as the process id, so window 3 has none. It
    // has no WorkArea because it is unassigned.
    EXPECT_EQ(byNumber[3].processIdentity, std::nullopt);
    EXPECT_EQ(byNumber[3].workAreaID, std::nullopt);
    EXPECT_EQ(byNumber[3].liveness, WindowLiveness::invalid);
    // Windows of the hidden layer are observed too, with the WorkArea of their own stack.
    EXPECT_EQ(byNumber[4].workAreaID, 1);
    EXPECT_EQ(world.stackNumbers(2), Numbers{1});
}

// An empty profile must still reach the coordinator once, with an empty list. An early return on
// no windows would break this.
TEST(TrackedWindowReconciliation, AProfileWithoutWindowsIsStillObservedAndCommitted) {
    ReconcilerWorld world;
    EXPECT_EQ(world.reconciler->reconcileTrackedWindows(world.profile, true, [](const auto&) {}), 0);
    ASSERT_EQ(world.coordinator.calls().size(), 1u);
    EXPECT_TRUE(world.coordinator.calls().front().observations.empty());
}

// With canonical identity off the reconciler works through a chain, and the step that settles on a
// row sets the confidence. A listed direct number is exact, a listed frame-matched number or a
// fitting frame is strong, a title is medium, and being the only row of the process is weak.
TEST(VisibleSnapshotResolution, WithoutCanonicalIdentityStoredEvidenceThenFrameThenTitleThenTheOnlyRow) {
    struct Case {
        const char* name;
        ReconcilerSpec spec;
        std::optional<Rect> frame;
        std::vector<DebugWindowSnapshot> rows;
        std::optional<std::int64_t> windowID;
        // Cases that expect no row leave this at its default, because it is compared only when
        // there is a resolution.
        Confidence confidence = Confidence::none;
    };
    // A direct number that is not listed ends the search: 13 finds nothing although the frame fits
    // row 12. A frame-matched 13 does go on, and a frame at x 118 against 100, 18 points off,
    // still gives row 12. Empty titles and missing frames in later cases leave only the count of
    // rows to decide, and rows of another process or layer are not counted. A recorded mismatch
    // blocks even a listed number.
    const std::vector<Case> cases{
        {"a direct binding", {.windowID = 12}, std::nullopt, {row({.windowID = 11}), row({.windowID = 12})}, 12, Confidence::exact},
        {"a frame-matched binding", {.windowID = 12, .evidence = Evidence::uniqueFrame}, std::nullopt, {row({.windowID = 12})}, 12, Confidence::strong},
        {"a direct binding that is not listed", {.windowID = 13}, Rect(100, 100, 800, 600), {row({.windowID = 12})}, std::nullopt},
        {"a stale frame-matched binding falls back to the frame",
         {.windowID = 13, .evidence = Evidence::uniqueFrame},
         Rect(118, 100, 800, 600),
         {row({.windowID = 12}), row({.windowID = 14, .bounds = Rect(0, 0, 10, 10)})},
         12,
         Confidence::strong},
        {"two rows at the frame, one with the title",
         {.title = "Inbox"},
         Rect(100, 100, 800, 600),
         {row({.windowID = 12, .name = "Drafts"}), row({.windowID = 14})},
         14,
         Confidence::medium},
        {"the only row of the process", {.title = ""}, std::nullopt, {row({.windowID = 12, .name = "Drafts"}), row({.windowID = 5, .pid = 7})}, 12,
         Confidence::weak},
        {"rows of another layer do not count", {.title = ""}, std::nullopt, {row({.windowID = 12}), row({.windowID = 13, .layer = 3})}, 12,
         Confidence::weak},
        {"two rows and nothing to tell them apart", {.title = ""}, std::nullopt, {row({.windowID = 12}), row({.windowID = 13})}, std::nullopt},
        {"a recorded mismatch", {.windowID = 12, .mismatch = true}, std::nullopt, {row({.windowID = 12})}, std::nullopt},
    };
    ReconcilerWorld world(/*canonicalIdentity=*/false);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto resolution = world.reconciler->visibleSnapshotResolution(reconcilerWindow(testCase.spec), testCase.rows, testCase.frame);
        EXPECT_EQ(resolution ? std::optional(resolution->snapshot.windowID) : std::nullopt, testCase.windowID);
        if (resolution) {
            EXPECT_EQ(resolution->confidence, testCase.confidence);
        }
    }
}

TEST(VisibleSnapshotResolution, WithCanonicalIdentityTheEngineDecides) {
    ReconcilerWorld world;
    const std::vector<DebugWindowSnapshot> rows{row({.windowID = 12}), row({.windowID = 14, .bounds = Rect(0, 0, 10, 10)})};

    auto resolution = world.reconciler->visibleSnapshotResolution(reconcilerWindow({.windowID = 14}), rows, std::nullopt);
    ASSERT_TRUE(resolution);
    EXPECT_EQ(resolution->snapshot.windowID, 14);
    EXPECT_EQ(resolution->confidence, Confidence::exact);

    // This window has no number, so only the frame can bind it. At x 105 against 100 it is 5
    // points off row 12 and far from row 14, which gives strong and not exact.
    resolution = world.reconciler->visibleSnapshotResolution(reconcilerWindow({.number = 2}), rows, Rect(105, 100, 800, 600));
    ASSERT_TRUE(resolution);
    EXPECT_EQ(resolution->snapshot.windowID, 12);
    EXPECT_EQ(resolution->confidence, Confidence::strong);

    // Without a launch date the engine leaves the window provisional.
    EXPECT_FALSE(world.reconciler->visibleSnapshotResolution(reconcilerWindow({.number = 3, .launch = std::nullopt, .windowID = 14}), rows, std::nullopt));
    // The only row and the title do not count for the engine.
    EXPECT_FALSE(world.reconciler->visibleSnapshotResolution(reconcilerWindow({.number = 4}), {row({.windowID = 12})}, std::nullopt));
}

// A window bound by its own number is answered without a cohort
// resolution; the answer must stay the one the engine gives a lone window.
TEST(VisibleSnapshotResolution, AWindowBoundByItsOwnNumberGetsTheRowTheEngineGivesIt) {
    struct Case {
        std::string name;
        ReconcilerSpec spec;
        std::vector<DebugWindowSnapshot> rows;
        std::optional<std::int64_t> windowID;
    };
    // The number has to occur exactly once among the rows of the window's own process and layer.
    // Listed twice, it gives no row instead of the one in front, whereas the same number under
    // process 101 does not count as a second listing.
    const std::vector<Case> cases{
        {"its one row", {.windowID = 14}, {row({.windowID = 12}), row({.windowID = 14, .bounds = Rect(0, 0, 10, 10)})}, 14},
        {"a private number", {.windowID = 14, .evidence = Evidence::axPrivateDirect}, {row({.windowID = 14})}, 14},
        {"its number not listed", {.windowID = 15}, {row({.windowID = 14})}, std::nullopt},
        {"its number listed twice", {.windowID = 14}, {row({.windowID = 14}), row({.windowID = 14, .order = 1})}, std::nullopt},
        {"its number only in another layer", {.windowID = 14}, {row({.windowID = 14, .layer = 3})}, std::nullopt},
        {"its number only under another process", {.windowID = 14}, {row({.windowID = 14, .pid = 101})}, std::nullopt},
        {"its number under another process too", {.windowID = 14}, {row({.windowID = 14, .pid = 101}), row({.windowID = 14, .order = 1})}, 14},
        {"no launch date", {.launch = std::nullopt, .windowID = 14}, {row({.windowID = 14})}, std::nullopt},
    };
    ReconcilerWorld world;
    const WindowIdentityEngine engine{WindowIdentityGeometryPolicy::standard()};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto window = reconcilerWindow(testCase.spec);
        // The frame is far from the rows in the table, so a match can come only from the number. A
        // frame near a row could hide a failed number lookup behind a frame match.
        const auto resolution = world.reconciler->visibleSnapshotResolution(window, testCase.rows, Rect(500, 500, 10, 10));
        EXPECT_EQ(resolution ? std::optional(resolution->snapshot.windowID) : std::nullopt, testCase.windowID);
        if (resolution) EXPECT_EQ(resolution->confidence, Confidence::exact);
        // A caller asking it of many windows finds the row by an index of the rows.
        EXPECT_EQ(world.reconciler->visibleSnapshotResolution(window, testCase.rows, Rect(500, 500, 10, 10), BoundRowIndex(testCase.rows)), resolution);

        // The engine gets the window alone and without number witnesses, so the number it uses has
        // to come from the stored binding.
        const auto byEngine = engine.resolve({kReconcilerPID, {WindowIdentityCandidate{0, window, Rect(500, 500, 10, 10), std::nullopt, std::nullopt}},
                                              testCase.rows, {}});
        // An association that remains provisional is not a binding, so it counts the same as
        // having no association.
        const bool engineBinds = !byEngine.associations.empty() && byEngine.associations.front().action != WindowIdentityAction::remainProvisional;
        EXPECT_EQ(engineBinds, testCase.windowID.has_value());
        if (engineBinds) {
            // snapshotIndex refers to the rows passed to the engine, and at() throws on an index
            // out of range instead of reading past the end.
            EXPECT_EQ(testCase.rows.at(static_cast<std::size_t>(byEngine.associations.front().snapshotIndex)).windowID, testCase.windowID);
            EXPECT_EQ(byEngine.associations.front().confidence, Confidence::exact);
        }
    }
}

// Number 13 is not among the rows, so the binding is stale. The frame at x 115 is 15 points off
// row 12: with canonical identity off the wrapper is bound to 12, with it on the wrapper keeps 13.
TEST(IdentityCapture, AStaleFrameMatchedBindingIsRenewedOnlyWithoutCanonicalIdentity) {
    for (const bool canonical : {false, true}) {
        SCOPED_TRACE(canonical ? "canonical" : "legacy");
        ReconcilerWorld world(canonical);
        FakeFrames frames;
        const auto stale = reconcilerWindow({.number = 1, .windowID = 13, .evidence = Evidence::uniqueFrame});
        frames.frames[stale->element()] = Rect(115, 100, 800, 600);
        // The rows are handed over once. The returned callable is then run on one window at a time
        // and changes the binding of that wrapper in place.
        const auto capture = world.reconciler->identityCapture({row({.windowID = 12}), row({.windowID = 20, .bounds = Rect(0, 0, 10, 10)})}, frames);
        capture(stale);
        const CGWindowBinding expected{canonical ? 13 : 12, Evidence::uniqueFrame};
        EXPECT_EQ(stale->cgBinding(), expected);
    }
}

TEST(IdentityCapture, LeavesListedDirectAndMismatchedWindowsAlone) {
    ReconcilerWorld world(false);
    FakeFrames frames;
    const std::vector<DebugWindowSnapshot> rows{row({.windowID = 12})};
    const auto listed = reconcilerWindow({.number = 1, .windowID = 12, .evidence = Evidence::uniqueFrame});
    const auto direct = reconcilerWindow({.number = 2, .windowID = 13});
    const auto mismatched = reconcilerWindow({.number = 3, .mismatch = true});
    const auto unbound = reconcilerWindow({.number = 4});
    // All four sit exactly on row 12, so the frame would offer each of them that row. Only their
    // stored state differs, and that decides who takes it.
    for (const auto& w : {listed, direct, mismatched, unbound}) frames.frames[w->element()] = Rect(100, 100, 800, 600);
    const auto capture = world.reconciler->identityCapture(rows, frames);
    for (const auto& w : {listed, direct, mismatched, unbound}) capture(w);

    EXPECT_EQ(listed->cgBinding(), (CGWindowBinding{12, Evidence::uniqueFrame}));
    // A direct number outranks the frame, so 13 stays although no row lists it.
    EXPECT_EQ(direct->cgBinding(), (CGWindowBinding{13, Evidence::axWindowNumber}));
    EXPECT_EQ(mismatched->cgBinding(), std::nullopt);
    // listed and unbound now both hold number 12, so the capture gives out a number without regard
    // to other wrappers that hold it.
    EXPECT_EQ(unbound->cgBinding(), (CGWindowBinding{12, Evidence::uniqueFrame}));
}

}  // namespace
}  // namespace corvane
