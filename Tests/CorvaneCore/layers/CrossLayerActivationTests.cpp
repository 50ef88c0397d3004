/*
 * Covers the automatic switch to a focused window's layer, from deciding whether to ask for one to
 * carrying it out. A window is first turned into a request, or into nothing if it is exempt; the
 * request is then either scheduled on the layer activation queue or performed directly for its
 * result. Scripted checks stand between request and activation and can call a request stale, which
 * leads to one refresh or to a drop. The tests read the outcome from the active layer, the trace
 * lines and the flashed notices, and must drain the queue after scheduling.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/layers/LayoutManagerCrossLayerActivation.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerNotices.hpp"
#include "LayerCommandsTestWorld.hpp"
#include "Support/layers/ScriptedCrossLayerRequestChecks.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/presentation/RecordingWorkspacePresentationController.hpp"

namespace corvane {
namespace {

using testing::ActivationWorld;
using testing::ScriptedCrossLayerRequestChecks;

// "Draft" of the back layer has focus; switches go through the layer
// commands, their flashes to the notice handler.
struct CrossLayerWorld : ActivationWorld {
    // Focusing Draft here makes its request the natural one in each test. The notice handler
    // captures this object, so a world must stay where it was constructed.
    CrossLayerWorld() {
        // A switch names its Desktop, which must be among all Desktops the system lists.
        spaces->setSnapshot({.allSpaces = {space}, .currentSpaces = {space}, .selectedSpace = space});
        world().focusWindow(windowNumbers.at("Draft"));
        presentation->setNoticeHandler([this](const WorkspaceNoticeState& notice, const DesktopPresentationAuthorization&) { flashes.push_back(notice.message); });
    }
    // The request is computed on the model's queue, where the profile is read, and the caller
    // waits for it. That wait is also what makes capturing the window by reference possible.
    std::optional<CrossLayerActivationRequest> requestFor(const ManagedWindow& window) {
        return modelRuntime->queue()->syncResult([&] { return switches->crossLayerActivationRequest(window, *profile); });
    }
    // Dereferences without a check, so it may be called only while Draft has focus on a back layer
    // and no exemption applies.
    CrossLayerActivationRequest draftRequest() { return *requestFor(*draft); }
    // The empty block returns once the blocks queued before it have run. The main loop comes
    // second because a switch can hand its notices on to the main thread; in the other order they
    // could still be waiting.
    void drain() {
        manager->layerActivationQueue()->sync([] {});
        runtime.runMainLoopFor(0.01);
    }
    // Keeps the automatic-switch lines in the order they were logged, so traces of the layer
    // commands themselves do not disturb the counts.
    std::vector<std::string> switchTraces() const {
        std::vector<std::string> lines;
        for (auto& line : traces("")) {
            if (line.starts_with("event=layer.auto-switch.")) lines.push_back(std::move(line));
        }
        return lines;
    }

    // Declared above the activation object because members are initialised in order and it takes
    // the checks, notices and commands that come before it.
    std::shared_ptr<ScriptedCrossLayerRequestChecks> checks = std::make_shared<ScriptedCrossLayerRequestChecks>();
    std::shared_ptr<LayoutManagerLayerNotices> noticeViews =
        std::make_shared<LayoutManagerLayerNotices>(LayoutManagerLayerNotices::Services{.layoutManager = manager, .runtime = modelRuntime});
    std::shared_ptr<LayoutManagerLayerCommands> sharedCommands = std::make_shared<LayoutManagerLayerCommands>(commands);
    std::shared_ptr<LayoutManagerCrossLayerActivation> switches = LayoutManagerCrossLayerActivation::make({.layoutManager = manager,
                                                                                                            .runtime = modelRuntime,
                                                                                                            .accessibility = windows,
                                                                                                            .layerCommands = sharedCommands,
                                                                                                            .notices = noticeViews,
                                                                                                            .requestChecks = checks,
                                                                                                            .log = log});
    std::vector<std::string> flashes;
};

TEST(CrossLayerActivation, FocusOnABackLayerWindowAsksForItsLayerUnlessExempt) {
    CrossLayerWorld world;
    const auto request = world.requestFor(*world.draft);
    ASSERT_TRUE(request);
    EXPECT_EQ(*request, (CrossLayerActivationRequest{.nativeSpaceID = world.profile->nativeSpaceID(),
                                                     .profileRevision = world.profile->revision(),
                                                     .fromLayerID = world.mainID(),
                                                     .toLayerID = world.back->id(),
                                                     .trackingID = world.draft->trackingID(),
                                                     .nativeIdentity = *world.draft->nativeWindowIdentity()}));
    EXPECT_FALSE(world.requestFor(*world.left)) << "a window of the active layer";
    EXPECT_FALSE(world.requestFor(*testing::recordOf(*world.draft, 77))) << "no identity";

    // The back layer was left 0.5 s ago: exempt; 0.9 s ago: asked for.
    world.modelRuntime->noteLayerLeft(world.profile->nativeSpaceID(), world.back->id());
    // The two runs add up: 0.5 s after leaving the layer the request is withheld, and 0.4 s later,
    // at 0.9 s, it is made.
    world.runtime.runMainLoopFor(0.5);
    EXPECT_FALSE(world.requestFor(*world.draft));
    world.runtime.runMainLoopFor(0.4);
    EXPECT_TRUE(world.requestFor(*world.draft));

    // Right after a window closed, focus on a minimised back window is the system's hand-off.
    world.modelRuntime->noteWindowDestroyed(world.now(), world.profile->nativeSpaceID());
    // A recent closure is not enough by itself; the focused window must be minimised as well.
    // Checking before and after minimising separates the two conditions.
    EXPECT_TRUE(world.requestFor(*world.draft)) << "not minimised";
    world.minimize("Draft");
    EXPECT_FALSE(world.requestFor(*world.draft));
    // Draft is still minimised here, so it is the age of the closure, now over 1.6 s, that ends
    // the exemption.
    world.runtime.runMainLoopFor(1.6);
    EXPECT_TRUE(world.requestFor(*world.draft));

    const auto exemptions = world.switchTraces();
    // Four requests were refused so far but two lines were logged: an exemption leaves a trace,
    // while a window of the active layer or one without an identity is passed over silently.
    ASSERT_EQ(exemptions.size(), 2U);
    EXPECT_EQ(exemptions[0], "event=layer.auto-switch.just-left-exempt layerID=" + world.back->id().uuidString() +
                                 " windowID=" + std::to_string(*world.draft->windowID()));
    EXPECT_NE(exemptions[1].find("event=layer.auto-switch.closure-handoff-exempt"), std::string::npos);

    // Leaves the Desktop with its front layer alone, so there is no other layer to switch to. This
    // comes last because it removes the setup the earlier checks depend on.
    world.profile->installLayers({world.profile->layers().front()}, world.mainID());
    EXPECT_FALSE(world.requestFor(*world.draft)) << "one layer";
}

TEST(CrossLayerActivation, AScheduledSwitchActivatesTheLayerOnceAndFlashesIt) {
    CrossLayerWorld world;
    world.switches->scheduleCrossLayerActivation(world.draftRequest());
    world.drain();

    EXPECT_EQ(world.profile->activeLayerID(), world.back->id());
    EXPECT_EQ(world.layerNotices(), 1U) << "one layers-did-change";
    EXPECT_EQ(world.flashes, std::vector<std::string>{"Layer · Back"});
    // A request that is current is checked once and not again after the activation.
    EXPECT_EQ(world.checks->validated.size(), 1U);
    ASSERT_EQ(world.switchTraces().size(), 1U);
    // This event belongs to the scheduled path: the direct calls in the next test log their retry
    // or drop without it.
    EXPECT_NE(world.switchTraces()[0].find("event=layer.auto-switch.requested fromLayerID=" + world.mainID().uuidString()), std::string::npos);
}

TEST(CrossLayerActivation, StaleRequestsAreRefreshedOnceOrDropped) {
    struct Case {
        const char* label;
        // The number of validations in a row that answer stale. With 1, the original request fails
        // and its refreshed copy passes; with 2, the copy fails as well.
        int staleValidations;
        bool refreshes;
        bool switched;
        std::vector<std::string> outcomeEvents;
    };
    const Case cases[] = {
        {"only the revision moved on", 1, true, true, {"layer.auto-switch.retried"}},
        {"no refreshed request", 1, false, false, {"layer.auto-switch.dropped"}},
        {"the refreshed request is stale too", 2, true, false, {"layer.auto-switch.retried", "layer.auto-switch.dropped"}},
    };
    for (const Case& testCase : cases) {
        CrossLayerWorld world;
        world.checks->staleValidations = testCase.staleValidations;
        world.checks->refreshes = testCase.refreshes;

        EXPECT_EQ(world.switches->performCrossLayerActivation(world.draftRequest(), true), testCase.switched) << testCase.label;

        EXPECT_EQ(world.profile->activeLayerID() == world.back->id(), testCase.switched) << testCase.label;
        // One refresh is asked for in each case, even where the refreshed request is stale too, so
        // a Desktop that keeps changing cannot cause endless retries.
        EXPECT_EQ(world.checks->refreshed.size(), 1U) << testCase.label;
        std::vector<std::string> events;
        // Cuts out the event name. The prefix "event=" has 6 characters, so the name starts at 6
        // and runs to the first space: with the space at 31, the 25 characters of
        // "layer.auto-switch.retried" remain.
        for (const auto& line : world.switchTraces()) events.push_back(line.substr(6, line.find(' ') - 6));
        EXPECT_EQ(events, testCase.outcomeEvents) << testCase.label;
        if (!testCase.switched) {
            EXPECT_NE(world.switchTraces().back().find("reason=staleActivationRequest"), std::string::npos) << testCase.label;
        }
    }
}

TEST(CrossLayerActivation, FocusElsewhereOrAnotherFailureDropsTheSwitchByItsCaseName) {
    {
        CrossLayerWorld world;
        const auto request = world.draftRequest();
        // Focus moves after the request was made. The switch is given up before the checks are
        // consulted, which is why nothing is listed as validated.
        world.world().focusWindow(world.windowNumbers.at("Left"));
        EXPECT_FALSE(world.switches->performCrossLayerActivation(request, true));
        EXPECT_TRUE(world.checks->validated.empty()) << "nothing is activated";
        EXPECT_EQ(world.profile->activeLayerID(), world.mainID());
    }
    {
        CrossLayerWorld world;
        auto request = world.draftRequest();
        // Focus is still on Draft and the scripted checks raise no objection, so the failure comes
        // from the activation itself. Its case name, unknownLayer, ends up as the reason in the
        // trace.
        request.toLayerID = Uuid();
        EXPECT_FALSE(world.switches->performCrossLayerActivation(request, true));
        ASSERT_FALSE(world.switchTraces().empty());
        EXPECT_EQ(world.switchTraces().back(), "event=layer.auto-switch.dropped reason=unknownLayer toLayerID=" + Uuid().uuidString() +
                                                   " windowID=" + std::to_string(*world.draft->windowID()));
    }
}

TEST(CrossLayerActivation, QueuedSwitchesDoNothingOnceTheModelShutsDown) {
    CrossLayerWorld world;
    // Queued ahead of both switches, so the model is already shutting down when their turn comes.
    // The block refers to the local world, and drain() waits for it before the test ends.
    world.manager->layerActivationQueue()->async([&] { world.modelRuntime->beginShutdown(); });
    world.switches->scheduleCrossLayerActivation(world.draftRequest());
    world.switches->followRulePlacedWindow(world.draftRequest());
    world.drain();

    EXPECT_EQ(world.profile->activeLayerID(), world.mainID());
    EXPECT_TRUE(world.checks->validated.empty());
}

}  // namespace
}  // namespace corvane
