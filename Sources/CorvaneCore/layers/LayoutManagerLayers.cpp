#include "CorvaneCore/layers/LayoutManagerLayers.hpp"

#include "CorvaneCore/layout/LayoutModelAccess.hpp"

namespace corvane {

LayoutManagerLayers::LayoutManagerLayers(LayoutModelAccess& model) : model_(model), collaborators_(model.collaborators()) {}

}  // namespace corvane
