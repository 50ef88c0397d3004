/*
 * Exercises the gate that decides whether window geometry can be relied on for automatic effects.
 * Each sample pairs two frames of one window; a disagreement or a system layout change latches the
 * gate and moves its generation. It opens again once the same agreeing picture has been seen for
 * long enough, which moves the generation once more. Leases carry the generation they were issued
 * under, and that is how a later change makes them stale.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"

namespace corvane {
namespace {

// Only x can differ between the two frames, so the disagreement is the distance between axX and
// serverX: 118 against the default 100 gives 18.
AutomaticGeometryAuthoritySample gateSample(std::int64_t pid, std::int64_t window, double axX, double serverX = 100) {
    return {pid, window, Rect(axX, 50, 400, 300), Rect(serverX, 50, 400, 300)};
}

TEST(GeometryAuthorityGate, DisagreementLatchesAndRefusesOnlyAuthoritativeLeases) {
    AutomaticGeometryAuthorityGate gate;
    EXPECT_TRUE(gate.permitsAutomaticEffects({gateSample(7, 1, 118)}, 0));  // 18.0 agrees
    EXPECT_EQ(gate.state().generation, 0u);

    // A distance of 18.5 is just over what is still accepted, so the gate latches and the
    // generation goes from 0 to 1.
    EXPECT_FALSE(gate.permitsAutomaticEffects({gateSample(7, 1, 118.5)}, 1));
    EXPECT_TRUE(gate.state().ambiguityLatched);
    EXPECT_EQ(gate.state().generation, 1u);
    EXPECT_FALSE(gate.acquireLease(AutomaticGeometryLeaseScope::authoritative));
    // The restricted scope is still granted while latched, and its lease carries the generation
    // the latch has just set.
    const auto restricted = gate.acquireLease(AutomaticGeometryLeaseScope::exactIdentityRestricted);
    ASSERT_TRUE(restricted);
    EXPECT_EQ(restricted->generation, 1u);
    // A second disagreement does not move the generation again.
    EXPECT_FALSE(gate.permitsAutomaticEffects({gateSample(7, 1, 140)}, 1.5));
    EXPECT_EQ(gate.state().generation, 1u);
}

// The clock runs from the first sighting of a picture, not from the latest call. With x 100 at 0
// and 103 at 0.1, a call at 0.15 is only 0.05 into the new picture and stays latched, while one at
// 0.25 is 0.15 into it and frees the gate.
TEST(GeometryAuthorityGate, ConvergenceNeedsTheSamePictureTheMinimumIntervalApart) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> agreeingAtTimesWithAXX;  // (time, ax x)
        bool latchedAfter;
    };
    const std::vector<Case> cases{
        {"0.05 s apart keeps the latch", {{0, 100}, {0.05, 100}}, true},
        {"0.1 s after the first sighting frees it", {{0, 100}, {0.05, 100}, {0.1, 100}}, false},
        {"a changed rounded frame restarts the clock", {{0, 100}, {0.1, 103}, {0.15, 103}}, true},
        {"the restarted clock then counts from the new picture", {{0, 100}, {0.1, 103}, {0.25, 103}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AutomaticGeometryAuthorityGate gate;
        ASSERT_FALSE(gate.permitsAutomaticEffects({gateSample(7, 1, 150)}, 0));
        bool last = false;
        // Passing x for both frames makes every sample agree, so only the picture and the time
        // vary. The last answer is the one compared.
        for (const auto& [time, x] : c.agreeingAtTimesWithAXX) last = gate.permitsAutomaticEffects({gateSample(7, 1, x, x)}, time);
        EXPECT_EQ(gate.isLatched(), c.latchedAfter);
        EXPECT_EQ(last, !c.latchedAfter);
        // Latching set the generation to 1, and freeing the gate adds one more.
        EXPECT_EQ(gate.state().generation, c.latchedAfter ? 1u : 2u);
    }
}

TEST(GeometryAuthorityGate, DuplicatesCountOnceAndInputOrderDoesNotMatter) {
    AutomaticGeometryAuthorityGate gate;
    gate.latchSystemLayoutChange();
    // The first sample of a window wins; the disagreeing duplicate is ignored.
    EXPECT_FALSE(gate.permitsAutomaticEffects({gateSample(8, 2, 100), gateSample(7, 1, 100), gateSample(8, 2, 300)}, 0));
    // The gate is latched by the layout change alone. Had the duplicate at x 300 counted, its
    // distance of 200 would have set this flag.
    EXPECT_FALSE(gate.state().ambiguityLatched);
    // The same two windows in the other order count as the same picture, so 0.1 after the first
    // sighting the gate opens.
    EXPECT_TRUE(gate.permitsAutomaticEffects({gateSample(7, 1, 100), gateSample(8, 2, 100)}, 0.1));
}

// After a layout change, seeing no windows is a picture like any other and can converge. Opening
// the gate moves the general generation to 2, but the layout generation counts layout changes only
// and stays at 1.
TEST(GeometryAuthorityGate, WakeWithoutWindowsConvergesOnTheEmptyPicture) {
    AutomaticGeometryAuthorityGate gate;
    gate.latchSystemLayoutChange();
    EXPECT_EQ(gate.systemLayoutGeneration(), 1u);
    EXPECT_FALSE(gate.permitsAutomaticEffects({}, 0));
    EXPECT_FALSE(gate.permitsAutomaticEffects({}, 0.05));
    EXPECT_TRUE(gate.permitsAutomaticEffects({}, 0.1));
    EXPECT_EQ(gate.state().generation, 2u);
    EXPECT_EQ(gate.systemLayoutGeneration(), 1u);
}

// Unlike a layout change, a disagreement needs windows that agree again. The empty observations
// are a full second apart, far beyond the interval, and still do not free the gate.
TEST(GeometryAuthorityGate, AmbiguityIsNotClearedByAnEmptyObservation) {
    AutomaticGeometryAuthorityGate gate;
    ASSERT_FALSE(gate.permitsAutomaticEffects({gateSample(7, 1, 150)}, 0));
    EXPECT_FALSE(gate.permitsAutomaticEffects({}, 1));
    EXPECT_FALSE(gate.permitsAutomaticEffects({}, 2));
    EXPECT_TRUE(gate.isLatched());
}

TEST(GeometryAuthorityGate, LeasesGoStaleOnSystemLayoutChangeWhateverTheirScope) {
    AutomaticGeometryAuthorityGate gate;
    const auto authoritative = *gate.acquireLease(AutomaticGeometryLeaseScope::authoritative);
    const auto restricted = *gate.acquireLease(AutomaticGeometryLeaseScope::exactIdentityRestricted);
    EXPECT_TRUE(gate.isCurrent(authoritative));
    EXPECT_TRUE(gate.isCurrent(restricted));
    // The generation moves from 0 to 1 here, and both leases were issued at 0.
    gate.latchSystemLayoutChange();
    EXPECT_FALSE(gate.isCurrent(authoritative));
    EXPECT_FALSE(gate.isCurrent(restricted));
    // Issued while latched, a restricted lease is current until the generation moves.
    const auto latchedRestricted = *gate.acquireLease(AutomaticGeometryLeaseScope::exactIdentityRestricted);
    EXPECT_TRUE(gate.isCurrent(latchedRestricted));
    // The generation matches, so it is the scope that fails: an authoritative lease is not current
    // while the gate is latched.
    EXPECT_FALSE(gate.isCurrent({latchedRestricted.generation, AutomaticGeometryLeaseScope::authoritative}));
}

}  // namespace
}  // namespace corvane
