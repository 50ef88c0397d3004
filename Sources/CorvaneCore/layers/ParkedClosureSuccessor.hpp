#pragma once

// The window chosen to take focus after the front window of a stack closed,
// when a layer hid it inside that stack: it is brought back once the close
// is confirmed.

#include <cstdint>
#include <string>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct ParkedClosureSuccessor {
    // The Desktop's native Space id.
    std::string profileID;
    // Of the Desktop's active layer.
    std::int64_t workAreaID = 0;
    Uuid successorTrackingID{};
    NativeWindowIdentity destroyedIdentity{};

    friend bool operator==(const ParkedClosureSuccessor&, const ParkedClosureSuccessor&) = default;
};

}  // namespace corvane
