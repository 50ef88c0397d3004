#pragma once

// A native Space provider whose snapshot a test sets; counts the snapshots
// taken. Single-threaded use only.

#include "CorvaneCore/model/NativeSpaceProviding.hpp"

#include <functional>
#include <optional>
#include <utility>
#include <string>

namespace corvane::testing {

class FakeNativeSpaceProvider final : public NativeSpaceProviding {
public:
    void setSnapshot(NativeSpaceSnapshot snapshot) { snapshot_ = std::move(snapshot); }
    // Shows `space` as the selected Space and as the one on its display.
    void show(const NativeSpaceInfo& space) {
        snapshot_.selectedSpace = space;
        std::erase_if(snapshot_.currentSpaces, [&](const NativeSpaceInfo& current) { return current.displayIdentifier == space.displayIdentifier; });
        snapshot_.currentSpaces.push_back(space);
    }
    void setCapability(NativeSpaceCapability capability) { capability_ = std::move(capability); }
    int snapshotCount() const { return snapshotCount_; }
    // Every snapshot after the first `count` ones (counted from the start)
    // answers `next`: the Spaces change between two samples.
    void switchAfter(int count, NativeSpaceSnapshot next) { pendingSwitch_ = std::pair{count, std::move(next)}; }

    NativeSpaceCapability capability() const override { return capability_; }
    NativeSpaceSnapshot spaceSnapshot() const override {
        if (beforeSnapshot) beforeSnapshot();
        ++snapshotCount_;
        if (pendingSwitch_ && snapshotCount_ > pendingSwitch_->first) {
            snapshot_ = std::move(pendingSwitch_->second);
            pendingSwitch_.reset();
        }
        return snapshot_;
    }
    // A reading like a snapshot's: counted, and able to switch.
    std::optional<NativeSpaceInfo> activeSpaceInfo() const override { return spaceSnapshot().selectedSpace; }

    // Runs before every snapshot is answered: a test's probe of what
    // happens while a reader samples the Spaces.
    std::function<void()> beforeSnapshot;

private:
    mutable NativeSpaceSnapshot snapshot_;
    mutable std::optional<std::pair<int, NativeSpaceSnapshot>> pendingSwitch_;
    NativeSpaceCapability capability_ = NativeSpaceCapability::available();
    mutable int snapshotCount_ = 0;
};

}  // namespace corvane::testing
