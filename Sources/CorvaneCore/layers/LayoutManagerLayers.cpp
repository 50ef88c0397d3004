/*
 * Builds the layers object around a window model that must outlive it, since model and
 * collaborators are kept by reference.
 */
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"

#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

// The queue is made through collaborators_, so that member must stay declared before
// layerHidingWriteQueue_.
LayoutManagerLayers::LayoutManagerLayers(LayoutModelAccess& model)
    : model_(model),
      collaborators_(model.collaborators()),
      layerHidingWriteQueue_(collaborators_.dispatch.makeConcurrentQueue("corvane.layer-hiding", 16, QualityOfService::userInitiated)) {}

}  // namespace corvane
