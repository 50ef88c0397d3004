#pragma once

// The layout manager's members that only its concern files use, kept out of
// LayoutManager.hpp so that its users do not compile their types. Included
// by the LayoutManager_*.cpp files and the manager's friends alone.

#include <memory>
#include <optional>

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

}  // namespace corvane
