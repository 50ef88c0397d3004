#pragma once

// The model of one Desktop as one comparable text: where each window sits
// (layer, WorkArea or unassigned list). Stack order, focus and frames do not
// enter it.

#include <string>

#include "CorvaneCore/model/DesktopProfile.hpp"

namespace corvane {

// "profile:none" without a profile (no Space selected).
std::string automaticModelSignature(const DesktopProfile* profile);

}  // namespace corvane
