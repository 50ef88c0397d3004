#pragma once

// The stored form of the appearance settings: one compact JSON object whose
// keys are the fields' names, in a fixed order. The settings archive embeds
// the same text.

#include <optional>
#include <string>
#include <string_view>

#include "CorvaneCore/layout/AppearanceSettings.hpp"

namespace corvane::appearance_settings_coding {

std::string encode(const AppearanceSettings& settings);

// Absent when a required key is missing, a value has the wrong type or an
// enumeration's text is unknown. Keys added after the first release fall
// back to what an older record meant. Ranges are not checked: callers test
// isValid() themselves.
std::optional<AppearanceSettings> decode(std::string_view json);

}  // namespace corvane::appearance_settings_coding
