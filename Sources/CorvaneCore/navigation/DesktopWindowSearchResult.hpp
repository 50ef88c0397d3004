#pragma once

// What one window search hands back: every result, or the error that ended
// it (no partial list is ever delivered).

#include <exception>
#include <expected>
#include <vector>

#include "CorvaneCore/navigation/DesktopWindowSearchItem.hpp"

namespace corvane {

using DesktopWindowSearchResult = std::expected<std::vector<DesktopWindowSearchItem>, std::exception_ptr>;

}  // namespace corvane
