/*
 * Changes the map and the order list together, so that eviction by order always finds its key in
 * the map.
 */
#include "CorvaneCore/model/RememberedLayerLedger.hpp"

#include <algorithm>

namespace corvane {

void RememberedLayerLedger::record(const Uuid& layerID, const NativeWindowIdentity& identity) {
    const bool wasRecorded = layerIDs.contains(identity);
    layerIDs.insert_or_assign(identity, layerID);
    if (wasRecorded) std::erase(order, identity);
    order.push_back(identity);
    // A 513th identity evicts the front one; recording a known identity again at 512 evicts
    // nothing.
    if (order.size() > kCapacity) {
        layerIDs.erase(order.front());
        order.erase(order.begin());
    }
}

void RememberedLayerLedger::forget(const NativeWindowIdentity& identity) {
    if (layerIDs.erase(identity) > 0) std::erase(order, identity);
}

void RememberedLayerLedger::forgetLayer(const Uuid& layerID) {
    std::erase_if(order, [&](const NativeWindowIdentity& identity) {
        const auto entry = layerIDs.find(identity);
        if (entry == layerIDs.end() || entry->second != layerID) return false;
        // The predicate runs once per element, so dropping the map entry here cannot change a
        // later answer.
        layerIDs.erase(entry);
        return true;
    });
}

}  // namespace corvane
