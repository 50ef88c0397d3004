#pragma once

// Whether exactly one of the Spaces the displays show has that key on that
// display (display identifiers compared without regard to letter case): the
// test that a Desktop is the one its display shows, and only there.

#include <algorithm>
#include <string>
#include <vector>

#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

inline bool showsSpaceExactlyOnce(const std::vector<NativeSpaceInfo>& currentSpaces, const std::string& key, const std::string& displayIdentifier) {
    const std::string display = caseFolded(displayIdentifier);
    return std::count_if(currentSpaces.begin(), currentSpaces.end(), [&](const NativeSpaceInfo& space) {
               return space.key() == key && caseFolded(space.displayIdentifier) == display;
           }) == 1;
}

}  // namespace corvane
