#pragma once

// One switch the system makes by itself to the back layer that holds a
// window: focus landed on it, or a window rule opened it there. Made on the
// model queue and carried out later elsewhere, so it carries what it was
// made against and no deadline; whoever uses it compares it with the live
// model first.

#include <string>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct CrossLayerActivationRequest {
    std::string nativeSpaceID;
    WorkspaceProfileRevision profileRevision{};
    // The layer active when the request was made.
    Uuid fromLayerID{};
    // The back layer that holds the window.
    Uuid toLayerID{};
    // The window's record in that layer.
    Uuid trackingID{};
    NativeWindowIdentity nativeIdentity{};

    friend bool operator==(const CrossLayerActivationRequest&, const CrossLayerActivationRequest&) = default;
};

}  // namespace corvane
