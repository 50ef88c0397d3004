#pragma once

// The version this build of the program was stamped with: the project's
// version, and the build it came from (what git said of the checkout, or
// the version again outside one). About, `corvane --version` and the
// diagnostics document all show these two.

#include <string>

#include "CorvanePlatform/PropertyList.hpp"

namespace corvane {

// "CFBundleShortVersionString" (the version) and "CFBundleVersion" (the build).
PlistMap programInfo();

// "0.1.0 (v0.1.0-12-g77d63ca1)", as About shows it after "Corvane ".
std::string programVersionText();

}  // namespace corvane
