#pragma once

// The window a directional or stack-bar move acts on: the visible Desktop
// and WorkArea it leaves, the window built from the system's focus and the
// tracked window that is (none when the source fell back to the active
// Desktop).

#include <memory>

#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

class DesktopProfile;
class ManagedWindow;
class WorkArea;

struct DirectionalWindowMoveSource {
    NativeSpaceInfo space;
    std::shared_ptr<DesktopProfile> profile;
    std::shared_ptr<WorkArea> workArea;
    std::shared_ptr<ManagedWindow> observedWindow;
    std::shared_ptr<ManagedWindow> resolvedWindow;
};

}  // namespace corvane
