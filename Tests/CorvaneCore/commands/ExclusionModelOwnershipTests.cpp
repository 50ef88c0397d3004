// App exclusions over two Desktops with canonical identity enforced, as the
// program runs: random sequences of excluding an application, removing the
// exclusion, changing the shown Desktop's layout, switching Desktop and
// closing a window. After every step each canonical record has its window
// in the model, and every layout change is applied.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "ExplicitModelWorld.hpp"
#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/layout/LayoutWorldCollaborators.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/workspace/WorkspaceInvariantValidator.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"
#include "Support/enrollment/FakeUserAppExclusionStore.hpp"

namespace corvane {
namespace {

// The explicit model world's Desktops under a second layout manager whose
// state store enforces canonical identity over a registry of its own.
// Desktop 1 (shown) holds Mail and Notes on the left, Notes and a terminal
// on the right; Desktop 2 holds Mail on the left, a terminal on the right.
struct CanonicalExclusionWorld : testing::ExplicitModelWorld {
    // The base world and the default member initializers at the end of the struct are done before
    // this body runs, so the second manager, its runtime and the empty registry already exist
    // here.
    explicit CanonicalExclusionWorld(std::uint64_t seed) : ExplicitModelWorld(seed) {
        // The same lease object also goes to canonicalModel below, so manager and model work with
        // one set of focus leases. The other services stay null.
        canonicalManager->modelFocusTransitions().setFocusTransitionServices({.logicalWorkAreaFocus = nullptr,
                                                                              .configuredDesktopShortcutTransactions = nullptr,
                                                                              .explicitVisibleProfileFocusTransactions = focusLeases,
                                                                              .visibleWorkAreaMoveTransactions = nullptr,
                                                                              .logicalLaunchFocusTransactions = nullptr});
        // Registers the layout under the id that setLayout("halves") asks for later: WorkArea 1 is
        // the left half, WorkArea 2 the right.
        canonicalManager->saveLayout(LayoutDefinition{"halves", "Halves", 1, {{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}}, std::nullopt);
        other = modelRuntime->components().profileStore->profile(hidden);
        testing::shape(*other, testing::halves());
        const auto notes = open("Notes", "Notes 2", Rect(20, 300, 300, 200));
        const auto shell = open("Terminal", "shell", Rect(800, 300, 300, 200));
        const auto archive = open("Mail", "Archive", Rect(100, 100, 300, 200), 2);
        const auto logs = open("Terminal", "logs", Rect(800, 100, 300, 200), 2);
        // The stacks are changed in one turn of the model queue, as are the other direct changes
        // to the model in this world.
        modelRuntime->queue()->sync([&] {
            stack(1, {inbox, notes});
            stack(2, {draft, shell});
            other->runtimeWindowRegistry()->replaceStack({archive}, 0, {}, 1, other->nativeSpaceID());
            other->runtimeWindowRegistry()->replaceStack({logs}, 0, {}, 2, other->nativeSpaceID());
            other->setInitialized(true);
            // The registry is empty until this call, so it has to come after both Desktops' stacks
            // are filled and the second Desktop is marked initialized.
            store().synchronizeCanonicalIdentity(profiles(), 0);
        });
        // The order matters: the random test takes windows[3], the shell, to learn the terminal's
        // bundle identifier. Closed windows stay in the list, and `closed` tells them apart.
        windows = {inbox, notes, draft, shell, archive, logs};
        world().clearEffects();
    }

    // Takes the components by value and replaces two of them, so the profile store and everything
    // else stay shared with modelRuntime. The state store must copy the registry pointer before
    // the next line moves it away; the other way round it would be given null.
    static WorkspaceModelRuntime::Components enforcing(WorkspaceModelRuntime::Components components, std::shared_ptr<CanonicalWindowRegistry> registry,
                                                       const AppLog& log) {
        components.workspaceStateStore = std::make_shared<WorkspaceStateStore>(registry, true, log);
        components.canonicalWindowRegistry = std::move(registry);
        return components;
    }

    const WorkspaceStateStore& store() const { return *canonicalRuntime->components().workspaceStateStore; }
    // Read through modelRuntime, yet these are the profiles the canonical runtime works on too,
    // since both hold the same profile store.
    std::vector<std::shared_ptr<DesktopProfile>> profiles() const { return modelRuntime->components().profileStore->loadedProfiles(); }
    // Follows the flag and not the simulated system, which is why switchDesktop changes both
    // together.
    std::shared_ptr<DesktopProfile> shownProfile() const { return showsSecond ? other : profile; }

    // Result has to be named at the call, as it cannot be deduced from a lambda. The optional
    // spares Result a default constructor. It is dereferenced unchecked, so perform must have run
    // the operation by the time it returns.
    template <class Result>
    Result runCanonical(const std::function<Result(LayoutManagerExplicitModel&, const ExplicitWorkspaceOperationCapability&)>& operation) {
        std::optional<Result> result;
        explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) { result.emplace(operation(*canonicalModel, capability)); });
        return std::move(*result);
    }
    // Turns an exception into its message, so that a refused operation becomes a step outcome that
    // can be compared and printed. Operations started with runCanonical directly, as in exclude,
    // let it propagate and fail the test.
    std::string canonicalOutcome(const std::function<std::string(LayoutManagerExplicitModel&, const ExplicitWorkspaceOperationCapability&)>& operation) {
        try {
            return runCanonical<std::string>(operation);
        } catch (const std::exception& error) {
            return error.what();
        }
    }

    // What is wrong with the model now; empty when every record has its
    // window held by a Desktop and no excluded window is held.
    std::vector<std::string> faults() const {
        // Both checks run in a single turn of the model queue, so they see the same state. The
        // second adds entries such as "excluded-window-held:Archive", naming the window by its
        // title.
        return modelRuntime->queue()->syncResult([&] {
            auto found = WorkspaceInvariantValidator::violations(profiles(), *registry, true);
            for (const auto& desktop : profiles()) {
                for (const auto& window : desktop->allRuntimeWindows()) {
                    if (excluded.contains(window->bundleIdentifier())) found.push_back("excluded-window-held:" + window->title());
                }
            }
            return found;
        });
    }

    // The new set goes to the exclusion store before the model applies it, so both agree while
    // windows are detached. The count covers all loaded Desktops: for Mail it is 2, one window on
    // each. Excluding an application twice leaves the set as it was but still runs the model
    // operation.
    std::string exclude(const std::string& bundleIdentifier) {
        excluded.insert(bundleIdentifier);
        exclusions->setBundleIdentifiers(excluded);
        const int detached = runCanonical<int>([&](auto& m, const auto& c) { return m.explicitApplyUserAppExclusions(excluded, c); });
        return "excluded " + bundleIdentifier + ", " + std::to_string(detached) + " detached";
    }

    // As the automatic pass after the removal does: each of the
    // application's windows on the shown Desktop goes back to the WorkArea
    // it was released from; those of the other Desktop when it is shown.
    std::string removeExclusion(const std::string& bundleIdentifier) {
        // The application must leave the set before the readmission, which passes over windows of
        // excluded applications. Removing an exclusion that was not there changes nothing in the
        // set, and the readmission still runs.
        excluded.erase(bundleIdentifier);
        exclusions->setBundleIdentifiers(excluded);
        return "removed " + bundleIdentifier + ", " + std::to_string(readmitOnShownDesktop()) + " readmitted";
    }

    // Returns how many windows went back. A window qualifies if it is open, not excluded, held by
    // no Desktop and was released from the Desktop now shown; windows released from the other
    // Desktop keep their placement until a later call. Placements are looked up by native
    // identity, while closed and held windows are told by tracking ID.
    int readmitOnShownDesktop() {
        const auto released = canonicalManager->windowRules().ruleReleasedPlacements();
        const auto shown = shownProfile();
        return modelRuntime->queue()->syncResult([&] {
            int readmitted = 0;
            for (const auto& window : windows) {
                if (closed.contains(window->trackingID()) || excluded.contains(window->bundleIdentifier()) || isHeld(*window)) continue;
                const auto placement = released.find(*window->nativeWindowIdentity());
                if (placement == released.end() || placement->second.profileID != shown->nativeSpaceID()) continue;
                // A WorkArea the layout no longer has gives way to its first one, as for a new window.
                const auto& workAreas = shown->activeLayer()->workAreas();
                // For example, a window released from WorkArea 2 goes to WorkArea 1 if the layout
                // now has only that one. Taking begin() relies on the active layer having at least
                // one WorkArea.
                const std::int64_t workAreaID = workAreas.contains(placement->second.workAreaID) ? placement->second.workAreaID : workAreas.begin()->first;
                AutomaticUpdateProposal proposal;
                proposal.mutations.push_back(AutomaticMutation::placeTracked(window->trackingID(), shown->nativeSpaceID(), workAreaID));
                // The proposal names the window only by its tracking ID, and no Desktop holds it
                // at this point, so the window object is handed over in the map beside it. Each
                // window gets a commit of its own.
                store().commit(proposal, shown, {}, {{window->trackingID(), window}}, {}, true, false);
                ++readmitted;
            }
            return readmitted;
        });
    }

    // Works on the shown Desktop; the returned text names it, as in "Set Desktop 2 layout to
    // Full." after a switch. On a refusal it is the exception's message.
    std::string setLayout(const std::string& id) {
        return canonicalOutcome([&](auto& m, const auto& c) { return m.explicitSetLayout(id, std::nullopt, c); });
    }

    std::string switchDesktop() {
        // Flipped first, because everything below, including shownProfile in the readmission,
        // reads the flag.
        showsSecond = !showsSecond;
        const NativeSpaceInfo& shown = showsSecond ? hidden : space;
        // Topology, the tracked active Space and the simulated screen are all moved to the new
        // Desktop before the model visits it, so the visit finds them in agreement.
        showTopology({shown});
        desktopTracking->activeNativeSpaceID = shown.key();
        world().showSpace(desktop.desktop(showsSecond ? 2 : 1));
        // Takes the number after the current transition, or 1 if there is none, and makes it
        // current before the visit that carries it.
        const FocusTransitionID transition = makeFocusTransitionCurrent(focusTransitions.currentTransitionID().value_or(FocusTransitionID{0}).rawValue + 1);
        // Kept in a statement of its own so that the visit is finished before the return
        // expression readmits windows on the newly shown Desktop.
        const std::string visited =
            canonicalOutcome([&](auto& m, const auto& c) { return m.explicitVisitActiveDesktopProfile(std::nullopt, transition, c).message; });
        return "switched to Desktop " + std::string(showsSecond ? "2" : "1") + ": " + visited + "; " + std::to_string(readmitOnShownDesktop()) +
               " readmitted";
    }

    // The window's program closes it: the retirement commit takes it from
    // its Desktop; a window no Desktop holds only goes from the screen.
    std::string close(const std::shared_ptr<ManagedWindow>& window) {
        // Marked as closed even when no Desktop holds it, as with a window of an excluded
        // application; otherwise a later readmission could bring a closed window back into the
        // model.
        closed.insert(window->trackingID());
        // The window number is found by title, so the titles in this world have to be unique.
        world().closeWindow(windowNumbers.at(window->title()));
        modelRuntime->queue()->sync([&] {
            for (const auto& desktop : profiles()) {
                // Desktops that do not hold the window get no commit, so closing a released window
                // leaves the model untouched.
                if (!desktop->layerContaining(window->trackingID())) continue;
                // The retirement names the window by tracking ID, native identity and process,
                // together with the Desktop it is taken from.
                WindowRetirementAuthorization authorization{.trackingID = window->trackingID(),
                                                            .nativeIdentity = window->nativeWindowIdentity(),
                                                            .processIdentity = window->processInstanceIdentity(),
                                                            .profileID = desktop->nativeSpaceID()};
                AutomaticUpdateProposal proposal;
                proposal.mutations.push_back(AutomaticMutation::retireTracked(std::move(authorization)));
                store().commit(proposal, desktop, {}, {{window->trackingID(), window}}, {}, true, false);
            }
        });
        return "closed " + window->title();
    }

    // Looks through every loaded Desktop, shown or not, and asks for any layer that contains the
    // window.
    bool isHeld(const ManagedWindow& window) const {
        return std::ranges::any_of(profiles(), [&](const auto& desktop) { return desktop->layerContaining(window.trackingID()) != nullptr; });
    }

    std::shared_ptr<DesktopProfile> other;
    std::vector<std::shared_ptr<ManagedWindow>> windows;
    // The exclusions as the test expects them: handed to the store and the model, and used by
    // faults() to judge what the Desktops hold.
    std::set<std::string> excluded;
    std::set<Uuid> closed;
    bool showsSecond = false;
    // Members are initialized in the order they are declared, and each of the next three is built
    // from the one before: the runtime takes the registry, the manager the runtime, the model the
    // manager. Reordering them would read a pointer that is not yet constructed.
    std::shared_ptr<CanonicalWindowRegistry> registry = std::make_shared<CanonicalWindowRegistry>();
    std::shared_ptr<WorkspaceModelRuntime> canonicalRuntime =
        std::make_shared<WorkspaceModelRuntime>(runtime, enforcing(modelRuntime->components(), registry, log));
    std::shared_ptr<LayoutManager> canonicalManager = std::make_shared<LayoutManager>(managerCollaborators(canonicalRuntime));
    std::shared_ptr<LayoutManagerExplicitModel> canonicalModel = std::make_shared<LayoutManagerExplicitModel>(LayoutManagerExplicitModel::Services{
        .layoutManager = canonicalManager,
        .appearance = appearance,
        .stackReorder = stackReorder,
        .visitFocus = visitFocus,
        .spaceTransfers = spaceTransfers,
        .focusExecutor = focusExecutor,
        .navigation = navigation,
        .visibleProfileFocusTransactions = focusLeases,
        .pendingEnrollment = pendingEnrollment,
        .launchDestinations = launchDestinations,
    });
};

TEST(ExclusionModelOwnership, AnExclusionOnTwoDesktopsTakesTheRecordsAlongAndALayoutChangeRightAfterIsApplied) {
    CanonicalExclusionWorld world(0);
    const std::string mail = world.inbox->bundleIdentifier();
    ASSERT_EQ(world.faults(), std::vector<std::string>{});
    // Compared as a difference, so the test does not depend on how many windows the base world
    // opens.
    const auto recordsBefore = world.registry->recordsByTrackingID().size();

    EXPECT_EQ(world.exclude(mail), "excluded " + mail + ", 2 detached");
    EXPECT_EQ(world.faults(), std::vector<std::string>{});
    EXPECT_EQ(world.registry->recordsByTrackingID().size(), recordsBefore - 2);
    EXPECT_EQ(world.setLayout("full"), "Set Desktop 1 layout to Full.");

    // Back to two halves before the exclusion is removed, so that the WorkArea the Mail window was
    // released from is there to take it.
    EXPECT_EQ(world.setLayout("halves"), "Set Desktop 1 layout to Halves.");
    // Only 1 of the 2 detached windows returns, because the other was released from Desktop 2,
    // which is not shown.
    EXPECT_EQ(world.removeExclusion(mail), "removed " + mail + ", 1 readmitted");
    const auto left = world.workArea(1)->windows();
    EXPECT_TRUE(std::ranges::any_of(left, [&](const auto& held) { return held->trackingID() == world.inbox->trackingID(); }))
        << "the readmitted window went back to the WorkArea it was released from";
    EXPECT_EQ(world.setLayout("full"), "Set Desktop 1 layout to Full.");
    EXPECT_EQ(world.faults(), std::vector<std::string>{});

    // Desktop 2's Mail window comes back when Desktop 2 is shown.
    EXPECT_TRUE(world.switchDesktop().ends_with("; 1 readmitted"));
    // Archive was alone in WorkArea 1 of Desktop 2, so exactly one window there means it came back
    // once and to its old place.
    EXPECT_EQ(world.other->workAreas().at(1)->windows().size(), 1u);
    EXPECT_EQ(world.setLayout("full"), "Set Desktop 2 layout to Full.");
    EXPECT_EQ(world.faults(), std::vector<std::string>{});
}

TEST(ExclusionModelOwnership, RandomSequencesOfExclusionsLayoutsDesktopsAndClosuresKeepEveryRecordOwned) {
    // Each seed gets a fresh world and its own generator, so a failing seed can be run alone. That
    // makes 12 runs of up to 24 steps.
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        CanonicalExclusionWorld world(seed);
        std::mt19937_64 random(seed);
        const std::vector<std::string> apps{world.inbox->bundleIdentifier(), world.draft->bundleIdentifier(), world.windows[3]->bundleIdentifier()};
        std::vector<std::string> steps;
        // Gives an index from 0 to count - 1; count must not be 0, as the subtraction would wrap
        // around.
        const auto pick = [&](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
        for (int step = 0; step < 24; ++step) {
            // Drawn in each step, even if the action chosen next has no use for an application.
            const std::string& app = apps[pick(apps.size())];
            switch (pick(5)) {
                case 0: steps.push_back(world.exclude(app)); break;
                case 1: steps.push_back(world.removeExclusion(app)); break;
                case 2: {
                    const std::string layout = pick(2) == 0 ? "full" : "halves";
                    const std::string outcome = world.setLayout(layout);
                    steps.push_back("layout " + layout + ": " + outcome);
                    // A refused change arrives here as an exception's text, which lacks this
                    // prefix, so the test stops with the steps that led to it.
                    ASSERT_TRUE(outcome.starts_with("Set Desktop ")) << "seed " << seed << "\n" << ::testing::PrintToString(steps);
                    break;
                }
                case 3: steps.push_back(world.switchDesktop()); break;
                default: {
                    const auto& window = world.windows[pick(world.windows.size())];
                    // This continue belongs to the for loop, so a skipped closure uses up its step
                    // without an entry or a check. With six windows the size test allows closures
                    // up to the fourth (3 + 2 < 6, but 4 + 2 is not), which leaves at least two
                    // open.
                    if (world.closed.contains(window->trackingID()) || world.closed.size() + 2 >= world.windows.size()) continue;
                    steps.push_back(world.close(window));
                }
            }
            // Checked after each step that was carried out, so the last entry printed is the one
            // that broke the model.
            ASSERT_EQ(world.faults(), std::vector<std::string>{}) << "seed " << seed << "\n" << ::testing::PrintToString(steps);
        }
    }
}

}  // namespace
}  // namespace corvane
