// Visible windows of the active Desktop that another record claims: a
// tracked window of the same Desktop with the same native identity under
// another Accessibility element, or a window in another Desktop's model.
// Each is planned back into a WorkArea; only reads, callers commit.

#include "CorvaneCore/enrollment/AutomaticWorkspaceCapture.hpp"
#include "CorvaneCore/enrollment/AutomaticWindowOwnershipRecovery.hpp"
#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/enrollment/VisibleSnapshotIndex.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/DisplayGeometryReading.hpp"
#include "CorvaneCore/model/WindowLiveness.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/model/PositionsByKey.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

#include <vector>

namespace corvane {

namespace {

constexpr double kOwnershipFrameTolerance = 18.0;

struct OwnershipEvidence {
    std::shared_ptr<ManagedWindow> window;
    bool requiresIdentityBinding = false;
    NativeWindowIdentity identity;
};

bool ownershipSameProcessAndElement(const ManagedWindow& a, const ManagedWindow& b) {
    return a.pid() == b.pid() && a.processLaunchDate() == b.processLaunchDate() && a.element() == b.element();
}

WindowIdentityConfidence ownershipBindingConfidence(CGWindowBindingEvidence evidence) {
    return evidence == CGWindowBindingEvidence::uniqueFrame ? WindowIdentityConfidence::strong : WindowIdentityConfidence::exact;
}

bool sameWorkAreaRatios(const WorkArea& a, const WorkArea& b) {
    return a.xRatio() == b.xRatio() && a.yRatio() == b.yRatio() && a.widthRatio() == b.widthRatio() && a.heightRatio() == b.heightRatio();
}

// The positions of a list of identities, in list order, by identity: every
// visible window is looked up among every held one, so a scan of the held
// ones for each would make a pass cost the square of the windows.
using IdentityPositions = PositionsByKey<NativeWindowIdentity>;

IdentityPositions positionsByIdentity(const std::vector<std::optional<NativeWindowIdentity>>& identities) {
    IdentityPositions positions;
    positions.reserve(identities.size());
    for (std::size_t index = 0; index < identities.size(); ++index) {
        if (identities[index]) positions.add(*identities[index], index);
    }
    positions.seal();
    return positions;
}

std::optional<std::int64_t> assignedWorkAreaID(const DesktopProfile& profile, const ManagedWindow& window) {
    const auto& placements = profile.runtimeWindowRegistry()->placementsByID();
    const auto placement = placements.find(window.trackingID());
    if (placement == placements.end() || !placement->second.isAssigned()) return std::nullopt;
    return placement->second.asAssigned()->workAreaID;
}

}  // namespace

std::vector<AutomaticWindowOwnershipRecovery> LayoutManagerEnrollment::automaticWindowOwnershipRecoveries(const DesktopProfile& profile,
                                                                                                 const Windows& trackedWindows,
                                                                                                 const Windows& visibleWindows,
                                                                                                 const Snapshots& snapshots,
                                                                                                 const VisibleSnapshotIndex& rows,
                                                                                                 const AutomaticWorkspaceCapture& capture) const {
    const auto selected = model_.selectedSpace();
    const auto& membership = enrollmentServices_.windowSpaceMembershipProvider;
    if (!selected || selected->key() != profile.nativeSpaceID() || !membership) return {};

    const auto& reconciler = *collaborators_.runtime->components().windowIdentityReconciler;
    std::map<AutomaticWindowKey, std::vector<OwnershipEvidence>> groups;
    const DisplayGeometryReading display(collaborators_.runtime->components().displayGeometryProvider.get(), profile.displayIdentifier());
    for (const auto& window : visibleWindows) {
        if (window->pid() == collaborators_.ownProcessIdentifier) continue;
        const auto liveness = capture.livenessByTrackingID.find(window->trackingID());
        if (liveness != capture.livenessByTrackingID.end() && liveness->second == WindowLiveness::invalid) continue;
        const auto frame = capture.frame(*window);
        if (!frame || !(frame->width() > 0) || !(frame->height() > 0)) continue;
        if (!model_.managementEligibility(display, frame, capture.baseManageability(*window)).isManageable) continue;

        // The row showing the window and how sure that is: the bound row
        // when it is visible, else the reconciler's, which is kept here.
        const DebugWindowSnapshot* row = nullptr;
        auto confidence = WindowIdentityConfidence::none;
        std::optional<VisibleSnapshotResolution> resolved;
        const auto binding = window->cgBinding();
        if (binding) {
            row = rows.visibleRow(*binding, window->pid());
            if (row) {
                confidence = ownershipBindingConfidence(binding->evidence);
            } else if (binding->evidence == CGWindowBindingEvidence::axPrivateDirect) {
                continue;
            }
        }
        if (!row && (resolved = reconciler.visibleSnapshotResolution(window, snapshots, frame))) {
            row = &resolved->snapshot;
            confidence = resolved->confidence;
        }
        if (!row || confidence < WindowIdentityConfidence::strong ||
            !LayoutModelAccess::approximatelySameFrame(*frame, row->bounds.rect(), kOwnershipFrameTolerance)) {
            continue;
        }
        const std::int64_t windowID = row->windowID;
        const auto launchDate = window->processLaunchDate();
        if (!launchDate) continue;
        groups[AutomaticWindowKey{window->pid(), windowID}].push_back(
            {window, !binding || binding->windowID != windowID, NativeWindowIdentity{{window->pid(), *launchDate}, windowID}});
    }

    std::vector<AutomaticWindowOwnershipRecovery> recoveries;
    if (groups.empty()) return recoveries;
    // Each record's identity is read once, not once per group: a read takes
    // the record's lock, and every group is compared with every record.
    struct HeldWindows {
        // The store's own entry, which outlives this pass.
        const std::shared_ptr<DesktopProfile>* profile;
        std::vector<std::shared_ptr<ManagedWindow>> windows;
    };
    std::vector<std::optional<NativeWindowIdentity>> trackedIdentities;
    trackedIdentities.reserve(trackedWindows.size());
    for (const auto& tracked : trackedWindows) trackedIdentities.push_back(tracked->nativeWindowIdentity());
    const IdentityPositions trackedPositions = positionsByIdentity(trackedIdentities);
    std::vector<HeldWindows> foreign;
    std::size_t foreignCount = 0;
    for (const auto& [otherKey, other] : collaborators_.runtime->components().profileStore->profilesBySpaceID()) {
        if (otherKey == profile.nativeSpaceID()) continue;
        foreign.push_back({&other, other->allWindows()});
        foreignCount += foreign.back().windows.size();
    }
    // In the order of `foreign` and its windows.
    std::vector<std::optional<NativeWindowIdentity>> foreignIdentities;
    std::vector<std::pair<const HeldWindows*, const std::shared_ptr<ManagedWindow>*>> foreignWindows;
    foreignIdentities.reserve(foreignCount);
    foreignWindows.reserve(foreignCount);
    for (const auto& held : foreign) {
        for (const auto& window : held.windows) {
            foreignIdentities.push_back(window->nativeWindowIdentity());
            foreignWindows.emplace_back(&held, &window);
        }
    }
    // Without canonical identity a foreign window may also be the same by
    // its element, which no index answers.
    const bool foreignSameByIdentityOnly = collaborators_.configuration.canonicalIdentityEnabled;
    const IdentityPositions foreignPositions = foreignSameByIdentityOnly ? positionsByIdentity(foreignIdentities) : IdentityPositions{};
    for (const auto& [key, entries] : groups) {
        const auto distinct = std::ranges::all_of(entries, [&](const OwnershipEvidence& entry) {
            return entry.window == entries.front().window || ownershipSameProcessAndElement(*entry.window, *entries.front().window);
        });
        if (!distinct) continue;
        const OwnershipEvidence& entry = entries.front();
        AutomaticWindowOwnershipRecovery recovery{.observedWindow = entry.window,
                                                  .key = key,
                                                  .nativeIdentity = entry.identity,
                                                  .requiresIdentityBinding = entry.requiresIdentityBinding};
        trackedPositions.forEach(entry.identity, [&](std::size_t index) {
            const auto& tracked = trackedWindows[index];
            if (!tracked->hasCompatibleProcessEpoch(*entry.window) || tracked->element() != entry.window->element()) {
                recovery.currentConflicts.push_back(tracked);
            }
        });
        if (foreignSameByIdentityOnly) {
            foreignPositions.forEach(entry.identity, [&](std::size_t index) {
                const auto& [held, window] = foreignWindows[index];
                recovery.foreignConflicts.push_back({*held->profile, *window});
            });
        } else {
            for (std::size_t index = 0; index < foreignWindows.size(); ++index) {
                const auto& [held, window] = foreignWindows[index];
                if (foreignIdentities[index] == entry.identity || ownershipSameProcessAndElement(**window, *entry.window)) {
                    recovery.foreignConflicts.push_back({*held->profile, *window});
                }
            }
        }
        if (recovery.currentConflicts.empty() && recovery.foreignConflicts.empty()) continue;
        // Only a window on the selected Space alone is recovered. Its Spaces
        // are the same for every record of the group, since they are asked
        // by its window number, and asking them is a call to the window
        // server: so they are asked only of a window another record claims.
        const auto spaces = membership->spaceIDs(entry.identity.windowID);
        if (!spaces || spaces->size() != 1 || (*spaces->begin() != selected->id64 && *spaces->begin() != selected->managedSpaceID)) continue;

        for (const auto& conflict : recovery.currentConflicts) {
            if ((recovery.preferredWorkAreaID = assignedWorkAreaID(profile, *conflict))) break;
        }
        const bool preferredByCurrentConflict = recovery.preferredWorkAreaID.has_value();
        if (!preferredByCurrentConflict) {
            for (const auto& conflict : recovery.foreignConflicts) {
                const auto there = assignedWorkAreaID(*conflict.profile, *conflict.window);
                if (!there) continue;
                const auto& theirs = conflict.profile->workAreas();
                const auto& ours = profile.workAreas();
                const auto their = theirs.find(*there);
                const auto our = ours.find(*there);
                if (their != theirs.end() && our != ours.end() && sameWorkAreaRatios(*their->second, *our->second)) {
                    recovery.preferredWorkAreaID = there;
                    break;
                }
            }
        }
        if (!recovery.currentConflicts.empty()) {
            if (!recovery.preferredWorkAreaID) continue;
            const auto workArea = profile.workAreas().find(*recovery.preferredWorkAreaID);
            if (workArea == profile.workAreas().end()) continue;
            const Rect target = model_.layoutApplier().accessibilityFrameForWorkArea(*workArea->second, profile.displayIdentifier());
            if (model_.isAutomaticFrameRejected(*entry.window, target)) continue;
        }
        recoveries.push_back(std::move(recovery));
    }
    return recoveries;
}

}  // namespace corvane
