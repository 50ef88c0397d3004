#pragma once

// Stands for everything a profile's own invariants are read from: its layers
// and which one is active, the focused window, each layer's focused WorkArea
// and WorkAreas, and the registries their stacks live in, each registry by
// its change count. Two stamps of one profile are equal only when none of
// that changed in between, so what a check of the profile found at the first
// holds at the second. Taking one walks the layers and WorkAreas, never the
// windows.
//
// Objects are held weakly and compared by owner, so an object made where a
// gone one lived is never taken for it, and no object is kept alive by a
// stamp. A WorkArea that is not attached keeps a stack of its own that no
// count follows: a stamp that meets one equals no stamp at all.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

class DesktopLayer;
class DesktopProfile;
class ProfileWindowRegistry;
class WorkArea;

class ProfileModelStamp {
public:
    static ProfileModelStamp of(const DesktopProfile& profile);

    friend bool operator==(const ProfileModelStamp& a, const ProfileModelStamp& b);

private:
    struct Registry {
        std::weak_ptr<const ProfileWindowRegistry> object;
        std::uint64_t changeCount = 0;
    };
    struct WorkAreaEntry {
        std::int64_t id = 0;
        std::weak_ptr<const WorkArea> object;
        // Where the WorkArea reads its stack.
        Registry stack;
    };
    struct Layer {
        std::weak_ptr<const DesktopLayer> object;
        std::optional<std::int64_t> focusedWorkAreaID;
        Registry registry;
        std::vector<WorkAreaEntry> workAreas;
    };

    std::vector<Layer> layers_;
    Uuid activeLayerID_;
    std::optional<Uuid> focusedWindowTrackingID_;
    bool holdsDetachedWorkArea_ = false;
};

}  // namespace corvane
