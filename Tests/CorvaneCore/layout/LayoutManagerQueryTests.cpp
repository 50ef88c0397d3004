/*
 * Checks the questions LayoutManager answers about frames, windows and Desktops: which WorkArea a
 * frame belongs to, whether a window can be managed, whether two frames or processes count as the
 * same, and which window number a record may be bound to. The table tests run rows of inputs
 * through one call; the others build windows in a LayoutWorld, arrange the model with layout and
 * stack, and then ask the manager. Binding a number and promoting windows also change the model,
 * so those tests read the state afterwards. Where window snapshots are needed, they are taken
 * after the windows are open.
 */
#include <gtest/gtest.h>

#include "LayoutTestWorld.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/model/ModelTestSupport.hpp"
#include "CorvaneCore/model/WindowManageability.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "Support/menubar/FakeAppearanceSettingsStore.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "Support/enrollment/FakeEnrollmentLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"

namespace corvane {
namespace {

using testing::LayoutWorld;
using testing::makeWindow;
using testing::WindowSpec;

// Keeps the order of the definitions, which the cases below depend on: the first area wins when
// two overlap a frame equally.
std::vector<std::shared_ptr<WorkArea>> areas(std::initializer_list<WorkAreaDefinition> definitions) {
    std::vector<std::shared_ptr<WorkArea>> result;
    for (const auto& d : definitions) result.push_back(WorkArea::make(d.id, d.xRatio, d.yRatio, d.widthRatio, d.heightRatio));
    return result;
}

// The centre decides if exactly one area holds it. If none or several do, the largest overlap
// decides, and a frame that overlaps nothing belongs to no area. A centre on a right or bottom
// edge counts as outside, one on a top edge as inside.
TEST(LayoutManagerQueries, AFrameBelongsToTheWorkAreaHoldingItsCentreElseToTheOneItOverlapsMost) {
    struct Case {
        std::string name;
        int gap;
        std::vector<std::shared_ptr<WorkArea>> workAreas;
        Rect frame;
        std::optional<std::int64_t> expected;
    };
    const auto halves = [] { return areas({{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}); };
    // The frame from 445 to 545 shares 50 points with the left half (10 to 495) and 40 with the
    // right half (505 to 990), so 1 wins. The frame from 300 to 600 has its centre, 450, in both
    // overlapping areas, and 300 shared points against 200 give 1. The frame from 420 to 820 has
    // its centre, 620, in the second area only.
    const std::vector<Case> cases{
        {"centre inside the left half", 10, halves(), {100, 100, 200, 200}, 1},
        // Left half 10...495: a centre at 495 is outside it, and in the gap.
        {"a centre on the right edge is outside; the larger overlap decides", 10, halves(), {445, 100, 100, 100}, 1},
        // Rows 0...500 and 500...1000: the centre at 500 belongs to the lower
        // row only, although both overlap the frame equally.
        {"a centre on the bottom edge is outside", 0, areas({{1, 0, 0, 1, 0.5}, {2, 0, 0.5, 1, 0.5}}), {100, 450, 100, 100}, 2},
        // Equal overlaps, the centre in the gap: the first in the layout's order.
        {"equal largest overlaps give the first WorkArea", 10, halves(), {450, 100, 100, 100}, 1},
        {"equal largest overlaps follow the given order", 10, areas({{2, 0.5, 0, 0.5, 1}, {1, 0, 0, 0.5, 1}}), {450, 100, 100, 100}, 2},
        {"a full-screen frame over both halves", 10, halves(), {0, 0, 1000, 1000}, 1},
        {"a centre in two overlapping WorkAreas is decided by overlap", 0, areas({{1, 0, 0, 0.6, 1}, {2, 0.4, 0, 0.6, 1}}), {300, 0, 300, 100}, 1},
        {"a centre in only one of two overlapping WorkAreas", 0, areas({{1, 0, 0, 0.6, 1}, {2, 0.4, 0, 0.6, 1}}), {420, 0, 400, 100}, 2},
        {"no overlap at all", 0, halves(), {2000, 100, 100, 100}, std::nullopt},
    };
    LayoutWorld world;
    world.geometry->fixed = testing::squareDisplay("D");
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Set before the question, because areas are compared after their gap insets: with gap 10
        // the strip from 495 to 505 belongs to neither half.
        world.appearance->replace({.windowGap = testCase.gap});
        const auto found = world.manager->workArea(testCase.frame, testCase.workAreas, "D");
        // An empty result is turned into nullopt, so a missing area cannot be confused with an id.
        EXPECT_EQ(found ? std::optional(found->id()) : std::nullopt, testCase.expected);
    }
}

// A negative base verdict comes back with its own reason. For a manageable base the frame must be
// readable, the display geometry available and enough of the window on the display; the reason
// names what is lacking.
TEST(LayoutManagerQueries, ManagementEligibilityTellsWhyAWindowCannotBeManagedOnItsDisplay) {
    // Builds a window list row with the given bounds. Its owner defaults to pid 100, the same as
    // the cases' windows, so the row can stand for the tested window covering the display.
    const auto fullDisplayRow = [](double x, double y, double width, double height, std::int64_t pid = 100) {
        return DebugWindowSnapshot{.order = 0, .windowID = 5, .ownerPID = pid, .ownerName = "Mail", .name = "", .layer = 0,
                                   .bounds = {static_cast<std::int64_t>(x), static_cast<std::int64_t>(y), static_cast<std::int64_t>(width),
                                              static_cast<std::int64_t>(height)}};
    };
    struct Case {
        std::string name;
        std::int32_t pid = 100;
        std::optional<Rect> frame;
        std::vector<DebugWindowSnapshot> rows{};
        bool geometryUnavailable = false;
        // Both verdicts default to manageable, so a case spells out only what departs from that.
        WindowManageability base = {true, "manageable"};
        WindowManageability expected = {true, "manageable"};
    };
    // The window from -400 to 100 has 100 of its 500 points on the display, exactly a fifth, and
    // passes. The tiny one runs from 999.8 to 1000.3: two fifths of it is on the display, but that
    // is only 0.2 x 0.5 = 0.1 square points, so it is refused. The last case has the same frame
    // and row as the managed covering window; only the base verdict differs.
    const std::vector<Case> cases{
        {.name = "an unmanageable window stays as it was", .frame = Rect(0, 0, 10, 10), .base = {false, "role is AXSheet"},
         .expected = {false, "role is AXSheet"}},
        {.name = "no frame", .frame = std::nullopt, .expected = {false, "window has no readable AX frame"}},
        {.name = "an empty frame", .frame = Rect(10, 10, 0, 300), .expected = {false, "window has no readable AX frame"}},
        {.name = "no display geometry", .frame = Rect(10, 10, 300, 300), .geometryUnavailable = true,
         .expected = {false, "active display geometry is unavailable"}},
        {.name = "off the display", .frame = Rect(-500, 0, 400, 400), .expected = {false, "window is outside active display D"}},
        {.name = "a fifth on the display is enough", .frame = Rect(-400, 0, 500, 400)},
        {.name = "a tiny window is judged by its absolute overlap", .frame = Rect(999.8, 10, 0.5, 0.5),
         .expected = {false, "window is outside active display D"}},
        // Only a window in full screen is left out, which its base
        // manageability says; one that covers the display is tiled.
        {.name = "a window that covers the display is managed", .frame = Rect(0, 0, 1000, 1000), .rows = {fullDisplayRow(0, 0, 1000, 1000)}},
        {.name = "a maximised window a little short of the display is managed", .frame = Rect(0, 2, 1000, 998),
         .rows = {fullDisplayRow(0, 2, 1000, 998)}},
        {.name = "a window in full screen stays unmanaged", .frame = Rect(0, 0, 1000, 1000), .rows = {fullDisplayRow(0, 0, 1000, 1000)},
         .base = {false, "window is in native full screen"}, .expected = {false, "window is in native full screen"}},
    };
    LayoutWorld world;
    // The Desktop has to be on display D to go with the fixed geometry, and the refusal text names
    // that display.
    world.profile->setDisplayIdentifier("D");
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Geometry and its availability are set again for each case, so the case without geometry
        // does not affect those after it.
        world.geometry->fixed = testing::squareDisplay("D");
        world.geometry->unavailable = testCase.geometryUnavailable;
        const auto window = makeWindow(WindowSpec{.number = 1, .pid = testCase.pid});
        EXPECT_EQ(world.manager->managementEligibility(*window, *world.profile, testCase.rows, testCase.frame, testCase.base), testCase.expected);
    }
}

// The comparison goes by x, y, width and height, and a difference equal to the tolerance still
// passes. The first pair differs by 3 in all four and is accepted, although its right edges, 100
// and 106, lie 6 apart. A width of 104 is off by 4 and fails. NaN fails because no difference from
// it can be within a limit.
TEST(LayoutManagerQueries, FramesCompareEdgeByEdgeAndAcceptARememberedFittedFrame) {
    EXPECT_TRUE(LayoutManager::approximatelySameFrame({0, 0, 100, 100}, {3, -3, 103, 97}, 3));
    EXPECT_FALSE(LayoutManager::approximatelySameFrame({0, 0, 100, 100}, {0, 0, 104, 100}, 3));
    EXPECT_FALSE(LayoutManager::approximatelySameFrame({0, 0, 100, 100}, {0, 0, std::nan(""), 100}, 3));

    // A window with a minimum size settles on a fitted frame the mover remembers.
    LayoutWorld world;
    const auto window = world.open("Notes", "Wide", Rect(100, 100, 700, 500));
    // Set before the frame is written, so that the request for 300 x 200 cannot be met and the
    // mover has a fitted frame to remember.
    world.world().configureWindow(world.windowNumbers.at("Wide"), [](SimWindow& simWindow) { simWindow.minimumSize = Size{600, 400}; });
    const Rect target{100, 100, 300, 200};
    world.boundary.execute(window, target, WindowFrameEffectContext::explicitLayout());
    const Rect settled = world.frameOf("Wide");
    ASSERT_NE(settled, target);

    // A window at least 600 x 400 is far outside a tolerance of 3, so this match comes from the
    // remembered result. The memory holds for the requested target only: the same settled frame is
    // not accepted for a target at x 500.
    EXPECT_TRUE(world.manager->frameSatisfies(settled, target, *window, 3));
    EXPECT_FALSE(world.manager->frameSatisfies(settled, Rect(500, 100, 300, 200), *window, 3));
}

// The pid and the launch date must agree, and so must the bundles, except that an empty one on the
// other window is passed over. An unknown date does not match a known one, but two unknown dates
// match each other, as the last check shows.
TEST(LayoutManagerQueries, SameProcessInstanceNeedsEqualBundlesAndLaunchDates) {
    struct Case {
        std::string name;
        WindowSpec other;
        std::string otherBundle;
        bool expected;
    };
    const std::vector<Case> cases{
        {"same pid, bundle and date", {.number = 2}, "com.example.app", true},
        {"another pid", {.number = 2, .pid = 101}, "com.example.app", false},
        {"another bundle", {.number = 2}, "com.example.other", false},
        {"an empty bundle leaves the dates to decide", {.number = 2}, "", true},
        {"one date unknown", {.number = 2, .launchDate = std::nullopt}, "", false},
        {"another date", {.number = 2, .launchDate = Date{2000}}, "com.example.app", false},
    };
    const auto window = makeWindow(1);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The record is rebuilt from this window so that the bundle can vary by case while pid,
        // elements, launch date and tracking ID stay those of the base.
        const auto base = makeWindow(testCase.other);
        const auto other = ManagedWindow::make({.element = base->element(), .appElement = base->appElement(), .pid = base->pid(),
                                                .appName = "Mail", .bundleIdentifier = testCase.otherBundle, .title = "Inbox", .role = "AXWindow",
                                                .subrole = "AXStandardWindow", .processLaunchDate = base->processLaunchDate(),
                                                .trackingID = base->trackingID()});
        EXPECT_EQ(LayoutManager::hasSameProcessIdentity(*window, *other), testCase.expected);
    }
    const auto bothUnknown = [](std::uint32_t number) { return makeWindow(WindowSpec{.number = number, .launchDate = std::nullopt}); };
    EXPECT_TRUE(LayoutManager::hasSameProcessIdentity(*bothUnknown(1), *bothUnknown(2)));
}

// A stale number is given up only if it was found by unique frame and canonical identity is off.
// Giving it up and binding a new one are separate steps: when only the title matches, the old
// number goes and the record ends up with none.
TEST(LayoutManagerQueries, OnlyAUniqueFrameBindingIsReplacedAndOnlyByAStrongResolution) {
    AppConfiguration frameIdentity;
    frameIdentity.canonicalIdentityEnabled = false;
    struct Case {
        std::string name;
        bool canonicalIdentity;
        CGWindowBindingEvidence evidence;
        bool framesDisagree;
        bool expectRebound;
    };
    const std::vector<Case> cases{
        {"a vanished unique-frame number, the frame matches", false, CGWindowBindingEvidence::uniqueFrame, false, true},
        {"an Accessibility window number is never replaced", false, CGWindowBindingEvidence::axWindowNumber, false, false},
        {"canonical identity keeps every binding", true, CGWindowBindingEvidence::uniqueFrame, false, false},
        {"a resolution by title alone is not strong enough", false, CGWindowBindingEvidence::uniqueFrame, true, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AppConfiguration configuration;
        configuration.canonicalIdentityEnabled = testCase.canonicalIdentity;
        // The configuration is handed over when the world is built, so each case needs a world of
        // its own.
        LayoutWorld world(configuration);
        const auto live = world.open("Notes", "Draft");
        const std::int64_t number = *live->windowID();
        if (testCase.framesDisagree) {
            // Shifts the frame reported through Accessibility by 60 points in x and y, so the
            // frames disagree and only the title is left to match.
            world.world().configureWindow(world.windowNumbers.at("Draft"), [](SimWindow& window) { window.axOffset = {60, 60, 0, 0}; });
        }
        // The record describes the live window but carries the number 7777 instead of the live
        // one, with the evidence the case asks for.
        const auto window = testing::recordOf(*live, 50, 7777, testCase.evidence);

        world.manager->captureCurrentWindowIDIfNeeded(window, world.profile.get());

        if (testCase.expectRebound) {
            // The new binding is marked as a unique frame again, so it stays replaceable if this
            // number vanishes in turn.
            EXPECT_EQ(window->cgBinding(), (CGWindowBinding{number, CGWindowBindingEvidence::uniqueFrame}));
        } else if (testCase.framesDisagree) {
            EXPECT_EQ(window->cgBinding(), std::nullopt) << "the stale number is dropped, no new one bound";
        } else {
            // The old number is kept here even though it is not the live window's.
            EXPECT_EQ(window->windowID(), 7777);
        }
    }
}

// Two records of one Desktop must not stand for the same window number. The other record has a
// different element but already holds Draft's number, so the capture leaves the new record
// unbound.
TEST(LayoutManagerQueries, ANumberAnotherWindowOfTheDesktopStandsForIsNotBound) {
    AppConfiguration configuration;
    configuration.canonicalIdentityEnabled = false;
    LayoutWorld world(configuration);
    world.layout(testing::halves());
    const auto live = world.open("Notes", "Draft");
    // Another record, of another element, already bound to the number.
    const auto other = ManagedWindow::make({.element = AXElement::uiObject(live->pid(), 9999), .appElement = live->appElement(), .pid = live->pid(),
                                            .appName = "Notes", .title = "Other", .role = "AXWindow", .subrole = "AXStandardWindow",
                                            .windowID = live->windowID(), .processLaunchDate = live->processLaunchDate(),
                                            .trackingID = testing::trackingIDNumber(60)});
    world.stack(2, {other});
    const auto window = testing::recordOf(*live, 50);

    world.manager->captureCurrentWindowIDIfNeeded(window, world.profile.get());
    EXPECT_EQ(window->cgBinding(), std::nullopt);

    // Without a profile there are no other records to compare with, so the same record, still
    // unbound, now receives the number.
    world.manager->captureCurrentWindowIDIfNeeded(window, nullptr);
    EXPECT_EQ(window->windowID(), live->windowID()) << "without a Desktop nothing conflicts";
}

// Emptiness is judged by the current Desktop, not by the length of the stack: the area counts as
// empty while its only window is on another Desktop. An id without a WorkArea gives false, so
// false alone does not prove that the area holds a window.
TEST(LayoutManagerQueries, TheSelectedWorkAreaIsEmptyWhenNoneOfItsWindowsIsOnTheCurrentDesktop) {
    LayoutWorld world;
    world.layout(testing::halves());
    const auto here = world.open("Notes", "Here");
    const auto away = world.open("Mail", "Away", Rect(700, 100, 400, 300), 2);
    // Taken once, after both windows are open; the later calls to stack change the model, not the
    // windows.
    const auto snapshots = world.applier().snapshots();
    world.profile->setSelectedWorkAreaID(1);

    world.stack(1, {away});
    EXPECT_TRUE(world.manager->selectedWorkAreaIsEmpty(*world.profile, snapshots));
    EXPECT_TRUE(world.manager->selectedWorkAreaIsEmpty(*world.profile, snapshots, {}));

    world.stack(1, {away, here});
    EXPECT_FALSE(world.manager->selectedWorkAreaIsEmpty(*world.profile, snapshots));
    // Handing in known frames by tracking ID must not change the answer.
    EXPECT_FALSE(world.manager->selectedWorkAreaIsEmpty(*world.profile, snapshots, {{here->trackingID(), world.frameOf("Here")}}));

    world.profile->setSelectedWorkAreaID(9);
    EXPECT_FALSE(world.manager->selectedWorkAreaIsEmpty(*world.profile, snapshots)) << "a missing WorkArea is not empty";
}

// Four windows meet four outcomes: Placed goes to area 2, the dialog is not manageable, Nowhere
// gets no destination, and Refused gets an area the Desktop lacks. Only a committed placement is
// counted, and the other three stay unassigned in their old order.
TEST(LayoutManagerQueries, PromotionPlacesVisibleUnassignedWindowsAndCountsOnlySuccessfulCommits) {
    LayoutWorld world;
    world.layout(testing::halves());
    const auto placed = world.open("Notes", "Placed");
    const auto dialog = world.open("Notes", "Find", Rect(100, 100, 300, 200), 0, "AXDialog");
    const auto nowhere = world.open("Notes", "Nowhere");
    const auto refused = world.open("Notes", "Refused");
    world.profile->runtimeWindowRegistry()->replaceUnassigned({placed, dialog, nowhere, refused});
    // The dialog is given a destination too, so that only its manageability can keep it out.
    world.enrollment.destinations = {{placed->trackingID(), 2}, {dialog->trackingID(), 1}};
    // A WorkArea the Desktop does not have: its commit is refused.
    world.enrollment.foreignDestinations[refused->trackingID()] = WorkArea::make(9, 0, 0, 1, 1);
    const auto revision = world.profile->revision();

    const int count = world.manager->promoteVisibleUnassignedWindowsSpatially(world.profile, world.applier().snapshots());

    EXPECT_EQ(count, 1);
    EXPECT_EQ(world.workArea(2)->windows(), std::vector<std::shared_ptr<ManagedWindow>>{placed});
    EXPECT_TRUE(world.workArea(1)->windows().empty());
    EXPECT_EQ(world.profile->runtimeWindowRegistry()->unassignedWindows(), (std::vector<std::shared_ptr<ManagedWindow>>{dialog, nowhere, refused}));
    // The refused commit must not advance the sequence, so Placed alone accounts for the step of
    // one.
    EXPECT_EQ(world.profile->revision().sequence, revision.sequence + 1) << "one revision per placed window";
    EXPECT_EQ(world.enrollment.questions.size(), 3u) << "the unmanageable window is never asked about";
}

// The entries follow the layout's order, and the frame must be the one the applier gives in AppKit
// coordinates, gap included.
TEST(LayoutManagerQueries, OverlayGeometriesListTheActiveDesktopsWorkAreasInAppKitCoordinates) {
    LayoutWorld world;
    world.layout(testing::halves());
    const auto geometries = world.manager->overlayGeometries();
    ASSERT_EQ(geometries.size(), 2u);
    EXPECT_EQ(geometries[0], (WorkAreaGeometry{1, world.applier().appKitFrameForWorkArea(*world.workArea(1), world.displayIdentifier)}));
    EXPECT_EQ(geometries[1].id, 2);

    // An empty Space snapshot leaves no active Desktop, and the two earlier entries must not
    // linger.
    world.spaces->setSnapshot({});
    EXPECT_TRUE(world.manager->overlayGeometries().empty());
}

}  // namespace
}  // namespace corvane
