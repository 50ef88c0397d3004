#pragma once

// Makes the Qt host of the empty-WorkArea panel without bringing Qt's
// headers (and their macros) into the caller.

#include <memory>

#include "CorvaneCore/focus/EmptyWorkAreaPanel.hpp"
#include "CorvanePlatform/AXElement.hpp"

namespace corvane {

std::shared_ptr<EmptyWorkAreaPanelHost> makeQtEmptyWorkAreaPanelHost(const AppLog& log, ProcessID ownProcess);

}  // namespace corvane
