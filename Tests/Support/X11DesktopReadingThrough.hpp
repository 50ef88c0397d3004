#pragma once

// A started backend whose event thread reads its events through a test's
// own reader: one that holds some back, to hand them out later as a busy
// machine would.

#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/linux/LinuxProcessServices.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/x11/X11Connection.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "CorvanePlatform/x11/X11EventQueue.hpp"

#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace corvane::testing {

// `reader` reads `connection`'s events and must outlive the desktop.
inline std::shared_ptr<X11Desktop> startX11DesktopReadingThrough(Runtime& runtime, std::unique_ptr<X11Connection> connection,
                                                                 const SimNotificationCenters& centers, X11EventQueue::Reader reader) {
    auto desktop = X11Desktop::make(runtime, std::move(connection),
                                    X11DesktopOptions{.ownPID = static_cast<ProcessID>(::getpid()),
                                                      .processServices = std::make_shared<LinuxProcessServices>(
                                                          std::vector<std::string>{}, std::map<std::string, std::string>{}),
                                                      .workspaceCenter = centers.workspace,
                                                      .defaultCenter = centers.defaultCenter,
                                                      .eventReader = std::move(reader)});
    desktop->start();
    return desktop;
}

}  // namespace corvane::testing
