#pragma once

// One result of the window search over every Desktop and layer: the window
// as its stack chip shows it, where it sits (Desktop, layer, WorkArea) and
// how the user would recognise that place. Managed results carry a
// WorkArea; unmanaged ones carry their native identity instead.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/commands/StackHUDItem.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct DesktopWindowSearchItem {
    // The WorkArea's number within its layer; none when unmanaged or unnumbered.
    std::optional<std::int64_t> displayNumber{};
    std::string nativeSpaceID{};
    std::optional<std::int64_t> workAreaID{};
    std::optional<NativeWindowIdentity> unmanagedIdentity{};
    StackHUDItem window{};
    std::optional<Uuid> layerID{};
    // Present only when the result shows its layer.
    std::optional<std::string> layerName{};
    bool isCurrentDesktop = false;
    // None on the current Desktop.
    std::optional<std::int64_t> desktopNumber{};

    // A managed result of the current Desktop whose layer is the one shown:
    // what the search map counts and highlights. Either side without a
    // layer id accepts any layer.
    bool isInShownLayout(const std::optional<Uuid>& activeLayerID) const {
        if (!isCurrentDesktop || !workAreaID) return false;
        if (!layerID || !activeLayerID) return true;
        return *layerID == *activeLayerID;
    }

    friend bool operator==(const DesktopWindowSearchItem&, const DesktopWindowSearchItem&) = default;
};

}  // namespace corvane
