#pragma once

// Which layer each window last belonged to, by native identity, so that a
// window that leaves the model (its Desktop stops being managed, or it is
// detached) goes back to that layer when it is enrolled again. Bounded: the
// oldest record goes first.

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct RememberedLayerLedger {
    static constexpr std::size_t kCapacity = 512;

    std::unordered_map<NativeWindowIdentity, Uuid> layerIDs{};
    // The keys of layerIDs, each once, in the order they were last recorded,
    // oldest first.
    std::vector<NativeWindowIdentity> order{};

    friend bool operator==(const RememberedLayerLedger&, const RememberedLayerLedger&) = default;

    void record(const Uuid& layerID, const NativeWindowIdentity& identity);
    void forget(const NativeWindowIdentity& identity);
    void forgetLayer(const Uuid& layerID);
};

}  // namespace corvane
