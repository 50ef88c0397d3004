/*
 * Builds a small live model and compares snapshots of it. A test can take world() before an
 * action, run commit, and hand a second world() to expectUnchanged, or use expectCommitError
 * around the action to check the refusal itself. The stacks are filled directly through helpers,
 * so the CommitWorld constructor must finish with a synchronization before the registry knows the
 * windows. Publications are counted apart from the snapshots, through a callback on each profile.
 */
#pragma once

// Fixtures for the state store's commits: two Desktops of two halves each
// whose windows are registered in the canonical registry, windows named by
// number (pid 100, window number 1000 + n, launched at 1000), and a full
// record of everything a commit may touch, so that a refused commit can be
// shown to have changed nothing at all.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/workspace/StateStoreTestSupport.hpp"
#include "CorvaneCore/workspace/WorkspaceInvariantValidator.hpp"

namespace corvane::testing {

// Also the space descriptor of each proposal that CommitWorld::commit builds, while B's key is the
// one under which B joins the other profiles.
const std::string kDesktopA = "display:any|space-uuid:A";
const std::string kDesktopB = "display:any|space-uuid:B";

// Everything of one profile a commit may change, the layer list and the
// WorkArea geometry included. Recent focus is left out: it is a history,
// not model state, and no rollback promises it.
struct ProfileRecord {
    // Part of the comparison, so a rollback that restores the contents but leaves the revision
    // advanced still counts as a change.
    WorkspaceProfileRevision revision;
    bool isInitialized = false;
    std::optional<Uuid> focusedWindowTrackingID;
    DesktopProfile::LayersState layers;
    RememberedLayerLedger rememberedLayers;

    // Takes in new fields by itself, but expectUnchanged compares field by field and needs its own
    // line for each addition.
    friend bool operator==(const ProfileRecord&, const ProfileRecord&) = default;
};

// Bindings and mismatches are read from the window object, not from a profile or the registry, so
// they need a snapshot of their own. An empty optional counts as a state too: an unbound window
// must stay unbound.
struct WindowEvidence {
    std::optional<CGWindowBinding> binding;
    std::optional<CGWindowIdentityMismatch> mismatch;

    friend bool operator==(const WindowEvidence&, const WindowEvidence&) = default;
};

// Profiles and evidence are matched by position, so both snapshots must be taken with the same
// lists in the same order.
struct WorldRecord {
    std::vector<ProfileRecord> profiles;
    CanonicalWindowRegistry::RecordMap records;
    // Kept beside the records so that restoring one without the other is noticed.
    CanonicalWindowRegistry::IdentityIndex index;
    std::vector<WindowEvidence> evidence;
};

inline ProfileRecord recordOf(const DesktopProfile& profile) {
    // The braces fill ProfileRecord by position; keep this order in step with its fields.
    return {profile.revision(), profile.isInitialized(), profile.focusedWindowTrackingID(), profile.captureLayersState(), profile.rememberedLayers()};
}

inline WorldRecord recordOf(const std::vector<std::shared_ptr<DesktopProfile>>& profiles, const CanonicalWindowRegistry* registry,
                            const std::vector<std::shared_ptr<ManagedWindow>>& windows) {
    WorldRecord world;
    for (const auto& profile : profiles) world.profiles.push_back(recordOf(*profile));
    // A null registry leaves both maps empty, which compares equal to another snapshot taken
    // without one.
    if (registry) {
        world.records = registry->recordsByTrackingID();
        world.index = registry->trackingIDByNativeIdentity();
    }
    // Only windows passed in are watched. With an empty list the evidence comparison passes
    // whatever happened to the bindings.
    for (const auto& window : windows) world.evidence.push_back({window->cgBinding(), window->cgIdentityMismatch()});
    return world;
}

inline void expectUnchanged(const WorldRecord& before, const WorldRecord& after) {
    // A fatal assertion returns from this function on a mismatch, which keeps the loop from
    // indexing past the end of the shorter list.
    ASSERT_EQ(before.profiles.size(), after.profiles.size());
    for (std::size_t index = 0; index < before.profiles.size(); ++index) {
        const auto& was = before.profiles[index];
        const auto& is = after.profiles[index];
        EXPECT_TRUE(was.revision == is.revision) << "revision of profile " << index;
        EXPECT_EQ(was.isInitialized, is.isInitialized) << "profile " << index;
        EXPECT_EQ(was.focusedWindowTrackingID, is.focusedWindowTrackingID) << "profile " << index;
        EXPECT_TRUE(was.layers == is.layers) << "layers, stacks or selection of profile " << index;
        EXPECT_TRUE(was.rememberedLayers == is.rememberedLayers) << "remembered layers of profile " << index;
    }
    EXPECT_TRUE(before.records == after.records) << "canonical records";
    EXPECT_TRUE(before.index == after.index) << "native identity index";
    EXPECT_TRUE(before.evidence == after.evidence) << "window bindings or mismatch records";
}

inline std::string errorText(const WorkspaceStateStore::CommitError& error) { return error.what(); }

// Runs an action that must throw the given commit error.
inline void expectCommitError(const std::function<void()>& action, const WorkspaceStateStore::CommitError& expected) {
    try {
        action();
        // Reached only when the action returns normally. An exception of another type passes
        // through to the caller.
        ADD_FAILURE() << "expected " << expected.what() << ", nothing was thrown";
    } catch (const WorkspaceStateStore::CommitError& error) {
        EXPECT_EQ(error, expected) << "thrown: " << error.what() << ", expected: " << expected.what();
    }
}

// Two Desktops: A holds windows 1 and 2 in WorkArea 1 (1 in front) and 3 in
// WorkArea 2; B holds 4 in WorkArea 1. All are registered.
struct CommitWorld {
    // The callbacks capture this, so a CommitWorld must stay where it was built, and its profiles
    // must not publish after it is gone.
    CommitWorld() {
        for (const auto& profile : {a, b}) {
            shape(*profile, halves());
            // Installed after shape, so shaping is not counted, whereas anything the later setup
            // steps publish is. A key with no entry means that nothing was published for it.
            profile->setOnPublishedMutation([this, key = profile->nativeSpaceID()] { ++publications[key]; });
        }
        stack(*a->activeLayer(), pool, 1, {1, 2});
        stack(*a->activeLayer(), pool, 2, {3});
        stack(*b->activeLayer(), pool, 1, {4});
        // Both profiles go in together because a record without an owner among the given profiles
        // is refused: after {a} alone, a call with {b} would find windows 1 to 3 unowned.
        store.synchronizeCanonicalIdentity({a, b}, 0);
    }

    static AutomaticWindowKey key(std::uint32_t number) { return {100, static_cast<std::int64_t>(1000 + number)}; }
    static Uuid id(std::uint32_t number) { return trackingIDNumber(number); }

    // The pool makes a window on first request, so a number outside the starting stacks, such as
    // 5, supplies one the model does not hold yet. A repeated number yields a single entry.
    WorkspaceStateStore::KeyedWindows keyed(const Numbers& numbers) {
        WorkspaceStateStore::KeyedWindows windows;
        for (auto number : numbers) windows.emplace(key(number), pool(number));
        return windows;
    }
    WorkspaceStateStore::TrackedWindows tracked(const Numbers& numbers) {
        WorkspaceStateStore::TrackedWindows windows;
        for (auto number : numbers) windows.emplace(id(number), pool(number));
        return windows;
    }

    // The authorization a retirement coordinator would issue for a window
    // where it stands now.
    WindowRetirementAuthorization authorization(std::uint32_t number, const std::string& profileID, std::optional<std::int64_t> workAreaID) {
        // Identities are read from the window at the time of the call, while profile and WorkArea
        // are taken from the caller unchecked, so a test can also name a place where the window is
        // not. Ids start at 900: window 1 gets 901, apart from its tracking id.
        WindowRetirementAuthorization authorization;
        authorization.id = trackingIDNumber(900 + number);
        authorization.trackingID = id(number);
        authorization.nativeIdentity = pool(number)->nativeWindowIdentity();
        authorization.processIdentity = pool(number)->processInstanceIdentity();
        authorization.profileID = profileID;
        authorization.workAreaID = workAreaID;
        authorization.reason = WindowRetirementReason::destroyedAndCorroborated;
        return authorization;
    }

    // The target is always A, with event 7. Unless withB is set, the store receives an empty map
    // of other profiles, even though B's windows remain registered.
    std::vector<AutomaticMutation> commit(std::vector<AutomaticMutation> mutations, WorkspaceStateStore::KeyedWindows windows = {},
                                          WorkspaceStateStore::TrackedWindows trackedWindows = {}, bool withB = false, bool publishes = true,
                                          bool clearsFocus = false) {
        const AutomaticUpdateProposal proposal{.eventID = 7, .spaceDescriptor = kDesktopA, .mutations = std::move(mutations), .withholdingReason = {}};
        WorkspaceStateStore::ProfilesByID others;
        if (withB) others.emplace(kDesktopB, b);
        return store.commit(proposal, a, windows, trackedWindows, others, publishes, clearsFocus);
    }

    // Covers B as well, so a commit aimed at A that disturbs B shows up.
    WorldRecord world(const std::vector<std::shared_ptr<ManagedWindow>>& windows = {}) { return recordOf({a, b}, registry.get(), windows); }

    // Reads the active layer only; windows stacked in another layer do not appear.
    Numbers stackIn(const std::shared_ptr<DesktopProfile>& profile, std::int64_t workAreaID) const { return stackOf(*profile->activeLayer(), workAreaID); }

    bool valid() const { return WorkspaceInvariantValidator::violations({a, b}, *registry, true).empty(); }

    LogFixture logs;
    WindowPool pool;
    std::shared_ptr<CanonicalWindowRegistry> registry = std::make_shared<CanonicalWindowRegistry>();
    // Needs logs and registry to be declared above it, since members are initialized in
    // declaration order.
    WorkspaceStateStore store{registry, true, logs.log};
    std::shared_ptr<DesktopProfile> a = makeProfile(kDesktopA, 11);
    std::shared_ptr<DesktopProfile> b = makeProfile(kDesktopB, 12);
    std::map<std::string, int> publications;
};

}  // namespace corvane::testing
