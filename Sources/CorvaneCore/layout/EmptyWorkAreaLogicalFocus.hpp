#pragma once

// An empty WorkArea of a shown Desktop made the logical WorkArea focus, at
// the current Space and geometry generations, after the window manager
// left the keyboard with nobody (a Desktop shown from outside, a new
// layer): the empty-WorkArea panel follows that focus and takes the keys.
// The focus set is returned.

#include <cstdint>

#include "CorvaneCore/layout/LogicalWorkAreaFocus.hpp"

namespace corvane {

class DesktopProfile;
class LogicalWorkAreaFocusStore;
struct LayoutModelCollaborators;

LogicalWorkAreaFocus focusEmptyWorkAreaLogically(LogicalWorkAreaFocusStore& logicalFocus, const DesktopProfile& profile, std::int64_t workAreaID,
                                                 const LayoutModelCollaborators& collaborators);

}  // namespace corvane
