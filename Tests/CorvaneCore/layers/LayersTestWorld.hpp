#pragma once

// The layout manager over the simulated desktop with a Desktop of two
// layers (Main active, "Back" behind it), both split into halves, and the
// hidden-window store over in-memory user defaults.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/enrollment/EnrollmentLayoutWorld.hpp"
#include "CorvaneCore/layers/LayerCurtain.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/workspace/LayerCurtainSettle.hpp"

namespace corvane {
class DesktopLayer;
class ManagedWindow;
class SimUserDefaults;
}  // namespace corvane

namespace corvane::testing {

struct LayersWorld : EnrollmentLayoutWorld {
    explicit LayersWorld(bool withMembership = true, std::uint64_t seed = 0);
    ~LayersWorld();

    // Installs the store over the defaults and begins the adoption with what it loads.
    void installStore();
    std::optional<std::vector<std::string>> saved() const;
    void save(const std::vector<std::string>& entries);

    std::set<Uuid> setHidden(bool hidden, const std::vector<std::shared_ptr<ManagedWindow>>& windows, const std::string& cause = "test");
    // One pass, waited for on the model queue.
    void reconcile();
    std::set<Uuid> hiddenSet();
    void markHidden(const std::shared_ptr<ManagedWindow>& window);

    void stackIn(DesktopLayer& layer, std::int64_t workAreaID, const std::vector<std::shared_ptr<ManagedWindow>>& windows, int focusedIndex = 0);
    void minimize(const std::string& title, bool minimized = true);
    bool isMinimized(const std::string& title) const;
    // Curtain handlers that record the window covers put up and their settles.
    void recordWindowCovers();
    static std::string entryOf(const ManagedWindow& window);

    std::shared_ptr<SimUserDefaults> defaults;
    std::shared_ptr<DesktopLayer> back;
    std::vector<LayerWindowCover> covers;
    std::vector<LayerCurtainSettle> dismissed;
};

}  // namespace corvane::testing
