/*
 * Runs the workspace feedback presenter against a simulated overlay world and checks what reaches
 * the persistent overlay, the notices, the layout preview and the beep counter. PresenterWorld
 * gives the presenter a model of lambdas that read the fixture's own fields, so a test steers it
 * by assigning a field before or between calls. The usual order is to set fields, call the
 * presenter, run the world and then read the hosts. A hide shows up as a raised presentation
 * epoch.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/overlays/OverlayControllerTestWorld.hpp"
#include "CorvaneCore/presentation/WorkspaceFeedbackPresenter.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"

namespace corvane {
namespace {

using namespace testing;

// The presenter over the overlay world, with a model the tests steer.
struct PresenterWorld {
    // The model's lambdas capture `this`, so a PresenterWorld must stay where it was built; the
    // presenter in a copy would go on reading the fields of the first object.
    PresenterWorld() {
        world.launch();
        presenter = WorkspaceFeedbackPresenter::make(
            {world.runtime, world.log, world.controller,
             WorkspaceFeedbackPresenter::Model{
                 .modelQueue = modelQueue,
                 .logicalWorkAreaOverlayPresentation = [this] { return logical; },
                 .activeAuthorizedWorkspaceOverlayPresentation = [this] { return active; },
                 .managementIsAvailable = [this] { return managementAvailable; },
                 .currentFocusTransitionTraceID = [] { return std::optional<std::uint64_t>(17); },
                 .isCurrent = [this](const DesktopPresentationAuthorization&) { return current; },
                 .activeDesktopPresentationAuthorization = [this] { return activeAuthorization; },
                 .overlayGeometries = [] { return std::vector<WorkAreaGeometry>{{1, Rect(0, 0, 960, 1080)}, {2, Rect(960, 0, 960, 1080)}}; },
                 .layerFlash = [this](const std::optional<std::string>&) { return flash; },
                 .layerErrorNotice =
                     [this](const std::string& description) {
                         return std::optional(LayerFlash{{Rect(0, 0, 1920, 1080), description}, world.authorization()});
                     },
                 .emptyWorkAreas = {modelQueue, [] { return std::optional(std::vector<VisibleEmptyWorkAreaPresentation>{}); }}},
             [this] { ++beeps; }});
    }

    AuthorizedWorkspaceOverlayPresentation presentation() {
        return {sceneWorkspace(2), world.authorization(), world.structural(sceneBaseline(kSceneProfileA, {}))};
    }
    // Calls `onPresented` counting where it ran.
    FeedbackPresenter::Completion counted() {
        // presentedOnMain starts true and is combined with &&, so one call off the main thread
        // leaves it false for good. With no call it stays true, so check it together with
        // `presented`.
        return [this] {
            ++presented;
            presentedOnMain = presentedOnMain && world.runtime.isMainThread();
        };
    }

    OverlayControllerWorld world;
    // Made from `world.runtime`, so it must be declared after `world`.
    std::shared_ptr<DispatchQueue> modelQueue = world.runtime.makeSerialQueue("corvane.layout");
    std::optional<AuthorizedWorkspaceOverlayPresentation> logical;
    std::optional<AuthorizedWorkspaceOverlayPresentation> active;
    std::optional<DesktopPresentationAuthorization> activeAuthorization;
    std::optional<LayerFlash> flash;
    bool managementAvailable = true;
    bool current = true;
    int beeps = 0;
    int presented = 0;
    bool presentedOnMain = true;
    // Declared last and therefore released first, while the fields its callbacks read still exist.
    std::shared_ptr<WorkspaceFeedbackPresenter> presenter;
};

TEST(WorkspaceFeedbackPresenter, ShowLayoutDrawsTheLogicalOrActiveOverlayAndOtherwiseOnlyReports) {
    struct Case {
        const char* name;
        std::function<void(PresenterWorld&)> arrange;
        bool drawn;
        bool hidden;
    };
    // While management is unavailable the logical presentation decides: with none the overlay is
    // hidden, with one it is drawn. While management is available the active presentation is
    // drawn, and a missing one or a stale authorization leaves both overlay and epoch alone.
    const std::vector<Case> cases = {
        {"paused without a logical WorkArea", [](auto& w) { w.managementAvailable = false; }, false, true},
        {"paused with a logical WorkArea", [](auto& w) {
             w.managementAvailable = false;
             w.logical = w.presentation();
         },
         true, false},
        {"the active Desktop's overlay", [](auto& w) { w.active = w.presentation(); }, true, false},
        {"nothing to show", {}, false, false},
        {"stale authorization", [](auto& w) {
             w.active = w.presentation();
             w.current = false;
         },
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PresenterWorld w;
        // The case with nothing to show leaves `arrange` empty, and calling an empty std::function
        // would throw.
        if (c.arrange) c.arrange(w);
        w.presenter->showLayout(w.counted());
        w.world.run();
        // The completion runs once in all five cases, including those that draw nothing, so a
        // caller can rely on it to continue.
        EXPECT_EQ(w.presented, 1);
        EXPECT_TRUE(w.presentedOnMain);
        EXPECT_EQ(!w.world.hosts.persistent->applied.empty(), c.drawn);
        EXPECT_EQ(w.world.controller->presentationEpoch(), c.hidden ? 1u : 0u);
        if (c.drawn) {
            const auto updates = w.world.traces("overlay.update");
            ASSERT_EQ(updates.size(), 1u);
            EXPECT_NE(updates[0].find("verifiedActiveWorkArea=structural-preservation-only"), std::string::npos) << updates[0];
            EXPECT_NE(updates[0].find("selectedWorkArea=2"), std::string::npos) << updates[0];
            EXPECT_EQ(w.world.hosts.persistent->applied[0].duration, 0);
        }
    }
}

TEST(WorkspaceFeedbackPresenter, LayerNoticesFollowTheLayoutAndErrorsAlwaysBeep) {
    PresenterWorld w;
    // The overlay has something to draw while `flash` is still empty, so the first call draws the
    // layout without a notice.
    w.active = w.presentation();
    w.presenter->showLayer(std::nullopt, w.counted());
    w.world.run();
    EXPECT_EQ(w.presented, 1);
    EXPECT_EQ(w.world.hosts.persistent->applied.size(), 1u);
    EXPECT_TRUE(w.world.hosts.notice->shown.empty()) << "one layer: no notice";

    w.flash = LayerFlash{{Rect(0, 0, 1920, 1080), "Layer · Two"}, w.world.authorization()};
    w.presenter->showLayer(std::nullopt, w.counted());
    w.world.run();
    ASSERT_EQ(w.world.hosts.notice->shown.size(), 1u);
    EXPECT_EQ(w.world.hosts.notice->shown[0].notice.message, "Layer · Two");

    w.presenter->showLayerError("The layer could not be switched.");
    w.world.run();
    EXPECT_EQ(w.beeps, 1);
    ASSERT_EQ(w.world.hosts.notice->shown.size(), 2u);
    EXPECT_EQ(w.world.hosts.notice->shown[1].notice.message, "The layer could not be switched.");
    EXPECT_EQ(w.world.hosts.notice->shown[1].duration, 2.5);

    // With the authorization outdated both notices are dropped, yet the error still beeps: the
    // count goes from 1 to 2 while the notice host stays at 2.
    w.current = false;
    w.presenter->showNotice({Rect(0, 0, 100, 100), "stale"}, w.world.authorization());
    w.presenter->showLayerError("stale error");
    w.world.run();
    EXPECT_EQ(w.beeps, 2);
    EXPECT_EQ(w.world.hosts.notice->shown.size(), 2u) << "stale notices show nothing";
}

TEST(WorkspaceFeedbackPresenter, ShowWorkAreasPreviewsTheActiveDesktopOrHides) {
    PresenterWorld w;
    // Neither an authorization nor a presentation is set, so the request turns into a hide: the
    // epoch goes from 0 to 1 and no preview appears.
    w.presenter->showWorkAreas(1.5);
    w.world.run();
    EXPECT_EQ(w.world.controller->presentationEpoch(), 1u) << "no authorization: hide";
    EXPECT_TRUE(w.world.hosts.layoutPreview->shown.empty());

    w.activeAuthorization = w.world.authorization();
    w.logical = w.presentation();
    w.presenter->showWorkAreas(1.5);
    w.world.run();
    ASSERT_EQ(w.world.hosts.layoutPreview->shown.size(), 1u);
    EXPECT_EQ(w.world.hosts.layoutPreview->shown[0].selectedWorkAreaID, 2);
    EXPECT_EQ(w.world.hosts.layoutPreview->shown[0].duration, 1.5);
}

TEST(WorkspaceFeedbackPresenter, InstalledHandlersReachTheOverlayAndOutliveNothing) {
    PresenterWorld w;
    WorkspacePresentationController controller;
    w.presenter->installPresentationHandlers(controller);
    // The snapshot keeps the handlers callable after the presenter is gone, which the end of the
    // test needs.
    const auto state = controller.state().snapshot();
    std::vector<FocusPresentationOutcome> outcomes;
    state.focusHandler(sceneFocus(1), 0, w.world.authorization(), w.world.application(sceneReceipt(1, 1, kSceneProfileA, 1)),
                       [&](const FocusPresentationOutcome& outcome) { outcomes.push_back(outcome); });
    state.structuralHandler(sceneWorkspace(2), 0, w.world.authorization(), w.world.structural(sceneBaseline(kSceneProfileA, {{1, 1}})));
    w.world.run();
    EXPECT_EQ(outcomes, std::vector{FocusPresentationOutcome::applied});
    ASSERT_EQ(w.world.hosts.persistent->applied.size(), 2u);
    EXPECT_EQ(w.world.hosts.persistent->applied[1].render.selectedWorkAreaID, 2);

    // Drops the fixture's reference. The installed handlers must not keep the presenter alive, or
    // the clear would be carried out instead of being reported as abandoned.
    w.presenter.reset();
    state.clearHandler(w.world.authorization(), w.world.application(sceneClearReceipt(kSceneProfileA, std::nullopt)),
                       [&](const FocusPresentationOutcome& outcome) { outcomes.push_back(outcome); });
    EXPECT_EQ(outcomes.back(), FocusPresentationOutcome::abandonedWithoutPresentationHandler);
}

}  // namespace
}  // namespace corvane
