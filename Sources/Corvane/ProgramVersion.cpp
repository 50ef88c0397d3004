/*
 * Offers the build stamp's version and build in two forms: a property-list map and a single text.
 */
#include "Corvane/ProgramVersion.hpp"

#include "CorvaneBuildStamp.hpp"

namespace corvane {

PlistMap programInfo() { return {{"CFBundleShortVersionString", std::string(CORVANE_VERSION)}, {"CFBundleVersion", std::string(CORVANE_BUILD)}}; }

std::string programVersionText() { return std::string(CORVANE_VERSION) + " (" + CORVANE_BUILD + ")"; }

}  // namespace corvane
