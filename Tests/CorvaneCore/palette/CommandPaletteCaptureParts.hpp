/*
 * Extends any test world that has a manager and a closure with a palette whose captures read that
 * world's state.
 */
#pragma once

// The palette's capture over a test world's layout manager: the
// presentation snapshots it reads and the capture itself.

#include <memory>

#include "CorvaneCore/palette/LayoutManagerCommandPalette.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationSnapshots.hpp"
#include "Support/layers/RecordingParkedFrontRestoration.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane::testing {

template <class World>
struct WithCommandPaletteCapture : World {
    using World::World;

    // Declared ahead of the snapshots because their initializer names it, and members are
    // initialized in declaration order.
    RecordingParkedFrontRestoration parked;
    // The base depends on the template parameter, so its members are found only through this->. No
    // layer counts as hidden here.
    std::shared_ptr<WorkspacePresentationSnapshots> presentationSnapshots = std::make_shared<WorkspacePresentationSnapshots>(
        WorkspacePresentationSnapshots::Collaborators{.layoutApplier = this->manager->layoutApplier(),
                                                      .closureFocus = this->closure,
                                                      .parkedFrontRestoration = parked,
                                                      .isLayerHidden = [](const Uuid&) { return false; }});
    // Has to stay below presentationSnapshots, which it takes as a service; declared earlier, it
    // would be given a pointer not yet constructed.
    std::shared_ptr<LayoutManagerCommandPalette> palette = std::make_shared<LayoutManagerCommandPalette>(
        LayoutManagerCommandPalette::Services{.layoutManager = this->manager, .presentationSnapshots = presentationSnapshots});
};

}  // namespace corvane::testing
