/*
 * Decides whether management may act on a Desktop and gives the reason when it may not. A policy
 * draws shutdown, the pause state and the per-Desktop store together into one availability value;
 * callers receive it as it is, as a lease or an exception, or as a text. The active space from the
 * profile store is the usual input, and it also selects the profile that layouts work on. The
 * status methods at the end run on the runtime's queue and also answer when no space is active.
 */
#include <nlohmann/json.hpp>

#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/EnrollmentLayoutOperations.hpp"
#include "CorvaneCore/layout/DesktopProfileStatus.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopManagementError.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagementAvailabilityPolicy.hpp"
#include "CorvaneCore/model/ManagementSnapshot.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/model/ManagementPausedError.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/layout/FocusTransitionControl.hpp"

namespace corvane {

namespace {

// The texts of the diagnostics document, one per availability.
struct ManagementWithheldText {
    // Empty text means that nothing is withheld. std::visit needs an overload for every
    // alternative, so a new availability does not compile until it has a text here.
    std::string operator()(const EffectiveManagementAvailability::Available&) const { return ""; }
    // Passes on the reason stored with the pause, while the other states have fixed texts.
    std::string operator()(const EffectiveManagementAvailability::SafetyPaused& paused) const { return paused.reason; }
    std::string operator()(const EffectiveManagementAvailability::DesktopUnmanaged&) const { return "active Desktop unmanaged"; }
    std::string operator()(const EffectiveManagementAvailability::DesktopResumePending&) const { return "active Desktop resume pending"; }
    std::string operator()(const EffectiveManagementAvailability::StableIdentityUnavailable&) const { return "stable identity unavailable"; }
    std::string operator()(const EffectiveManagementAvailability::ShuttingDown&) const { return "shutting down"; }
    std::string operator()(const EffectiveManagementAvailability::GloballyPaused&) const { return "global management paused"; }
};

}  // namespace

// Shutdown is passed as a function, so it is read when the policy decides and not when the policy
// is built.
ManagementAvailabilityPolicy LayoutManager::availabilityPolicy() const {
    return ManagementAvailabilityPolicy([runtime = collaborators_.runtime] { return runtime->isShuttingDown(); }, *collaborators_.managementState,
                                        *collaborators_.managementStore);
}

std::optional<NativeSpaceInfo> LayoutManager::selectedSpace() const {
    return collaborators_.runtime->components().profileStore->spaceProvider().activeSpaceInfo();
}

// Asks the same provider as selectedSpace, but shares a read-only object where that one returns a
// value. Null means that no active space is known, so test it before use.
std::shared_ptr<const NativeSpaceInfo> LayoutManager::sharedSelectedSpace() const {
    return collaborators_.runtime->components().profileStore->spaceProvider().sharedActiveSpaceInfo();
}

// An unknown active space is not an error here: the policy still gives an answer through its
// separate entry point, so callers get an availability in both cases.
EffectiveManagementAvailability LayoutManager::effectiveManagementAvailability(const std::optional<std::string>& ignoringSafetyPauseSource,
                                                                               const std::optional<DesktopManagementLease>& desktopResumeLease) const {
    const ManagementAvailabilityPolicy policy = availabilityPolicy();
    if (const auto space = sharedSelectedSpace()) return policy.availability(*space, ignoringSafetyPauseSource, desktopResumeLease);
    return policy.activeAvailability(std::nullopt, ignoringSafetyPauseSource, desktopResumeLease);
}

// Judges the space it is given, which need not be the active one.
EffectiveManagementAvailability LayoutManager::effectiveManagementAvailability(const NativeSpaceInfo& info,
                                                                               const std::optional<std::string>& ignoringSafetyPauseSource,
                                                                               const std::optional<DesktopManagementLease>& desktopResumeLease) const {
    return availabilityPolicy().availability(info, ignoringSafetyPauseSource, desktopResumeLease);
}

// Turns an availability into a lease or an exception. The Desktop-related states each have their
// own error; what is left over, namely a safety pause, a global pause and shutdown, ends in the
// common paused error on the last line.
DesktopManagementLease LayoutModelAccess::requireAvailable(const EffectiveManagementAvailability& availability) {
    using Availability = EffectiveManagementAvailability;
    if (const auto* available = availability.as<Availability::Available>()) return available->lease;
    if (const auto* unmanaged = availability.as<Availability::DesktopUnmanaged>()) {
        throw DesktopManagementError::activeDesktopUnmanaged(unmanaged->info.desktopIndex);
    }
    if (const auto* pending = availability.as<Availability::DesktopResumePending>()) {
        throw DesktopManagementError::activeDesktopResumePending(pending->info.desktopIndex);
    }
    if (const auto* unavailable = availability.as<Availability::StableIdentityUnavailable>()) {
        // The info can be missing in this state, and the error then carries Desktop index 0.
        throw DesktopManagementError::stableIdentityUnavailable(unavailable->info ? unavailable->info->desktopIndex : 0);
    }
    throw ManagementPausedError::paused();
}

// The lease is dropped on purpose of the signature: callers learn only that no exception was
// thrown. Use ensureManagementAvailable when the lease itself is needed.
void LayoutManager::ensureManagementActive() const { requireAvailable(effectiveManagementAvailability()); }

DesktopManagementLease LayoutManager::ensureManagementAvailable(const NativeSpaceInfo& info) const {
    return requireAvailable(effectiveManagementAvailability(info));
}

// Looks only at shutdown and the two kinds of pause. An unmanaged Desktop or one with a pending
// resume is not paused in this sense, although its effective availability still withholds
// management.
bool LayoutManager::isManagementPaused() const {
    return collaborators_.runtime->isShuttingDown() || collaborators_.managementState->isUserPaused() ||
           collaborators_.managementState->hasSafetyPause();
}

// A focus transition in progress defers automatic updates just as a pause does, even while
// management is otherwise available.
bool LayoutManager::shouldDeferAutomaticUpdates() const {
    return isManagementPaused() || collaborators_.focusTransitions.currentTransitionID().has_value();
}

bool LayoutManager::automaticOwnershipRequiresRetry() const { return collaborators_.desktopTracking.automaticOwnershipRequiresRetry(); }

std::optional<double> LayoutManager::automaticSpaceOwnershipRetryDelay() const {
    return collaborators_.desktopTracking.automaticSpaceOwnershipRetryDelay();
}

// Works out the availability anew on each call, so the text describes the state at this moment.
std::string LayoutManager::managementWithheldReason() const { return std::visit(ManagementWithheldText{}, effectiveManagementAvailability().value); }

// Without an active space the result is a default snapshot. When the space has no management key,
// the store is not asked and the mode keeps its default value.
DesktopManagementSnapshot LayoutManager::activeDesktopManagementSnapshot() const {
    const auto space = sharedSelectedSpace();
    if (!space) return {};
    DesktopManagementSnapshot snapshot{.desktopIndex = space->desktopIndex, .displayIdentifier = space->displayIdentifier,
                                       .nativeSpaceID = space->desktopManagementKey()};
    // The store answers unmanaged for a key that is not a valid one.
    if (snapshot.nativeSpaceID) snapshot.mode = collaborators_.managementStore->mode(*snapshot.nativeSpaceID);
    return snapshot;
}

// The key is required as well as the mode, so a space without a management key is not managed,
// whatever mode a default snapshot carries.
bool LayoutManager::isActiveDesktopManaged() const {
    const auto snapshot = activeDesktopManagementSnapshot();
    return snapshot.nativeSpaceID && snapshot.mode == DesktopManagementMode::managed;
}

// With no active space there is no Desktop to name, so the error carries index 0.
std::shared_ptr<DesktopProfile> LayoutManager::activeProfile() {
    const auto space = selectedSpace();
    if (!space) throw DesktopProfileError::unknownCurrentDesktopProfile(0);
    return collaborators_.runtime->components().profileStore->profile(*space);
}

// The profile is handed out only after the initialisation call has returned. If that call throws,
// the caller gets no profile at all.
std::shared_ptr<DesktopProfile> LayoutManager::initializedActiveProfile(const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
                                                                        const std::optional<AutomaticWorkspaceOperationLease>& automaticCapability) {
    auto profile = activeProfile();
    collaborators_.enrollment.initializeProfileIfNeeded(profile, std::nullopt, {}, /*publishModel=*/true, explicitCapability, automaticCapability,
                                                        std::nullopt);
    return profile;
}

// Without an active space the answer is a default status and not an exception, unlike
// activeProfile.
DesktopProfileStatus LayoutManager::desktopProfileStatus() {
    return collaborators_.runtime->queue()->syncResult([&]() -> DesktopProfileStatus {
        const auto space = selectedSpace();
        if (!space) return {};
        return {space->desktopIndex, true};
    });
}

// Collects the values for the document within one piece of work on the runtime's queue. With no
// active space it still has every field: the index is 0, the ids are empty, and
// activeDesktopProfileIsKnown is false, which is how a reader recognises the placeholder index.
Bytes LayoutManager::desktopsData() {
    return collaborators_.runtime->queue()->syncResult([&] {
        const auto space = selectedSpace();
        const auto managementKey = space ? space->desktopManagementKey() : std::nullopt;
        // This word stays when there is no active space or the space has no management key, so a
        // reader can tell a missing key from a stored mode.
        std::string mode = "unavailable";
        if (managementKey) mode = std::string(rawValue(collaborators_.managementStore->mode(*managementKey)));
        const auto& state = *collaborators_.managementState;
        // nlohmann's objects keep their keys sorted.
        const nlohmann::json document = {
            {"activeDesktopProfileID", space ? space->desktopIndex : 0},
            {"activeDesktopProfileIsKnown", space.has_value()},
            {"activeNativeSpaceID", space ? space->key() : ""},
            {"activeDesktopManagementNativeSpaceID", managementKey.value_or("")},
            {"activeNativeSpaceUUID", space ? space->uuid : ""},
            {"activeDesktopManagementMode", mode},
            {"globalManagementPaused", state.isUserPaused()},
            {"safetyPaused", state.hasSafetyPause()},
            {"managementEffective", effectiveManagementAvailability().isAvailable()},
            {"managementWithheldReason", managementWithheldReason()},
        };
        // The argument indents the JSON text by two spaces per level.
        return bytesOf(document.dump(2));
    });
}

}  // namespace corvane
