// A program quitting with both windows of the focused WorkArea: the
// focused window's closure comes with the process's end, while the other
// window's own closure takes it out of the model.

#include "ClosureDestructionEvent.hpp"
#include "WindowClosureFacetWorld.hpp"

#include <gtest/gtest.h>

#include "CorvaneCore/events/WindowDestructionEvidence.hpp"
#include "CorvaneCore/retirement/RetirementTestSupport.hpp"

namespace corvane::testing {
namespace {

using ClaimResult = WindowClosurePreflightClaimResult;

std::string declined(const ClaimResult& result) { return result.declineReason() ? result.declineReason()->diagnosticValue() : "not declined"; }

// The facet's stages, with a hook that runs on the model queue right after
// the first preparation, before the claim reads what it prepared.
struct InterleavedStages final : WindowClosureClaimStages {
    explicit InterleavedStages(WindowClosureClaimStages& model) : model(model) {}

    WindowClosurePreflightPreparation prepareWindowClosurePreflight(const ManagedWindowEvent& event, const NativeWindowIdentity& destroyed,
                                                                    std::uint64_t generation,
                                                                    const std::optional<WindowClosurePreflightReservation>& reservation,
                                                                    bool retirementOnly) override {
        auto prepared = model.prepareWindowClosurePreflight(event, destroyed, generation, reservation, retirementOnly);
        if (afterFirstPreparation) std::exchange(afterFirstPreparation, {})();
        return prepared;
    }
    std::variant<WindowClosureRetirementReadRequest, WindowClosurePreflightDeclineReason> windowClosureRetirementReadRequest(
        const WindowClosurePendingContext& context) override {
        return model.windowClosureRetirementReadRequest(context);
    }
    WindowClosureRetirementReadResult readWindowClosureRetirementEvidence(const WindowClosurePendingContext& context,
                                                                          const WindowClosureRetirementReadRequest& request) override {
        return model.readWindowClosureRetirementEvidence(context, request);
    }
    ClaimResult observeAndClaimWindowClosure(const WindowClosurePendingContext& context, const WindowClosureRetirementReadResult& evidence) override {
        return model.observeAndClaimWindowClosure(context, evidence);
    }

    WindowClosureClaimStages& model;
    std::function<void()> afterFirstPreparation;
};

// WorkArea 1 holds the program's windows "tk first" (focused) and "tk
// second", WorkArea 2 a terminal. The program quits: the second window's
// destruction came first and its closure waits for a second look at the
// window list; the first window's closure comes with the process's end.
struct QuittingProgramWorld : WindowClosureFacetWorld {
    QuittingProgramWorld() {
        first = open("Tk", "tk first");
        second = open("Tk", "tk second");
        terminal = open("Terminal", "xterm", Rect(800, 100, 400, 300));
        stack(1, {first, second}, 0);
        stack(2, {terminal}, 0);
        acceptFocusBaseline(first, {first, second, terminal});

        world().closeWindow(windowNumbers.at("tk second"));
        const auto siblingReservation = closure.reserveDestruction(*second->nativeWindowIdentity(), false, runtime.uptime(),
                                                                   operations.currentGeneration(), std::nullopt, [] {}, [](const auto&) {});
        sibling = contextOf(*second, siblingReservation.reservation);
        EXPECT_TRUE(closure.bindVisibleTarget(*sibling.visibleTarget, sibling.destroyedTrackingID, false, *sibling.reservation));
        judge->recordAXDestruction(sibling.destroyedNativeIdentity, "AXUIElementDestroyed", runtime.uptime(), std::nullopt,
                                   WindowDestructionEvidence::accessibilityNotification);
        EXPECT_TRUE(std::holds_alternative<ClaimResult::AwaitingCorroboration>(lookAtSibling().value));
        runtime.advance(0.11);

        const NativeWindowIdentity focused = *first->nativeWindowIdentity();
        world().quitApplication(focused.process.pid);
        static_cast<void>(judge->authorizeProcessTermination(focused.process, {}, runtime.uptime()));
        focusedReservation =
            closure.reserveDestruction(focused, true, runtime.uptime(), operations.currentGeneration(), std::nullopt, [] {}, [](const auto&) {})
                .reservation;
    }

    // The window server lists the terminal only.
    WindowClosureRetirementReadResult secondWindowGone() const {
        return {.captureHealth = WindowRetirementCaptureHealth::stableAuthoritative,
                .captureSignature = signature({Row{.pid = terminal->pid(), .number = terminal->nativeWindowIdentity()->windowID}}),
                .exactCGWindowIsPresent = false,
                .freshWrapperIsPresent = false,
                .targetProcessEvidenceIsPresent = true,
                .liveness = WindowLiveness::invalid};
    }

    ClaimResult lookAtSibling() {
        return retirementRuntime->queue()->syncResult([&] { return facet->observeAndClaimWindowClosure(sibling, secondWindowGone()); });
    }

    // The focused window's claim, run on the auto-tile queue as the
    // controller runs it, over `stages`.
    ClaimResult claimFocusedWindow(WindowClosureClaimStages& stages) {
        auto claim = std::make_shared<WindowClosurePreflightClaim>(WindowClosurePreflightClaim::Collaborators{
            .modelQueue = retirementRuntime->queue(),
            .closureFocus = std::shared_ptr<WindowClosureFocusCoordinator>(std::shared_ptr<void>{}, &closure),
            .operations = operations,
            .management = *managementState,
            .isShuttingDown = [] { return false; },
            .focusedWindowIdentity = [] { return std::optional<NativeWindowIdentity>(); },
            .closureCallbacks = std::make_shared<ScriptedWindowClosureFocusCallbacks>(),
            .corroborationCount = [](const Uuid&) { return 0; },
            .restoreParkedSuccessor = [](const ParkedClosureSuccessor&, double) {},
            .beginWindowClosureRestoration =
                [](const WindowClosureLease&, const std::optional<WindowClosurePreflightReservation>&,
                   const std::optional<WindowClosurePromotedFocusState>&) { return std::optional<std::string>("restoring"); },
            .beginProvisionalLaunchClosureRestoration = [](const WindowClosureProvisionalLaunchPlan&) { return std::optional<std::string>(); },
            .stages = std::shared_ptr<WindowClosureClaimStages>(std::shared_ptr<void>{}, &stages),
            .systemUptime = [this] { return runtime.uptime(); },
            .log = log,
        });
        auto event = destructionEvent(focusedReservation.nativeIdentity, focusedReservation.destructionObservedAtUptime);
        event.destructionEvidence = WindowDestructionEvidence::applicationTermination;
        std::optional<ClaimResult> result;
        const auto autotile = runtime.makeSerialQueue("corvane.autotile");
        autotile->async([&] { result = claim->claimWindowClosurePreflight(event, operations.currentGeneration(), focusedReservation, false); });
        runtime.runUntilIdle(0);
        return result.value();
    }

    std::shared_ptr<ManagedWindow> first, second, terminal;
    WindowClosurePendingContext sibling;
    WindowClosurePreflightReservation focusedReservation;
};

// Between the focused window's preparation and its read, the other
// window's closure takes it out of the model, as it does when the process's
// end and the other window's second look reach the model queue together.
// The focused closure is prepared again against the model as it now is: its
// WorkArea is left empty, so the WorkArea itself, with its panel, is what the
// keyboard goes to, not a window the window manager picks. Prepared again
// after its Desktop was switched away, the closure still gives up.
TEST(QuittingProgramClosure, theFocusedWindowsClosureIsPreparedAgainWhenItsDesktopMovedOnBeforeItsRead) {
    struct Case {
        const char* name;
        std::function<void(QuittingProgramWorld&)> meanwhile;
        bool claimed;
    };
    const std::vector<Case> cases{
        {"the program's other window leaves the model",
         [](QuittingProgramWorld& world) {
             const auto looked = world.facet->observeAndClaimWindowClosure(world.sibling, world.secondWindowGone());
             EXPECT_TRUE(std::holds_alternative<ClaimResult::RetiredBackground>(looked.value)) << declined(looked);
         },
         true},
        {"another Desktop is shown",
         [](QuittingProgramWorld& world) {
             auto topology = world.spaces->spaceSnapshot();
             topology.currentSpaces = {nativeSpace(2, "SPACE-2", world.displayIdentifier)};
             world.spaces->setSnapshot(topology);
             world.desktopTracking->activeNativeSpaceID = world.other->nativeSpaceID();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuittingProgramWorld world;
        InterleavedStages stages(*world.facet);
        stages.afterFirstPreparation = [&] { c.meanwhile(world); };

        const auto result = world.claimFocusedWindow(stages);

        const auto* claimed = std::get_if<ClaimResult::Claimed>(&result.value);
        if (!c.claimed) {
            EXPECT_FALSE(claimed);
            continue;
        }
        ASSERT_EQ(world.workArea(1)->windows().size(), 1u) << "the second window left the model first";
        ASSERT_TRUE(claimed) << declined(result);
        EXPECT_EQ(claimed->lease.destroyedTrackingID, world.first->trackingID());
        EXPECT_TRUE(claimed->lease.preservesLogicalEmptyFocus) << "the closed window was the last of its WorkArea";
        EXPECT_EQ(claimed->lease.sourceProfileRevision, world.profile->revision());
        EXPECT_TRUE(world.closure.isLatest(claimed->lease)) << "the closure holds its WorkArea";
    }
}

}  // namespace
}  // namespace corvane::testing
