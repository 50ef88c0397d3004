/*
 * Takes closed windows out of the store in two ways: commitExactClosureRemoval for a window still
 * placed in a WorkArea, and commitDetachedCanonicalRetirement for a window that only the canonical
 * registry still knows. Both depend on a WindowRetirementAuthorization that has to agree with the
 * live model. The tests build a fresh world, run the commit and read back focus, restoration
 * state, registry and revision. For refusals, one fact is changed first, and the error text and a
 * snapshot from before the call show that nothing moved.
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

// Desktop A with window 1 focused in WorkArea 1 (2 behind it) and 3 alone in
// WorkArea 2.
struct ClosureWorld : CommitWorld {
    ClosureWorld() {
        EXPECT_TRUE(store.commitFocus(*pool(1), 1, a, true, true, true));
        // Drops the counts from setup, so that the tests can expect exactly 1 publication from the
        // removal alone.
        publications.clear();
    }

    // Takes the identity and the authorization from the same window, Desktop and WorkArea, so the
    // facts agree as long as the window really is in that WorkArea.
    void removeExactly(std::uint32_t number, std::int64_t workAreaID) {
        store.commitExactClosureRemoval(id(number), *pool(number)->nativeWindowIdentity(), workAreaID, a, authorization(number, kDesktopA, workAreaID));
    }
};

TEST(StateStoreClosureCommit, RemovingTheFocusedWindowLeavesItsWorkAreaSelectedAndAwaitingTheSuccessorInOneRevision) {
    ClosureWorld w;
    // Selects the other WorkArea first, so that finding WorkArea 1 active afterwards is the result
    // of the removal and not left over from setup.
    w.a->setSelectedWorkAreaID(2);
    // Read after the selection has changed, so the single step expected below belongs to the
    // removal.
    const auto revision = w.a->revision();
    w.removeExactly(1, 1);
    EXPECT_EQ(w.stackIn(w.a, 1), Numbers{2});
    // Window 2 becomes the remembered focus of WorkArea 1, while the Desktop itself reports no
    // focused window or WorkArea. The successor is chosen but still pending.
    EXPECT_EQ(w.a->runtimeWindowRegistry()->focusedTrackingID(1), w.id(2));
    EXPECT_EQ(w.a->focusedWindowTrackingID(), std::nullopt);
    EXPECT_EQ(w.a->focusedWorkAreaID(), std::nullopt);
    EXPECT_EQ(w.a->activeWorkAreaID(), 1);
    EXPECT_EQ(w.a->restorationState(1), WorkAreaRestorationState::canonicalSuccessorPending);
    EXPECT_FALSE(w.registry->record(w.id(1)));
    EXPECT_EQ(w.a->revision().sequence, revision.sequence + 1);
    EXPECT_EQ(w.publications[kDesktopA], 1);
}

TEST(StateStoreClosureCommit, RemovingTheLastWindowOfAnUnfocusedWorkAreaMarksItEmptyAndKeepsFocus) {
    ClosureWorld w;
    w.removeExactly(3, 2);
    EXPECT_EQ(w.stackIn(w.a, 2), Numbers{});
    // With no window left there is no successor to wait for, so the state is empty and not
    // canonicalSuccessorPending.
    EXPECT_EQ(w.a->restorationState(2), WorkAreaRestorationState::empty);
    // The active and the focused WorkArea differ here: 2 is active after its last window went,
    // while window 1 keeps the focus in WorkArea 1.
    EXPECT_EQ(w.a->activeWorkAreaID(), 2);
    EXPECT_EQ(w.a->focusedWindowTrackingID(), w.id(1));
    EXPECT_EQ(w.a->focusedWorkAreaID(), 1);
    EXPECT_EQ(w.publications[kDesktopA], 1);
}

TEST(StateStoreClosureCommit, FactsThatNoLongerMatchTheModelAreRefusedWithoutChange) {
    struct Row {
        const char* name;
        // Changes the world and the authorization before the removal of window 1 from WorkArea 1.
        std::function<void(ClosureWorld&, WindowRetirementAuthorization&)> prepare;
        std::string code;
        // True builds a store that enforces identity but has a null registry.
        bool enforceWithoutRegistry = false;
    };
    // The code tells which comparison refused: the model's placement or wrapper, the registry's
    // record, or the authorization itself.
    const std::vector<Row> rows{
        {"the window moved to another WorkArea", [](ClosureWorld& w, auto&) { w.a->setPlacement(WindowPlacement::assigned(kDesktopA, 2), w.pool(1)); },
         "exact-closure-ownership-changed"},
        {"the model's wrapper now stands for another window",
         [](ClosureWorld& w, auto&) {
             // The tracking id remains that of window 1 while the wrapper reports window id 1099,
             // so agreement on the tracking id alone must not be enough.
             w.a->runtimeWindowRegistry()->replaceRuntimeWindow(makeWindow(WindowSpec{.number = 1, .windowID = 1099}), w.id(1));
         },
         "exact-closure-ownership-changed"},
        {"the model's wrapper lost its native identity",
         [](ClosureWorld& w, auto&) {
             w.a->runtimeWindowRegistry()->replaceRuntimeWindow(makeWindow(WindowSpec{.number = 1, .windowID = std::nullopt}), w.id(1));
         },
         "exact-closure-ownership-changed"},
        {"enforcement without a registry", [](ClosureWorld&, auto&) {}, "exact-closure-canonical-owner-changed", true},
        {"the registry no longer holds the window's record",
         [](ClosureWorld& w, auto& authorization) { w.registry->retire(w.id(1), authorization); }, "exact-closure-canonical-owner-changed"},
        {"an authorization without WorkArea", [](ClosureWorld&, auto& authorization) { authorization.workAreaID.reset(); },
         "retirement-authorization-ownership-mismatch"},
        {"an authorization for another WorkArea", [](ClosureWorld&, auto& authorization) { authorization.workAreaID = 2; },
         "retirement-authorization-ownership-mismatch"},
        {"an authorization for another window", [](ClosureWorld& w, auto& authorization) { authorization.trackingID = w.id(2); },
         "retirement-authorization-ownership-mismatch"},
        {"an authorization without native identity", [](ClosureWorld&, auto& authorization) { authorization.nativeIdentity.reset(); },
         "retirement-authorization-ownership-mismatch"},
        {"an authorization for another launch of the process",
         [](ClosureWorld&, auto& authorization) { authorization.processIdentity->launchDate = Date{2000}; },
         "retirement-authorization-ownership-mismatch"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ClosureWorld w;
        auto authorization = w.authorization(1, kDesktopA, 1);
        row.prepare(w, authorization);
        const WorkspaceStateStore store{row.enforceWithoutRegistry ? nullptr : w.registry, true, w.logs.log};
        // Taken after prepare, so the row's own change belongs to the baseline and only effects of
        // the refused commit would show.
        const auto before = w.world();
        expectCommitError([&] { store.commitExactClosureRemoval(w.id(1), *w.pool(1)->nativeWindowIdentity(), 1, w.a, authorization); },
                          CommitError::canonicalIdentityFailure(row.code));
        expectUnchanged(before, w.world());
        EXPECT_TRUE(w.publications.empty());
    }
}

TEST(StateStoreClosureCommit, ADetachedWindowsRecordIsRetiredOnlyForItsTerminatedProcess) {
    struct Row {
        const char* name;
        std::function<void(CommitWorld&, WindowRetirementAuthorization&)> prepare;
        bool retires;
        bool withRegistry = true;
    };
    // The refusals share one error text, so the row name in the trace is what tells them apart.
    const std::vector<Row> rows{
        {"its process terminated", [](CommitWorld&, auto&) {}, true},
        {"the window was destroyed",
         [](CommitWorld&, auto& authorization) { authorization.reason = WindowRetirementReason::destroyedAndCorroborated; }, false},
        {"the window stayed absent",
         [](CommitWorld&, auto& authorization) { authorization.reason = WindowRetirementReason::stableAuthoritativeAbsence; }, false},
        {"no registry", [](CommitWorld&, auto&) {}, false, false},
        {"no record", [](CommitWorld& w, auto& authorization) { w.registry->retire(w.id(4), authorization); }, false},
        {"another native identity", [](CommitWorld&, auto& authorization) { authorization.nativeIdentity->windowID = 1099; }, false},
        {"no process identity while the window has a launch date", [](CommitWorld&, auto& authorization) { authorization.processIdentity.reset(); },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CommitWorld w;
        // Detaching takes window 4 off Desktop B but leaves its registry record, which is the
        // state this retirement works on. The authorization therefore names no WorkArea.
        w.store.commitDetachment(w.pool(4), w.b, true);
        auto authorization = w.authorization(4, kDesktopB, std::nullopt);
        // Set before prepare runs, so that the rows with another reason can replace it.
        authorization.reason = WindowRetirementReason::processTerminated;
        row.prepare(w, authorization);
        // Enforcement is off, yet mismatches are still expected to be refused.
        const WorkspaceStateStore store{row.withRegistry ? w.registry : nullptr, false, w.logs.log};
        const auto before = w.world();
        if (row.retires) {
            store.commitDetachedCanonicalRetirement(authorization);
            EXPECT_FALSE(w.registry->record(w.id(4)));
            // The lookup by native identity has to go together with the record, or it would still
            // lead to a retired tracking id.
            EXPECT_FALSE(w.registry->trackingID(*w.pool(4)->nativeWindowIdentity()));
        } else {
            expectCommitError([&] { store.commitDetachedCanonicalRetirement(authorization); },
                              CommitError::canonicalIdentityFailure("detached retirement authorization mismatch"));
            expectUnchanged(before, w.world());
        }
    }
}

TEST(StateStoreClosureCommit, ADetachedWindowWithoutLaunchDateIsRetiredOnlyByAnAuthorizationWithoutProcessIdentity) {
    CommitWorld w;
    const auto window = w.pool.add(WindowSpec{.number = 7, .launchDate = std::nullopt, .windowID = 1007});
    // Registered without being placed on a Desktop by this test, so the record stands alone as it
    // does after a detachment.
    w.registry->registerNewWindow(window, kDesktopA, 1);
    auto authorization = w.authorization(7, kDesktopA, std::nullopt);
    authorization.reason = WindowRetirementReason::processTerminated;
    // The case depends on this: a window without launch date yields no process identity.
    ASSERT_FALSE(authorization.processIdentity);

    auto withProcess = authorization;
    withProcess.processIdentity = ProcessInstanceIdentity{100, Date{1000}};
    // The refusal is tried first because the accepted retirement below removes the record both
    // calls need.
    expectCommitError([&] { w.store.commitDetachedCanonicalRetirement(withProcess); },
                      CommitError::canonicalIdentityFailure("detached retirement authorization mismatch"));
    w.store.commitDetachedCanonicalRetirement(authorization);
    EXPECT_FALSE(w.registry->record(w.id(7)));
}

}  // namespace
}  // namespace corvane
