#pragma once

// The user's directional intent: the logical WorkArea focus, the navigation
// anchor and the launch destination, cleared, conditionally cleared,
// superseded and rebased only through these operations. Each touches only
// the two stores and the launch arbiter and may run on any thread. The
// generation lock is the outer one; the reason words go only into traces.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/desktops/DirectionalIntentClearing.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusClearing.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchCoordinatorTraceSnapshot.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchDestination.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class AppLog;
class AutomaticGeometryAuthorityGate;
class ConfiguredDesktopShortcutAuthority;
class DesktopProfile;
class LayoutManagerBackLayerArrival;
class LogicalWorkAreaFocusStore;
class ModelLaunchArbitration;
class NativeSpaceProviding;
class WorkAreaNavigationAnchorStore;

class DirectionalIntent final : public DirectionalIntentClearing, public LogicalWorkAreaFocusClearing {
public:
    struct Collaborators {
        std::shared_ptr<LogicalWorkAreaFocusStore> logicalFocus;
        std::shared_ptr<WorkAreaNavigationAnchorStore> anchor;
        std::shared_ptr<ModelLaunchArbitration> launchArbiter;
        // Fresh Space snapshots for the trace details.
        std::shared_ptr<NativeSpaceProviding> spaces;
        // The current Space and geometry generations a rebase records.
        std::shared_ptr<const ConfiguredDesktopShortcutAuthority> desktopShortcutAuthority;
        const AutomaticGeometryAuthorityGate& geometryGate;
        const AppLog& log;
    };
    explicit DirectionalIntent(Collaborators collaborators);

    bool clearAllDirectionalIntent(const std::string& reason) override;
    // Only while the generation is still the expected one and the launch
    // destination still the one the caller saw (none: there must be none);
    // one generation step in all. False when stale, and nothing changes.
    bool clearAllDirectionalIntent(const std::string& reason, const std::optional<Uuid>& expectedDestinationRevision,
                                   std::uint64_t expectedDirectionalGeneration) override;
    bool clearLogicalWorkAreaFocus(const std::string& reason, bool preservingLaunchHandoff) override;
    // Clears the launch destination alone, only while it has that revision.
    bool supersedeWorkAreaLaunchDestination(const std::string& reason, const Uuid& expectedRevision);
    void rebaseDirectionalIntentAfterLayoutChange(const DesktopProfile& profile) override;
    // The window search's arrivals; until they are installed none is pending.
    bool hasPendingBackLayerArrival(const std::optional<std::string>& nativeSpaceID) const override;
    void consumePendingBackLayerArrival(const std::optional<std::string>& nativeSpaceID) override;
    void setBackLayerArrival(std::shared_ptr<LayoutManagerBackLayerArrival> arrival);

    std::uint64_t currentSpaceGeneration() const;
    std::uint64_t currentGeometryGeneration() const;

private:
    std::map<std::string, std::string> traceDetails(const std::string& reason, const std::optional<WorkAreaLaunchDestination>& destination,
                                                    const WorkAreaLaunchCoordinatorTraceSnapshot& authority,
                                                    const std::optional<Uuid>& expectedRevision) const;
    void trace(const std::string& event, const std::map<std::string, std::string>& details) const;

    Collaborators collaborators_;
    StateLocked<std::shared_ptr<LayoutManagerBackLayerArrival>> backLayerArrival_{nullptr, "directional-intent.back-layer-arrival"};
};

}  // namespace corvane
