/*
 * Runs proposals of automatic mutations through WorkspaceStateStore and checks that a commit
 * either applies as a whole or throws a CommitError and puts profiles, window bindings and
 * registry back. A table of refused proposals feeds one loop that compares the world before and
 * after; the later tests read stacks, focus, registry records and publication counts. Desktop A
 * starts with windows 1 and 2 in WorkArea 1 and window 3 in WorkArea 2, Desktop B holds window 4
 * in WorkArea 1, and window 5 is in neither. Window n is keyed by 100 and 1000 + n. State and
 * counts carry over between commits on one CommitWorld, so each test and table row builds its own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/workspace/CommitTestSupport.hpp"

namespace corvane {
namespace {

using namespace corvane::testing;
using CommitError = WorkspaceStateStore::CommitError;

// One refused proposal: what it carries and what it must throw.
struct Attempt {
    std::vector<AutomaticMutation> mutations;
    // What the caller has resolved, by key here and by tracking id below. A mutation that needs a
    // window absent from these maps is refused, so leaving them empty is itself a case.
    WorkspaceStateStore::KeyedWindows windows{};
    WorkspaceStateStore::TrackedWindows trackedWindows{};
    // Hands Desktop B to the commit beside the target A, so that mutations can take windows out of
    // B and both Desktops are validated together.
    bool withB = false;
    // Windows whose binding and mismatch record must come back too.
    std::vector<std::shared_ptr<ManagedWindow>> watchedWindows{};
};

// The attempt is a function because its windows and authorizations have to come from the fresh
// world of its own row; it may also change that world before the commit.
struct RefusalCase {
    const char* name;
    std::function<Attempt(CommitWorld&)> attempt;
    CommitError expected;
};

// The expected error is compared in full, so a row also fixes which check stops the proposal.
// Placing by key into Desktop B, for example, must end in the space mismatch and not in an
// unresolved window.
std::vector<RefusalCase> refusalCases() {
    using M = AutomaticMutation;
    // Captured by value below, since the stored function runs after this local is gone.
    const auto otherLayer = trackingIDNumber(777);
    return {
        {"a window key the caller did not resolve", [](CommitWorld&) { return Attempt{{M::place(100, 1099, kDesktopA, 1)}}; },
         CommitError::unresolvedWindow({100, 1099})},
        {"a WorkArea the active layer lacks", [](CommitWorld& w) { return Attempt{{M::place(100, 1005, kDesktopA, 7)}, w.keyed({5})}; },
         CommitError::unknownWorkArea(7)},
        {"placing into another Desktop",
         [](CommitWorld& w) { return Attempt{{M::place(100, 1005, kDesktopB, 1)}, w.keyed({5})}; },
         CommitError::invariantViolation({"assigned-profile-space-mismatch"})},
        {"placing into a layer the Desktop lacks",
         [otherLayer](CommitWorld& w) { return Attempt{{M::placeInLayer(100, 1005, kDesktopA, otherLayer, 1)}, w.keyed({5})}; },
         CommitError::invariantViolation({"placement-layer-missing"})},
        {"removing from the target as if it were another Desktop",
         [](CommitWorld& w) { return Attempt{{M::removeTrackedFromProfile(w.id(1), kDesktopA)}, {}, w.tracked({1}), true}; },
         CommitError::invariantViolation({"unresolved-foreign-tracking-id"})},
        {"removing from another Desktop that does not hold the window",
         [](CommitWorld& w) { return Attempt{{M::removeTrackedFromProfile(w.id(1), kDesktopB)}, {}, w.tracked({1}), true}; },
         CommitError::invariantViolation({"unresolved-foreign-tracking-id"})},
        {"a tracking id the caller did not resolve", [](CommitWorld& w) { return Attempt{{M::removeTracked(w.id(1))}}; },
         CommitError::invariantViolation({"unresolved-tracking-id"})},
        {"a retirement of a window the caller did not resolve",
         [](CommitWorld& w) { return Attempt{{M::retireTracked(w.authorization(1, kDesktopA, 1))}}; },
         CommitError::invariantViolation({"unresolved-retirement-tracking-id"})},
        {"initialising another Desktop", [](CommitWorld&) { return Attempt{{M::initializeProfile(kDesktopB)}}; },
         CommitError::invariantViolation({"initialized-profile-space-mismatch"})},
        {"binding window number 0 of a window with a launch date",
         [](CommitWorld& w) {
             // The wrapper starts without a window number and belongs to neither Desktop. It is
             // returned as a watched window too, because a binding left behind on it would not
             // show in the profiles.
             const auto window = w.pool.add(WindowSpec{.number = 5, .windowID = std::nullopt});
             return Attempt{{M::bindIdentity(w.id(5), 100, 0)}, {{{100, 0}, window}}, {}, false, {window}};
         },
         CommitError::invariantViolation({"canonical-identity-bind-failed"})},
        {"a window left in no Desktop without a retirement",
         [](CommitWorld& w) { return Attempt{{M::removeTrackedFromProfile(w.id(4), kDesktopB)}, {}, w.tracked({4}), true}; },
         CommitError::canonicalIdentityFailure("canonical-retirement-authorization-missing")},
        {"a retirement issued for another Desktop",
         [](CommitWorld& w) { return Attempt{{M::retireTracked(w.authorization(1, kDesktopB, 1))}, {}, w.tracked({1})}; },
         CommitError::canonicalIdentityFailure("retirement-authorization-ownership-mismatch")},
        {"a retirement of a window that moved to another WorkArea",
         [](CommitWorld& w) { return Attempt{{M::retireTracked(w.authorization(1, kDesktopA, 2))}, {}, w.tracked({1})}; },
         CommitError::canonicalIdentityFailure("retirement-authorization-placement-changed")},
        {"a retirement of a window whose record is another real window",
         [](CommitWorld& w) {
             // The model's window 6 has no launch date, so its record has no
             // identity; the retiring caller holds a wrapper that has one.
             const auto modelWindow = w.pool.add(WindowSpec{.number = 6, .launchDate = std::nullopt, .windowID = 1006});
             w.a->setPlacement(WindowPlacement::assigned(kDesktopA, 2), modelWindow);
             // Brings the registry in line with the changed model, so that window 6 has a record
             // for the retirement to be compared with.
             w.store.synchronizeCanonicalIdentity({w.a, w.b}, 0);
             const auto retiring = makeWindow(WindowSpec{.number = 6, .windowID = 1006});
             auto authorization = w.authorization(6, kDesktopA, 2);
             // The authorization and the retiring wrapper now agree with each other. Only the
             // record differs, so the refusal has to come from the comparison with the record.
             authorization.nativeIdentity = retiring->nativeWindowIdentity();
             return Attempt{{M::retire(100, 1006, authorization)}, {{CommitWorld::key(6), retiring}}};
         },
         CommitError::canonicalIdentityFailure("retirement-canonical-identity-changed")},
        {"a new wrapper that cannot prove it is the recorded window",
         [](CommitWorld&) {
             // It carries tracking id 1, like the recorded window, but no window number. A shared
             // tracking id alone must not let it take over the record.
             const auto unproven = makeWindow(WindowSpec{.number = 1, .windowID = std::nullopt});
             return Attempt{{M::place(100, std::nullopt, kDesktopA, 2)}, {{{100, std::nullopt}, unproven}}, {}, false, {unproven}};
         },
         CommitError::canonicalIdentityFailure("runtime-wrapper-without-native-proof")},
        {"two retirements of one window",
         [](CommitWorld& w) {
             // The authorization matches where window 1 stands, Desktop A and WorkArea 1, so its
             // repetition is what gets refused.
             const auto authorization = w.authorization(1, kDesktopA, 1);
             return Attempt{{M::retireTracked(authorization), M::retireTracked(authorization)}, {}, w.tracked({1})};
         },
         CommitError::invariantViolation({"duplicate-retirement-tracking-id"})},
        {"a model that was already invalid",
         [](CommitWorld& w) {
             // Breaks the model before the snapshot is taken. The refusal must therefore give back
             // this invalid model, focused window included, and not a repaired one.
             w.a->setFocusedWindowTrackingID(w.id(1));
             return Attempt{{M::initializeProfile(kDesktopA)}};
         },
         CommitError::invariantViolation({"incomplete-focused-window-location"})},
        {"a window placed while another Desktop still holds it",
         [](CommitWorld& w) { return Attempt{{M::placeTracked(w.id(4), kDesktopA, 2)}, {}, w.tracked({4}), true}; },
         CommitError::invariantViolation({"tracking-id-in-multiple-profiles:" + trackingIDNumber(4).uuidString()})},
        {"a failure after a binding took effect",
         [](CommitWorld& w) {
             // Window 5 enters the model unassigned and unbound, and the registry learns of it
             // before the commit starts.
             const auto window = w.pool.add(WindowSpec{.number = 5, .windowID = std::nullopt});
             w.a->setPlacement(WindowPlacement::unassigned(UnassignedReason::noDestination), window);
             w.store.synchronizeCanonicalIdentity({w.a, w.b}, 0);
             // The first mutation binds window 5 to 1005; the second names key 1099, which is not
             // among the resolved windows, and throws. The binding then has to be taken back from
             // a wrapper that already received it.
             return Attempt{{M::bindIdentity(w.id(5), 100, 1005), M::place(100, 1099, kDesktopA, 1)}, {{CommitWorld::key(5), window}}, {}, false,
                            {window}};
         },
         CommitError::unresolvedWindow({100, 1099})},
    };
}

TEST(StateStoreCommit, EveryRefusalLeavesProfilesBindingsAndRegistryExactlyAsTheyWere) {
    for (const auto& row : refusalCases()) {
        SCOPED_TRACE(row.name);
        CommitWorld w;
        const auto attempt = row.attempt(w);
        // Has to come after row.attempt, which may have changed the model, and before the commit.
        // What the attempt prepared thereby counts as the state to return to.
        const auto before = w.world(attempt.watchedWindows);
        expectCommitError([&] { w.commit(attempt.mutations, attempt.windows, attempt.trackedWindows, attempt.withB); }, row.expected);
        expectUnchanged(before, w.world(attempt.watchedWindows));
        EXPECT_TRUE(w.publications.empty()) << "a refused commit published";
    }
}

// Both wrappers share tracking id 5, so evidence restored by tracking id could land on the wrong
// object: the older one starts bound to 1003 and the newer one unbound. The snapshots cover each
// object separately.
TEST(StateStoreCommit, EveryKeyedWindowObjectGetsItsOwnEvidenceBackWhenACommitFails) {
    CommitWorld w;
    const WorkspaceStateStore store{w.registry, false, w.logs.log};
    // Two wrappers of window 5 with different bindings, under two keys.
    const auto older = makeWindow(WindowSpec{.number = 5, .windowID = 1003, .evidence = CGWindowBindingEvidence::uniqueFrame});
    const auto newer = makeWindow(WindowSpec{.number = 5, .windowID = std::nullopt, .elementObjectID = 55});
    const auto before = w.world({older, newer});
    // The placement under the unresolved key 1099 stands last, so the commit fails only after it
    // has dealt with both bindings.
    const AutomaticUpdateProposal proposal{
        .eventID = 2,
        .spaceDescriptor = kDesktopA,
        .mutations = {AutomaticMutation::bindIdentity(w.id(5), 100, 1007), AutomaticMutation::bindIdentity(w.id(5), 100, 1008),
                      AutomaticMutation::place(100, 1099, kDesktopA, 1)},
        .withholdingReason = {}};
    expectCommitError([&] { store.commit(proposal, w.a, {{{100, 1007}, older}, {{100, 1008}, newer}}, {}, {}, true, false); },
                      CommitError::unresolvedWindow({100, 1099}));
    expectUnchanged(before, w.world({older, newer}));
}

TEST(StateStoreCommit, EnforcementWithoutARegistryIsRefusedBeforeAnythingChanges) {
    CommitWorld w;
    // Enforcement is on but there is no registry to enforce against. The proposal names no window,
    // so the refusal cannot come from a failed lookup.
    const WorkspaceStateStore store{nullptr, true, w.logs.log};
    const auto before = w.world();
    const AutomaticUpdateProposal proposal{.eventID = 1, .spaceDescriptor = kDesktopA, .mutations = {AutomaticMutation::initializeProfile(kDesktopA)},
                                           .withholdingReason = {}};
    expectCommitError([&] { store.commit(proposal, w.a, {}, {}, {}, true, false); },
                      CommitError::canonicalIdentityFailure("canonical-registry-unavailable"));
    expectUnchanged(before, w.world());
}

TEST(StateStoreCommit, RemovalsFromOtherDesktopsApplyBeforeEveryOtherMutationWithoutRetiringTheWindow) {
    CommitWorld w;
    // The placement is listed before the removal on purpose. The removal from B still applies
    // first, so window 4 goes from B's stack {4} to the end of A's {3} and the two Desktops do not
    // hold it at once.
    w.commit({AutomaticMutation::placeTracked(w.id(4), kDesktopA, 2), AutomaticMutation::removeTrackedFromProfile(w.id(4), kDesktopB)}, {},
             w.tracked({4}), true);
    EXPECT_EQ(w.stackIn(w.a, 2), (Numbers{3, 4}));
    EXPECT_EQ(w.stackIn(w.b, 1), Numbers{});
    EXPECT_TRUE(w.registry->record(w.id(4))) << "a window that only moved keeps its record";
    // One commit changed two Desktops, and each of them publishes once.
    EXPECT_EQ(w.publications, (std::map<std::string, int>{{kDesktopA, 1}, {kDesktopB, 1}}));
    EXPECT_TRUE(w.valid());
}

TEST(StateStoreCommit, FocusNamingAKeyedWindowFollowsItToTheCanonicalRecordItResolvedTo) {
    CommitWorld w;
    // A new tracked wrapper of window 1's real window, under a new tracking id.
    const auto rewrapped = makeWindow(WindowSpec{.number = 50, .windowID = 1001, .elementObjectID = 1});
    // The placement resolves wrapper 50 to the record of window 1, because both stand for the same
    // real window. The focus mutation still names id 50, so the commit has to translate it to id
    // 1; otherwise focus would point at an id that has no record.
    w.commit({AutomaticMutation::place(100, 1001, kDesktopA, 2), AutomaticMutation::setFocused(w.id(50), 2)}, {{CommitWorld::key(1), rewrapped}});

    EXPECT_EQ(w.a->focusedWindowTrackingID(), w.id(1));
    EXPECT_EQ(w.a->focusedWorkAreaID(), 2);
    EXPECT_EQ(w.a->activeWorkAreaID(), 2);
    EXPECT_EQ(w.a->restorationState(2), WorkAreaRestorationState::verifiedFocused);
    // Window 1 left WorkArea 1 and was appended behind window 3.
    EXPECT_EQ(w.stackIn(w.a, 2), (Numbers{3, 1}));
    const auto held = w.a->runtimeWindowRegistry()->runtimeWindow(w.id(1));
    EXPECT_NE(held, w.pool(1)) << "the record took the new wrapper";
    // Profile and registry must hold the same wrapper object, or a later change to one would be
    // missed by the other.
    EXPECT_EQ(w.registry->record(w.id(1))->runtimeWindow, held);
    EXPECT_FALSE(w.registry->record(w.id(50)));
    EXPECT_TRUE(w.valid());
}

// Window 3 stands in WorkArea 2. WorkArea 1 does exist, yet naming it for window 3 is reported as
// unknown, and in the same way for all three mutations.
TEST(StateStoreCommit, FocusOrFrontOfAWindowOutsideTheNamedWorkAreaIsAnUnknownWorkArea) {
    for (const auto& mutation : {AutomaticMutation::setFocused(trackingIDNumber(3), 1), AutomaticMutation::setWorkAreaFront(trackingIDNumber(3), 1),
                                 AutomaticMutation::setFocusedPreservingSelection(trackingIDNumber(3), 1)}) {
        SCOPED_TRACE(std::string(mutation.caseName()));
        CommitWorld w;
        expectCommitError([&] { w.commit({mutation}); }, CommitError::unknownWorkArea(1));
    }
}

TEST(StateStoreCommit, PlacingIntoAnotherDesktopByTrackingIDIsAnUnknownWorkArea) {
    CommitWorld w;
    // Desktop B is not handed in here. The keyed form of such a placement ends in an invariant
    // violation instead, as the table of refusals shows, so the two forms are not interchangeable
    // for callers that inspect the error.
    expectCommitError([&] { w.commit({AutomaticMutation::placeTracked(w.id(5), kDesktopB, 2)}, {}, w.tracked({5})); }, CommitError::unknownWorkArea(2));
}

// An empty proposal still normalises the model. A repair counts as a change and publishes once; a
// model that is already normal stays silent.
TEST(StateStoreCommit, AnEmptyProposalPublishesOnlyWhenNormalisationChangedTheModel) {
    struct Row {
        const char* name;
        std::function<void(CommitWorld&)> prepare;
        int publications;
    };
    const std::vector<Row> rows{
        {"normal model", [](CommitWorld&) {}, 0},
        {"a stale empty mark on a WorkArea with windows", [](CommitWorld& w) { w.a->setRestorationState(WorkAreaRestorationState::empty, 1); }, 1},
        {"a front window entry of a window not in the stack",
         [](CommitWorld& w) { w.a->runtimeWindowRegistry()->setFocusedIndex(-1, 1); }, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CommitWorld w;
        row.prepare(w);
        EXPECT_EQ(w.commit({}), std::vector<AutomaticMutation>{});
        // Indexing the map creates a missing entry with the value 0, so a Desktop that did not
        // publish compares equal to 0.
        EXPECT_EQ(w.publications[kDesktopA], row.publications);
        // The three rows must end in the same state whatever the preparation did: WorkArea 1 has
        // no stale mark and window 1 is its front window.
        EXPECT_EQ(w.a->restorationState(1), WorkAreaRestorationState::none);
        EXPECT_EQ(w.a->runtimeWindowRegistry()->focusedTrackingID(1), w.id(1));
    }
}

// No resolved windows are passed although both mutations name one. Frame writes are handed back to
// the caller as they came, and neither the model nor the publications move.
TEST(StateStoreCommit, FrameWritesAreReturnedInOrderAndNeverChangeTheModel) {
    CommitWorld w;
    const auto first = AutomaticMutation::writeFrame(100, 1001, Rect{{0, 0}, {10, 10}});
    const auto second = AutomaticMutation::writeTrackedFrame(w.id(3), Rect{{5, 5}, {20, 20}});
    const auto before = w.world();
    EXPECT_EQ(w.commit({first, second}), (std::vector<AutomaticMutation>{first, second}));
    expectUnchanged(before, w.world());
    EXPECT_TRUE(w.publications.empty());
}

TEST(StateStoreCommit, EnrolledWindowsAreReportedAfterTheCommitEvenWithoutPublication) {
    CommitWorld w;
    std::vector<std::pair<std::uint32_t, std::int64_t>> enrolled;
    w.a->setOnWindowEnrolled([&](const std::shared_ptr<ManagedWindow>& window, std::int64_t workAreaID) {
        // The callback looks into the profile while it runs, which catches a report sent before
        // the window is in the committed registry.
        EXPECT_TRUE(w.a->runtimeWindowRegistry()->runtimeWindow(window->trackingID())) << "reported before it was committed";
        enrolled.emplace_back(numberOf(window->trackingID()), workAreaID);
    });
    const auto revision = w.a->revision();
    // 5 and 6 are new; 1 only moves.
    w.commit({AutomaticMutation::place(100, 1006, kDesktopA, 2), AutomaticMutation::place(100, 1001, kDesktopA, 2),
              AutomaticMutation::place(100, 1005, kDesktopA, 1)},
             w.keyed({1, 5, 6}), {}, false, false);
    // The reports come in the order of the mutations, 6 before 5, and window 1 is left out because
    // the Desktop already held it.
    EXPECT_EQ(enrolled, (std::vector<std::pair<std::uint32_t, std::int64_t>>{{6, 2}, {5, 1}}));
    // The stacks changed but the revision did not, so an equal revision does not prove an equal
    // model when a commit ran without publication.
    EXPECT_EQ(w.a->revision(), revision);
    EXPECT_EQ(w.stackIn(w.a, 2), (Numbers{3, 6, 1}));
}

TEST(StateStoreCommit, InitialisingRunsTheSavedPlacementRestorerInsideTheTransactionAndReportsNoEnrolment) {
    CommitWorld w;
    int enrolments = 0;
    w.a->setOnWindowEnrolled([&](const auto&, auto) { ++enrolments; });
    // The restorer sees the placements of the same commit.
    w.a->setSavedPlacementRestorer([&](DesktopProfile& profile) {
        // Initialisation is listed before the placement of window 5, yet the restorer already
        // finds that window. It therefore runs after the placement, not at the point where the
        // initialising mutation stands.
        EXPECT_TRUE(profile.runtimeWindowRegistry()->runtimeWindow(w.id(5)));
        // Moves window 2 from WorkArea 1 to WorkArea 2. Together with the placement of 5 this
        // turns {1, 2} and {3} into {1, 5} and {3, 2}.
        profile.setPlacement(WindowPlacement::assigned(kDesktopA, 2), w.pool(2));
    });
    w.commit({AutomaticMutation::initializeProfile(kDesktopA), AutomaticMutation::place(100, 1005, kDesktopA, 1)}, w.keyed({5}));
    EXPECT_TRUE(w.a->isInitialized());
    EXPECT_EQ(w.stackIn(w.a, 1), (Numbers{1, 5}));
    EXPECT_EQ(w.stackIn(w.a, 2), (Numbers{3, 2}));
    // Window 5 is new to the Desktop, but an initialising commit reports no enrolment for it.
    EXPECT_EQ(enrolments, 0);

    // A restorer that breaks the model is undone with everything else.
    CommitWorld broken;
    // WorkArea 9 does not exist. This one misplacement yields both violations expected below, and
    // the initialised flag must be undone with it.
    broken.a->setSavedPlacementRestorer(
        [&](DesktopProfile& profile) { profile.setPlacement(WindowPlacement::assigned(kDesktopA, 9), broken.pool(2)); });
    const auto before = broken.world();
    expectCommitError([&] { broken.commit({AutomaticMutation::initializeProfile(kDesktopA)}); },
                      CommitError::invariantViolation({"placement-projection-mismatch", "assigned-work-area-missing:" + idText(2)}));
    expectUnchanged(before, broken.world());
}

TEST(StateStoreCommit, ClearingAcceptedFocusLeavesTheDesktopWithoutFocusedWindowAndWorkArea) {
    CommitWorld w;
    w.commit({AutomaticMutation::setFocused(w.id(3), 2)});
    ASSERT_EQ(w.a->restorationState(2), WorkAreaRestorationState::verifiedFocused);
    // The last argument asks for the accepted focus to be cleared in the same commit as an
    // ordinary placement. The WorkArea that had the focus also loses its verified mark.
    w.commit({AutomaticMutation::place(100, 1005, kDesktopA, 1)}, w.keyed({5}), {}, false, true, true);
    EXPECT_EQ(w.a->focusedWindowTrackingID(), std::nullopt);
    EXPECT_EQ(w.a->focusedWorkAreaID(), std::nullopt);
    EXPECT_EQ(w.a->restorationState(2), WorkAreaRestorationState::none);
}

// Both windows leave their stacks, but only the retirement drops a record. Unlike taking window 4
// out of its last Desktop with removeTrackedFromProfile, which is refused, removeTracked needs no
// authorization.
TEST(StateStoreCommit, RetiringAWindowRemovesItsCanonicalRecordWhileRemovingKeepsIt) {
    CommitWorld w;
    w.commit({AutomaticMutation::retireTracked(w.authorization(1, kDesktopA, 1)), AutomaticMutation::removeTracked(w.id(3))}, {}, w.tracked({1, 3}));
    EXPECT_EQ(w.stackIn(w.a, 1), Numbers{2});
    EXPECT_EQ(w.stackIn(w.a, 2), Numbers{});
    EXPECT_FALSE(w.registry->record(w.id(1)));
    EXPECT_TRUE(w.registry->record(w.id(3)));
    EXPECT_EQ(w.publications[kDesktopA], 1);
}

TEST(StateStoreCommit, WithoutEnforcementARetirementNeedsNoRecordAndABindingLeavesTheRegistryAlone) {
    CommitWorld w;
    const WorkspaceStateStore store{w.registry, false, w.logs.log};
    // This is a copy of the map, so the comparison at the end sees any record the commit adds,
    // drops or alters.
    const auto records = w.registry->recordsByTrackingID();
    const auto window = w.pool.add(WindowSpec{.number = 5, .windowID = std::nullopt});
    const AutomaticUpdateProposal proposal{
        .eventID = 3,
        .spaceDescriptor = kDesktopA,
        .mutations = {AutomaticMutation::place(100, std::nullopt, kDesktopA, 2), AutomaticMutation::bindIdentity(w.id(5), 100, 1005),
                      AutomaticMutation::retireTracked(w.authorization(1, kDesktopA, 1))},
        .withholdingReason = {}};
    // The same wrapper is entered under two keys, because the placement looks it up without a
    // window number and the binding looks it up with 1005.
    store.commit(proposal, w.a, {{{100, 1005}, window}, {{100, std::nullopt}, window}}, w.tracked({1}), {}, true, false);
    EXPECT_EQ(window->cgBinding(), (CGWindowBinding{1005, CGWindowBindingEvidence::uniqueFrame}));
    EXPECT_EQ(w.stackIn(w.a, 2), (Numbers{3, 5}));
    EXPECT_EQ(w.stackIn(w.a, 1), Numbers{2});
    // The retired window 1 keeps its record and window 5 gets none, although the profile and the
    // wrapper's binding did change.
    EXPECT_TRUE(w.registry->recordsByTrackingID() == records);
}

TEST(StateStoreCommit, BindingAWindowNumberKeepsAStrongerBindingAndBindsTheRecord) {
    CommitWorld w;
    const auto unbound = w.pool.add(WindowSpec{.number = 5, .windowID = std::nullopt});
    w.commit({AutomaticMutation::place(100, std::nullopt, kDesktopA, 2), AutomaticMutation::bindIdentity(w.id(5), 100, 1005)},
             {{{100, std::nullopt}, unbound}, {{100, 1005}, unbound}});
    EXPECT_EQ(unbound->cgBinding(), (CGWindowBinding{1005, CGWindowBindingEvidence::uniqueFrame}));
    // Finds the record through the wrapper's native identity, which shows that the binding reached
    // the registry and not only the wrapper.
    EXPECT_EQ(w.registry->trackingID(*unbound->nativeWindowIdentity()), w.id(5));

    // Window 3 is bound from its own window number; a frame match keeps it.
    w.commit({AutomaticMutation::bindIdentity(w.id(3), 100, 1003)}, w.keyed({3}));
    // The number is the same, so only the evidence could change, and it must not drop from the
    // window's own number to a frame match.
    EXPECT_EQ(w.pool(3)->cgBinding(), (CGWindowBinding{1003, CGWindowBindingEvidence::axWindowNumber}));

    // A key whose window carries another tracking id is not the window meant.
    expectCommitError([&] { w.commit({AutomaticMutation::bindIdentity(w.id(2), 100, 1003)}, w.keyed({3})); }, CommitError::unresolvedWindow({100, 1003}));
}

TEST(StateStoreCommit, APreparedProfileStateIsInstalledValidatedAndPublishedOnce) {
    CommitWorld w;
    const auto original = w.store.snapshot(*w.a);
    // Changes the Desktop directly, without a commit, just to obtain a state worth preparing.
    w.a->setPlacement(WindowPlacement::assigned(kDesktopA, 2), w.pool(5));
    const auto prepared = w.store.snapshot(*w.a);
    // Returns the Desktop to its first state, so that the stack checked below can only come from
    // installing the prepared one.
    ASSERT_TRUE(w.store.restore(original, *w.a));

    w.store.commitPreparedProfileMutation(prepared, w.a);
    EXPECT_EQ(w.stackIn(w.a, 2), (Numbers{3, 5}));
    EXPECT_TRUE(w.registry->record(w.id(5))) << "the new window was registered";
    EXPECT_EQ(w.publications[kDesktopA], 1);
    EXPECT_TRUE(w.valid());
}

TEST(StateStoreCommit, APreparedProfileStateThatFailsValidationIsPutBack) {
    struct Row {
        const char* name;
        bool enforce;
        bool withRegistry;
        bool breaksFocus;
        std::vector<std::string> violations;
    };
    // The same broken focus gives different texts: checked against the registry, the violation is
    // prefixed with its Desktop; without enforcement it is plain.
    const std::vector<Row> rows{
        {"invalid model, checked against the registry", true, true, true, {kDesktopA + ":incomplete-focused-window-location"}},
        {"invalid model without enforcement", false, true, true, {"incomplete-focused-window-location"}},
        {"enforcement without a registry", true, false, false, {"canonical-registry-unavailable"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CommitWorld w;
        const WorkspaceStateStore store{row.withRegistry ? w.registry : nullptr, row.enforce, w.logs.log};
        const auto original = w.store.snapshot(*w.a);
        w.a->setPlacement(WindowPlacement::assigned(kDesktopA, 2), w.pool(5));
        // A focused WorkArea without a focused window is an incomplete pair, which validation
        // rejects.
        if (row.breaksFocus) w.a->setFocusedWorkAreaID(2);
        const auto prepared = store.snapshot(*w.a);
        ASSERT_TRUE(w.store.restore(original, *w.a));

        const auto before = w.world();
        // A missing registry is reported here as an invariant violation, while an automatic
        // proposal gets a canonical identity failure with the same text.
        expectCommitError([&] { store.commitPreparedProfileMutation(prepared, w.a); }, CommitError::invariantViolation(row.violations));
        expectUnchanged(before, w.world());
        EXPECT_TRUE(w.publications.empty());
    }
}

}  // namespace
}  // namespace corvane
