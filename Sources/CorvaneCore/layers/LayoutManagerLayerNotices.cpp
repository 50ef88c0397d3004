/*
 * Reads layer state on the model queue and turns it into settings rows, diagnostics and short
 * notices. The notice calls share one path: take the authorization for the active Desktop, enter
 * the queue, gather that Desktop's layer facts into a context, and let a builder make the notice
 * from it. Both services are held weakly, and a missing one yields an empty result instead of an
 * error.
 */
#include "CorvaneCore/layers/LayoutManagerLayerNotices.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/layout/DesktopPresentationCurrency.hpp"

namespace corvane {

std::vector<LayerSettingsDesktop> LayoutManagerLayerNotices::layerSettingsDesktops() const {
    const auto runtime = services_.runtime.lock();
    if (!runtime) return {};
    // The caller blocks until the lambda returns, so capturing locals by reference is sound, and
    // the profile store is read on the model queue.
    return runtime->queue()->syncResult([&] {
        const DesktopProfileStore& profiles = *runtime->components().profileStore;
        // A local copy, so replacing its selected Space below changes nothing for other readers of
        // the provider.
        NativeSpaceSnapshot snapshot = profiles.spaceProvider().spaceSnapshot();
        // The selected Space is read on its own, as the system reports it now.
        snapshot.selectedSpace = profiles.spaceProvider().activeSpaceInfo();
        return corvane::layerSettingsDesktops(snapshot, profiles);
    });
}

nlohmann::json LayoutManagerLayerNotices::layerDiagnostics() const { return corvane::layerDiagnostics(layerSettingsDesktops()); }

// Gives nothing when a service, the authorization or the loaded profile is missing, or when the
// builder itself declines.
std::optional<LayerFlash> LayoutManagerLayerNotices::layerNotice(const std::optional<std::string>& nativeSpaceID, const NoticeBuilder& build) const {
    const auto layout = services_.layoutManager.lock();
    const auto runtime = services_.runtime.lock();
    if (!layout || !runtime) return std::nullopt;
    // Taken before the queue is entered and used throughout: it picks the profile and travels in
    // the context, so the facts gathered belong to the Desktop it names.
    const auto authorization = layout->presentationCurrency().activeDesktopPresentationAuthorization();
    if (!authorization) return std::nullopt;
    // Notices show on the active Desktop only.
    if (nativeSpaceID && *nativeSpaceID != authorization->nativeSpaceID) return std::nullopt;
    return runtime->queue()->syncResult([&]() -> std::optional<LayerFlash> {
        // A plain lookup: a Desktop whose profile is not loaded gets no notice, and none is
        // created for it.
        const auto& loaded = runtime->components().profileStore->profilesBySpaceID();
        const auto found = loaded.find(authorization->nativeSpaceID);
        if (found == loaded.end()) return std::nullopt;
        const DesktopProfile& profile = *found->second;
        const auto active = profile.activeLayer();
        LayerNoticeContext context{.authorization = *authorization,
                                   .layerCount = std::max<std::size_t>(profile.layers().size(), 1),
                                   .activeLayerName = active->name(),
                                   .workAreaFrames = {}};
        for (const auto& [id, workArea] : active->workAreas()) {
            // Converted against the profile's own display, one frame for each WorkArea of the
            // active layer.
            context.workAreaFrames.push_back(layout->layoutApplier().appKitFrameForWorkArea(*workArea, profile.displayIdentifier()));
        }
        return build(context);
    });
}

std::optional<LayerFlash> LayoutManagerLayerNotices::layerFlash(const std::optional<std::string>& name,
                                                                const std::optional<std::string>& nativeSpaceID) const {
    return layerNotice(nativeSpaceID, [&](const LayerNoticeContext& context) { return corvane::layerFlash(name, context); });
}

std::optional<LayerFlash> LayoutManagerLayerNotices::layerErrorNotice(const std::string& description) const {
    // Passing no Desktop key skips the active Desktop comparison, so the error goes to whichever
    // Desktop is active now.
    return layerNotice(std::nullopt, [&](const LayerNoticeContext& context) { return corvane::layerErrorNotice(description, context); });
}

void LayoutManagerLayerNotices::publishLayerFlash(const std::optional<std::string>& nativeSpaceID) const {
    // The queue has been left again by the time this returns, so publishing happens on the
    // caller's thread.
    const auto flash = layerFlash(std::nullopt, nativeSpaceID);
    const auto runtime = services_.runtime.lock();
    if (!flash || !runtime) return;
    // The flash's own authorization goes along with the notice. Without a presentation controller
    // the notice is dropped.
    if (const auto& presentation = runtime->components().workspacePresentationController) presentation->publishNotice(flash->notice, flash->authorization);
}

}  // namespace corvane
