#pragma once

// Makes the Qt host of the empty-WorkArea panel without bringing Qt's
// headers (and their macros) into the caller.

#include <memory>

#include "CorvaneCore/focus/EmptyWorkAreaPanel.hpp"
#include "CorvanePlatform/AXElement.hpp"

namespace corvane {

class ApplicationWorkspace;

// `workspace` answers whether this process is frontmost, where it sees the
// panel take the keyboard; null leaves that to Qt's application state.
std::shared_ptr<EmptyWorkAreaPanelHost> makeQtEmptyWorkAreaPanelHost(const AppLog& log, ProcessID ownProcess,
                                                                     std::shared_ptr<ApplicationWorkspace> workspace);

}  // namespace corvane
