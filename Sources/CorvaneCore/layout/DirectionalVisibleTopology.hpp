#pragma once

// The WorkArea navigation's test of the visible Desktops: whether one Space
// snapshot can be trusted for moves across visible Desktops. The focus
// model's proofs rest on the same test.

namespace corvane {

struct NativeSpaceSnapshot;

class DirectionalVisibleTopology {
public:
    virtual ~DirectionalVisibleTopology() = default;

    // At least one current Space, the current Spaces on distinct displays
    // (identifiers compared ignoring case) with distinct keys, and no key
    // twice among all Spaces. Pure.
    virtual bool validDirectionalVisibleTopology(const NativeSpaceSnapshot& snapshot) const = 0;
};

}  // namespace corvane
