/*
 * Answers which windows belong to a process from groups built at one stamp, and reads the full
 * list again when the stamp differs or a held window is gone.
 */
#include "CorvaneCore/model/ProcessWindowIndex.hpp"

#include <algorithm>

#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane {
namespace {

ProcessWindowIndex::Windows ofProcess(const ProcessWindowIndex::Windows& windows, std::int32_t pid) {
    ProcessWindowIndex::Windows result;
    std::ranges::copy_if(windows, std::back_inserter(result), [pid](const auto& window) { return window->pid() == pid; });
    return result;
}

}  // namespace

ProcessWindowIndex::Windows ProcessWindowIndex::windowsOf(std::int32_t pid, ProfileModelStamp stamp, const std::function<Windows()>& allWindows) {
    if (builtAt_ && *builtAt_ == stamp) {
        const auto found = byProcess_.find(pid);
        // The groups cover the whole list of this stamp, so a missing pid means no windows and
        // needs no new read.
        if (found == byProcess_.end()) return {};
        Windows result;
        result.reserve(found->second.size());
        for (const auto& held : found->second) {
            auto window = held.lock();
            // The Desktop holds every window it lists while its stamp stays;
            // one gone means the stamp missed a change, so read the list again.
            if (!window) break;
            result.push_back(std::move(window));
        }
        // A shorter result means the loop met an expired window: with three held and the second
        // gone, 1 is not 3, and the index is rebuilt below.
        if (result.size() == found->second.size()) return result;
    }
    const auto windows = allWindows();
    rebuild(std::move(stamp), windows);
    return ofProcess(windows, pid);
}

void ProcessWindowIndex::rebuild(ProfileModelStamp stamp, const Windows& windows) {
    byProcess_.clear();
    for (const auto& window : windows) byProcess_[window->pid()].push_back(window);
    builtAt_ = std::move(stamp);
    ++buildCount_;
}

}  // namespace corvane
