/*
 * Checks how committed focus is remembered per Desktop and when closure work holds a window back
 * from being accepted as focus. Commits go in by two ways: coordinated model commits through the
 * arbitration, and closure-sensitive ones that first need a token from the coordinator. Both show
 * up in the same coordinator state, read through snapshots: one focus baseline, clear records by
 * profile, and a focus epoch. The suppression tests seed that state, then ask whether a window is
 * hidden, whether a pointer proof overrides that, and which commit ends it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClosureCoordinatorWorld.hpp"
#include "CommitBoxes.hpp"

namespace corvane::testing {
namespace {

// One number feeds both the native identity and the tracking ID, so a request can't pair a window
// with another window's tracking ID. The designated initialisers have to follow the order in which
// the struct declares its members.
FocusMutationRequest observed(const std::string& profileID, const WorkspaceProfileRevision& profileRevision, std::int64_t windowID,
                              FocusMutationOwnerKind owner = FocusMutationOwnerKind::ordinaryObservation(), std::uint64_t knownIntentRevision = 0) {
    return {.ownerKind = std::move(owner),
            .profileID = profileID,
            .profileRevision = profileRevision,
            .nativeSpaceID = profileID,
            .knownIntentRevision = knownIntentRevision,
            .operationGeneration = 4,
            .observedNativeIdentity = window(windowID),
            .observedTrackingID = tracking(windowID)};
}

TEST(ClosureFocusBaselines, aDesktopsBaselineSurvivesAnotherDesktopsClearAndGoesWithItsBaseline) {
    ClosureCoordinatorWorld world;
    CommitCounts counts;
    ASSERT_TRUE(world.arbitration.commitMutationIfAuthorized(automaticRequest(kDesktopA, {kDesktopA}, revision(1)),
                                                             automaticCommit(counts, revision(2), focusBaseline(kDesktopA, revision(2), 5))));
    const auto epoch = world.snapshot().focusEpoch;

    // The missing baseline is what makes this commit a clear. It takes Desktop B from revision 7
    // to 8, and B's next request starts from that 8.
    ASSERT_TRUE(world.arbitration.commitMutationIfAuthorized(automaticRequest(kDesktopB, {kDesktopB}, revision(7)),
                                                             automaticCommit(counts, revision(8), std::nullopt)));
    auto state = world.snapshot();
    EXPECT_EQ(state.focusBaseline->profileID, kDesktopA) << "B's clear keeps A's baseline";
    EXPECT_TRUE(world.coordinator.hasAcceptedFocusClear(kDesktopB, revision(8)));
    // Desktop A still holds the focus, so a clear elsewhere doesn't count as a change of focus.
    EXPECT_EQ(state.focusEpoch, epoch);

    ASSERT_TRUE(world.arbitration.commitMutationIfAuthorized(automaticRequest(kDesktopB, {kDesktopB}, revision(8)),
                                                             automaticCommit(counts, revision(9), focusBaseline(kDesktopB, revision(9), 6))));
    state = world.snapshot();
    EXPECT_EQ(state.focusBaseline->profileID, kDesktopB) << "B's baseline replaces A's";
    EXPECT_FALSE(world.coordinator.hasAcceptedFocusClear(kDesktopB, std::nullopt));
    EXPECT_EQ(state.focusEpoch, epoch + 1);
}

TEST(ClosureFocusBaselines, onlyAChangedFocusRaisesTheEpochOfAModelCommitButEveryFocusCommitRaisesIt) {
    ClosureCoordinatorWorld world;
    CommitCounts counts;
    ASSERT_TRUE(world.arbitration.commitMutationIfAuthorized(automaticRequest(kDesktopA, {kDesktopA}, revision(1)),
                                                             automaticCommit(counts, revision(2), focusBaseline(kDesktopA, revision(2), 5))));
    const auto epoch = world.snapshot().focusEpoch;
    // Window 5 stays focused and only the revision moves from 2 to 3. The stored baseline must
    // still follow, or a later check against revision 3 would miss it.
    ASSERT_TRUE(world.arbitration.commitMutationIfAuthorized(automaticRequest(kDesktopA, {kDesktopA}, revision(2)),
                                                             automaticCommit(counts, revision(3), focusBaseline(kDesktopA, revision(3), 5))));
    EXPECT_EQ(world.snapshot().focusEpoch, epoch) << "a revision-only commit keeps the epoch";
    EXPECT_TRUE(world.coordinator.hasFocusBaseline(kDesktopA, revision(3)));

    const auto token = world.coordinator.issueFocusMutationToken(observed(kDesktopA, revision(3), 5), std::nullopt);
    ASSERT_TRUE(token);
    // Revision 3 and window 5 are both what the baseline already holds, so the rise in the epoch
    // comes from the commit path alone.
    EXPECT_TRUE(world.coordinator.commitClosureSensitiveMutationIfAuthorized(*token, std::nullopt,
                                                                             focusCommit(counts, revision(3), focusBaseline(kDesktopA, revision(3), 5))));
    EXPECT_EQ(world.snapshot().focusEpoch, epoch + 1) << "a closure-sensitive commit raises it even for the same focus";
}

TEST(ClosureFocusBaselines, aRollbackOfSeveralDesktopsWithoutFocusClearsEveryRecordAndOfOneOnlyItsOwn) {
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "two Desktops" : "one Desktop");
        ClosureCoordinatorWorld world;
        CommitCounts counts;
        const std::set<std::string> affected = wide ? std::set<std::string>{kDesktopA, kDesktopB} : std::set<std::string>{kDesktopA};
        const auto commit = world.arbitration.commitMutationIfAuthorized(automaticRequest(kDesktopA, affected, revision(1)),
                                                                         automaticCommit(counts, revision(2), focusBaseline(kDesktopA, revision(2), 5)));
        ASSERT_TRUE(commit);
        // A clear for a third Desktop, which neither run affects, shows how far the rollback
        // reaches.
        world.change([](CoordinatorState& state) {
            state.acceptedFocusClearBaselinesByProfileID["display:any|space-uuid:CCCC"] = {"display:any|space-uuid:CCCC", revision(1)};
        });
        ASSERT_TRUE(world.arbitration.rollbackCoordinatedMutationIfAuthorized(commit->effectLease, 4, automaticCommit(counts, revision(3), std::nullopt)));
        const auto state = world.snapshot();
        EXPECT_FALSE(state.focusBaseline);
        // The wide rollback drops the third Desktop's record too and leaves none for A or B. The
        // narrow one keeps it and adds a clear for A at revision 3, hence two.
        if (wide) {
            EXPECT_TRUE(state.acceptedFocusClearBaselinesByProfileID.empty());
        } else {
            EXPECT_EQ(state.acceptedFocusClearBaselinesByProfileID.size(), 2u);
            EXPECT_TRUE(world.coordinator.hasAcceptedFocusClear(kDesktopA, revision(3)));
        }
    }
}

TEST(ClosureFocusSuppression, whichWindowsClosureWorkWithholdsFromAcceptedFocus) {
    struct Case {
        const char* name;
        std::function<void(ClosureCoordinatorWorld&)> seed;
        std::string profileID;
        std::int64_t windowID;
        bool suppressed;
    };
    // Windows 8 and 9 belong to process 501 and window 12 to 777, so the baseline holds one
    // sibling of the closing window and one stranger.
    const auto reserveFocused = [](ClosureCoordinatorWorld& world) {
        world.acceptFocus(focusBaseline(kDesktopA, revision(1), 8, {window(9), window(12, 777)}));
        world.reserve(8);
    };
    const auto displaced = [](FocusDisplacementProvenance provenance, bool owned, bool preservesEmpty) {
        // Captures by value, since the lambda runs after displaced() has returned and its
        // parameters are gone.
        return [=](ClosureCoordinatorWorld& world) {
            // The owner names a reservation that the seed doesn't create, so these cases vary
            // whether an owner is recorded, not whether it is live.
            auto recorded = ClosureCoordinatorWorld::displacement(
                kDesktopA, 8, 9, owned ? std::optional(FocusDisplacementOwner::reservation(tracking(50))) : std::nullopt, provenance);
            recorded.preservesLogicalEmptyFocus = preservesEmpty;
            world.seedDisplacement(recorded);
        };
    };
    // The rows work as contrasts: starting from the withheld, owned displacement, changing the
    // provenance or removing the owner lifts the suppression, while preserving an empty focus
    // extends it from Desktop A to B. The last row is stored at sequence 0 and queried at 1.
    const std::vector<Case> cases{
        {"a sibling of the closing process in the reservation baseline", reserveFocused, kDesktopA, 9, true},
        {"the destroyed window itself", reserveFocused, kDesktopA, 8, false},
        {"a canonical window of another process", reserveFocused, kDesktopA, 12, false},
        {"a withheld, owned displacement's fallback", displaced(FocusDisplacementProvenance::withheldCallback, true, false), kDesktopA, 9, true},
        {"one that preserves a logical empty focus, in any Desktop", displaced(FocusDisplacementProvenance::withheldCallback, true, true), kDesktopB, 9,
         true},
        {"one reconciled ordinarily", displaced(FocusDisplacementProvenance::reconciledOrdinarily, true, false), kDesktopA, 9, false},
        {"one without an owner", displaced(FocusDisplacementProvenance::withheldCallback, false, false), kDesktopA, 9, false},
        {"a passive suppression of another sequence", [](ClosureCoordinatorWorld& world) { world.suppress(kDesktopA, 9, revision(0)); }, kDesktopA, 9,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClosureCoordinatorWorld world;
        c.seed(world);
        // The process is part of a window's identity. Asked as 501, window 12 would not be the
        // baseline's window at all, and its row would pass without testing the process comparison.
        EXPECT_EQ(world.coordinator.suppressesAcceptedFocus(window(c.windowID, c.windowID == 12 ? 777 : 501), c.profileID, revision(1)), c.suppressed);
    }
}

TEST(ClosureFocusSuppression, aPassiveSuppressionAnswersAnotherSequenceButNotAnotherIncarnation) {
    ClosureCoordinatorWorld world;
    world.suppress(kDesktopA, 9, revision(1));
    // Sequence 5 against a stored 1 still matches, and so does no revision at all; the same
    // sequence 1 under another incarnation doesn't.
    EXPECT_TRUE(world.coordinator.passiveFallbackSuppression(kDesktopA, revision(5)));
    EXPECT_TRUE(world.coordinator.passiveFallbackSuppression(kDesktopA, std::nullopt));
    EXPECT_FALSE(world.coordinator.passiveFallbackSuppression(kDesktopA, revision(1, kOtherIncarnation)));
    EXPECT_FALSE(world.coordinator.suppressesAcceptedFocus(window(9), kDesktopA, revision(1, kOtherIncarnation)));
}

TEST(ClosureFocusSuppression, aPointerProofIsReusedUntilItsTokenAndRefusedWithAnOwnerOrAfterAnInvalidation) {
    ClosureCoordinatorWorld world;
    world.suppress(kDesktopA, 9, revision(1));
    // Hiding the fallback ignores the sequence, but a proof that overrides it must match the
    // suppression's revision exactly, so 2 fails against 1.
    EXPECT_FALSE(world.coordinator.exactPointerFocusAuthority(kDesktopA, revision(2), window(9))) << "the full revision is compared";
    EXPECT_FALSE(world.coordinator.exactPointerFocusAuthority(kDesktopA, revision(1), window(10))) << "only the suppressed window";
    const auto first = world.coordinator.exactPointerFocusAuthority(kDesktopA, revision(1), window(9));
    ASSERT_TRUE(first);
    EXPECT_EQ(world.coordinator.exactPointerFocusAuthority(kDesktopA, revision(1), window(9)), first) << "reused while stored";

    // Issuing the token uses up the proof. A second request with it is refused, and the next
    // question about the same window yields a proof with a new ID.
    const auto token =
        world.coordinator.issueFocusMutationToken(observed(kDesktopA, revision(1), 9, FocusMutationOwnerKind::exactPointerIntent(*first)), std::nullopt);
    ASSERT_TRUE(token) << "the proof lets the suppressed window's click through";
    EXPECT_FALSE(world.coordinator.issueFocusMutationToken(observed(kDesktopA, revision(1), 9, FocusMutationOwnerKind::exactPointerIntent(*first)),
                                                           std::nullopt))
        << "one token per proof";
    const auto second = world.coordinator.exactPointerFocusAuthority(kDesktopA, revision(1), window(9));
    ASSERT_TRUE(second);
    EXPECT_NE(second->id, first->id);

    // Windows 30 and 31 have nothing to do with 9: an owned displacement elsewhere in the Desktop
    // is enough to block the proof. It is cleared again below so that the next refusal has a
    // different cause.
    world.seedDisplacement(ClosureCoordinatorWorld::displacement(kDesktopA, 30, 31, FocusDisplacementOwner::reservation(tracking(60)), std::nullopt));
    EXPECT_FALSE(world.coordinator.exactPointerFocusAuthority(kDesktopA, revision(1), window(9))) << "closure work owns the Desktop";
    world.change([](CoordinatorState& state) { state.displacementsByTrackingID.clear(); });

    // The second proof is still stored at this point and has to vanish. The suppression itself
    // stays, but can no longer produce a proof.
    world.coordinator.invalidateForKnownIntent(std::nullopt);
    EXPECT_TRUE(world.snapshot().exactPointerAuthoritiesByID.empty());
    EXPECT_FALSE(world.coordinator.exactPointerFocusAuthority(kDesktopA, revision(1), window(9)))
        << "the suppression was admitted under the older intent";
    EXPECT_TRUE(world.coordinator.suppressesAcceptedFocus(window(9), kDesktopA, revision(1))) << "but still hides the fallback";
}

TEST(ClosureFocusSuppression, aFocusCommitEndsTheSuppressionOnlyForAnotherWindowOrAnOwnerThatAdmitsTheFallback) {
    struct Case {
        const char* name;
        std::int64_t committedWindowID;
        bool pointerOwner;
        bool removed;
    };
    for (const Case& c : {Case{"another window, ordinary owner", 5, false, true}, Case{"the fallback by its pointer proof", 9, true, true}}) {
        SCOPED_TRACE(c.name);
        ClosureCoordinatorWorld world;
        world.suppress(kDesktopA, 9, revision(1));
        // An ordinary owner is enough for window 5, which isn't the suppressed fallback. For
        // window 9 the proof must be obtained first, as its token would otherwise be refused.
        FocusMutationOwnerKind owner = FocusMutationOwnerKind::ordinaryObservation();
        if (c.pointerOwner) owner = FocusMutationOwnerKind::exactPointerIntent(*world.coordinator.exactPointerFocusAuthority(kDesktopA, revision(1), window(9)));
        const auto token = world.coordinator.issueFocusMutationToken(observed(kDesktopA, revision(1), c.committedWindowID, owner), std::nullopt);
        ASSERT_TRUE(token);
        CommitCounts counts;
        ASSERT_TRUE(world.coordinator.commitClosureSensitiveMutationIfAuthorized(
            *token, std::nullopt, focusCommit(counts, revision(2), focusBaseline(kDesktopA, revision(2), c.committedWindowID))));
        EXPECT_EQ(world.snapshot().passiveFallbackSuppressionsByProfileID.contains(kDesktopA), !c.removed);
    }
    // Window 9 with an ordinary owner has no row in the table because it never reaches a commit:
    // it is turned away when the token is requested.
    ClosureCoordinatorWorld world;
    world.suppress(kDesktopA, 9, revision(1));
    EXPECT_FALSE(world.coordinator.issueFocusMutationToken(observed(kDesktopA, revision(1), 9), std::nullopt))
        << "an ordinary observation of the suppressed fallback gets no token";
}

}  // namespace
}  // namespace corvane::testing
