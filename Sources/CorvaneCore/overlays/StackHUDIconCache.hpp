#pragma once

// The application icons of stack bar chips, shared by every bar: keyed by
// bundle identifier and process id (so a relaunched application gets a new
// entry), loaded from the source on a miss, and emptied completely when a
// new entry would make it hold more than 128. Main thread only, unlocked.

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

#include "CorvaneCore/commands/StackHUDItem.hpp"

namespace corvane {

template <class Image>
class StackHUDIconCache {
public:
    static constexpr std::size_t kEmptiedAbove = 127;

    explicit StackHUDIconCache(std::function<Image(const StackHUDItem&)> source) : source_(std::move(source)) {}

    static std::string key(const StackHUDItem& item) { return item.bundleIdentifier + "|" + std::to_string(item.pid); }

    Image icon(const StackHUDItem& item) {
        const std::string itemKey = key(item);
        if (const auto hit = images_.find(itemKey); hit != images_.end()) return hit->second;
        Image image = source_(item);
        if (images_.size() > kEmptiedAbove) images_.clear();
        images_.emplace(itemKey, image);
        return image;
    }

    std::size_t size() const { return images_.size(); }

private:
    std::function<Image(const StackHUDItem&)> source_;
    std::unordered_map<std::string, Image> images_;
};

}  // namespace corvane
