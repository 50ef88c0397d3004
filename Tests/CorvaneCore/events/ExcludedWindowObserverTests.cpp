// The cut-outs of excluded windows for the overlays: the visible-parts
// geometry, what counts as excluded, the coordinate flip, and how bursts of
// notifications collapse.

#include "CorvaneCore/events/ExcludedWindowObserver.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/SimDesktopBuilder.hpp"
#include "Support/enrollment/FakeUserAppExclusionStore.hpp"
#include "Support/enrollment/RecordingWindowRulePolicy.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace corvane {
namespace {

// All rows share one owner pid, so in the geometry cases a window counts as excluded by its id
// alone. The order runs front to back: a lower number lies in front of a higher one, wherever the
// row stands in the vector.
DebugWindowSnapshot row(std::int64_t order, std::int64_t windowID, DebugWindowBounds bounds, std::int64_t layer = 0) {
    return DebugWindowSnapshot{.order = order, .windowID = windowID, .ownerPID = 700, .ownerName = "App", .name = "", .layer = layer, .bounds = bounds};
}

// Calls the geometry directly, without an observer, so the expected frames stay in the window
// server's coordinates, with y growing downwards. The comparison includes the sequence of the
// pieces: a 300 x 300 window with a 100 x 100 hole in its middle gives the full-width strips above
// and below first, then the pieces left and right of the hole. Two overlapping excluded windows
// give pieces that do not overlap: the rear one at x 50 to 150 loses 50 to 100 to the one in front
// and keeps Rect(100, 0, 50, 100).
TEST(ExcludedWindowCutouts, AnExcludedWindowLosesWhatIsInFrontOfIt) {
    struct Case {
        const char* name;
        std::vector<DebugWindowSnapshot> snapshots;
        std::set<std::int64_t> excluded;
        std::vector<Rect> expected;
    };
    // The layer matters in two ways. A window that is not excluded covers others on layer 0 but
    // not as a menu on layer 25. An excluded window counts on whatever layer it lies: the panel on
    // layer 8 is cut out and also takes its area from the excluded window behind it.
    const Case cases[] = {
        {"half covered on the left", {row(1, 10, {0, 0, 400, 300}), row(0, 20, {0, 0, 200, 300})}, {10}, {Rect(200, 0, 200, 300)}},
        {"covered in its middle",
         {row(0, 20, {100, 100, 100, 100}), row(1, 10, {0, 0, 300, 300})},
         {10},
         {Rect(0, 0, 300, 100), Rect(0, 200, 300, 100), Rect(0, 100, 100, 100), Rect(200, 100, 100, 100)}},
        {"entirely covered", {row(0, 20, {0, 0, 500, 500}), row(1, 10, {10, 10, 100, 100})}, {10}, {}},
        {"excluded in front of excluded", {row(0, 10, {0, 0, 100, 100}), row(1, 11, {50, 0, 100, 100})}, {10, 11},
         {Rect(0, 0, 100, 100), Rect(100, 0, 50, 100)}},
        {"a menu in front neither covers", {row(0, 20, {0, 0, 500, 500}, 25), row(1, 10, {0, 0, 100, 100})}, {10}, {Rect(0, 0, 100, 100)}},
        {"a panel of another layer is no cut-out", {row(0, 10, {0, 0, 100, 100}, 3)}, {}, {}},
        {"an excluded panel of another layer is one", {row(0, 10, {0, 0, 100, 100}, 8), row(1, 11, {50, 0, 100, 100})}, {10, 11},
         {Rect(0, 0, 100, 100), Rect(100, 0, 50, 100)}},
        {"a window of no size neither", {row(0, 20, {0, 0, 0, 500}), row(1, 10, {0, 0, 100, 100})}, {10}, {Rect(0, 0, 100, 100)}},
        {"nothing excluded", {row(0, 20, {0, 0, 100, 100})}, {}, {}},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(ExcludedWindowObserver::visibleCutoutFrames(entry.snapshots, entry.excluded), entry.expected) << entry.name;
    }
}

// One 1440 x 900 display, an excluded application and a managed one.
struct ObserverWorld {
    // Hands the simulated desktop the same two notification centers that the observer is given, so
    // both sides meet on them. It is static because it runs while the members are still being
    // initialized.
    static SimDesktopOptions desktopOptions(const SimNotificationCenters& centers) {
        SimDesktopOptions options;
        options.workspaceCenter = centers.workspace;
        options.defaultCenter = centers.defaultCenter;
        return options;
    }

    // The lambdas below capture this, so a world has to stay where it was built; the tests keep it
    // as a local and do not copy or move it. The observer is made but not started, which lets a
    // test open windows and set rules, panels or rows before the first computation.
    ObserverWorld() {
        desktop.display({0, 0, 1440, 900});
        desktop.app("Excluded", "com.example.excluded").app("Managed", "com.example.managed");
        exclusions->setBundleIdentifiers({"com.example.excluded"});
        auto snapshots = ExcludedWindowObserver::systemSnapshotsProvider(platform.windowServer);
        observer = ExcludedWindowObserver::make(
            ExcludedWindowObserver::Services{
                .runtime = runtime,
                .workspaceNotifications = *centers.workspace,
                .defaultNotifications = *centers.defaultCenter,
                .screens = *platform.screens,
                .processServices = *platform.processServices,
                .emptyWorkAreaPanelWindowNumbers = [this] { return panels; },
                .shownWorkAreaFrames = [this] { return workAreas; },
            },
            ExcludedWindowObserver::Parameters{
                .exclusionStore = exclusions,
                .windowRulePolicy = rules,
                .snapshotsProvider =
                    [this, snapshots]() -> ExcludedWindowObserver::Rows {
                        // Counts requests for the list, whichever source answers them. A request
                        // whose list turns out to be the one used last is counted too, although
                        // its frames are then reused.
                        ++computations;
                        // sharedRows wins over rows, and rows over the simulated window server.
                        // The first hands out the same object on every call, so the observer can
                        // recognise it; the second is copied into a new list on every call and
                        // therefore cannot be taken for the last one.
                        if (sharedRows) return sharedRows;
                        return rows ? std::make_shared<const std::vector<DebugWindowSnapshot>>(*rows) : snapshots();
                    },
                .bundleIdentifierProvider =
                    [this, bundles = ExcludedWindowObserver::systemBundleIdentifierProvider(platform.applications)](ProcessID pid) {
                        // Counting the calls here shows from outside whether the observer asked
                        // again or used an identifier it remembered.
                        ++bundleLookups;
                        return bundles(pid);
                    },
                .onFramesChanged = [this](const std::vector<Rect>& frames) { published.push_back(frames); },
            });
    }
    // Runs before any member is destroyed, so the observer stops while the runtime, the
    // notification centers and the vectors its lambdas reach through this still exist.
    ~ObserverWorld() { observer->stop(); }

    // The window is opened without focus. A test that needs it in front of the others focuses it
    // afterwards, as EveryChangeOfTheListIsSeenOnTheNextRefresh does.
    WindowNumber open(const std::string& app, Rect frame) {
        return world().openWindow({.pid = desktop.pid(app), .title = app, .frame = frame, .focused = false});
    }
    SimDesktop& world() const { return *desktop.world(); }
    void run(double seconds) { runtime.runUntilIdle(seconds); }

    // The members are initialized in the order they are declared, and each of the first four
    // depends on an earlier one or on nothing: the centers need the runtime, the desktop needs
    // both, and the platform services come from the desktop. Moving one of them up would use
    // something not yet built.
    DeterministicRuntime runtime{deterministicTestOptions()};
    SimNotificationCenters centers = SimNotificationCenters::make(runtime);
    SimDesktopBuilder desktop{runtime, desktopOptions(centers)};
    PlatformServices platform = desktop.services();
    std::shared_ptr<testing::FakeUserAppExclusionStore> exclusions = std::make_shared<testing::FakeUserAppExclusionStore>();
    std::shared_ptr<testing::RecordingWindowRulePolicy> rules = std::make_shared<testing::RecordingWindowRulePolicy>();
    // Like workAreas, read through a lambda at each request, so a test can change it after the
    // start. Changing it announces nothing by itself: a notification has to follow before the
    // observer looks again.
    std::set<WindowNumber> panels;
    // In the framework's coordinates.
    std::vector<Rect> workAreas;
    // The window server's list as given here, in place of the simulated one.
    std::optional<std::vector<DebugWindowSnapshot>> rows;
    // The same, handed out as one list for as long as it is set: a list never
    // changes once made, and a test that changes it in place sees whether
    // it was read again.
    std::shared_ptr<std::vector<DebugWindowSnapshot>> sharedRows;
    std::atomic<int> computations{0};
    std::atomic<int> bundleLookups{0};
    // One entry for each call of onFramesChanged, holding the whole list of frames and not a
    // difference. The tests therefore read its size as the number of publications and its last
    // entry as the current state.
    std::vector<std::vector<Rect>> published;
    std::shared_ptr<ExcludedWindowObserver> observer;
};

// The window server measures y from the top edge, the published frames from the bottom edge. On
// the 900 point high display a window at y 0 with height 300 is published at 900 - 0 - 300 = 600,
// with x and size kept. The managed window adds nothing.
TEST(ExcludedWindowObserver, PublishesCutoutsFlippedAtTheFirstScreensTopEdge) {
    ObserverWorld world;
    world.open("Excluded", {100, 0, 400, 300});
    world.open("Managed", {600, 100, 200, 200});

    world.observer->start();
    world.run(0.1);

    ASSERT_EQ(world.published.size(), 1u);
    EXPECT_EQ(world.published[0], std::vector<Rect>{Rect(100, 600, 400, 300)});
}

TEST(ExcludedWindowObserver, OwnWindowsAndRuleExclusionsCutOutButEmptyWorkAreaPanelsDoNothing) {
    ObserverWorld world;
    // The simulated desktop decides which pid counts as the program's own. Launching an
    // application under that pid lets the test open windows that the observer takes for the
    // program's.
    const ProcessID own = world.world().snapshot().ownPID;
    world.world().launchApplication({.pid = own, .name = "Corvane"});
    const WindowNumber ruled = world.open("Managed", {0, 400, 100, 100});
    world.rules->setExcludedWindowIDs({ruled});
    world.world().openWindow({.pid = own, .title = "Settings", .frame = {200, 400, 100, 100}, .focused = false});
    // The panel spans x 0 to 300 and so the area of both other windows. If it counted as a
    // cut-out, a frame 300 wide would be published; since it is named in panels, it neither
    // appears nor takes anything from the other two.
    const WindowNumber panel = world.world().openWindow({.pid = own, .title = "", .frame = {0, 400, 300, 100}, .focused = false});
    world.panels = {panel};

    world.observer->start();
    world.run(0.1);

    ASSERT_EQ(world.published.size(), 1u);
    EXPECT_EQ(world.published[0], (std::vector<Rect>{Rect(0, 400, 100, 100), Rect(200, 400, 100, 100)}));
}

// The program's own pop-ups (a menu, a combo box's list) are placed by it
// as its overlays are, yet cut out like its panels; another program's
// pop-up does nothing.
TEST(ExcludedWindowObserver, OwnPanelsAndPopUpsOfAnyLayerCutOutButTheOverlaysItPlacesItselfAndOtherPanelsDoNothing) {
    ObserverWorld world;
    const auto own = static_cast<std::int64_t>(world.world().snapshot().ownPID);
    const auto excluded = static_cast<std::int64_t>(world.desktop.pid("Excluded"));
    // Builds a row from just the properties that decide this test. The window id follows from the
    // order, which keeps the ids distinct.
    const auto listed = [](std::int64_t order, std::int64_t pid, DebugWindowBounds bounds, std::int64_t layer, bool placedByClient,
                           bool popUp = false) {
        return DebugWindowSnapshot{
            .order = order, .windowID = 100 + order, .ownerPID = pid, .layer = layer, .bounds = bounds, .isPlacedByClient = placedByClient, .isPopUp = popUp};
    };
    // The first row fills the display in front of everything; treated as a cut-out, it would hide
    // all the rest. The third and the last belong to the excluded application but lie on layers 8
    // and 101, where its windows are ignored, while its window on layer 0 counts. The program's
    // own panel and pop-up count on those same layers.
    world.rows = std::vector<DebugWindowSnapshot>{
        listed(0, own, {0, 0, 1440, 900}, 8, true),
        listed(1, own, {300, 100, 700, 400}, 8, false),
        listed(2, excluded, {0, 600, 200, 100}, 8, false),
        listed(3, excluded, {1200, 0, 200, 200}, 0, false),
        listed(4, own, {500, 520, 160, 120}, 101, true, true),
        listed(5, excluded, {900, 520, 160, 120}, 101, true, true),
    };

    world.observer->start();
    world.run(0.1);

    ASSERT_EQ(world.published.size(), 1u);
    // The frames do not follow the list's order: the pop-up with order 4 stands before the window
    // with order 3. The pop-up's y is 900 - 520 - 120 = 260.
    EXPECT_EQ(world.published[0], (std::vector<Rect>{Rect(300, 400, 700, 400), Rect(500, 260, 160, 120), Rect(1200, 700, 200, 200)}));
}

// Nothing here is excluded by application, rule or ownership, so a frame can come from the dialog
// rule alone. The WorkArea spans x 0 to 720 and y 0 to 450 in window-server coordinates. A dialog
// from y 300 to 600 crosses the edge, and one from 250 to 450 still counts because it reaches it;
// one ending at 400, one starting at 460 and one starting at x 800 do not.
TEST(ExcludedWindowObserver, ADialogOverAShownWorkAreasBottomEdgeIsCutOut) {
    struct Case {
        const char* name;
        DebugWindowBounds bounds;
        bool isDialog;
        std::int64_t layer;
        std::vector<Rect> expected;
    };
    // The WorkArea's bottom edge lies at 450 in window-server coordinates.
    const Case cases[] = {
        {"a dialog across the edge", {300, 300, 400, 300}, true, 0, {Rect(300, 300, 400, 300)}},
        {"a dialog that ends at the edge", {300, 250, 400, 200}, true, 0, {Rect(300, 450, 400, 200)}},
        {"a dialog kept above the others across it", {300, 300, 400, 300}, true, 3, {Rect(300, 300, 400, 300)}},
        {"a dialog short of the edge", {300, 100, 400, 300}, true, 0, {}},
        {"a dialog wholly below the edge", {300, 460, 400, 200}, true, 0, {}},
        {"a dialog beside the WorkArea", {800, 300, 400, 300}, true, 0, {}},
        {"an ordinary window across it", {300, 300, 400, 300}, false, 0, {}},
    };
    for (const auto& entry : cases) {
        ObserverWorld world;
        world.workAreas = {Rect(0, 450, 720, 450)};
        world.rows = std::vector<DebugWindowSnapshot>{
            DebugWindowSnapshot{.order = 0, .windowID = 5, .ownerPID = 4242, .layer = entry.layer, .bounds = entry.bounds, .isDialog = entry.isDialog}};

        world.observer->start();
        world.run(0.1);

        // A first result without frames is not published, so the cases that expect none may leave
        // the record empty. Reading that as an empty list lets all cases share one comparison and
        // avoids calling back() on an empty vector.
        const std::vector<Rect> published = world.published.empty() ? std::vector<Rect>{} : world.published.back();
        EXPECT_EQ(published, entry.expected) << entry.name;
    }
}

TEST(ExcludedWindowObserver, GeometryChangesCloseTogetherGiveOnePublication) {
    ObserverWorld world;
    world.open("Excluded", {0, 0, 400, 300});
    world.observer->start();
    world.run(0.1);
    // Taken after the start has settled, so the test does not depend on how many computations
    // starting takes.
    const int before = world.computations;

    world.centers.defaultCenter->post(std::string(default_notification::kManagedWindowOverlayGeometryDidChange));
    // Lets 5 ms pass between the two notifications, so they are separate events and not one turn
    // of the loop, yet close enough to be answered by a single computation.
    world.runtime.runMainLoopFor(0.005);
    world.centers.defaultCenter->post(std::string(default_notification::kManagedWindowOverlayGeometryDidChange));
    world.run(0.1);

    EXPECT_EQ(world.computations, before + 1);
    EXPECT_EQ(world.published.size(), 1u);  // the same frames are not handed on again
}

TEST(ExcludedWindowObserver, ExclusionChangesOfItsOwnStoreRecomputeInABurst) {
    ObserverWorld world;
    world.open("Managed", {0, 0, 400, 300});
    world.observer->start();
    world.run(0.1);
    EXPECT_TRUE(world.published.empty());
    const int before = world.computations;

    world.exclusions->setBundleIdentifiers({"com.example.managed"});
    // Posted without a sender. The observer answers this notification just for its own store, so
    // even a full second later nothing has been computed, although the store's contents have
    // already changed.
    world.centers.defaultCenter->post(std::string(default_notification::kUserAppExclusionsDidChange), nullptr);
    world.run(1);
    EXPECT_EQ(world.computations, before);

    // The sender is passed as a pointer to the interface, because the address of a base object can
    // differ from that of the object derived from it.
    world.centers.defaultCenter->post(std::string(default_notification::kUserAppExclusionsDidChange),
                                      static_cast<const UserAppExclusionStore*>(world.exclusions.get()));
    world.run(1);
    // One change of the exclusions leads to four computations within the second. The first one
    // that finds the frame publishes it; the others get the same frame and hand nothing on, hence
    // one publication.
    EXPECT_EQ(world.computations, before + 4);
    ASSERT_EQ(world.published.size(), 1u);
    EXPECT_EQ(world.published[0], std::vector<Rect>{Rect(0, 600, 400, 300)});
}

// An application's bundle identifier is asked once and then remembered,
// until a launch or a quit may have handed its process id to another.
TEST(ExcludedWindowObserver, BundleIdentifiersAreAskedOnceUntilAnApplicationLaunchesOrQuits) {
    ObserverWorld world;
    world.open("Excluded", {0, 0, 400, 300});
    world.open("Managed", {500, 0, 400, 300});
    world.observer->start();
    world.run(0.1);
    const int firstLookups = world.bundleLookups;
    // One lookup for each of the two applications that own a window.
    EXPECT_EQ(firstLookups, 2);

    world.centers.defaultCenter->post(std::string(default_notification::kManagedWindowOverlayGeometryDidChange));
    world.run(0.1);
    EXPECT_EQ(world.bundleLookups, firstLookups);

    // No application really launches; the notification alone makes the observer forget what it
    // remembered. However many computations follow within the second, each of the two pids is
    // looked up once more, so the count rises by exactly two. The frames come out the same and are
    // not published again.
    world.centers.workspace->post(std::string(workspace_notification::kApplicationDidLaunch));
    world.run(1);
    EXPECT_EQ(world.bundleLookups, firstLookups + 2);
    ASSERT_EQ(world.published.size(), 1u);
    EXPECT_EQ(world.published[0], std::vector<Rect>{Rect(0, 600, 400, 300)});
}

// A list handed out again is the list computed last: while everything else
// read for the computation stays too, its frames are taken as they were.
// The list is changed in place here, as no server would, only to show that
// it was not read again.
TEST(ExcludedWindowObserver, TheSameListWithTheSameInputsIsNotComputedAgain) {
    ObserverWorld world;
    const auto own = static_cast<std::int64_t>(world.world().snapshot().ownPID);
    const auto settings = [&](DebugWindowBounds bounds) { return DebugWindowSnapshot{.order = 0, .windowID = 7, .ownerPID = own, .bounds = bounds}; };
    world.sharedRows = std::make_shared<std::vector<DebugWindowSnapshot>>(std::vector{settings({0, 0, 400, 300})});
    world.observer->start();
    world.run(0.1);
    ASSERT_EQ(world.published.size(), 1u);

    // Changes the object the observer was given, not the pointer to it. The old frame at x 0 stays
    // the published one, which shows that the list is recognised by its identity and not by
    // comparing its rows.
    world.sharedRows->front() = settings({500, 0, 400, 300});
    world.centers.defaultCenter->post(std::string(default_notification::kManagedWindowOverlayGeometryDidChange));
    world.run(0.1);
    EXPECT_EQ(world.published.size(), 1u);

    // The same rows as another list are computed anew.
    world.sharedRows = std::make_shared<std::vector<DebugWindowSnapshot>>(*world.sharedRows);
    world.centers.defaultCenter->post(std::string(default_notification::kManagedWindowOverlayGeometryDidChange));
    world.run(0.1);
    ASSERT_EQ(world.published.size(), 2u);
    EXPECT_EQ(world.published[1], std::vector<Rect>{Rect(500, 600, 400, 300)});
}

// With the list the same, any other change read for the computation is
// computed anew, and gives what an observer that never saw the list before
// publishes.
TEST(ExcludedWindowObserver, AChangeOfAnythingButTheListIsComputedAnew) {
    struct Case {
        const char* name;
        // Takes the world as a parameter so that the same change can be applied both to the
        // running observer and to the fresh one it is compared with.
        std::function<void(ObserverWorld&)> change;
    };
    // An excluded application's window, a managed one, this program's own
    // one and a dialog of another program, overlapping.
    const auto listed = [](ObserverWorld& world) {
        const auto own = static_cast<std::int64_t>(world.world().snapshot().ownPID);
        const auto excluded = static_cast<std::int64_t>(world.desktop.pid("Excluded"));
        const auto managed = static_cast<std::int64_t>(world.desktop.pid("Managed"));
        return std::vector<DebugWindowSnapshot>{
            {.order = 0, .windowID = 1, .ownerPID = own, .bounds = {0, 0, 200, 200}},
            {.order = 1, .windowID = 2, .ownerPID = managed, .bounds = {100, 100, 400, 400}},
            {.order = 2, .windowID = 3, .ownerPID = excluded, .bounds = {300, 300, 400, 300}},
            {.order = 3, .windowID = 4, .ownerPID = 4242, .bounds = {600, 400, 300, 200}, .isDialog = true},
        };
    };
    // The windows overlap so that a change can alter more than one frame. With the WorkArea at
    // Rect(0, 400, 800, 500), the bottom edge lies at 900 - 400 = 500 in window-server
    // coordinates, and the dialog from y 400 to 600 crosses it. A launch changes no frame; there
    // the result just has to stay right after the identifiers are asked again.
    const Case cases[] = {
        {"an application excluded", [](ObserverWorld& world) { world.exclusions->setBundleIdentifiers({"com.example.managed"}); }},
        {"a window excluded by a rule", [](ObserverWorld& world) { world.rules->setExcludedWindowIDs({4}); }},
        {"a panel of its own", [](ObserverWorld& world) { world.panels = {1}; }},
        {"a WorkArea shown", [](ObserverWorld& world) { world.workAreas = {Rect(0, 400, 800, 500)}; }},
        {"an application launched", [](ObserverWorld& world) {
             world.centers.workspace->post(std::string(workspace_notification::kApplicationDidLaunch));
             world.run(1);
         }},
    };
    for (const auto& entry : cases) {
        ObserverWorld world;
        world.sharedRows = std::make_shared<std::vector<DebugWindowSnapshot>>(listed(world));
        world.observer->start();
        world.run(0.1);
        // Computed once more with the same list, which is then remembered.
        world.centers.defaultCenter->post(std::string(default_notification::kManagedWindowOverlayGeometryDidChange));
        world.run(0.1);

        entry.change(world);
        // Most of the changes do not announce themselves, so this notification is what makes the
        // observer compute again.
        world.centers.defaultCenter->post(std::string(default_notification::kManagedWindowOverlayGeometryDidChange));
        world.run(0.1);

        ObserverWorld fresh;
        // Uses rows and not sharedRows, so every request gives a new list and the reference result
        // cannot come from remembered frames.
        fresh.rows = listed(fresh);
        entry.change(fresh);
        fresh.observer->start();
        fresh.run(0.1);
        // These two checks guard the calls of back() below, which must not be made on an empty
        // vector.
        ASSERT_FALSE(world.published.empty()) << entry.name;
        ASSERT_FALSE(fresh.published.empty()) << entry.name;
        EXPECT_EQ(world.published.back(), fresh.published.back()) << entry.name;
    }
}

// Read from the simulated window server: a window that moves, one that
// appears in front and one that goes are each seen on the next refresh.
TEST(ExcludedWindowObserver, EveryChangeOfTheListIsSeenOnTheNextRefresh) {
    ObserverWorld world;
    const WindowNumber excluded = world.open("Excluded", {0, 0, 400, 300});
    world.observer->start();
    world.run(0.1);
    const auto refresh = [&] {
        world.centers.defaultCenter->post(std::string(default_notification::kManagedWindowOverlayGeometryDidChange));
        world.run(0.1);
        // Returns the last published list, which is an earlier one if this refresh found the same
        // frames. The first call below relies on that: the start has already published its frame.
        return world.published.back();
    };
    EXPECT_EQ(refresh(), std::vector<Rect>{Rect(0, 600, 400, 300)});

    world.world().moveWindow(excluded, {100, 0, 400, 300});
    EXPECT_EQ(refresh(), std::vector<Rect>{Rect(100, 600, 400, 300)});

    const WindowNumber managed = world.open("Managed", {300, 0, 400, 300});
    // Focusing brings the managed window to the front. It then covers x 300 to 500 of the excluded
    // window at 100 to 500, which leaves a piece 200 wide.
    world.world().focusWindow(managed);
    EXPECT_EQ(refresh(), std::vector<Rect>{Rect(100, 600, 200, 300)});

    world.world().closeWindow(managed);
    EXPECT_EQ(refresh(), std::vector<Rect>{Rect(100, 600, 400, 300)});
}

TEST(ExcludedWindowObserver, AClosedExcludedWindowLeavesAnEmptyListAndAStoppedObserverPublishesNothing) {
    ObserverWorld world;
    const WindowNumber excluded = world.open("Excluded", {0, 0, 400, 300});
    world.observer->start();
    world.run(0.1);

    world.world().closeWindow(excluded);
    world.run(5.5);  // the 5 s reconciliation
    // The empty list is published because it differs from the frame before it; otherwise the
    // overlays would keep a hole for a window that is gone.
    ASSERT_EQ(world.published.size(), 2u);
    EXPECT_TRUE(world.published[1].empty());

    world.observer->stop();
    world.open("Excluded", {0, 0, 400, 300});
    // Six seconds reach past another reconciliation period, so the new excluded window would be
    // found if stopping had left that timer running.
    world.run(6);
    EXPECT_EQ(world.published.size(), 2u);
}

}  // namespace
}  // namespace corvane
