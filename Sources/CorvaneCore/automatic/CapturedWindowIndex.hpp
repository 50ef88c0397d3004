#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane {

// Windows found again by record or by process epoch and element (what
// `ManagedWindow::isSameRuntimeAXWindow` compares) in constant time: a pass
// over every window of a desktop that looked each one up by a walk of the
// others was quadratic in the windows.
class CapturedWindowIndex {
public:
    CapturedWindowIndex() = default;
    explicit CapturedWindowIndex(const std::vector<std::shared_ptr<ManagedWindow>>& windows) {
        for (const auto& window : windows) add(window);
    }

    const std::shared_ptr<ManagedWindow>* find(const ManagedWindow& window) const {
        if (const auto same = byRecord_.find(&window); same != byRecord_.end()) return &same->second;
        if (const auto same = byElement_.find(keyOf(window)); same != byElement_.end()) return &same->second;
        return nullptr;
    }
    bool contains(const ManagedWindow& window) const { return find(window) != nullptr; }
    // The first window added that is the same record or the same element:
    // the same record has the same element, so the element alone decides.
    std::shared_ptr<ManagedWindow> firstSameElement(const ManagedWindow& window) const {
        const auto same = byElement_.find(keyOf(window));
        return same == byElement_.end() ? nullptr : same->second;
    }
    // Keeps the first window added for each key, as a walk in that order finds it.
    void add(const std::shared_ptr<ManagedWindow>& window) {
        byRecord_.emplace(window.get(), window);
        byElement_.emplace(keyOf(*window), window);
    }

private:
    struct Key {
        ProcessID pid = 0;
        std::optional<Date> launchDate;
        AXElement element;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept { return std::hash<AXElement>{}(key.element) ^ static_cast<std::size_t>(key.pid); }
    };
    static Key keyOf(const ManagedWindow& window) { return {window.pid(), window.processLaunchDate(), window.element()}; }

    std::unordered_map<const ManagedWindow*, std::shared_ptr<ManagedWindow>> byRecord_;
    std::unordered_map<Key, std::shared_ptr<ManagedWindow>, KeyHash> byElement_;
};

}  // namespace corvane
