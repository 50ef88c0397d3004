#pragma once

// Parses JSON that came from outside (a settings file, an archive the user
// picked, a record left by an earlier run): nesting deeper than a real
// settings document ever goes is refused as a syntax error before the parser
// builds anything, so that neither the parser nor a decoder that walks the
// document level by level can exhaust the stack or the memory on hostile
// input. Ill-formed UTF-8 is refused by the parser itself. Reading takes
// time in proportion to the size, however wide an object is.

#include <cstddef>

#include <nlohmann/json.hpp>

#include "CorvanePlatform/Bytes.hpp"

namespace corvane {

inline constexpr std::size_t kMaximumSettingsJSONDepth = 64;

// Throws nlohmann::json::exception (parse_error for bad syntax, bad UTF-8 or
// too deep nesting).
nlohmann::json parseBoundedJSON(const Bytes& bytes, std::size_t maximumDepth = kMaximumSettingsJSONDepth);

}  // namespace corvane
