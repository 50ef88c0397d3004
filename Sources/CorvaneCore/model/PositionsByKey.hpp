#pragma once

// The positions of a list's entries, found by a key of each: one array sorted
// by the keys' hashes, so building it for every window of a pass costs no
// node and no vector per key, as a hash map of position lists does. Equal
// keys are found as a hash map finds them: by equal hash, then by `==`.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace corvane {

template <typename Key, typename Hash = std::hash<Key>>
class PositionsByKey {
public:
    void reserve(std::size_t count) { entries_.reserve(count); }
    // Each position greater than the one added before.
    void add(const Key& key, std::size_t position) { entries_.push_back({Hash{}(key), key, position}); }
    // Once every position is added, before the first lookup. The positions
    // came in increasing order, so sorting by hash and then position keeps
    // that order within one hash without the buffer a stable sort takes.
    void seal() {
        std::ranges::sort(entries_, {}, [](const Entry& entry) { return std::pair(entry.hash, entry.position); });
    }

    // Whether a position of an entry keyed `key` satisfies `accepts`, asked
    // in the order the positions were added.
    template <typename Accepts>
    bool any(const Key& key, Accepts&& accepts) const {
        const auto [first, last] = std::ranges::equal_range(entries_, Hash{}(key), {}, &Entry::hash);
        return std::any_of(first, last, [&](const Entry& entry) { return entry.key == key && accepts(entry.position); });
    }

    // Calls `visit` with each position of an entry keyed `key`, in the order
    // the positions were added.
    template <typename Visit>
    void forEach(const Key& key, Visit&& visit) const {
        const auto [first, last] = std::ranges::equal_range(entries_, Hash{}(key), {}, &Entry::hash);
        for (auto entry = first; entry != last; ++entry) {
            if (entry->key == key) visit(entry->position);
        }
    }

private:
    struct Entry {
        std::size_t hash;
        Key key;
        std::size_t position;
    };
    std::vector<Entry> entries_;
};

}  // namespace corvane
