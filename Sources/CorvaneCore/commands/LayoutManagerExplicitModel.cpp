// The explicit model's common ground: the capability test every operation
// makes, the undo slot, and the Desktop a command is aimed at.

#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"

#include <algorithm>
#include <stdexcept>

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/layout/CurrentAppearanceSettings.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

LayoutManagerExplicitModel::LayoutManagerExplicitModel(Services services) : services_(std::move(services)) {}

// Locks the weak reference anew on each call. The lock ends with the call, so use the returned
// reference within the command and do not store it.
LayoutModelAccess& LayoutManagerExplicitModel::model() const {
    const auto manager = services_.layoutManager.lock();
    // The manager outlives every command it runs; a command after its end
    // finds no workspace to act on.
    if (!manager) throw DesktopProfileError::focusTransitionSuperseded();
    return *manager;
}

// Goes through model(), so it throws when the manager is gone, and so does storeUndo.
ExplicitLayoutController& LayoutManagerExplicitModel::gate() const { return *model().collaborators().operationControllers.explicitController; }

// Two tests must both pass: the layout still regards the operation as current, and the commit
// arbitration still accepts its workspace operation together with its closure intent.
bool LayoutManagerExplicitModel::capabilityIsCurrent(const Capability& capability) const {
    LayoutModelAccess& layout = model();
    return layout.explicitOperationIsCurrent(capability) &&
           layout.collaborators().commitArbitration.explicitIntentIsCurrent(capability.workspaceOperation, capability.closureIntent);
}

// Throws the same error as a lost manager, so callers meet a single kind of failure for a command
// that has been overtaken.
void LayoutManagerExplicitModel::requireCurrentCapability(const Capability& capability) const {
    if (!capabilityIsCurrent(capability)) throw DesktopProfileError::focusTransitionSuperseded();
}

void LayoutManagerExplicitModel::storeUndo(std::optional<ExplicitUndoOperation> operation) const { gate().replaceUndoOperation(std::move(operation)); }

// Without appearance settings the gap is 0.
int LayoutManagerExplicitModel::windowGap() const { return services_.appearance ? services_.appearance->settings().windowGap : 0; }

// Without an id the target is the active Desktop's profile, obtained under the capability and
// returned without a lease. With an id the Desktop must be known, initialised and currently shown,
// and the target carries a lease.
LayoutManagerExplicitModel::CommandTarget LayoutManagerExplicitModel::explicitCommandTargetProfile(const std::optional<std::string>& nativeSpaceID,
                                                                                                 const Capability& capability) {
    LayoutModelAccess& layout = model();
    if (!nativeSpaceID) return CommandTarget{layout.initializedActiveProfile(capability, std::nullopt), std::nullopt};

    const auto& profiles = layout.collaborators().runtime->components().profileStore->profilesBySpaceID();
    const auto found = profiles.find(*nativeSpaceID);
    // A named Desktop is never initialised on the fly.
    if (found == profiles.end() || !found->second->isInitialized()) throw CommandPaletteSessionError::desktopChanged();
    const std::shared_ptr<DesktopProfile>& profile = found->second;

    // The stored profile may lag behind the system, so it is checked against a new snapshot.
    const NativeSpaceSnapshot snapshot = layout.spaceSnapshot();
    const auto target = std::find_if(snapshot.currentSpaces.begin(), snapshot.currentSpaces.end(), [&](const NativeSpaceInfo& space) {
        // The key alone is not enough: a space with the same key but another uuid or display does
        // not match the profile.
        return space.key() == profile->nativeSpaceID() && space.uuid == profile->nativeSpaceUUID() && space.displayIdentifier == profile->displayIdentifier();
    });
    if (target == snapshot.currentSpaces.end()) throw CommandPaletteSessionError::desktopChanged();
    // Counts by key alone, unlike the search above. If two displays both list a space with key
    // "4", the search can still find the right one, but the count is 2 and the command is refused
    // as ambiguous.
    const auto shown = std::count_if(snapshot.currentSpaces.begin(), snapshot.currentSpaces.end(),
                                     [&](const NativeSpaceInfo& space) { return space.key() == profile->nativeSpaceID(); });
    if (shown != 1) throw CommandPaletteSessionError::desktopChanged();
    layout.ensureManagementAvailable(*target);
    // The lease covers this one Desktop only. A named target is never returned without one: an
    // empty result becomes an error.
    auto lease = layout.captureExplicitUndoTransactionLease({{profile->nativeSpaceID(), profile}});
    if (!lease) throw DesktopProfileError::activeSpaceChangedDuringObservation();
    return CommandTarget{profile, std::move(lease)};
}

}  // namespace corvane
