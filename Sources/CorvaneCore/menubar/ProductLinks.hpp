#pragma once

// Fixed addresses of the product's own web pages.

#include <string_view>

namespace corvane::ProductLinks {

// The changelog ("What's New").
inline constexpr std::string_view changelog = "https://corvane.app/changelog";

}  // namespace corvane::ProductLinks
