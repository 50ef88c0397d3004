#pragma once

// The window model's Desktop layers: the one transaction every change of a
// Desktop's layers goes through, the curtain over a layer switch and the
// covers over single windows, and the checks that keep an automatic layer
// switch honest. All on the model queue unless noted.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

class DesktopProfile;
class LayoutModelAccess;
class ManagedWindow;
class WorkArea;
struct AppearanceSettings;
struct CrossLayerActivationRequest;
struct ExplicitWorkspaceOperationCapability;
struct LayerChangeMemento;
struct LayerCurtain;
struct LayerCurtainCard;
struct LayoutModelCollaborators;

class LayoutManagerLayers {
public:
    using Windows = std::vector<std::shared_ptr<ManagedWindow>>;

    explicit LayoutManagerLayers(LayoutModelAccess& model);

    // Runs the mutation of the profile's layers and commits the result as
    // one validated change under the closure arbiter; the memento of the
    // state before. A throwing mutation or a refused commit leaves layers,
    // model and revision as they were.
    LayerChangeMemento commitLayerChange(const std::shared_ptr<DesktopProfile>& profile, const ExplicitWorkspaceOperationCapability& capability,
                                         const std::function<void()>& mutation);
    // Commits the memento's state again as a new change; never throws (a
    // failure is logged and an automatic update requested).
    void rollbackLayerChange(const std::shared_ptr<DesktopProfile>& profile, const ExplicitWorkspaceOperationCapability& capability,
                             const LayerChangeMemento& memento);
    bool layerChangeCapabilityIsCurrent(const ExplicitWorkspaceOperationCapability& capability) const;
    // The curtain over a layer switch and the covers over single windows
    // (callable from any thread; the curtain's decision enters the model
    // queue, so never from there). True when a curtain was put up: the
    // caller then always dismisses it once its work is done.
    bool presentLayerCurtainIfNeeded(const std::optional<Uuid>& showing, const std::optional<std::string>& named,
                                     const std::optional<Uuid>& requiringActive, const std::optional<Uuid>& focusing,
                                     const std::optional<std::string>& nativeSpaceID);
    static LayerCurtainCard layerCurtainCard(const Rect& frame, const std::shared_ptr<ManagedWindow>& showing);
    void dismissLayerCurtain();
    struct LayerWindowCoverTarget {
        std::shared_ptr<ManagedWindow> window;
        std::shared_ptr<WorkArea> area;
    };
    // True when covers were put up: not while a curtain is up, and only
    // over the selected Desktop.
    bool presentLayerWindowCovers(const std::vector<LayerWindowCoverTarget>& targets, const DesktopProfile& profile);
    // What a switch moves, kept only while a curtain is up; a window
    // reported twice keeps its first frame.
    void noteLayerCurtainSettle(const std::vector<std::pair<std::shared_ptr<ManagedWindow>, Rect>>& appearing, const Windows& disappearing);

    // Automatic switches: a request throws DesktopLayerError
    // staleActivationRequest unless its Desktop, revision, active layer,
    // window record and the focused window are all still the ones it was
    // made for; a request stale only through a newer revision is refreshed
    // to it once, else none.
    void validateCrossLayerRequest(const CrossLayerActivationRequest& request, const DesktopProfile& profile);
    std::optional<CrossLayerActivationRequest> refreshedCrossLayerRequest(const CrossLayerActivationRequest& request);

private:
    // On the model queue: the curtain a switch needs, none when it needs none.
    std::optional<LayerCurtain> buildLayerCurtain(const std::optional<Uuid>& showing, const std::optional<std::string>& named,
                                                  const std::optional<Uuid>& requiringActive, const std::optional<Uuid>& focusing,
                                                  const std::optional<std::string>& nativeSpaceID) const;
    AppearanceSettings currentAppearanceSettings() const;

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
};

}  // namespace corvane
