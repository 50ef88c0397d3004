/*
 * Checks the evidence a retirement rests on, from destruction notices to window captures. Notices
 * go to the coordinator, which accepts, refuses or withdraws them by their time, and later passes
 * show what was kept. Capture rows are reduced to signatures, either strictly or by dropping bad
 * rows, and the candidate evidence uses such a signature to say whether the target is absent and
 * whether its process was visible at all.
 */
#include "CorvaneCore/retirement/WindowRetirementCandidateCaptureEvidence.hpp"
#include "RetirementTestSupport.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace corvane {
namespace {

using testing::editorCapture;
using testing::RetirementWorld;
using testing::Row;
using testing::rows;
using testing::windowIdentity;
using Signature = WindowRetirementSnapshotSignature;

TEST(RetirementEvidence, AWithdrawnNoticeCannotBeReplayedForFiveSeconds) {
    RetirementWorld world;
    ASSERT_TRUE(world.destroyed(11, 100.0));
    // A wrapper seen as valid withdraws the suspicion and starts the guard at 101.0, the time of
    // the pass.
    world.observeOne({.number = 11, .liveness = WindowLiveness::valid}, 101.0, editorCapture());

    EXPECT_FALSE(world.destroyed(11, 100.0)) << "the same notice";
    EXPECT_FALSE(world.destroyed(11, 99.0)) << "an older notice";
    // The guard ends at 101.0 + 5 = 106.0, with that instant outside it. Counting from the notice
    // at 100.0 would have ended it at 105.0, and 105.999 would pass.
    world.uptime = 105.999;
    EXPECT_FALSE(world.destroyed(11, 100.0)) << "still within the guard";
    world.uptime = 106.0;
    EXPECT_TRUE(world.destroyed(11, 100.0)) << "the guard expired";

    // A second world is needed because the first has just accepted a notice again. A time of 100.5
    // is later than the withdrawn 100.0, so the guard does not apply.
    RetirementWorld later;
    later.destroyed(11, 100.0);
    later.observeOne({.number = 11, .liveness = WindowLiveness::valid}, 101.0, editorCapture());
    EXPECT_TRUE(later.destroyed(11, 100.5)) << "a later notice";
}

TEST(RetirementEvidence, NoticesFromBeforeTheTransitionOrWithoutAFiniteTimeAreRefused) {
    RetirementWorld world(200);
    world.coordinator.enterSleepingQuarantine();
    // The transition happened at 200, so 199.9 is too old while 200.0 itself is accepted.
    EXPECT_FALSE(world.destroyed(11, 199.9));
    // Infinity would pass a plain "not before the transition" comparison, so finiteness has to be
    // checked on its own.
    EXPECT_FALSE(world.destroyed(11, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(world.destroyed(11, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(world.destroyed(11, 200.0));
    // Four notices, one line: refused ones leave no trace.
    EXPECT_TRUE(world.traces("window.retirement.suspected").size() == 1u);
}

TEST(RetirementEvidence, ALaterNoticeOnlyExtendsTheGracePeriod) {
    RetirementWorld world;
    ASSERT_TRUE(world.destroyed(11, 100.0, WindowDestructionEvidence::accessibilityNotification, 101.0));
    // The deadline stays at 101.0, the later of the two.
    EXPECT_TRUE(world.destroyed(11, 100.2, WindowDestructionEvidence::corroboratedWindowRemoval, 100.5)) << "shorter deadline, still accepted";
    EXPECT_TRUE(world.destroyed(11, 100.3)) << "no deadline, still accepted";
    // The first notice's time stays: only it identifies the destruction.
    EXPECT_FALSE(world.coordinator.retainInitialCGPresence(windowIdentity(11), 100.2, 102.0));
    // An unbounded deadline is refused even with the right notice time, and window 12 is refused
    // because it has no notice to extend.
    EXPECT_FALSE(world.coordinator.retainInitialCGPresence(windowIdentity(11), 100.0, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(world.coordinator.retainInitialCGPresence(windowIdentity(12), 100.0, 102.0));

    // 100.8 is past the shorter deadline of 100.5 but before 101.0, so waiting here proves the
    // deadline was not cut.
    EXPECT_EQ(world.observeOne({.number = 11, .listed = true}, 100.8, editorCapture()), "awaiting(exact-cg-still-present)");
    // Naming the original time, 100.0, is what makes this succeed. It moves the deadline to 101.5,
    // which covers the pass at 101.2.
    ASSERT_TRUE(world.coordinator.retainInitialCGPresence(windowIdentity(11), 100.0, 101.5));
    EXPECT_EQ(world.observeOne({.number = 11, .listed = true}, 101.2, editorCapture()), "awaiting(exact-cg-still-present)");
    // The source stayed a plain notification: one sample is not enough.
    EXPECT_EQ(world.observeOne({.number = 11}, 101.3, editorCapture()), "awaiting(first-absence-sample)");
}

TEST(RetirementSignatures, FullAndCandidateScopedSignaturesTreatBadRowsDifferently) {
    // Expected entries are listed in signature order, by pid and then number. An empty list means
    // that no scoped signature is expected.
    struct Case {
        const char* name;
        std::vector<Row> rows;
        bool fullSigned;
        std::vector<std::pair<std::int64_t, std::int64_t>> scopedEntries;  // (pid, number)
    };
    // One bad row spoils the full signature, while the scoped one just drops it. For a repeated
    // row both copies go, since neither can be preferred: 11, 12, 11 leaves only 12.
    const std::vector<Case> cases{
        {"good rows", {{800, 21}, {700, 12}, {700, 11}}, true, {{700, 11}, {700, 12}, {800, 21}}},
        {"a repeated owner and number", {{700, 11}, {700, 12}, {700, 11}}, false, {{700, 12}}},
        {"a row without height", {{700, 11}, {700, 12, 0, 0}}, false, {{700, 11}}},
        {"an owner below 1", {{0, 11}, {700, 12}}, false, {{700, 12}}},
        {"a window number below 1", {{700, 0}, {700, 12}}, false, {{700, 12}}},
        {"nothing usable", {{700, 0}}, false, {}},
        {"no rows", {}, false, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Signature::fromSnapshots(rows(c.rows)).has_value(), c.fullSigned) << c.name;
        const auto scoped = Signature::fromCandidateScopedSnapshots(rows(c.rows));
        // Stays empty when there is no signature, so the separate has_value check below is what
        // tells an absent signature from one without entries.
        std::vector<std::pair<std::int64_t, std::int64_t>> entries;
        if (scoped) {
            for (const auto& entry : scoped->entries) entries.emplace_back(entry.ownerPID, entry.windowID);
        }
        EXPECT_EQ(entries, c.scopedEntries) << c.name;
        EXPECT_EQ(scoped.has_value(), !c.scopedEntries.empty()) << c.name;
    }
}

TEST(RetirementSignatures, OrderDoesNotMatterAndOnlyLayerZeroRowsNameWindows) {
    EXPECT_EQ(Signature::fromSnapshots(rows({{700, 11}, {800, 21}, {700, 12}})), Signature::fromSnapshots(rows({{800, 21}, {700, 12}, {700, 11}})));

    const auto signature = *Signature::fromSnapshots(rows({{700, 11, 0}, {700, 12, 8}, {800, 21, 0}}));
    EXPECT_TRUE(signature.contains(windowIdentity(11)));
    EXPECT_FALSE(signature.contains(windowIdentity(12)));
    // Number 21 is listed at layer 0, but under pid 800. Owner and number must both match.
    EXPECT_FALSE(signature.contains(windowIdentity(21)));
    // The second argument is the window number left out of the search. Without 11 only the layer 8
    // row remains for this process; leaving out 13 instead lets row 11 count.
    EXPECT_FALSE(signature.hasTargetProcessEvidence(windowIdentity(11), 11)) << "the only layer-0 row is the excluded one";
    EXPECT_TRUE(signature.hasTargetProcessEvidence(windowIdentity(13), 13));
}

// Authorisations share their capture's signature; one made elsewhere from the
// same rows (a decoded authorisation, a caller's own capture) is still equal.
TEST(RetirementSignatures, SharedSignaturesCompareByValue) {
    using Shared = SharedWindowRetirementSnapshotSignature;
    const Shared capture = editorCapture();
    const Shared copy = capture;
    // Compares addresses, because equality by value would also hold for a deep copy.
    EXPECT_EQ(&*copy, &*capture) << "copies share one signature";
    EXPECT_EQ(capture, Shared(editorCapture()));
    EXPECT_NE(capture, Shared(testing::signature({{700, 12}})));
    EXPECT_NE(capture, Shared());
    EXPECT_EQ(Shared(), Shared(std::nullopt));
    EXPECT_EQ(Shared(capture.optional()), capture) << "a reader's own copy holds the same signature";
    EXPECT_EQ(Shared().optional(), std::nullopt);
}

TEST(RetirementSignatures, ACandidateCaptureSaysWhatItShowsOfTheTarget) {
    // No rows at all is reported as empty, unlike the last case, where a row exists but cannot be
    // used and the capture is partial.
    const WindowRetirementCandidateCaptureEvidence empty({}, windowIdentity(11));
    EXPECT_EQ(empty.captureHealth, WindowRetirementCaptureHealth::empty);
    EXPECT_FALSE(empty.captureSignature);

    // Window 12 has the target's owner, so the process was visible and the absence of 11 means
    // something.
    const WindowRetirementCandidateCaptureEvidence absent(rows({{700, 12}, {800, 21}}), windowIdentity(11));
    EXPECT_EQ(absent.captureHealth, WindowRetirementCaptureHealth::stableAuthoritative);
    EXPECT_FALSE(absent.exactTargetIsPresent);
    EXPECT_TRUE(absent.targetProcessEvidenceIsPresent);

    // The target's own row is no evidence for its process; some other window of that process is
    // needed.
    const WindowRetirementCandidateCaptureEvidence onlyTarget(rows({{700, 11}, {800, 21}}), windowIdentity(11));
    EXPECT_TRUE(onlyTarget.exactTargetIsPresent);
    EXPECT_FALSE(onlyTarget.targetProcessEvidenceIsPresent);

    const WindowRetirementCandidateCaptureEvidence unsignable(rows({{700, 0, 0, 0}}), windowIdentity(11));
    EXPECT_EQ(unsignable.captureHealth, WindowRetirementCaptureHealth::partial);
    EXPECT_FALSE(unsignable.targetProcessEvidenceIsPresent);
}

}  // namespace
}  // namespace corvane
