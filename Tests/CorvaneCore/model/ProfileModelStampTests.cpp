/*
 * Checks when two stamps of a profile compare equal, which is what lets a reader keep an earlier
 * answer. Reading must leave the stamp equal, a change in a registry that some WorkArea reads must
 * make it differ, and a WorkArea whose registry is gone must make it equal to nothing. The tests
 * take a stamp, act on the profile or on a foreign registry, and compare.
 */
#include "CorvaneCore/model/ProfileModelStamp.hpp"

#include <gtest/gtest.h>

#include "CorvaneCore/model/LayerTestSupport.hpp"

namespace corvane {
namespace {

using namespace corvane::testing;

struct StampedProfile {
    StampedProfile() {
        shape(*profile, halves());
        fill(*profile->activeLayer(), pool, 1, {1, 2});
        fill(*profile->activeLayer(), pool, 2, {3});
    }

    WindowPool pool;
    std::shared_ptr<DesktopProfile> profile = makeProfile();
};

TEST(ProfileModelStamp, ReadingTheModelLeavesItsStampAsItWas) {
    StampedProfile p;
    const auto before = ProfileModelStamp::of(*p.profile);
    const auto& registry = *p.profile->runtimeWindowRegistry();
    (void)p.profile->allRuntimeWindows();
    (void)p.profile->workAreas().at(1)->windows();
    (void)registry.mutationFingerprint();
    (void)registry.capture();
    (void)p.profile->captureLayersState();
    EXPECT_TRUE(before == ProfileModelStamp::of(*p.profile));
}

// A WorkArea reads its stack wherever it is attached, even from a registry
// that is not its layer's.
TEST(ProfileModelStamp, AStackHeldByAnotherRegistryIsFollowedThere) {
    StampedProfile p;
    const auto elsewhere = std::make_shared<ProfileWindowRegistry>();
    const auto borrowed = WorkArea::make(3, 0, 0, 1, 1);
    borrowed->attach(elsewhere, p.profile->nativeSpaceID());
    auto workAreas = p.profile->workAreas();
    workAreas.emplace(3, borrowed);
    p.profile->setWorkAreas(std::move(workAreas));

    const auto before = ProfileModelStamp::of(*p.profile);
    // The profile's own registry is not touched here. The stamp differs because WorkArea 3 reads
    // its stack from `elsewhere`.
    elsewhere->replaceStack(p.pool.list({4}), 0, std::nullopt, 3, p.profile->nativeSpaceID());
    EXPECT_FALSE(before == ProfileModelStamp::of(*p.profile));
}

// Its own stack is not followed by any count, so nothing can be said of it.
TEST(ProfileModelStamp, AWorkAreaWhoseRegistryIsGoneMakesTheStampEqualNone) {
    StampedProfile p;
    auto passing = std::make_shared<ProfileWindowRegistry>();
    const auto orphaned = WorkArea::make(3, 0, 0, 1, 1);
    orphaned->attach(passing, p.profile->nativeSpaceID());
    auto workAreas = p.profile->workAreas();
    workAreas.emplace(3, orphaned);
    p.profile->setWorkAreas(std::move(workAreas));
    // Drops the last owner the test holds, after the WorkArea was attached and installed, so the
    // profile is left with a WorkArea whose registry no longer exists.
    passing.reset();

    const auto stamp = ProfileModelStamp::of(*p.profile);
    // Compared with itself on purpose: such a stamp behaves like a NaN, so a cache that compares
    // stamps reads the model afresh.
    EXPECT_FALSE(stamp == stamp);
}

}  // namespace
}  // namespace corvane
