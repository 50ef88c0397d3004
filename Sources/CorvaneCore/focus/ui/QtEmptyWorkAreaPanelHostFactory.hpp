#pragma once

// Makes the Qt host of the empty-WorkArea panel without bringing Qt's
// headers (and their macros) into the caller.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "CorvaneCore/focus/EmptyWorkAreaPanel.hpp"
#include "CorvanePlatform/AXElement.hpp"

namespace corvane {

class ApplicationWorkspace;

// `workspace` answers whether this process is frontmost, where it sees the
// panel take the keyboard; null leaves that to Qt's application state.
// `afterWindowManagerCaughtUp` (the platform's, where it has one) holds a
// panel's activation until the window manager has taken in the windows
// other programs showed before it.
std::shared_ptr<EmptyWorkAreaPanelHost> makeQtEmptyWorkAreaPanelHost(const AppLog& log, ProcessID ownProcess,
                                                                     std::shared_ptr<ApplicationWorkspace> workspace,
                                                                     std::function<void(std::function<void(std::optional<std::uint32_t>)>)> afterWindowManagerCaughtUp = {});

}  // namespace corvane
