// Keeping an automatic layer switch honest: it is carried out only while
// the Desktop, its revision, its active layer, the window's record in the
// back layer and the focused window are the ones it was made for.

#include <exception>

#include "CorvaneCore/focus/CrossLayerActivationRequest.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopLayerError.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// A failed read counts as no focused window.
std::optional<NativeWindowIdentity> crossLayerFocusedIdentity(AccessibilityWindowController& accessibility) {
    try {
        const auto focused = accessibility.focusedWindow();
        return focused ? focused->nativeWindowIdentity() : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool crossLayerWindowIsInTargetLayer(const CrossLayerActivationRequest& request, const DesktopProfile& profile) {
    for (const auto& layer : profile.layers()) {
        if (layer->id() != request.toLayerID) continue;
        const auto window = layer->runtimeWindowRegistry()->runtimeWindow(request.trackingID);
        return window && window->nativeWindowIdentity() == request.nativeIdentity;
    }
    return false;
}

}  // namespace

void LayoutManagerLayers::validateCrossLayerRequest(const CrossLayerActivationRequest& request, const DesktopProfile& profile) {
    const auto focused = crossLayerFocusedIdentity(collaborators_.accessibility);
    const bool current = profile.nativeSpaceID() == request.nativeSpaceID && profile.revision() == request.profileRevision &&
                         profile.activeLayerID() == request.fromLayerID && crossLayerWindowIsInTargetLayer(request, profile) &&
                         focused == request.nativeIdentity;
    if (!current) throw DesktopLayerError::staleActivationRequest();
}

std::optional<CrossLayerActivationRequest> LayoutManagerLayers::refreshedCrossLayerRequest(const CrossLayerActivationRequest& request) {
    std::shared_ptr<DesktopProfile> profile;
    for (const auto& loaded : collaborators_.runtime->components().profileStore->loadedProfiles()) {
        if (loaded->nativeSpaceID() == request.nativeSpaceID) profile = loaded;
    }
    if (!profile) return std::nullopt;
    const WorkspaceProfileRevision revision = profile->revision();
    // Unchanged: the focus or the window record moved on, which a refresh cannot mend.
    if (revision == request.profileRevision) return std::nullopt;
    CrossLayerActivationRequest refreshed = request;
    refreshed.profileRevision = revision;
    try {
        validateCrossLayerRequest(refreshed, *profile);
    } catch (const DesktopLayerError&) {
        return std::nullopt;
    }
    return refreshed;
}

}  // namespace corvane
