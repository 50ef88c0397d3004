#pragma once

// The keys under which per-Desktop records are stored. A Desktop is keyed by
// its Space UUID ("display:any|space-uuid:" + UUID) so that its records
// survive relaunches and display rearrangements; a Space without a UUID is
// keyed by display and Space number. Older files also hold keys that name a
// concrete display ("display:" + display + "|space-uuid:" + UUID); they are
// rewritten to the UUID form when a store loads its map, and when several
// such keys name one Space a single value survives.

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace corvane {

struct DesktopKey {
    static constexpr std::string_view kDisplayPrefix = "display:";
    static constexpr std::string_view kSpaceUUIDMarker = "|space-uuid:";
    static constexpr std::string_view kCanonicalPrefix = "display:any|space-uuid:";

    // The UUID form of a display-specific key; every other key is returned
    // unchanged.
    static std::string canonicalKey(std::string_view key);

    // Whether `candidate` should replace `stored` when two keys that are
    // not themselves canonical collapse onto one canonical key.
    template <class Value>
    using Preference = std::function<bool(const Value& candidate, const Value& stored)>;

    // The map with every key canonical. Entries are visited in ascending key
    // order; an entry stored under the canonical key itself always wins,
    // otherwise the first entry stays unless `preferring` picks a later one.
    template <class Value>
    static std::map<std::string, Value> canonicalized(const std::map<std::string, Value>& entries, const Preference<Value>& preferring = {}) {
        struct Kept {
            Value value;
            std::string source;
        };
        std::map<std::string, Kept> kept;
        // std::map orders keys bytewise, which for UTF-8 is the order of
        // their Unicode scalar values.
        for (const auto& [key, value] : entries) {
            const std::string canonical = canonicalKey(key);
            auto found = kept.find(canonical);
            if (found == kept.end()) {
                kept.emplace(canonical, Kept{value, key});
            } else if (key == canonical) {
                found->second = Kept{value, key};
            } else if (found->second.source != canonical && preferring && preferring(value, found->second.value)) {
                found->second = Kept{value, key};
            }
        }
        std::map<std::string, Value> result;
        for (auto& [key, entry] : kept) result.emplace(key, std::move(entry.value));
        return result;
    }
};

}  // namespace corvane
