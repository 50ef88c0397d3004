/*
 * Delivers focus, clear, intent, structure, notice and background requests to the overlay
 * controller and checks what its recording hosts were told to draw or hide, which outcomes were
 * reported and what scene the controller kept. Deliveries are queued and take effect when the
 * world runs, so a test can change validity, hide or destroy the controller in between and see the
 * request judged by the later state. Before launch, deliveries wait. The final test repeats a mix
 * of deliveries and hides from several queues under many seeds.
 */
#include <gtest/gtest.h>

#include <limits>

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/overlays/OverlayControllerTestWorld.hpp"
#include "CorvaneCore/presentation/WorkspaceNoticeState.hpp"

namespace corvane {
namespace {

using namespace testing;

// Each case sends one focus delivery down a different path. Whatever stops it, its completion must
// be called once, with the outcome that names the reason.
TEST(WorkAreaOverlayControllerDeliveries, EveryFocusDeliveryEndsInOneOutcome) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto offScreen = sceneWorkspace(1, 10'000);
    auto broken = sceneWorkspace();
    // A single frame with a NaN origin is enough to leave the whole delivery without a target.
    broken.workAreas[2].frame = Rect(nan, 0, 10, 10);
    struct Case {
        const char* name;
        std::function<void(OverlayControllerWorld&)> arrange;
        std::function<void(OverlayControllerWorld&)> deliver;
        FocusPresentationOutcome outcome;
        bool drawn;
    };
    // Static storage lets the captureless lambdas in the table call it by name.
    static const auto accepted = [](OverlayControllerWorld& w) { w.focus(sceneFocus(1), sceneReceipt(1, 1, kSceneProfileA, 1)); };
    const std::vector<Case> cases = {
        {"applied", {}, accepted, FocusPresentationOutcome::applied, true},
        {"refused by the arbiter", [](auto& w) { w.admits = false; }, accepted, FocusPresentationOutcome::alreadyAbsentOrDifferentOwner, false},
        {"controller gone", {}, [](auto& w) {
             // Delivered first and destroyed before the run, so the queued work finds no
             // controller and must still report an outcome.
             accepted(w);
             w.controller.reset();
         },
         FocusPresentationOutcome::abandonedDuringShutdown, false},
        {"evicted before launch", [](auto& w) { w.launched = false; }, [](auto& w) {
             accepted(w);
             // Nothing has launched, so deliveries pile up. Eight later ones are enough to push
             // the waiting focus delivery out, and it hears of that as superseded.
             for (int n = 0; n < 8; ++n) w.structure(sceneWorkspace());
         },
         FocusPresentationOutcome::supersededByNewerEpoch, false},
        {"hide", {}, [](auto& w) {
             // The hide comes after the delivery but before it is drawn, and abandons it.
             accepted(w);
             w.controller->hide();
         },
         FocusPresentationOutcome::abandonedByPresentationHide, false},
        {"covered display", [](auto& w) { w.coverDisplay(); }, accepted, FocusPresentationOutcome::abandonedByPresentationHide, false},
        {"authorization no longer current", [](auto& w) { w.isValid = false; }, accepted, FocusPresentationOutcome::supersededByDesktopChange, false},
        {"clear receipt", {}, [](auto& w) { w.focus(sceneFocus(1), sceneClearReceipt(kSceneProfileA, 1)); },
         FocusPresentationOutcome::abandonedWithoutPresentationTarget, false},
        {"receipt of another profile", {}, [](auto& w) { w.focus(sceneFocus(1), sceneReceipt(1, 1, kSceneProfileB, 1)); },
         FocusPresentationOutcome::abandonedWithoutPresentationTarget, false},
        {"no display", {}, [&](auto& w) { w.focus(sceneFocus(1, std::nullopt, offScreen), sceneReceipt(1, 1, kSceneProfileA, 1)); },
         FocusPresentationOutcome::abandonedWithoutPresentationTarget, false},
        {"invalid frame", {}, [&](auto& w) { w.focus(sceneFocus(1, std::nullopt, broken), sceneReceipt(1, 1, kSceneProfileA, 1)); },
         FocusPresentationOutcome::abandonedWithoutPresentationTarget, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayControllerWorld world;
        // An empty std::function throws when called, so cases without an arrange step are skipped
        // here.
        if (c.arrange) c.arrange(world);
        // Runs after arrange, so a case can clear launched and keep its deliveries waiting.
        if (world.launched) world.launch();
        c.deliver(world);
        world.run();
        // Comparing the whole vector catches a missing outcome and a repeated one alike.
        EXPECT_EQ(world.outcomes, std::vector{c.outcome});
        EXPECT_EQ(!world.hosts.persistent->applied.empty(), c.drawn);
    }
}

// The authorization is valid when delivered and stale when the work runs. Besides the outcome, the
// authority itself must remember that the supersession was seen.
TEST(WorkAreaOverlayControllerDeliveries, AStaleSupersessionAuthorityIsMarkedObserved) {
    OverlayControllerWorld world;
    world.launch();
    bool current = true;
    // The validation reads current by reference, so flipping the variable later changes the answer
    // for the delivery already queued.
    const auto authorization = world.authorization().bindingSupersessionValidation([&](const auto&) { return current; }, sceneIncarnation(3));
    world.controller->applyFocusPresentation(sceneFocus(1), authorization, world.validate(), world.application(sceneReceipt(1, 1, kSceneProfileA, 1)),
                                             [&](FocusPresentationOutcome outcome) { world.outcomes.push_back(outcome); });
    current = false;
    world.run();
    EXPECT_EQ(world.outcomes, std::vector{FocusPresentationOutcome::supersededByDesktopChange});
    // Read through the test's own copy of the authorization: supersessionAuthority is shared with
    // the copy the controller received.
    EXPECT_TRUE(authorization.supersessionAuthority->supersessionWasObserved());
}

// A clear redraws the scene without its focus if the overlay is on screen, and hides it otherwise.
TEST(WorkAreaOverlayControllerDeliveries, ClearsRenderWhileShownAndHideOtherwise) {
    OverlayControllerWorld world;
    world.launch();
    world.clear(sceneClearReceipt(kSceneProfileA, std::nullopt));
    world.run();
    EXPECT_EQ(world.hosts.persistent->calls.back(), "hidePersistent") << "nothing visible: the clear hides";
    // The clear that hides leaves no base behaviour behind either.
    EXPECT_FALSE(world.controller->baseSceneCollectionBehavior());

    // Both are delivered before one run, yet each is drawn: the focus first, then the clear
    // without a verified WorkArea.
    world.focus(sceneFocus(1), sceneReceipt(1, 1, kSceneProfileA, 1));
    world.clear(sceneClearReceipt(kSceneProfileA, 1));
    world.run();
    ASSERT_EQ(world.hosts.persistent->applied.size(), 2u);
    EXPECT_FALSE(world.hosts.persistent->applied.back().render.verifiedActiveWorkAreaID);
    EXPECT_FALSE(world.controller->sceneState().focusOwner);
    EXPECT_EQ(world.controller->baseSceneCollectionBehavior(), overlay_collection_behavior::kActiveDesktop);
    // One outcome for the clear that only hid, one for the focus and one for the second clear;
    // hiding counts as applied too.
    EXPECT_EQ(world.outcomes, (std::vector{FocusPresentationOutcome::applied, FocusPresentationOutcome::applied, FocusPresentationOutcome::applied}));
}

// While an intent of profile B is on screen, deliveries for profile A update the recorded scene
// without drawing it. The record is what the revocation later draws.
TEST(WorkAreaOverlayControllerDeliveries, AnotherProfilesIntentKeepsTheScreenWhileTheSceneChanges) {
    OverlayControllerWorld world;
    world.launch();
    world.intent(sceneLightBarIntent(1, kSceneProfileB, 2));
    world.run();
    ASSERT_EQ(world.hosts.persistent->applied.size(), 1u);
    // An intent of another profile is drawn for all Desktops, and a light bar intent reveals no
    // stack bar.
    EXPECT_EQ(world.hosts.persistent->applied[0].collectionBehavior, overlay_collection_behavior::kAllDesktops);
    EXPECT_FALSE(world.hosts.persistent->applied[0].revealsStackBar);
    const auto applied = world.traces("workspace.focus-visual-intent.applied");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_NE(applied[0].find("workAreaLightBar(workAreaID: 2)"), std::string::npos) << applied[0];
    EXPECT_NE(applied[0].find("profileID=space-B"), std::string::npos) << applied[0];

    // Three kinds of delivery for profile A in a row; the applied count must stay at 1 through all
    // of them.
    world.focus(sceneFocus(1), sceneReceipt(1, 1, kSceneProfileA, 1));
    world.structure(sceneWorkspace(2));
    world.clear(sceneClearReceipt(kSceneProfileA, std::nullopt));
    world.run();
    EXPECT_EQ(world.hosts.persistent->applied.size(), 1u) << "the intent stays on screen";
    EXPECT_EQ(world.hosts.persistent->calls.back(), "validateBackgrounds");
    // The structure was recorded although nothing was drawn, so WorkArea 2 is selected once the
    // intent goes.
    EXPECT_EQ(world.controller->sceneState().workspace, sceneWorkspace(2));

    // Its revocation draws the recorded scene with the last base behaviour.
    world.controller->revokeFocusVisualIntent(sceneAuthority(1));
    world.run();
    ASSERT_EQ(world.hosts.persistent->applied.size(), 2u);
    EXPECT_EQ(world.hosts.persistent->applied.back().render.selectedWorkAreaID, 2);
    EXPECT_EQ(world.hosts.persistent->applied.back().collectionBehavior, overlay_collection_behavior::kActiveDesktop);
}

TEST(WorkAreaOverlayControllerDeliveries, IntentRevocationHidesWhenNothingIsLeftAndRendersWith578WithoutABase) {
    OverlayControllerWorld world;
    world.launch();
    // The first number, 1, identifies the intent; a revocation has to carry the matching authority
    // to end it.
    world.intent(sceneChipIntent(1, kSceneProfileA, 1, 2));
    world.run();
    ASSERT_EQ(world.hosts.persistent->applied.size(), 1u);
    EXPECT_TRUE(world.hosts.persistent->applied[0].revealsStackBar) << "a chip intent reveals its bar";
    // Authority 9 does not match intent 1, so the chip stays and only the backgrounds are
    // validated.
    world.controller->revokeFocusVisualIntent(sceneAuthority(9));
    world.run();
    EXPECT_EQ(world.hosts.persistent->calls.back(), "validateBackgrounds") << "a stale revocation changes nothing";
    world.controller->revokeFocusVisualIntent(sceneAuthority(1));
    world.run();
    EXPECT_EQ(world.hosts.persistent->calls.back(), "hidePersistent") << "nothing left to draw";

    // A covered display keeps what it shows.
    world.coverDisplay();
    // An earlier delivery has already run with the old window list, so some loop time passes
    // before the next one; other tests here wait the same way when they change windows midway.
    world.runtime.runMainLoopFor(0.05);
    world.intent(sceneChipIntent(2, kSceneProfileA, 1, 2));
    world.run();
    // The count is still the one from the first intent, and the refused intent is not kept in the
    // scene state either.
    EXPECT_EQ(world.hosts.persistent->applied.size(), 1u);
    EXPECT_FALSE(world.controller->sceneState().focusVisualIntent);

    // Space-A's structure drawn for every Desktop, then space-B's intent and
    // a clear that leaves no base behaviour: the revocation draws space-A
    // moving with the active Desktop.
    OverlayControllerWorld fresh;
    fresh.launch();
    // The false in this authorization goes with a structure drawn for all Desktops, which the
    // first applied entry confirms.
    fresh.controller->showWorkspace(sceneWorkspace(), 0, fresh.authorization(kSceneProfileA, false),
                                    fresh.structural(sceneBaseline(kSceneProfileA, {})), fresh.validate(), {});
    // The intent brings a workspace built with 5 where space-A's is built without it, so a frame
    // starting at 0 in the last draw identifies space-A's structure.
    fresh.intent(sceneLightBarIntent(1, kSceneProfileB, 2, sceneWorkspace(1, 5)));
    fresh.clear(sceneClearReceipt(kSceneProfileB, std::nullopt), kSceneProfileB);
    fresh.run();
    ASSERT_EQ(fresh.hosts.persistent->applied.size(), 2u);
    EXPECT_EQ(fresh.hosts.persistent->applied[0].collectionBehavior, overlay_collection_behavior::kAllDesktops);
    EXPECT_FALSE(fresh.controller->baseSceneCollectionBehavior());
    fresh.controller->revokeFocusVisualIntent(sceneAuthority(1));
    fresh.run();
    ASSERT_EQ(fresh.hosts.persistent->applied.size(), 3u);
    // With no base behaviour recorded, the draw falls back to the active Desktop, although the
    // same structure was first drawn for all of them.
    EXPECT_EQ(fresh.hosts.persistent->applied.back().collectionBehavior, overlay_collection_behavior::kActiveDesktop);
    EXPECT_EQ(fresh.hosts.persistent->applied.back().render.workAreas.at(0).frame.minX(), 0);
}

// Revoking a provisional focus takes the owner out of the scene in any case, but redraws only if
// the overlay is showing.
TEST(WorkAreaOverlayControllerDeliveries, ProvisionalRevocationRedrawsOnlyAShownOverlay) {
    OverlayControllerWorld world;
    world.launch();
    const auto receipt = sceneReceipt(1, 1, kSceneProfileA, 1);
    const auto revocation = [&] {
        // The claim runs the body and reports success, so the revocation is granted each time; a
        // fresh application is built per call.
        return FocusProvisionalPresentationRevocationApplication{receipt, [](const std::function<void()>& body) {
                                                                     body();
                                                                     return true;
                                                                 }};
    };
    world.focus(sceneFocus(1), receipt);
    world.run();
    // Hides the host directly, without the controller, so the scene still has its focus owner
    // while nothing is on screen.
    world.hosts.persistent->hidePersistent();
    world.controller->revokeProvisionalFocusPresentation(revocation());
    world.run();
    EXPECT_FALSE(world.controller->sceneState().focusOwner);
    EXPECT_EQ(world.hosts.persistent->applied.size(), 1u) << "only the scene changed";

    world.focus(sceneFocus(1), receipt);
    world.controller->revokeProvisionalFocusPresentation(revocation());
    world.run();
    // One draw from the first focus, one from the second focus and one from the revocation that
    // follows it.
    ASSERT_EQ(world.hosts.persistent->applied.size(), 3u);
    EXPECT_FALSE(world.hosts.persistent->applied.back().render.verifiedActiveWorkAreaID);
}

// The presented callback fires once whether the structure is drawn, refused or dropped. The last
// column shows how far a request got: the managed window IDs are replaced after validation but
// before the claim.
TEST(WorkAreaOverlayControllerDeliveries, StructuralRequestsReportOnceAndFollowTheirChecks) {
    struct Case {
        const char* name;
        std::function<void(OverlayControllerWorld&)> arrange;
        std::function<void(OverlayControllerWorld&)> deliver;
        bool drawn;
        bool managedIDsReplaced;
    };
    const std::vector<Case> cases = {
        {"drawn", {}, [](auto& w) { w.structure(sceneWorkspace()); }, true, true},
        {"no content", {}, [](auto& w) { w.controller->showWorkspace(std::nullopt, 0, w.authorization(), w.structural(sceneBaseline(kSceneProfileA, {})), w.validate(), [&w] { ++w.presented; }); }, false, false},
        {"baseline of another Desktop", {}, [](auto& w) {
             // The authorization and the baseline name different profiles, which stops the request
             // before it replaces any IDs.
             w.controller->showWorkspace(sceneWorkspace(), 0, w.authorization(), w.structural(sceneBaseline(kSceneProfileB, {})), w.validate(), [&w] { ++w.presented; });
         },
         false, false},
        {"claim refused", [](auto& w) { w.claimGranted = false; }, [](auto& w) { w.structure(sceneWorkspace()); }, false, true},
        {"validation fails", [](auto& w) { w.isValid = false; }, [](auto& w) { w.structure(sceneWorkspace()); }, false, false},
        {"controller gone", {}, [](auto& w) {
             // The queued request outlives the controller; its callback must still run.
             w.structure(sceneWorkspace());
             w.controller.reset();
         },
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayControllerWorld world;
        if (c.arrange) c.arrange(world);
        world.launch();
        c.deliver(world);
        world.run();
        EXPECT_EQ(world.presented, 1);
        EXPECT_EQ(!world.hosts.persistent->applied.empty(), c.drawn);
        // In the last case the controller is gone and has no IDs to ask for.
        if (world.controller) {
            EXPECT_EQ(!world.controller->lastManagedWindowIDs().empty(), c.managedIDsReplaced);
        }
    }
}

// A covering window makes a structural request clear all three hosts, whereas a notice request
// hides the notice host and leaves the others alone.
TEST(WorkAreaOverlayControllerDeliveries, AFullScreenWindowHidesEverythingForStructureButOnlyTheNoticeForANotice) {
    OverlayControllerWorld world;
    world.launch();
    world.coverDisplay();
    world.structure(sceneWorkspace());
    world.run();
    EXPECT_TRUE(world.hosts.persistent->applied.empty());
    // The whole call list is compared, so an extra draw or a different order would fail.
    EXPECT_EQ(world.hosts.persistent->calls, (std::vector<std::string>{"validateBackgrounds", "hidePersistent"}));
    EXPECT_EQ(world.hosts.layoutPreview->hides, 1);
    EXPECT_EQ(world.hosts.notice->hides, 1);

    world.controller->showNotice({Rect(10, 10, 100, 40), "Layer · Two"}, 2.5, world.authorization(), world.validate());
    world.run();
    // Both counts stood at 1 after the structural request; the refused notice raises its own to 2
    // and leaves the preview's as it was.
    EXPECT_EQ(world.hosts.notice->hides, 2);
    EXPECT_EQ(world.hosts.layoutPreview->hides, 1);
    EXPECT_TRUE(world.hosts.notice->shown.empty());

    // Removing the windows uncovers the display, so the next notice and layout preview can show.
    world.windows.clear();
    world.runtime.runMainLoopFor(0.05);
    // The display is found from the notice's frame: x = 2000 lies on display 2, beside the 1920
    // points that the preview's two WorkAreas span.
    world.controller->showNotice({Rect(2000, 10, 100, 40), "Layer · Two"}, 2.5, world.authorization(), world.validate());
    world.controller->show({{1, Rect(0, 0, 960, 1080)}, {2, Rect(960, 0, 960, 1080)}}, 2, 0, world.authorization(), world.validate());
    world.run();
    ASSERT_EQ(world.hosts.notice->shown.size(), 1u);
    EXPECT_EQ(world.hosts.notice->shown[0].resolution.displayID, 2u);
    EXPECT_EQ(world.hosts.notice->shown[0].duration, 2.5);
    ASSERT_EQ(world.hosts.layoutPreview->shown.size(), 1u);
    EXPECT_EQ(world.hosts.layoutPreview->shown[0].selectedWorkAreaID, 2);

    // Validity is withdrawn before the delivery, so the count of shown notices must stay at 1.
    world.isValid = false;
    world.controller->showNotice({Rect(10, 10, 100, 40), "stale"}, 2.5, world.authorization(), world.validate());
    world.run();
    EXPECT_EQ(world.hosts.notice->shown.size(), 1u) << "a failing validation shows nothing";
}

// A bar reveals when it is new, not when it is drawn again. After requireStackBarReveal the next
// bar drawn reveals even if it is the same one, and that uses the flag up.
TEST(WorkAreaOverlayControllerDeliveries, AfterAWakeTheFirstStackBarReveals) {
    OverlayControllerWorld world;
    world.launch();
    world.focus(sceneFocus(1), sceneReceipt(1, 1, kSceneProfileA, 1));
    world.run();
    ASSERT_TRUE(world.hosts.persistent->applied.back().revealsStackBar) << "a new bar reveals by policy";
    // The receipt is newer, but the bar is the same, so a new receipt alone does not reveal it.
    world.focus(sceneFocus(1), sceneReceipt(2, 2, kSceneProfileA, 1));
    world.run();
    EXPECT_FALSE(world.hosts.persistent->applied.back().revealsStackBar) << "the same bar again";

    world.controller->requireStackBarReveal();
    // This structure is drawn without a stack bar, so the flag must survive it instead of being
    // spent on a draw that could reveal nothing.
    world.structure(sceneWorkspace(3));
    world.run();
    EXPECT_TRUE(world.controller->requiresStackBarReveal()) << "no bar drawn: the flag waits";
    // The same bar as before, which without the flag would not have revealed.
    world.focus(sceneFocus(1), sceneReceipt(3, 3, kSceneProfileA, 1));
    world.run();
    EXPECT_TRUE(world.hosts.persistent->applied.back().revealsStackBar);
    EXPECT_FALSE(world.controller->requiresStackBarReveal());
}

// Three updates lead to two host calls. The repeated list is dropped, but the swapped one counts
// as a change because the lists are compared in order. The updates get through without a launch.
TEST(WorkAreaOverlayControllerDeliveries, ExcludedFramesReachTheHostsOnlyWhenTheyChange) {
    OverlayControllerWorld world;
    const std::vector<Rect> frames = {Rect(0, 0, 10, 10), Rect(20, 20, 10, 10)};
    world.controller->updateExcludedWindowFrames(frames);
    world.controller->updateExcludedWindowFrames(frames);
    world.controller->updateExcludedWindowFrames({frames[1], frames[0]});
    world.run();
    EXPECT_EQ(world.hosts.persistent->cutoutUpdates, (std::vector<std::vector<Rect>>{frames, {frames[1], frames[0]}}));
    EXPECT_EQ(world.hosts.layoutPreview->cutoutUpdates.size(), 2u);
}

// Plays the model side of a background refresh: the controller is given a queue and a function
// that returns the list.
struct BackgroundSource {
    VisibleEmptyWorkAreaSource source() {
        // The list is copied when the function is called, not when the source is made. It captures
        // this, so the object must outlive the run that uses it.
        return {queue, [this] { return std::optional(list); }};
    }
    // One WorkArea of 960 by 1080 whose originX decides which display it falls on. The validity is
    // fixed at creation, and managed holds the window IDs that belong to the Desktop itself.
    static VisibleEmptyWorkAreaPresentation presentation(double originX, bool current = true, std::set<std::int64_t> managed = {}) {
        OverlayRenderSnapshot render;
        render.workAreas = {{std::nullopt, 1, Rect(originX, 0, 960, 1080), false, true}};
        return {render, std::move(managed), [current] { return current; }};
    }
    std::shared_ptr<DispatchQueue> queue;
    std::vector<VisibleEmptyWorkAreaPresentation> list;
};

TEST(WorkAreaOverlayControllerDeliveries, EmptyWorkAreaBackgroundsKeepCurrentUncoveredDisplaysInOrder) {
    OverlayControllerWorld world;
    BackgroundSource source{world.runtime.makeSerialQueue("corvane.layout"), {}};
    // 2000 goes to display 2 and 0 to display 1; 100 also falls on display 1 and comes too late,
    // and 2500 is no longer current. The two that remain keep the source's order, so display 2
    // comes first.
    source.list = {BackgroundSource::presentation(2000), BackgroundSource::presentation(0), BackgroundSource::presentation(100),
                   BackgroundSource::presentation(2500, false)};
    world.controller->refreshVisibleEmptyWorkAreas(source.source());
    world.run();
    ASSERT_EQ(world.hosts.persistent->replacedBackgrounds.size(), 1u);
    const auto& backgrounds = world.hosts.persistent->replacedBackgrounds[0];
    ASSERT_EQ(backgrounds.size(), 2u) << "one per display, the first wins, the stale one is left out";
    EXPECT_EQ(backgrounds[0].resolution.displayID, 2u);
    EXPECT_EQ(backgrounds[1].resolution.displayID, 1u);
    EXPECT_EQ(backgrounds[1].presentation.render.workAreas[0].frame.minX(), 0);
    EXPECT_EQ(backgrounds[0].collectionBehavior, overlay_collection_behavior::kAllDesktops);

    // A covered display is left out unless the window is the Desktop's own.
    world.coverDisplay();
    // Both fall on the covered display. The first is dropped, and the second stays because it
    // lists window 900 as its own. A dropped entry does not use up its display, or the second
    // would lose to it.
    source.list = {BackgroundSource::presentation(0), BackgroundSource::presentation(0, true, {900})};
    world.runtime.runMainLoopFor(0.05);
    world.controller->refreshVisibleEmptyWorkAreas(source.source());
    world.run();
    ASSERT_EQ(world.hosts.persistent->replacedBackgrounds.size(), 2u);
    ASSERT_EQ(world.hosts.persistent->replacedBackgrounds[1].size(), 1u);
    EXPECT_EQ(world.hosts.persistent->replacedBackgrounds[1][0].presentation.managedWindowIDs, std::set<std::int64_t>{900});

    // A hide while the model queue works wins.
    world.controller->refreshVisibleEmptyWorkAreas(source.source());
    // The refresh is already queued when the hide arrives, so its result comes back too late and
    // the count stays at 2.
    world.controller->hide();
    world.run();
    EXPECT_EQ(world.hosts.persistent->replacedBackgrounds.size(), 2u);
}

// Focus, clear and structural deliveries and hides from several threads:
// every focus delivery hears exactly one outcome, every structural one
// reports once, and nothing deadlocks or faults.
TEST(WorkAreaOverlayControllerDeliveries, DeliveriesAndHidesAcrossThreadsEndOnceEach) {
    // Each seed gives the runtime another order in which to run the queues, so one test body
    // covers 40 interleavings, and a failure can be repeated from the seed in its message.
    forEachSeed(40, [](std::uint64_t seed) {
        OverlayControllerWorld world(seed);
        // Each serial queue keeps its own order, so what varies is how the three interleave.
        const auto first = world.runtime.makeSerialQueue("test.publisher-1");
        const auto second = world.runtime.makeSerialQueue("test.publisher-2");
        const auto hider = world.runtime.makeSerialQueue("test.hider");
        // Slots 0 to 5 count the focus deliveries and 6 to 11 the clears. The size is fixed before
        // the callbacks take a reference to the vector.
        std::vector<int> outcomeCounts(12, 0);
        const auto count = [&](int n) {
            return [&outcomeCounts, n](FocusPresentationOutcome) { ++outcomeCounts[n]; };
        };
        world.controller->beginPresentationAfterApplicationLaunch();
        for (int n = 0; n < 6; ++n) {
            // n is captured by value because the loop has moved on by the time the block runs.
            first->async([&, n] {
                world.controller->applyFocusPresentation(sceneFocus(1), world.authorization(), world.validate(),
                                                         world.application(sceneReceipt(n, n, kSceneProfileA, 1)), count(n));
            });
            second->async([&, n] {
                world.controller->applyFocusPresentationClear(world.authorization(), world.validate(),
                                                              world.application(sceneClearReceipt(kSceneProfileA, std::nullopt)), count(6 + n));
                world.structure(sceneWorkspace());
            });
            // Hides are sent for n = 0, 2 and 4, three in all.
            if (n % 2 == 0) hider->async([&] { world.controller->hide(); });
        }
        world.run();
        // A 0 would mean a lost delivery and a 2 one reported twice; either can happen only in
        // some interleavings, so the seed is printed.
        for (int n = 0; n < 12; ++n) EXPECT_EQ(outcomeCounts[n], 1) << "delivery " << n << " under seed " << seed;
        EXPECT_EQ(world.presented, 6);
        // The epoch equals the number of hides: neither the twelve focus and clear deliveries nor
        // the six structural ones advance it.
        EXPECT_EQ(world.controller->presentationEpoch(), 3u);
    });
}

}  // namespace
}  // namespace corvane
