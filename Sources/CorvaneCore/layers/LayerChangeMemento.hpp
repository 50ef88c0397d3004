#pragma once

// The rollback point of one change of a Desktop's layers: the layers and the
// model state from before the change, never the new one. Owned by the
// command that made the change, which hands it back to roll the change back.

#include "CorvaneCore/layers/LayersDidChangeNotification.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

struct LayerChangeMemento {
    DesktopProfile::LayersState layers;
    WorkspaceStateStore::Snapshot model;
};

}  // namespace corvane
