/*
 * Records which objects a profile consists of and how often their registries have changed, then
 * compares two such records. Taking a stamp reads identities and counts only; the comparison goes
 * from the layers down to each WorkArea's stack, in order, so reordered layers also make stamps
 * differ.
 */
#include "CorvaneCore/model/ProfileModelStamp.hpp"

#include <algorithm>

#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/WorkArea.hpp"

namespace corvane {
namespace {

template <class Object>
bool sameObject(const std::weak_ptr<Object>& a, const std::weak_ptr<Object>& b) {
    // Neither owner ordering before the other means one shared control block. The weak pointers
    // keep that block alive after the object is gone, so a new object at the same address still
    // compares as different.
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

ProfileModelStamp ProfileModelStamp::of(const DesktopProfile& profile) {
    ProfileModelStamp stamp;
    stamp.activeLayerID_ = profile.activeLayerID();
    stamp.focusedWindowTrackingID_ = profile.focusedWindowTrackingID();
    stamp.layers_.reserve(profile.layers().size());
    for (const auto& layer : profile.layers()) {
        const auto& registry = layer->runtimeWindowRegistry();
        Layer entry{layer, layer->focusedWorkAreaID(), {registry, registry->changeCount()}, {}};
        entry.workAreas.reserve(layer->workAreas().size());
        for (const auto& [workAreaID, workArea] : layer->workAreas()) {
            const auto stack = workArea->registry();
            // Without a registry there is no count to compare, so the 0 stored below is only a
            // filler and the flag decides.
            if (!stack) stamp.holdsDetachedWorkArea_ = true;
            entry.workAreas.push_back({workAreaID, workArea, {stack, stack ? stack->changeCount() : 0}});
        }
        stamp.layers_.push_back(std::move(entry));
    }
    return stamp;
}

bool operator==(const ProfileModelStamp& a, const ProfileModelStamp& b) {
    using Stamp = ProfileModelStamp;
    // Such a stamp does not even equal itself, so an index built at it is rebuilt at the next
    // question.
    if (a.holdsDetachedWorkArea_ || b.holdsDetachedWorkArea_) return false;
    const auto sameRegistry = [](const Stamp::Registry& x, const Stamp::Registry& y) {
        return sameObject(x.object, y.object) && x.changeCount == y.changeCount;
    };
    const auto sameWorkArea = [&](const Stamp::WorkAreaEntry& x, const Stamp::WorkAreaEntry& y) {
        return x.id == y.id && sameObject(x.object, y.object) && sameRegistry(x.stack, y.stack);
    };
    const auto sameLayer = [&](const Stamp::Layer& x, const Stamp::Layer& y) {
        return sameObject(x.object, y.object) && x.focusedWorkAreaID == y.focusedWorkAreaID && sameRegistry(x.registry, y.registry) &&
               std::ranges::equal(x.workAreas, y.workAreas, sameWorkArea);
    };
    return a.activeLayerID_ == b.activeLayerID_ && a.focusedWindowTrackingID_ == b.focusedWindowTrackingID_ &&
           std::ranges::equal(a.layers_, b.layers_, sameLayer);
}

}  // namespace corvane
