#pragma once

// The layout manager's collaborators over a LayoutWorld's components, for
// the tests that build a manager of their own.

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"

namespace corvane::testing {

struct LayoutWorldCollaborators : LayoutManager::Collaborators {};

}  // namespace corvane::testing
