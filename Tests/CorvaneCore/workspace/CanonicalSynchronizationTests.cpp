/*
 * Checks how WorkspaceStateStore brings the canonical registry and a profile's own runtime
 * registry to agree on one ManagedWindow object per tracking id. The tests drive
 * canonicalRuntimeWindow, which answers for a single wrapper, and synchronizeCanonicalIdentity,
 * which works through the windows of whole profiles. The fixture holds the same registry as its
 * store, so a test seeds records, calls the store and reads the outcome back directly. Seeding has
 * to come first, because what is already registered decides whether a wrapper is registered,
 * swapped or refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CorvaneCore/workspace/StateStoreTestSupport.hpp"
#include "CorvaneCore/workspace/WorkspaceInvariantValidator.hpp"

namespace corvane {
namespace {

using namespace corvane::testing;
using CommitError = WorkspaceStateStore::CommitError;

const std::string kSynchronizationKey = "display:any|space-uuid:TEST";

class CanonicalSynchronization : public ::testing::Test {
protected:
    // The halves supply WorkAreas 1 and 2, which must exist before a test stacks windows into
    // them.
    CanonicalSynchronization() { shape(*profile, halves()); }

    // A new wrapper object of the same window under another tracking id.
    std::shared_ptr<ManagedWindow> rewrapped(std::uint32_t number, std::uint32_t newNumber) {
        // Native identity carries over while the object changes: rewrapped(1, 9) is window 1
        // posing under id 9, and rewrapped(3, 3) is a second object under the same id.
        return pool(number)->adoptingTrackingID(trackingIDNumber(newNumber));
    }

    // Equality covers the whole error, reason text included, so a refusal for another reason fails
    // too. Other exception types are not caught here.
    void expectFailure(const std::function<void()>& operation, const CommitError& expected) {
        try {
            operation();
            ADD_FAILURE() << "no error";
        } catch (const CommitError& error) {
            EXPECT_EQ(error, expected) << error.what();
        }
    }

    LogFixture logs;
    WindowPool pool;
    std::shared_ptr<CanonicalWindowRegistry> registry = std::make_shared<CanonicalWindowRegistry>();
    // Declared after logs and registry because its initializer uses both. The flag turns canonical
    // enforcement on.
    WorkspaceStateStore store{registry, true, logs.log};
    std::shared_ptr<DesktopProfile> profile = makeProfile(kSynchronizationKey);
};

TEST_F(CanonicalSynchronization, ANewWindowIsRegisteredAndKept) {
    const auto window = pool(1);
    EXPECT_EQ(store.canonicalRuntimeWindow(window, *profile, 4), window);
    const auto record = registry->record(window->trackingID());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->runtimeWindow, window);
    EXPECT_EQ(record->nativeIdentity, window->nativeWindowIdentity());
    EXPECT_EQ(record->lastObservedEventID, 4u);
    // Asked again, the record's own wrapper is the answer.
    EXPECT_EQ(store.canonicalRuntimeWindow(window, *profile, 5), window);
}

TEST_F(CanonicalSynchronization, ANewWrapperOfAnOwnedIdentityResolvesToTheOwner) {
    stack(*profile->activeLayer(), pool, 1, {1});
    registry->registerNewWindow(pool(1), kSynchronizationKey, 1);
    const auto stranger = rewrapped(1, 9);

    const auto resolved = store.canonicalRuntimeWindow(stranger, *profile, 6);
    EXPECT_EQ(resolved->trackingID(), trackingIDNumber(1));
    // The answer is neither wrapper the test held: it has id 1, unlike the stranger, and is a
    // different object from pool(1). Both registries must move to it, and id 9 must gain no
    // record.
    EXPECT_NE(resolved, pool(1));
    EXPECT_EQ(registry->record(trackingIDNumber(1))->runtimeWindow, resolved);
    EXPECT_EQ(profile->runtimeWindowRegistry()->runtimeWindow(trackingIDNumber(1)), resolved);
    EXPECT_FALSE(registry->record(trackingIDNumber(9)));
}

TEST_F(CanonicalSynchronization, AnotherWrapperUnderTheSameTrackingIDNeedsAnEqualIdentity) {
    registry->registerNewWindow(pool(1), kSynchronizationKey, 1);
    const auto sameWindow = rewrapped(1, 1);
    const auto replaced = store.canonicalRuntimeWindow(sameWindow, *profile, 7);
    EXPECT_EQ(registry->record(trackingIDNumber(1))->runtimeWindow, replaced);
    // One wrapper swap since registration leaves the generation at 1.
    EXPECT_EQ(registry->record(trackingIDNumber(1))->wrapperGeneration, 1u);

    const auto unbound = pool.add(WindowSpec{.number = 2, .windowID = std::nullopt});
    registry->registerNewWindow(unbound, kSynchronizationKey, 1);
    // Built outside the pool, this is a distinct object with the tracking id of the registered
    // one. With no window number on either side there is no native identity to compare, and a
    // matching tracking id alone is not accepted.
    const auto otherObject = makeWindow(WindowSpec{.number = 2, .windowID = std::nullopt});
    expectFailure([&] { store.canonicalRuntimeWindow(otherObject, *profile, 8); },
                  CommitError::canonicalIdentityFailure("runtime-wrapper-without-native-proof"));
}

TEST_F(CanonicalSynchronization, WithoutEnforcementNothingIsResolvedOrSynchronized) {
    const WorkspaceStateStore relaxed{registry, false, logs.log};
    const WorkspaceStateStore withoutRegistry{nullptr, true, logs.log};
    // Gives synchronization a window it would register if enforcement were on, so the empty
    // registry at the end means something.
    stack(*profile->activeLayer(), pool, 1, {1});
    const auto window = pool(2);
    for (const auto* store : {&relaxed, &withoutRegistry}) {
        EXPECT_EQ(store->canonicalRuntimeWindow(window, *profile, 1), window);
        EXPECT_NO_THROW(store->synchronizeCanonicalIdentity({profile}, 1));
    }
    EXPECT_TRUE(registry->recordsByTrackingID().empty());
}

TEST_F(CanonicalSynchronization, SynchronizingRegistersBindsAndRewrapsTheModelsWindows) {
    // Added before stacking, so the stack takes this unnumbered object as window 1.
    const auto late = pool.add(WindowSpec{.number = 1, .windowID = std::nullopt});
    stack(*profile->activeLayer(), pool, 1, {1, 2});
    const auto second = addLayer(*profile, "Second");
    stack(*second, pool, 2, {3});
    registry->registerNewWindow(late, kSynchronizationKey, 1);
    registry->registerNewWindow(pool(3), kSynchronizationKey, 1);
    // Window 1's number became known; window 3 is held under a new wrapper.
    late->bindCGWindowID(1001, CGWindowBindingEvidence::axWindowNumber);
    const auto wrapper = rewrapped(3, 3);
    // Only the layer's runtime registry learns of the new wrapper; the canonical record still
    // holds pool(3), and synchronization has to settle the difference.
    second->runtimeWindowRegistry()->replaceRuntimeWindow(wrapper, trackingIDNumber(3));

    // One call covers three cases: window 1 gains its identity in both the record and the reverse
    // index, window 2 is registered for the first time, and window 3 ends with one object in both
    // registries.
    store.synchronizeCanonicalIdentity({profile}, 12);
    EXPECT_EQ(registry->record(trackingIDNumber(1))->nativeIdentity, late->nativeWindowIdentity());
    EXPECT_EQ(registry->trackingID(*late->nativeWindowIdentity()), trackingIDNumber(1));
    EXPECT_EQ(registry->record(trackingIDNumber(2))->runtimeWindow, pool(2));
    const auto canonical = registry->record(trackingIDNumber(3))->runtimeWindow;
    EXPECT_EQ(second->runtimeWindowRegistry()->runtimeWindow(trackingIDNumber(3)), canonical);
    EXPECT_EQ(WorkspaceInvariantValidator::violations({profile}, *registry, true), std::vector<std::string>{});

    // A record that already has its identity is left alone.
    const auto before = registry->record(trackingIDNumber(2));
    store.synchronizeCanonicalIdentity({profile}, 13);
    EXPECT_EQ(registry->record(trackingIDNumber(2)), before);
}

TEST_F(CanonicalSynchronization, SynchronizingRefusesAWrapperWithoutProofAndRecordsWithoutOwners) {
    const auto unbound = pool.add(WindowSpec{.number = 1, .windowID = std::nullopt});
    registry->registerNewWindow(unbound, kSynchronizationKey, 1);
    // The impostor sits in an unassigned placement, not in a stack, so the refusal also shows that
    // synchronization looks at unassigned windows.
    profile->setPlacement(WindowPlacement::unassigned(UnassignedReason::inaccessible), makeWindow(WindowSpec{.number = 1, .windowID = std::nullopt}));
    expectFailure([&] { store.synchronizeCanonicalIdentity({profile}, 2); },
                  CommitError::canonicalIdentityFailure("runtime-wrapper-without-native-proof"));

    // Putting the registered object back removes the first cause of failure, letting the next call
    // get as far as the ownership check. Window 2 has a record but no place in the profile passed
    // in.
    profile->setPlacement(WindowPlacement::unassigned(UnassignedReason::inaccessible), unbound);
    registry->registerNewWindow(pool(2), "display:any|space-uuid:ELSEWHERE", 1);
    expectFailure([&] { store.synchronizeCanonicalIdentity({profile}, 3); },
                  CommitError::invariantViolation({"canonical-record-without-model-owner:" + idText(2)}));
}

}  // namespace
}  // namespace corvane
