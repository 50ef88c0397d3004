/*
 * Builds a world in which CrossDisplayWorkAreaNavigation can move a focused window between two
 * managed Desktops, with a fake focus executor and a recording same-Desktop assignment. The
 * constructor sets up displays, Spaces, profiles and Editor before a test acts. Tests then call
 * move for a direction, or crossMove for the transaction alone, which first takes a lease for
 * transition; both go through run and leave their undo in lastUndo. takeLease, currency and
 * navigation share one lease store, so they judge the same lease.
 */
#pragma once

// Two displays side by side on the simulated desktop: Desktop 1 on the left
// one (1440 x 900), Desktop 2 on the right one, both in halves and managed.
// "Editor - Draft" sits in Desktop 1's right WorkArea and has focus. The
// window server reports a window on the Space of the display its frame's
// centre lies on, unless a test scripts its Spaces.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/navigation/CrossDisplayWorkAreaNavigation.hpp"
#include "CorvaneCore/navigation/DirectionalIntent.hpp"
#include "CorvaneCore/navigation/VisibleWorkAreaMoveLeaseCurrency.hpp"
#include "CorvaneCore/layout/WorkAreaNavigationAnchor.hpp"
#include "CorvaneCore/presentation/VisibleWorkAreaMoveTransactionStore.hpp"
#include "Support/focus/FakeWorkspaceFocusExecutor.hpp"
#include "Support/focus/RecordingFocusedWindowAssignment.hpp"
#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/SystemDisplayGeometryProvider.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"

namespace corvane::testing {

// Answers from the simulated frames, with overrides tried in a fixed order: silent, then the next
// queued answer, then the window's scripted Spaces, then geometry.
class DisplayFollowingSpaceMembership final : public WindowSpaceMembershipProviding {
public:
    std::optional<std::set<std::uint64_t>> spaceIDs(std::int64_t windowID) const override {
        // Counted first, so a query met with silence counts too.
        ++queries;
        if (silent) return std::nullopt;
        if (!answers.empty()) {
            // A queued nullopt is an answer as well: it makes a single query fail, and later ones
            // go on as usual.
            auto answer = answers.front();
            answers.pop_front();
            return answer;
        }
        if (const auto scripted = scriptedSpaces.find(windowID); scripted != scriptedSpaces.end()) return scripted->second;
        const Rect frame = frameOf(windowID);
        // Editor opens at x 730 with width 700, so its centre is 1080 and it lies on the left
        // Space; at x 1450 the centre would be 1800, on the right one. A centre of exactly 1440
        // counts as right.
        return std::set<std::uint64_t>{frame.minX() + frame.width() / 2 < kLeftDisplayWidth ? leftSpaceID : rightSpaceID};
    }

    static constexpr double kLeftDisplayWidth = 1440;
    // Must be set before a query gets as far as geometry; calling an empty std::function throws.
    std::function<Rect(std::int64_t)> frameOf;
    std::uint64_t leftSpaceID = 1;
    // Has to agree with the number the world gives the right Space in nativeSpace(2, ...), or
    // geometry would report a Space the snapshot does not hold.
    std::uint64_t rightSpaceID = 2;
    std::map<std::int64_t, std::set<std::uint64_t>> scriptedSpaces;
    bool silent = false;
    // Answered first, one per query, before anything else.
    mutable std::deque<std::optional<std::set<std::uint64_t>>> answers;
    // Mutable, like answers, because spaceIDs is const but still has to count.
    mutable int queries = 0;
};

struct CrossDisplayMoveWorld : LayoutWorld {
    // `seed` chooses the interleaving of the world's threads.
    explicit CrossDisplayMoveWorld(std::uint64_t seed = 0) : LayoutWorld({}, seed) {
        // The second display must exist before its identifier can be read, and the identifier is
        // needed for the Space that lies on it.
        desktop.display({1440, 0, 1440, 900}, 1);
        rightDisplay = SystemDisplayGeometryProvider::displayIdentifier(*platform.windowServer, desktop.displayID(1));
        rightSpace = nativeSpace(2, "SPACE-2", rightDisplay);
        // Both Spaces are current, one per display, while the left one is selected; this makes it
        // a move between visible Desktops.
        spaces->setSnapshot({.allSpaces = {space, rightSpace}, .currentSpaces = {space, rightSpace}, .selectedSpace = space});
        layout(halves());
        profile->setInitialized(true);
        rightProfile = modelRuntime->components().profileStore->profile(rightSpace);
        shape(*rightProfile, halves());
        rightProfile->setInitialized(true);

        membership->frameOf = [this](std::int64_t windowID) { return world().accessibilityFrame(static_cast<WindowNumber>(windowID)); };
        LayoutManager::EnrollmentServices enrollmentServices;
        // The manager and the tests share this object, so a test can script Spaces or silence
        // after construction.
        enrollmentServices.windowSpaceMembershipProvider = membership;
        manager->setEnrollmentServices(std::move(enrollmentServices));
        // Three answers: nullopt when no lease is held for this transition, otherwise whether the
        // held lease is still current for the profile. The parameter hides the simulated desktop
        // of the same name.
        desktopTracking->transactionLease = [this](const DesktopProfile& desktop, FocusTransitionID id) -> std::optional<bool> {
            if (!currency->holdsLease(id)) return std::nullopt;
            return currency->isCurrent(id, desktop);
        };

        editor = open("Editor", "Draft", Rect(730, 40, 700, 850));
        stack(2, {editor});
        world().activateApplication(desktop.pid("Editor"));
        transition = makeFocusTransitionCurrent(1);
        // Installed last, so updateRequests holds requests made after the setup.
        modelRuntime->setAutomaticUpdateRequestHandler([this](WorkspaceEventKind kind) { updateRequests.push_back(kind); });
    }

    // Inside an explicit operation on the model queue, as the commands run;
    // an error becomes its text after "error: ".
    template <class Step>
    std::string run(Step step) {
        std::string outcome;
        explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
            outcome = modelRuntime->queue()->syncResult([&] {
                try {
                    // Both returns must have the same type for the lambda's result to be deduced,
                    // so step has to return a std::string. The catch sits inside the queue's
                    // block, so a std::exception becomes text before it can leave that block.
                    return step(capability);
                } catch (const std::exception& error) {
                    return std::string("error: ") + error.what();
                }
            });
        });
        return outcome;
    }
    std::string move(WorkAreaFocusDirection direction) {
        return run([&](const ExplicitWorkspaceOperationCapability& capability) {
            auto result = navigation->directionalAssignFocusedWindow(direction, transition, capability);
            // Reached on success; after an error lastUndo keeps the value of the previous move.
            lastUndo = std::move(result.undo);
            return result.message;
        });
    }
    // The cross-display transaction alone, from Desktop 1's WorkArea 2 to
    // Desktop 2's WorkArea 1, with the lease taken first.
    std::string crossMove() {
        // The lease is taken ahead of run, in its own turn on the model queue; without one the
        // transaction is not tried. WorkArea 2 is the right half of the left display and WorkArea
        // 1 the left half of the right one, so the two are neighbours.
        if (!takeLease()) return "no lease";
        return run([&](const ExplicitWorkspaceOperationCapability& capability) {
            auto result = navigation->assignFocusedWindowAcrossVisibleSpaces({.observedWindow = record(windowNumbers.at("Draft")),
                                                                              .resolvedWindow = editor,
                                                                              .sourceSpace = space,
                                                                              .sourceProfile = profile,
                                                                              .sourceWorkArea = workArea(2),
                                                                              .targetSpace = rightSpace,
                                                                              .targetProfile = rightProfile,
                                                                              .targetWorkArea = rightProfile->workAreas().at(1)},
                                                                             *editor->nativeWindowIdentity(), transition, capability);
            lastUndo = std::move(result.undo);
            return result.message;
        });
    }
    bool takeLease() {
        return modelRuntime->queue()->syncResult([&] {
            auto lease = navigation->visibleWorkAreaMoveLease(spaces->spaceSnapshot(), space, rightSpace);
            // Filed under transition, the ID the moves run with, since the lease is looked up by
            // that ID.
            if (lease) moveLeases->set(std::move(*lease), transition);
            return lease.has_value();
        });
    }
    std::vector<Uuid> stackOf(const DesktopProfile& desktop, std::int64_t workAreaID) const {
        std::vector<Uuid> ids;
        for (const auto& window : desktop.workAreas().at(workAreaID)->windows()) ids.push_back(window->trackingID());
        return ids;
    }
    Rect rightWorkAreaFrame(std::int64_t id) const { return applier().accessibilityFrameForWorkArea(*rightProfile->workAreas().at(id), rightDisplay); }

    std::string rightDisplay;
    NativeSpaceInfo rightSpace;
    std::shared_ptr<DesktopProfile> rightProfile;
    std::shared_ptr<DisplayFollowingSpaceMembership> membership = std::make_shared<DisplayFollowingSpaceMembership>();
    // An aliasing shared_ptr without an owner: it points at the generation inside logicalFocus, so
    // both use the same one, but it does not keep logicalFocus alive. That object belongs to the
    // base class, whose members are destroyed after these.
    std::shared_ptr<WorkAreaNavigationAnchorStore> anchor = std::make_shared<WorkAreaNavigationAnchorStore>(
        std::shared_ptr<DirectionalIntentGeneration>(std::shared_ptr<void>{}, &logicalFocus->generation()));
    std::shared_ptr<DirectionalIntent> intent = std::make_shared<DirectionalIntent>(
        DirectionalIntent::Collaborators{logicalFocus, anchor, launchArbiter, spaces, desktopShortcutAuthority, geometryGate, log});
    std::shared_ptr<VisibleWorkAreaMoveTransactionStore> moveLeases = std::make_shared<VisibleWorkAreaMoveTransactionStore>();
    std::shared_ptr<VisibleWorkAreaMoveLeaseCurrency> currency = std::make_shared<VisibleWorkAreaMoveLeaseCurrency>(VisibleWorkAreaMoveLeaseCurrency::Collaborators{
        .leases = moveLeases, .spaces = spaces, .displays = geometry, .managementStore = managementStore,
        .desktopShortcutAuthority = desktopShortcutAuthority, .geometryGate = geometryGate});
    std::shared_ptr<FakeWorkspaceFocusExecutor> executor = std::make_shared<FakeWorkspaceFocusExecutor>();
    std::shared_ptr<RecordingFocusedWindowAssignment> sameDesktop = std::make_shared<RecordingFocusedWindowAssignment>();
    std::vector<double> sleeps;
    // Members are initialised in declaration order, so intent, anchor, executor, moveLeases,
    // currency and sameDesktop must stay above; moved below, they would be read before they are
    // constructed.
    std::shared_ptr<CrossDisplayWorkAreaNavigation> navigation = std::make_shared<CrossDisplayWorkAreaNavigation>(CrossDisplayWorkAreaNavigation::Services{
        .layoutManager = manager,
        .intent = intent,
        .logicalFocus = logicalFocus,
        .anchor = anchor,
        .focusExecutor = executor,
        .moveLeases = moveLeases,
        .moveLeaseCurrency = currency,
        .sameDesktopAssignment = sameDesktop,
        .sleep = [this](double seconds) {
            // Waits are noted and then spent on the runtime's clock, so a test can check their
            // lengths.
            sleeps.push_back(seconds);
            runtime.sleep(seconds);
        }});
    std::shared_ptr<ManagedWindow> editor;
    FocusTransitionID transition{};
    std::optional<ExplicitUndoOperation> lastUndo;
    std::vector<WorkspaceEventKind> updateRequests;
};

}  // namespace corvane::testing
