/*
 * Drives AutomaticSpaceOwnershipCoordinator with made-up times to pin down when it grants a lease
 * and when that lease stops being current. There are three ways to a lease: a general one for a
 * Space whose signature holds still, a fast one for a window of a just activated process, and a
 * restricted one for a single candidate. They differ in how long they wait and in what an early
 * repeat does. Activations and Space or layer changes move a shared generation on, which outdates
 * leases given before.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "Support/DeterministicTest.hpp"

namespace corvane {
namespace {

using Progress = AutomaticSpaceOwnershipCoordinator::FastObservationProgress;

// Spaces made here share id and display and differ in uuid and kind alone, so the uuid is what
// sets the keys of Space A and Space B apart.
NativeSpaceInfo ownershipSpace(std::string uuid, NativeSpaceKind kind = NativeSpaceKind::desktop()) {
    NativeSpaceInfo space;
    space.id64 = 31;
    space.uuid = std::move(uuid);
    space.displayIdentifier = "display-1";
    space.kind = kind;
    return space;
}

const std::string kSpaceA = ownershipSpace("AAAA").key();
const std::string kSpaceB = ownershipSpace("BBBB").key();

// One coordinator on Space A; each step returns whether it got a lease (or,
// for arming, whether it armed).
struct OwnershipWorld {
    DeterministicRuntime runtime{deterministicTestOptions()};
    AutomaticSpaceOwnershipCoordinator ownership{runtime, std::make_shared<SeededUuidGenerator>(5), kSpaceA};
    // Empty until activateAndArm has run. candidate and fast dereference it, so that call has to
    // come first.
    std::optional<AutomaticActivationToken> token;

    // An activation on Space A that leaves the general lease path settled
    // only after 2.25 s; the fast path armed for process 700.
    void activateAndArm(double now) {
        token = ownership.noteApplicationActivation(ownershipSpace("AAAA"), now);
        ASSERT_TRUE(token);
        ASSERT_TRUE(ownership.armFastPath(*token, 700));
    }
    // Copies the activation id and the source fields from the token, so the candidate belongs to
    // the current activation. Process 700 is the one the fast path is armed for; only the window
    // number varies.
    ConfirmedEnrollmentCandidate candidate(std::int64_t window) const {
        ConfirmedEnrollmentCandidate candidate;
        candidate.key = {700, window};
        candidate.activationID = token->id;
        candidate.sourceSpaceDescriptor = token->sourceSpaceDescriptor;
        candidate.sourceSpaceID = token->sourceSpaceID;
        candidate.sourceDisplayIdentifier = token->sourceDisplayIdentifier;
        return candidate;
    }
    // With the defaults, repeated calls report the same window, signature and operation
    // generation, so only the time differs between them.
    bool fast(double now, std::int64_t window = 1, std::optional<std::uint64_t> operationGeneration = 9, const std::string& signature = "S") {
        return ownership.observeFastCandidate(*token, candidate(window), signature, now, operationGeneration).has_value();
    }
    // Takes the time first, like the other steps, while acquireLease takes it last.
    bool general(double now, const std::string& signature, const std::string& space = kSpaceA) {
        return ownership.acquireLease(space, signature, now).has_value();
    }
    bool restricted(double now, std::uint64_t spaceGeneration, const std::string& signature = "R") {
        // The operation generation 3 is in the candidate and is also passed as the current one, so
        // the two agree and only the Space generation can make the candidate outdated.
        const RestrictedWindowCandidate candidate{.key = {800, 4}, .activeSpaceDescriptor = kSpaceA, .spaceGeneration = spaceGeneration, .operationGeneration = 3};
        return ownership.observeRestrictedCandidate(candidate, signature, now, 3).has_value();
    }
};

struct TimingCase {
    const char* name;
    // The steps return their results in a braced list, which C++ evaluates from left to right. The
    // calls change the coordinator, so this order is what makes the listed times run forward.
    std::function<std::vector<bool>(OwnershipWorld&)> steps;
    std::vector<bool> expected;
};

TEST(SpaceOwnershipTiming, LeasesFastPathAndRestrictedCandidates) {
    const std::vector<TimingCase> cases{
        {"right after creation the initial Space gets a general lease at once",
         [](OwnershipWorld& w) { return std::vector{w.general(0, "A")}; },
         {true}},
        {"after a reset an equal signature counts only 0.1 s after the first: 0, 0.05, 0.12",
         [](OwnershipWorld& w) {
             // Without this reset the initial Space would get its lease at the first request, as
             // in the row above. Afterwards the request at 0 only starts the count, 0.05 is too
             // early, and 0.12 is past the 0.1 s.
             w.ownership.noteActiveLayerDidChange();
             return std::vector{w.general(0, "A"), w.general(0.05, "A"), w.general(0.12, "A")};
         },
         {false, false, true}},
        {"a changed signature restarts the count: A, B, B at 0, 0.1, 0.2",
         [](OwnershipWorld& w) {
             w.ownership.noteActiveLayerDidChange();
             // B at 0.1 is a new first sighting although A was seen 0.1 s earlier; B at 0.2 is
             // then 0.1 s old and gets the lease.
             return std::vector{w.general(0, "A"), w.general(0.1, "B"), w.general(0.2, "B")};
         },
         {false, false, true}},
        {"an activation holds general leases back until 2.25 s, then needs stability again",
         [](OwnershipWorld& w) {
             w.ownership.noteApplicationActivation(ownershipSpace("AAAA"), 0);
             // The request at 1 falls inside the settling time and does not count. The one at 2.25
             // is the first sighting, and 2.35 comes 0.1 s after it.
             return std::vector{w.general(1, "A"), w.general(2.25, "A"), w.general(2.35, "A")};
         },
         {false, false, true}},
        {"a request for another Space first moves everything on",
         [](OwnershipWorld& w) { return std::vector{w.general(0, "A", kSpaceB), w.general(0.1, "A", kSpaceB)}; },
         {false, true}},
        {"a full-screen source Space gives no token but still settles",
         [](OwnershipWorld& w) {
             const bool token = w.ownership.noteApplicationActivation(ownershipSpace("FFFF", NativeSpaceKind::fullScreen()), 0).has_value();
             // The refusal at 1 s shows that the settling time began even though no token was
             // handed out.
             return std::vector{token, w.general(1, "A", ownershipSpace("FFFF").key())};
         },
         {false, false}},
        {"changing back to the activation's Space keeps its deadline and drops its token",
         [](OwnershipWorld& w) {
             w.activateAndArm(0);
             w.ownership.noteActiveSpaceDidChange(kSpaceA);
             const auto token = *w.token;
             // The old token is neither current nor able to arm the fast path again, and the
             // general lease at 1 s is still held back by the deadline of 2.25 s.
             return std::vector{w.ownership.isActivationCurrent(token), w.ownership.armFastPath(token, 700), w.general(1, "A")};
         },
         {false, false, false}},
        {"fast path: observations at 0 and 0.1 confirm",
         [](OwnershipWorld& w) {
             w.activateAndArm(0);
             return std::vector{w.fast(0), w.fast(0.1)};
         },
         {false, true}},
        {"fast path: early repeats at 0.06 and 0.12 restart the timing; 0.22 confirms",
         [](OwnershipWorld& w) {
             w.activateAndArm(0);
             // An early repeat moves the start of the count, unlike on the general path: 0.06 is
             // early and becomes the start, 0.12 is again only 0.06 later, and 0.22 is 0.1 after
             // 0.12.
             return std::vector{w.fast(0), w.fast(0.06), w.fast(0.12), w.fast(0.22)};
         },
         {false, false, false, true}},
        {"fast path: a fourth observation at 0.21 is early again",
         [](OwnershipWorld& w) {
             w.activateAndArm(0);
             // The gap from 0.12 to 0.21 is 0.09 s, just short, so the count starts over at 0.21
             // and 0.31 confirms.
             return std::vector{w.fast(0), w.fast(0.06), w.fast(0.12), w.fast(0.21), w.fast(0.31)};
         },
         {false, false, false, false, true}},
        {"fast path: a second window of the process aborts until re-armed",
         [](OwnershipWorld& w) {
             w.activateAndArm(0);
             const bool first = w.fast(0);
             // Window 2 belongs to the same process 700, so it is no longer clear which window the
             // activation meant and the observation is aborted.
             const bool second = w.fast(0.05, 2);
             const bool aborted = w.ownership.fastObservationProgress() == Progress::aborted;
             // Half a second after the first sighting the wait is long over, yet an aborted path
             // gives nothing. After arming again, 0.6 counts as a first sighting and 0.7 confirms.
             const bool later = w.fast(0.5);
             const bool rearmed = w.ownership.armFastPath(*w.token, 700);
             return std::vector{first, second, aborted, later, rearmed, w.fast(0.6), w.fast(0.7)};
         },
         {false, false, true, false, true, false, true}},
        {"fast path: a new operation generation disarms",
         [](OwnershipWorld& w) {
             w.activateAndArm(0);
             // The generation changes from 9 to 10 at 0.1. The later observations agree with each
             // other and are 0.2 s apart, but a disarmed path does not start a new count from
             // them.
             return std::vector{w.fast(0, 1, 9), w.fast(0.1, 1, 10), w.fast(0.2, 1, 10), w.fast(0.4, 1, 10)};
         },
         {false, false, false, false}},
        {"restricted candidate: 0, 0.01, 0.03 keeps the first sighting and leases at 0.03",
         [](OwnershipWorld& w) {
             const auto generation = w.ownership.currentGeneration();
             // The repeat at 0.01 is too early but leaves the start at 0, so at 0.03 the candidate
             // is 0.03 s old. The fast path would have started over at 0.01.
             return std::vector{w.restricted(0, generation), w.restricted(0.01, generation), w.restricted(0.03, generation)};
         },
         {false, false, true}},
        {"restricted candidate of an older Space generation is refused without a trace",
         [](OwnershipWorld& w) {
             w.ownership.noteActiveLayerDidChange();
             // The layer change moved the generation on from its starting value 0, so a candidate
             // of generation 0 is outdated. Nothing may be stored for it, or a later sighting
             // could build on it.
             const bool refused = w.restricted(0, 0);
             const bool untouched = w.ownership.state().restrictedObservations.empty();
             return std::vector{refused, untouched};
         },
         {false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnershipWorld world;
        EXPECT_EQ(c.steps(world), c.expected);
    }
}

TEST(SpaceOwnershipTiming, LeaseCurrencyFollowsGenerationAndScope) {
    OwnershipWorld world;
    // Granted at the first request, since a new coordinator asks for no stable observation of its
    // initial Space.
    const auto general = *world.ownership.acquireLease(kSpaceA, "A", 0);
    EXPECT_TRUE(world.ownership.isCurrent(general, kSpaceA));
    // A general lease is bound to its Space; with no Space to compare, it does not count as
    // current.
    EXPECT_FALSE(world.ownership.isCurrent(general, std::nullopt));
    int writes = 0;
    EXPECT_TRUE(world.ownership.withCurrentLease(general, kSpaceA, [&] { ++writes; }));

    // The activation outdates the general lease, so the callback below must not run and writes
    // stays at 1.
    world.activateAndArm(1);
    EXPECT_FALSE(world.ownership.isCurrent(general, kSpaceA));
    EXPECT_FALSE(world.ownership.withCurrentLease(general, kSpaceA, [&] { ++writes; }));
    EXPECT_EQ(writes, 1);

    world.fast(1);
    // Called directly because the helper fast reports only whether there was a lease, and the
    // lease itself is needed here. The sighting at 1 and this one at 1.1 are 0.1 s apart.
    const auto focused = world.ownership.observeFastCandidate(*world.token, world.candidate(1), "S", 1.1, 9);
    ASSERT_TRUE(focused);
    EXPECT_TRUE(world.ownership.isCurrent(*focused, kSpaceA));
    EXPECT_TRUE(world.ownership.isFastCandidateConfirmed(world.candidate(1), *world.token, "S"));
    // The confirmation holds for the signature it was made with; the same window with signature T
    // is not confirmed.
    EXPECT_FALSE(world.ownership.isFastCandidateConfirmed(world.candidate(1), *world.token, "T"));
    // What the callback returns comes back in an optional, which would be empty if the lease were
    // outdated.
    EXPECT_EQ(world.ownership.withCurrentLease(*focused, kSpaceA, [] { return 42; }), std::optional<int>(42));

    // Invalidating the fast path keeps the generation but drops the confirmation.
    const auto generation = world.ownership.currentGeneration();
    world.ownership.invalidateFastPath();
    EXPECT_EQ(world.ownership.currentGeneration(), generation);
    // The generation still matches, so a fast lease must also depend on the confirmation behind
    // it.
    EXPECT_FALSE(world.ownership.isCurrent(*focused, kSpaceA));

    const auto restrictedGeneration = world.ownership.currentGeneration();
    world.restricted(2, restrictedGeneration);
    // Sightings at 2 and 2.05 are enough here, whereas a general or fast lease needs 0.1 s.
    const auto restricted = world.ownership.observeRestrictedCandidate(
        {.key = {800, 4}, .activeSpaceDescriptor = kSpaceA, .spaceGeneration = restrictedGeneration, .operationGeneration = 3}, "R", 2.05, 3);
    ASSERT_TRUE(restricted);
    EXPECT_TRUE(world.ownership.isCurrent(*restricted, kSpaceA));
    world.ownership.noteApplicationActivation(ownershipSpace("AAAA"), 3);
    EXPECT_FALSE(world.ownership.isCurrent(*restricted, kSpaceA));
}

TEST(SpaceOwnershipTiming, AnObservationOfTheSameSpaceChangesNothing) {
    OwnershipWorld world;
    world.ownership.noteObservedSpaceDescriptor(kSpaceA);
    EXPECT_EQ(world.ownership.currentGeneration(), 0u);
    // A different Space moves the generation from 0 to 1 and takes away the lease at first request
    // that the initial Space enjoys.
    world.ownership.noteObservedSpaceDescriptor(kSpaceB);
    EXPECT_EQ(world.ownership.currentGeneration(), 1u);
    EXPECT_TRUE(world.ownership.state().requiresStableObservation);
}

}  // namespace
}  // namespace corvane
