#pragma once

// A Desktop's windows grouped by process, each group in the Desktop's own
// order (DesktopProfile::allWindows), as they stood at one model stamp of
// the Desktop. A question about one window's process then reads that
// process's few windows instead of walking every window of the Desktop: the
// whole list is read again only once the stamp has moved, which every change
// to a stack, to the unassigned windows, to the layers or to the active
// layer makes it do. A window's process never changes, so nothing else of a
// window can move it to another group.
//
// Windows are held weakly, like the stamp's objects: the index keeps no
// window alive that its Desktop let go.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "CorvaneCore/model/ProfileModelStamp.hpp"

namespace corvane {

class ManagedWindow;

class ProcessWindowIndex {
public:
    using Windows = std::vector<std::shared_ptr<ManagedWindow>>;

    // The windows of the process in the order `allWindows` lists them;
    // `allWindows` is asked only when `stamp` is not the one the index was
    // built at.
    Windows windowsOf(std::int32_t pid, ProfileModelStamp stamp, const std::function<Windows()>& allWindows);
    // How many times the whole list has been read.
    std::uint64_t buildCount() const { return buildCount_; }

private:
    void rebuild(ProfileModelStamp stamp, const Windows& windows);

    std::optional<ProfileModelStamp> builtAt_;
    std::unordered_map<std::int32_t, std::vector<std::weak_ptr<ManagedWindow>>> byProcess_;
    std::uint64_t buildCount_ = 0;
};

}  // namespace corvane
