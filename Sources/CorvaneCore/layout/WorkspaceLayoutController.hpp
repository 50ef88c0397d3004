#pragma once

// Owns the layout applier of the model runtime. The applier reads the
// appearance settings from their store at every frame computation, so a
// changed gap applies to the next layout without rebuilding anything.

#include <memory>
#include <utility>

#include "CorvaneCore/layout/CurrentAppearanceSettings.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"

namespace corvane {

class WorkspaceLayoutController {
public:
    WorkspaceLayoutController(AccessibilityWindowController& accessibility, WindowFrameEffectBoundary& frameEffects,
                              LayoutApplier::SnapshotsProvider snapshotsProvider, const DisplayGeometryProviding& displayGeometryProvider,
                              std::shared_ptr<CurrentAppearanceSettings> appearanceSettingsStore,
                              LayoutApplier::MainDisplayBoundsProvider mainDisplayBounds)
        : appearanceSettingsStore_(std::move(appearanceSettingsStore)),
          applier_(LayoutApplier::Collaborators{
              .accessibility = accessibility,
              .frameEffects = frameEffects,
              .snapshotsProvider = std::move(snapshotsProvider),
              .displayGeometryProvider = displayGeometryProvider,
              .appearanceSettingsProvider = [store = appearanceSettingsStore_] { return store->settings(); },
              .mainDisplayBounds = std::move(mainDisplayBounds),
          }) {}

    const LayoutApplier& applier() const { return applier_; }
    // Desktop layers: curtains and covers carry the current appearance.
    const std::shared_ptr<CurrentAppearanceSettings>& appearanceSettingsStore() const { return appearanceSettingsStore_; }

private:
    std::shared_ptr<CurrentAppearanceSettings> appearanceSettingsStore_;
    LayoutApplier applier_;
};

}  // namespace corvane
