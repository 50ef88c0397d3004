/*
 * Keeps one canonical record per tracking id in step with the window wrappers that Desktop
 * profiles hold. A wrapper coming into the model passes through canonicalRuntimeWindow, which
 * registers it, adopts it into a record or refuses it; the synchronize functions do the same for
 * the wrappers already held in whole profiles. The shared state is the registry behind
 * canonicalRegistry_, which is changed only while identity is enforced or when a caller passes a
 * registry in. Records of windows that left the profiles are dropped separately, by
 * releaseCanonicalRecords.
 */
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

#include <algorithm>

#include "CorvaneCore/workspace/WorkspaceInvariantValidator.hpp"

namespace corvane {
namespace {

// A wrapper may stand for a record only when both name the same real window.
constexpr const char* kWithoutNativeProof = "runtime-wrapper-without-native-proof";

std::optional<CGWindowBindingEvidence> bindingEvidence(const ManagedWindow& window) {
    if (const auto binding = window.cgBinding()) return binding->evidence;
    return std::nullopt;
}

// Puts a record's new wrapper where the profile holds the tracking id.
void replaceHeldWindow(DesktopProfile& profile, const std::shared_ptr<ManagedWindow>& wrapper) {
    // A tracking id that no layer holds is left alone: the record then has the new wrapper and the
    // profile has nothing to swap.
    if (const auto layer = profile.layerContaining(wrapper->trackingID())) {
        layer->runtimeWindowRegistry()->replaceRuntimeWindow(wrapper, wrapper->trackingID());
    }
}

}  // namespace

// Returns the wrapper the caller must go on with, which need not be the one passed in or carry the
// same tracking id. Without enforcement the argument comes back untouched.
std::shared_ptr<ManagedWindow> WorkspaceStateStore::canonicalRuntimeWindow(const std::shared_ptr<ManagedWindow>& window, DesktopProfile& profile,
                                                                           std::uint64_t eventID) const {
    if (!identityIsEnforced()) return window;
    auto& registry = *canonicalRegistry_;
    const auto identity = window->nativeWindowIdentity();
    const auto record = registry.record(window->trackingID());
    if (!record) {
        // The tracking id is unknown, but the native window may already be recorded under another
        // one. Example: a wrapper with new id B for a native window recorded under A gives owner
        // A, so A's record takes the wrapper and no record for B is made. A wrapper without a
        // native identity cannot be matched this way and is registered as new.
        const auto owner = identity ? registry.trackingID(*identity) : std::nullopt;
        if (!owner) return registry.registerNewWindow(window, profile.nativeSpaceID(), eventID).runtimeWindow;
        // A new wrapper of a window another tracking id already owns: the
        // owner's record takes it, and the caller acts on the owner.
        const auto replaced = registry.replaceRuntimeWrapper(window, *owner, identity, bindingEvidence(*window), eventID);
        profile.runtimeWindowRegistry()->replaceRuntimeWindow(replaced.runtimeWindow, *owner);
        return replaced.runtimeWindow;
    }
    if (record->runtimeWindow == window) return window;
    // The first test matters: two missing identities would compare equal, and that is no proof
    // that both wrappers name the same window.
    if (record->nativeIdentity && record->nativeIdentity == identity) {
        return registry.replaceRuntimeWrapper(window, window->trackingID(), record->nativeIdentity, bindingEvidence(*window), eventID).runtimeWindow;
    }
    throw CommitError::canonicalIdentityFailure(kWithoutNativeProof);
}

// Brings the registry up to what the profiles hold, window by window: a window without a record is
// registered, the recorded wrapper is kept, and another wrapper replaces it only with native
// proof. It can throw after earlier windows have already changed the registry, so a caller that
// must leave no trace needs a snapshot taken beforehand.
void WorkspaceStateStore::synchronizeCanonicalRecords(const Profiles& profiles, CanonicalWindowRegistry& registry, std::uint64_t eventID) const {
    for (const auto& profile : profiles) {
        // A copy: re-wrapping replaces objects in the registries walked here.
        for (const auto& window : profile->allRuntimeWindows()) {
            // Read in place, not copied: every window passes here on every
            // commit. A registry change may move the records, so what is
            // needed after one is copied first.
            const auto& records = registry.recordsByTrackingID();
            const auto found = records.find(window->trackingID());
            if (found == records.end()) {
                registry.registerNewWindow(window, profile->nativeSpaceID(), eventID);
                continue;
            }
            const auto& record = found->second;
            const auto identity = window->nativeWindowIdentity();
            if (record.runtimeWindow == window) {
                // A window can be registered before its native identity is known; a later pass
                // binds it here once the wrapper reports one. An identity already on the record is
                // not compared again for the same wrapper.
                if (!record.nativeIdentity && identity) registry.bindNativeIdentity(*identity, window->trackingID(), bindingEvidence(*window), eventID);
                continue;
            }
            if (!record.nativeIdentity || record.nativeIdentity != identity) throw CommitError::canonicalIdentityFailure(kWithoutNativeProof);
            const auto recordIdentity = record.nativeIdentity;
            const auto replaced = registry.replaceRuntimeWrapper(window, window->trackingID(), recordIdentity, bindingEvidence(*window), eventID);
            replaceHeldWindow(*profile, replaced.runtimeWindow);
        }
    }
}

// The read-only counterpart of synchronizeCanonicalRecords: true means that pass would find
// nothing to register, bind or replace for this profile. A record without a native identity still
// counts as current while its window reports none either. A profile without windows is current.
bool WorkspaceStateStore::canonicalRecordsAreCurrent(const DesktopProfile& profile, const CanonicalWindowRegistry& registry) {
    return std::ranges::all_of(profile.allRuntimeWindows(), [&registry](const std::shared_ptr<ManagedWindow>& window) {
        const auto record = registry.record(window->trackingID());
        return record && record->runtimeWindow == window && (record->nativeIdentity || !window->nativeWindowIdentity());
    });
}

void WorkspaceStateStore::synchronizeCanonicalIdentity(const Profiles& profiles, std::uint64_t eventID) const {
    if (!identityIsEnforced()) return;
    synchronizeCanonicalRecords(profiles, *canonicalRegistry_, eventID);
    // Checked after the synchronization, so that new windows and late bindings are judged by their
    // updated records.
    auto violations = WorkspaceInvariantValidator::violations(profiles, *canonicalRegistry_, true);
    if (!violations.empty()) throw CommitError::invariantViolation(std::move(violations));
}

// Releases only those of the given ids that none of the given profiles holds, so the profile list
// decides what counts as gone. Example: for ids A and B with B still in one profile, held becomes
// {B} and only A is released.
void WorkspaceStateStore::releaseCanonicalRecords(const std::set<Uuid>& trackingIDs, const Profiles& profiles) const {
    if (!identityIsEnforced() || trackingIDs.empty()) return;
    std::set<Uuid> held;
    for (const auto& profile : profiles) {
        for (const auto& window : profile->allRuntimeWindows()) {
            if (trackingIDs.contains(window->trackingID())) held.insert(window->trackingID());
        }
    }
    for (const auto& trackingID : trackingIDs) {
        if (!held.contains(trackingID)) canonicalRegistry_->release(trackingID);
    }
}

}  // namespace corvane
