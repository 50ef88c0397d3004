#pragma once

// A short notice anchored on a WorkArea: its frame in AppKit screen
// coordinates (origin bottom left) and the text.

#include <string>

#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct WorkspaceNoticeState {
    Rect frame{};
    std::string message;
    friend bool operator==(const WorkspaceNoticeState&, const WorkspaceNoticeState&) = default;
};

}  // namespace corvane
