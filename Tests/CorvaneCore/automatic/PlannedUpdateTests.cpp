#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/enrollment/WindowRuleFileStore.hpp"
#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "CorvaneCore/automatic/PlannedAutomaticUpdate.hpp"
#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/shell/startup/LayoutManagerStartupBootstrap.hpp"
#include "PlannedRetirementWorld.hpp"
#include "PlannedUpdateWorld.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"

namespace corvane::testing {
namespace {

using M = AutomaticMutation;

bool containsText(const std::vector<std::string>& lines, const std::string& text) {
    return std::ranges::any_of(lines, [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// `count` windows stacked in WorkArea 1, each drifted from its frame.
std::vector<std::string> driftedTerminals(PlannedUpdateWorld& world, int count) {
    std::vector<std::string> titles;
    for (int index = 0; index < count; ++index) {
        titles.push_back("Term " + std::to_string(index));
        world.stackedWindow(titles.back(), 1, 40);
    }
    return titles;
}

// After a start-up that did not end: the passes repair the drifted windows
// in batches of `batches` (a pass right after a repair sees its windows
// moved at once and holds back; the one after it goes on), every window
// ends in its WorkArea, and afterwards the runaway guard holds again.
void expectRepairedInBatchesThenGuarded(PlannedUpdateWorld& world, const std::vector<std::string>& titles, const std::vector<int>& batches,
                                        const std::string& name) {
    std::vector<std::string> repairs;
    for (std::size_t pass = 0; pass < 2 * batches.size() + 2; ++pass) {
        if (const auto message = world.update()) repairs.push_back(*message);
    }
    const std::string desktop = " window(s) on Desktop " + std::to_string(world.profile->id()) + ".";
    std::vector<std::string> expected;
    for (const int batch : batches) expected.push_back("Repaired frame drift for " + std::to_string(batch) + desktop);
    EXPECT_EQ(repairs, expected) << name;
    for (const auto& title : titles) EXPECT_EQ(world.frameOf(title), world.target(1)) << name << ": " << title;

    // The user moves them all away, three between two looks, which is no
    // burst of simultaneous moves.
    const Rect moved(world.target(1).minX() + 40, world.target(1).minY(), 300, 300);
    for (std::size_t index = 0; index < titles.size(); ++index) {
        world.world().moveWindow(world.windowNumbers.at(titles[index]), moved);
        if (index % 3 == 2) world.capturing->captureBroad(world.event(), world.profile->allWindows());
    }
    EXPECT_EQ(world.update(), std::nullopt) << name;
    EXPECT_EQ(world.automatic->details()->proposal.withholdingReason, "automatic write circuit breaker") << name;
}

// Admission and the Desktop's classification.

TEST(PlannedUpdateAdmission, AnUninitialisedDesktopIsOnlyInitialisedByTheBootstrapOrWhileTheBootstrapIsOn) {
    struct Case {
        bool bootstrapEnabled;
        WorkspaceEventKind kind;
        bool expectsRecord;
    };
    for (const auto& c : {Case{false, WorkspaceEventKind::windowServer, false}, Case{false, WorkspaceEventKind::startup, true},
                          Case{true, WorkspaceEventKind::windowServer, true}}) {
        AppConfiguration configuration;
        configuration.startupBootstrapEnabled = c.bootstrapEnabled;
        PlannedUpdateWorld world(configuration);
        world.profile->setInitialized(false);

        world.update(c.kind);

        const auto details = world.automatic->details();
        ASSERT_EQ(details != nullptr, c.expectsRecord) << c.bootstrapEnabled;
        if (!details) continue;
        // Without windows the initialisation is all there is to do.
        EXPECT_EQ(details->proposal.mutations, std::vector{M::initializeProfile(world.profile->nativeSpaceID())});
        ASSERT_TRUE(details->assemblyContext);
        EXPECT_TRUE(details->assemblyContext->isBootstrap);
        EXPECT_EQ(details->assemblyContext->maximumWrites, 8);
    }
}

TEST(PlannedUpdateAdmission, AnEmptyInitialisedDesktopOrAStaleOperationLeaseRecordsNothing) {
    PlannedUpdateWorld world;
    EXPECT_EQ(world.update(), std::nullopt);
    EXPECT_FALSE(world.automatic->details()) << "nothing to do is not recorded";

    world.stackedWindow("Draft", 2, 3);
    world.settleOwnership();
    const auto lease = *world.operations.automaticOperationLease();
    const auto token = world.operations.beginExplicitOperation();
    const auto capture = world.capturing->captureBroad(world.event(), world.profile->allWindows());
    const PlannedAutomaticUpdateRequest request{world.event(), capture, {}, lease, 0, DesktopManagementLease{}, false, std::nullopt};
    EXPECT_EQ(world.modelRuntime->queue()->syncResult([&] { return executePlannedAutomaticUpdate(*world.manager, request); }), std::nullopt);
    EXPECT_FALSE(world.automatic->details());
    world.operations.endExplicitOperation(*token);
}

TEST(PlannedUpdateAdmission, ATrackedRecoveryKeyIsDroppedFromTheInitialisationRecoveryWindows) {
    PlannedUpdateWorld world;
    const auto window = world.stackedWindow("Inbox", 1, 0);
    const AutomaticWindowKey key{window->pid(), window->windowID()};
    world.manager->enrollment().recordInitializationRecoveryWindows(*world.profile, world.space, DebugWindows::snapshots(*world.platform.windowServer),
                                                       [&](std::int64_t) { return std::optional<std::set<std::uint64_t>>{{world.space.id64}}; });
    ASSERT_TRUE(world.manager->enrollment().isInitializationRecoveryWindow(key, *world.profile));

    world.update();

    EXPECT_FALSE(world.manager->enrollment().isInitializationRecoveryWindow(key, *world.profile));
}

// Tracked windows of the active layer.

TEST(PlannedUpdateTrackedWindows, OnlyAWindowMoreThanTwoPointsOffItsWorkAreaIsRepaired) {
    for (const double offset : {1.5, 3.0}) {
        PlannedUpdateWorld world;
        world.stackedWindow("Inbox", 1, offset);
        const Rect before = world.frameOf("Inbox");

        const auto message = world.update();

        if (offset < 2) {
            EXPECT_EQ(message, std::nullopt);
            EXPECT_EQ(world.frameOf("Inbox"), before);
        } else {
            EXPECT_EQ(message, "Repaired frame drift for 1 window(s) on Desktop " + std::to_string(world.profile->id()) + ".");
            EXPECT_EQ(world.frameOf("Inbox"), world.target(1));
        }
    }
}

// One transaction writes at most eight frames, and after start-up a pass
// with more to write is withheld as a runaway. A start-up pass that did not
// get through (as while the window manager still settles the windows) must
// not end the start-up: the passes after it take the windows eight at a
// time until every one is in its WorkArea, and only then does the runaway
// guard hold again.
TEST(PlannedUpdateTrackedWindows, EveryDriftedWindowIsRepairedAfterAStartupPassThatDidNotGetThrough) {
    struct Case {
        std::string name;
        std::function<void(PlannedUpdateWorld&)> startupPass;
    };
    const Case cases[] = {
        {"refused its leases, the Space's ownership not proven yet",
         [](PlannedUpdateWorld& world) {
             world.spaceOwnership->noteActiveLayerDidChange();
             world.settlesOwnership = false;
             ASSERT_EQ(world.update(WorkspaceEventKind::startup), std::nullopt);
             world.settlesOwnership = true;
         }},
        // The automatic coordinator of this world withholds every update it is given.
        {"withheld before it planned anything", [](PlannedUpdateWorld& world) { world.manager->startupBootstrap().bootstrapCurrentWindows(std::nullopt); }},
    };
    for (const auto& c : cases) {
        PlannedUpdateWorld world;
        const auto titles = driftedTerminals(world, 12);
        c.startupPass(world);
        expectRepairedInBatchesThenGuarded(world, titles, {8, 4}, c.name);
    }
}

// A start-up pass can commit without writing a frame while more than eight
// windows are still out of place: a removal travels alone, and a pass that
// sees only some of the windows may have nothing but a focus change to
// commit. Such a pass, like one withheld for another reason or refused at
// its commit, must not end the start-up: the passes after it take the
// windows eight at a time until every one is in its WorkArea, and only then
// does the runaway guard hold again.
TEST(PlannedUpdateTrackedWindows, EveryDriftedWindowIsRepairedAfterAStartupPassThatWroteNoFrame) {
    struct Case {
        std::string name;
        std::function<void(PlannedRetirementWorld&)> startup;
    };
    const Case cases[] = {
        {"carried only the removal of a window that closed while the pass before it was refused its leases",
         [](PlannedRetirementWorld& world) {
             world.close();
             world.spaceOwnership->noteActiveLayerDidChange();
             world.settlesOwnership = false;
             ASSERT_EQ(world.update(WorkspaceEventKind::startup), std::nullopt);
             // The next look, a fifth of a second later, proves both the
             // Space's ownership and the window's absence.
             world.runtime.advance(0.2);
             world.update();
             ASSERT_EQ(world.retirementsProposed(), 1u);
             EXPECT_EQ(world.passRequests, std::vector{WorkspaceEventKind::startup}) << "the next start-up pass is asked for at once";
             world.settlesOwnership = true;
         }},
        {"saw none of the windows out of place and committed only a focus change",
         [](PlannedRetirementWorld& world) {
             world.world().focusWindow(world.windowNumbers.at("Kept"));
             world.desktop.frontmost("Mail");
             world.capturing->adjust = [](AutomaticWorkspaceCapture& capture) {
                 std::erase_if(capture.visibleWindows, [](const auto& window) { return window->title().starts_with("Term"); });
             };
             world.update(WorkspaceEventKind::startup);
             ASSERT_EQ(world.proposed(), std::vector{M::setFocused(world.kept->trackingID(), 2)});
             EXPECT_EQ(world.passRequests, std::vector{WorkspaceEventKind::startup}) << "the next start-up pass is asked for at once";
             world.capturing->adjust = {};
         }},
        {"was withheld as a burst of simultaneous moves",
         [](PlannedRetirementWorld& world) {
             world.capturing->adjust = [](AutomaticWorkspaceCapture& capture) { capture.simultaneousGeometryChanges = 4; };
             ASSERT_EQ(world.update(WorkspaceEventKind::startup), std::nullopt);
             EXPECT_EQ(world.automatic->details()->proposal.withholdingReason, "simultaneous geometry circuit breaker");
             world.capturing->adjust = {};
         }},
        {"was refused at its commit while closure work owned the focus",
         [](PlannedRetirementWorld& world) {
             world.closure.setFocusOwner(world.profile->nativeSpaceID(), true);
             ASSERT_EQ(world.update(WorkspaceEventKind::startup), std::nullopt);
             EXPECT_TRUE(containsText(world.traces("automatic.proposal.withheld"), "failureCode=closure-focus-owner-active"));
             world.closure.setFocusOwner(world.profile->nativeSpaceID(), false);
         }},
    };
    for (const auto& c : cases) {
        PlannedRetirementWorld world;
        const auto titles = driftedTerminals(world, 20);
        c.startup(world);
        expectRepairedInBatchesThenGuarded(world, titles, {8, 8, 4}, c.name);
    }
}

// The start-up pass right after one that wrote frames sees those windows
// moved at once and is withheld as a burst of simultaneous moves. The pass
// after it sees only what moved since, so it is asked for at once, not when
// the moved windows next report; but once per committed pass, so that
// windows that go on moving do not keep the passes coming.
TEST(PlannedUpdateTrackedWindows, AStartupPassWithheldForTheWritesBeforeItAsksOnceForTheNext) {
    using enum WorkspaceEventKind;
    PlannedRetirementWorld world;
    const auto titles = driftedTerminals(world, 20);
    const auto expectWithheldAsBurst = [&](const std::string& when) {
        ASSERT_EQ(world.update(startup), std::nullopt) << when;
        EXPECT_EQ(world.automatic->details()->proposal.withholdingReason, "simultaneous geometry circuit breaker") << when;
    };
    world.capturing->adjust = [](AutomaticWorkspaceCapture& capture) { capture.simultaneousGeometryChanges = 4; };
    expectWithheldAsBurst("before any write");
    EXPECT_TRUE(world.passRequests.empty()) << "a burst the start-up did not cause waits for the next report";
    world.capturing->adjust = {};

    ASSERT_TRUE(world.update(startup).has_value());
    EXPECT_EQ(world.passRequests, std::vector{startup});
    expectWithheldAsBurst("right after the first eight writes");
    EXPECT_EQ(world.passRequests, (std::vector{startup, startup})) << "the next pass is asked for at once";
    world.capturing->adjust = [](AutomaticWorkspaceCapture& capture) { capture.simultaneousGeometryChanges = 4; };
    expectWithheldAsBurst("while the windows go on moving");
    EXPECT_EQ(world.passRequests.size(), 2u) << "no second retry for the same writes";
    world.capturing->adjust = {};

    ASSERT_TRUE(world.update(startup).has_value());
    expectWithheldAsBurst("right after the next eight writes");
    EXPECT_EQ(world.passRequests, (std::vector{startup, startup, startup, startup}));
    EXPECT_EQ(world.update(startup), "Repaired frame drift for 4 window(s) on Desktop " + std::to_string(world.profile->id()) + ".");
    for (const auto& title : titles) EXPECT_EQ(world.frameOf(title), world.target(1)) << title;
}

// A start-up pass refused its leases waits for what refused them, and is
// asked for again the moment the Space ownership says they may be granted:
// when the window manager's last activation has settled, or once the window
// list may read the same a second time. Not before, and not at the next
// safety tick seconds later; a little after when only the geometry is in
// question. A pass of any other kind is left to the ticks, which retry on
// their own, and a start-up that never settles stops asking.
TEST(PlannedUpdateTrackedWindows, AStartupPassRefusedItsLeasesIsAskedForAgainWhenTheyMayBeGranted) {
    using enum WorkspaceEventKind;
    struct Case {
        std::string name;
        std::function<void(PlannedUpdateWorld&)> refuse;
        std::optional<double> retryDelay;
        // When the next pass is asked for, after the refused one.
        double askedAfter;
    };
    const Case cases[] = {
        {"an application's activation still settling",
         [](PlannedUpdateWorld& world) { world.spaceOwnership->noteApplicationActivation(world.space, world.now()); },
         AutomaticSpaceOwnershipCoordinator::kActivationSettlingInterval, AutomaticSpaceOwnershipCoordinator::kActivationSettlingInterval},
        {"the window list not yet seen twice", [](PlannedUpdateWorld& world) { world.spaceOwnership->noteActiveLayerDidChange(); },
         AutomaticSpaceOwnershipCoordinator::kMinimumStableObservationInterval, AutomaticSpaceOwnershipCoordinator::kMinimumStableObservationInterval},
        {"no time the ownership can name", [](PlannedUpdateWorld& world) { world.spaceOwnership->noteActiveLayerDidChange(); }, std::nullopt, 0.1},
    };
    for (const auto& c : cases) {
        for (const auto kind : {startup, windowServer}) {
            SCOPED_TRACE(c.name + (kind == startup ? ", a start-up pass" : ", a pass of the window server"));
            PlannedUpdateWorld world;
            driftedTerminals(world, 3);
            c.refuse(world);
            world.desktopTracking->ownershipRequiresRetry = true;
            world.desktopTracking->ownershipRetryDelay = c.retryDelay;
            world.settlesOwnership = false;
            ASSERT_EQ(world.update(kind), std::nullopt);
            world.runtime.advance(c.askedAfter - 0.01);
            EXPECT_TRUE(world.passRequests.empty()) << "asked for before the lease may be granted";
            world.runtime.advance(0.05);
            EXPECT_EQ(world.passRequests, kind == startup ? std::vector{startup} : std::vector<WorkspaceEventKind>{});
        }
    }
}

TEST(PlannedUpdateTrackedWindows, AStartupThatNeverGetsItsLeasesStopsAskingAfterADozenPasses) {
    PlannedUpdateWorld world;
    driftedTerminals(world, 3);
    world.desktopTracking->ownershipRequiresRetry = true;
    world.desktopTracking->ownershipRetryDelay = AutomaticSpaceOwnershipCoordinator::kMinimumStableObservationInterval;
    world.settlesOwnership = false;
    for (int pass = 0; pass < 20; ++pass) {
        world.spaceOwnership->noteActiveLayerDidChange();
        ASSERT_EQ(world.update(WorkspaceEventKind::startup), std::nullopt);
        world.runtime.advance(0.2);
    }
    EXPECT_EQ(world.passRequests.size(), static_cast<std::size_t>(PlannedAutomaticUpdate::kMaximumBootstrapLeaseRetries));
}

TEST(PlannedUpdateTrackedWindows, AWindowWhoseElementIsInvalidOrThatIsNotVisibleHereIsLeftAlone) {
    for (const bool invalid : {true, false}) {
        PlannedUpdateWorld world;
        const auto window = world.stackedWindow("Inbox", 1, 3);
        world.capturing->adjust = [window, invalid](AutomaticWorkspaceCapture& capture) {
            if (!invalid) {
                // The window lives on another Desktop's Space: this one does not see it.
                std::erase_if(capture.visibleWindows, [&](const auto& visible) { return visible->element() == window->element(); });
                return;
            }
            capture.livenessByTrackingID[window->trackingID()] = WindowLiveness::invalid;
            for (const auto& visible : capture.visibleWindows) {
                if (visible->element() == window->element()) capture.livenessByTrackingID[visible->trackingID()] = WindowLiveness::invalid;
            }
        };
        const Rect before = world.frameOf("Inbox");

        world.update();

        EXPECT_EQ(world.frameOf("Inbox"), before);
        EXPECT_EQ(world.proposedCount<M::WriteTrackedFrame>() + world.proposedCount<M::WriteFrame>(), 0u);
    }
}

TEST(PlannedUpdateTrackedWindows, TheFocusedWindowGetsNoFocusMutationWhileClosureWorkSuppressesIt) {
    for (const bool suppressed : {false, true}) {
        PlannedUpdateWorld world;
        const auto window = world.stackedWindow("Inbox", 2, 3);
        world.desktop.frontmost("Mail");
        if (suppressed) world.closure.setAcceptedFocusSuppressions({*window->nativeWindowIdentity()});

        world.update();

        EXPECT_EQ(world.proposedCount<M::SetFocused>() + world.proposedCount<M::SetFocusedPreservingSelection>(), suppressed ? 0u : 1u);
        EXPECT_EQ(world.profile->focusedWindowTrackingID() == window->trackingID(), !suppressed);
    }
}

// Visible candidates.

TEST(PlannedUpdateCandidates, ANewWindowIsEnrolledIntoTheSelectedWorkAreaAndWritten) {
    PlannedUpdateWorld world;
    const auto window = world.openOnDesktop("Inbox");

    const auto message = world.update();

    const auto selected = world.profile->activeWorkAreaID();
    EXPECT_EQ(world.assignedWorkArea(*window), selected);
    EXPECT_EQ(world.frameOf("Inbox"), world.target(selected));
    const auto details = world.automatic->details();
    ASSERT_TRUE(details);
    EXPECT_EQ(message, PlannedAutomaticUpdate::committedMessage(details->proposal, details->committedMutations, 41, world.profile->id()));
    EXPECT_NE(message->find("Committed automatic event 41: 1 enrollment(s), "), std::string::npos) << *message;
}

// Two windows an exclusion released, Inbox from the WorkArea not selected
// and Notes from the selected one, come back once it is removed. Whatever
// event sees one of them first (the Desktop shown again, a focus change, a
// creation) leaves it to the broad pass, which takes both back in one
// commit, each to the WorkArea it left, not to the selected one.
TEST(PlannedUpdateCandidates, WindowsAnExclusionReleasedComeBackTogetherEachToItsOwnWorkAreaWhateverEventSeesThemFirst) {
    PlannedUpdateWorld world;
    const auto inbox = world.openOnDesktop("Inbox");
    const auto notes = world.openOnDesktop("Notes", Rect(700, 100, 400, 300), "Notes");
    const std::int64_t selected = world.profile->activeWorkAreaID();
    const std::int64_t other = selected == 1 ? 2 : 1;
    world.manager->windowRules().startWindowRules(
        {std::make_shared<WindowRuleFileStore>(world.runtime, world.log.app(), world.platform.defaultNotifications, std::nullopt),
         world.platform.defaultNotifications, world.membership});
    world.manager->windowRules().setRuleReleasedPlacements({{*inbox->nativeWindowIdentity(), {world.profile->nativeSpaceID(), other}},
                                                            {*notes->nativeWindowIdentity(), {world.profile->nativeSpaceID(), selected}}});

    for (const auto kind : {ManagedWindowEventKind::spaceTransferDiscovered, ManagedWindowEventKind::focusedWindowChanged,
                            ManagedWindowEventKind::windowCreated}) {
        const auto decision = world.decide(kind);
        EXPECT_EQ(decision.rejection(), RestrictedCandidateRejection::destinationUnavailable) << caseName(kind);
    }
    EXPECT_EQ(world.passRequests.size(), 3u) << "each event asks for the broad pass";

    const auto message = world.update();

    ASSERT_TRUE(message);
    EXPECT_NE(message->find(": 2 enrollment(s)"), std::string::npos) << *message;
    EXPECT_EQ(world.assignedWorkArea(*inbox), other);
    EXPECT_EQ(world.frameOf("Inbox"), world.target(other));
    EXPECT_EQ(world.assignedWorkArea(*notes), selected);
    EXPECT_EQ(world.frameOf("Notes"), world.target(selected));
}

TEST(PlannedUpdateCandidates, AWindowWhoseIdentityIsNotSettledIsNeverPlanned) {
    for (const bool canonical : {false, true}) {
        AppConfiguration configuration;
        configuration.canonicalIdentityEnabled = canonical;
        PlannedUpdateWorld world(configuration);
        const auto window = world.openOnDesktop("Inbox");
        world.capturing->adjust = [&](AutomaticWorkspaceCapture& capture) {
            if (canonical) {
                // The identity engine keeps the window provisional, native identity or not.
                for (auto& [pid, cohort] : capture.identityResolution.cohorts) {
                    for (auto& association : cohort.associations) association.action = WindowIdentityAction::remainProvisional;
                }
                return;
            }
            // Bound by the private exact call to a window the server does not list.
            for (const auto& visible : capture.visibleWindows) {
                if (visible->element() == window->element()) visible->restoreIdentityEvidence(CGWindowBinding{9999, CGWindowBindingEvidence::axPrivateDirect}, std::nullopt);
            }
        };

        world.update();

        EXPECT_EQ(world.proposedCount<M::Place>() + world.proposedCount<M::PlaceTracked>(), 0u) << canonical;
        EXPECT_EQ(world.assignedWorkArea(*window), std::nullopt);
        const auto traces = world.traces("identity.exact-window-id-not-visible");
        EXPECT_EQ(traces.size(), canonical ? 0u : 1u);
        if (!canonical && !traces.empty()) {
            EXPECT_NE(traces[0].find("evidence=axPrivateDirect"), std::string::npos) << traces[0];
            EXPECT_NE(traces[0].find("windowID=9999"), std::string::npos) << traces[0];
        }
    }
}

// The identity engine knows "Inbox" from the window list, but the window
// itself carries no window number yet (the proposal binds it). An ordinary
// update puts such a new window into the selected WorkArea; the start-up
// bootstrap places windows only where their own evidence shows them, so it
// sets it aside unassigned, and the next update, with the number bound,
// places it in the WorkArea it sits in. It is a resolved window throughout:
// the unresolved cohorts are never involved.
TEST(PlannedUpdateCandidates, ABootstrapSetsAsideANewWindowWithoutANumberOfItsOwnUntilTheNextUpdate) {
    for (const auto kind : {WorkspaceEventKind::windowServer, WorkspaceEventKind::startup}) {
        PlannedUpdateWorld world;
        const auto window = world.openOnDesktop("Inbox", Rect(300, 200, 400, 300));
        world.profile->setSelectedWorkAreaID(2);
        world.capturing->adjust = [&](AutomaticWorkspaceCapture& capture) {
            for (const auto& visible : capture.visibleWindows) {
                if (visible->element() == window->element()) visible->restoreIdentityEvidence(std::nullopt, std::nullopt);
            }
        };

        world.update(kind);

        EXPECT_EQ(world.proposedCount<M::BindIdentity>(), 1u);
        EXPECT_EQ(world.proposedCount<M::PlaceTracked>() + world.proposedCount<M::SetTrackedUnassigned>(), 0u);
        if (kind == WorkspaceEventKind::windowServer) {
            EXPECT_EQ(world.assignedWorkArea(*window), 2) << "the selected WorkArea";
            continue;
        }
        const auto proposed = world.proposed();
        EXPECT_NE(std::ranges::find(proposed, M::setUnassigned(window->pid(), world.windowNumbers.at("Inbox"), UnassignedReason::noDestination)),
                  proposed.end());
        EXPECT_EQ(world.assignedWorkArea(*window), std::nullopt);

        world.capturing->adjust = nullptr;
        world.update();

        EXPECT_EQ(world.assignedWorkArea(*window), 1) << "where it sits";
    }
}

// Mail shows three windows and the model holds two records of it (one of a
// window since closed): of two new windows only one fits, the other waits,
// in the start-up bootstrap too.
TEST(PlannedUpdateCandidates, ANewWindowBeyondWhatItsProcessShowsWaits) {
    for (const auto kind : {WorkspaceEventKind::windowServer, WorkspaceEventKind::startup}) {
        PlannedUpdateWorld world;
        world.stackedWindow("Tracked", 1, 0);
        world.stackedWindow("Old", 2, 0);
        world.world().closeWindow(world.windowNumbers.at("Old"));
        world.openOnDesktop("A", Rect(300, 200, 400, 300));
        world.openOnDesktop("B", Rect(320, 220, 400, 300));

        world.update(kind);

        EXPECT_EQ(world.proposedCount<M::Place>(), 1u);
        ASSERT_EQ(world.proposedCount<M::SetPending>(), 1u);
        for (const auto& mutation : world.proposed()) {
            if (const auto* pending = std::get_if<M::SetPending>(&mutation.value)) {
                EXPECT_EQ(pending->reason, PendingReason::stability);
            }
        }
    }
}

TEST(PlannedUpdateCandidates, TheLayerFollowNotesAreEmptiedBeforeTheSixtySixthDistinctNote) {
    std::unordered_map<NativeWindowIdentity, double> follows;
    const auto identity = [](int number) { return NativeWindowIdentity{{100, Date{1000}}, number}; };
    for (int number = 1; number <= 65; ++number) PlannedAutomaticUpdate::noteLayerFollow(follows, identity(number), number);
    EXPECT_EQ(follows.size(), 65u);
    PlannedAutomaticUpdate::noteLayerFollow(follows, identity(66), 66);
    EXPECT_EQ(follows, (std::unordered_map<NativeWindowIdentity, double>{{identity(66), 66}}));
}

// The commit boundary.

TEST(PlannedUpdateCommitBoundary, ClosureWorkOwningTheDesktopsFocusWithholdsTheWholeProposal) {
    PlannedUpdateWorld world;
    world.stackedWindow("Inbox", 1, 3);
    const Rect before = world.frameOf("Inbox");
    world.closure.setFocusOwner(world.profile->nativeSpaceID(), true);

    EXPECT_EQ(world.update(), std::nullopt);

    EXPECT_EQ(world.frameOf("Inbox"), before);
    EXPECT_TRUE(containsText(world.traces("automatic.proposal.withheld"), "failureCode=closure-focus-owner-active"));
}

// Planned at (U, 7), the profile at (U, 8) by the time its commit is
// validated: nothing of the proposal is committed or written.
TEST(PlannedUpdateCommitBoundary, AProposalWhoseProfileMovedOnBeforeItsCommitIsNotCommitted) {
    // The commit's preflight is the last Desktop check of an update.
    int checks = 0;
    {
        PlannedUpdateWorld probe;
        probe.stackedWindow("Inbox", 1, 3);
        ASSERT_TRUE(probe.update());
        checks = probe.desktopTracking->spaceMatches;
    }
    PlannedUpdateWorld world;
    world.stackedWindow("Inbox", 1, 3);
    const Rect before = world.frameOf("Inbox");
    const auto planned = world.profile->revision();
    world.desktopTracking->beforeSpaceMatch = [&](int count) {
        if (count == checks) world.profile->publishSuccessfulMutation();
    };

    EXPECT_EQ(world.update(), std::nullopt);

    EXPECT_NE(world.profile->revision(), planned);
    EXPECT_EQ(world.frameOf("Inbox"), before);
    EXPECT_TRUE(containsText(world.traces("automatic.proposal.withheld"), "failureCode=closure-commit-arbitration-failed"));
}

TEST(PlannedUpdateCommitBoundary, TheFallbackWindowClosureWorkSuppressesIsNeverConfirmedAsFocus) {
    PlannedUpdateWorld world;
    const auto window = world.stackedWindow("Inbox", 2, 3);
    world.desktop.frontmost("Mail");
    // Suppressed only once planning is over: the boundary's fresh read catches it.
    world.desktopTracking->beforeSpaceMatch = [&](int) { world.closure.setAcceptedFocusSuppressions({*window->nativeWindowIdentity()}); };

    EXPECT_EQ(world.update(), std::nullopt);

    EXPECT_TRUE(containsText(world.traces("automatic.focus-proposal.withheld"), "failureCode=passive-or-owned-fallback"));
    EXPECT_NE(world.profile->focusedWindowTrackingID(), window->trackingID());
}

// Effects and their failures.

TEST(PlannedUpdateEffects, AnExplicitOperationBeginningDuringTheEffectsSupersedesTheObservationWithoutAnError) {
    PlannedUpdateWorld world;
    world.stackedWindow("Inbox", 1, 3);
    world.stackedWindow("Draft", 2, 3);
    std::optional<WorkspaceOperationCoordinator::ExplicitOperationToken> token;
    world.spaces->beforeSnapshot = [&] {
        if (!token && world.frameOf("Inbox") == world.target(1)) token = world.operations.beginExplicitOperation();
    };

    EXPECT_EQ(world.update(), std::nullopt);

    ASSERT_TRUE(token);
    const auto details = world.automatic->details();
    ASSERT_TRUE(details);
    EXPECT_FALSE(details->observation.workspaceOperationIsCurrent.value_or(true));
    EXPECT_EQ(details->proposal.withholdingReason, "explicit workspace operation superseded observation");
    EXPECT_TRUE(details->proposal.mutations.empty());
    world.operations.endExplicitOperation(*token);
}

TEST(PlannedUpdateEffects, ARefusedRepairIsRememberedUnlessAPendingResumeIsReconciledThenItsErrorIsPassedOn) {
    for (const bool permits : {false, true}) {
        PlannedUpdateWorld world;
        const auto window = world.stackedWindow("Inbox", 1, 6);
        const Rect target = world.target(1);
        // The application keeps the window 4 points right of the target.
        world.world().configureWindow(world.windowNumbers.at("Inbox"),
                                      [&](SimWindow& simWindow) { simWindow.clampArea = Rect(target.minX() + 4, 0, 1340, 900); });

        bool thrown = false;
        try {
            EXPECT_EQ(world.update(WorkspaceEventKind::windowServer, permits), std::nullopt);
        } catch (const WindowError&) {
            thrown = true;
        }

        EXPECT_EQ(thrown, permits);
        const auto details = world.automatic->details();
        ASSERT_TRUE(details);
        EXPECT_TRUE(std::ranges::any_of(details->effects, [](const auto& record) { return record.outcome == AutomaticEffectRecord::Outcome::failed; }));
        EXPECT_EQ(world.manager->isAutomaticFrameRejected(*window, target), !permits);
    }
}

// Pure parts.

TEST(PlannedUpdateMessage, CountsEnrollmentsAndRepairsAsTheUserReadsThem) {
    const Uuid id = trackingIDNumber(1);
    const auto place = M::place(7, 70, "SPACE", 1);
    const auto write = M::writeFrame(7, 70, Rect(0, 0, 10, 10));
    const auto layer = M::placeInLayer(7, 71, "SPACE", trackingIDNumber(9), 1);
    struct Case {
        std::vector<AutomaticMutation> mutations;
        std::optional<std::string> message;
    };
    for (const auto& c : std::vector<Case>{
             {{M::writeTrackedFrame(id, Rect(0, 0, 1, 1)), M::writeTrackedFrame(trackingIDNumber(2), Rect(0, 0, 1, 1))},
              "Repaired frame drift for 2 window(s) on Desktop 3."},
             {{place, write}, "Committed automatic event 41: 1 enrollment(s), 1 drift repair(s)."},
             {{layer, write}, "Repaired frame drift for 2 window(s) on Desktop 3."},
             {{}, std::nullopt},
         }) {
        const AutomaticUpdateProposal proposal{41, "SPACE", c.mutations, std::nullopt};
        EXPECT_EQ(PlannedAutomaticUpdate::committedMessage(proposal, c.mutations, 41, 3), c.message);
    }
}

TEST(PlannedUpdateCaptureHealth, GradesHowFarACaptureProvesAWindowGone) {
    PlannedUpdateWorld world;
    world.stackedWindow("Inbox", 1, 0);
    world.stackedWindow("Draft", 2, 0);
    const auto capture = world.capturing->captureBroad(world.event(), world.profile->allWindows());
    ASSERT_FALSE(capture.snapshots.empty());

    auto missingRow = capture;
    const auto number = world.windowNumbers.at("Inbox");
    std::erase_if(missingRow.snapshots, [&](const DebugWindowSnapshot& row) { return row.windowID == number; });
    auto empty = capture;
    empty.snapshots.clear();
    empty.simultaneousGeometryChanges = 2;
    auto moving = capture;
    moving.simultaneousGeometryChanges = 1;
    auto reduced = capture;
    reduced.diagnostics.fallbackReason = "scoped";

    using H = WindowRetirementCaptureHealth;
    EXPECT_EQ(PlannedAutomaticUpdate::captureHealth(capture), H::stableAuthoritative);
    EXPECT_EQ(PlannedAutomaticUpdate::captureHealth(missingRow), H::partial);
    EXPECT_EQ(PlannedAutomaticUpdate::captureHealth(empty), H::empty);
    EXPECT_EQ(PlannedAutomaticUpdate::captureHealth(moving), H::unstable);
    EXPECT_EQ(PlannedAutomaticUpdate::captureHealth(reduced), H::partial);
}

}  // namespace
}  // namespace corvane::testing
