#pragma once

// One switch to another layer that the system makes by itself: focus landed
// on a window of a back layer, or a rule opened one there. Made on the model
// queue and carried out later, so it is checked against the live model and
// the focused window before it changes anything.

#include <string>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct CrossLayerActivationRequest {
    // The Desktop's Space key.
    std::string nativeSpaceID{};
    // The Desktop model's revision when the request was made.
    WorkspaceProfileRevision profileRevision{};
    // Active when the request was made.
    Uuid fromLayerID{};
    // The back layer holding the window.
    Uuid toLayerID{};
    Uuid trackingID{};
    NativeWindowIdentity nativeIdentity{};

    friend bool operator==(const CrossLayerActivationRequest&, const CrossLayerActivationRequest&) = default;
};

}  // namespace corvane
