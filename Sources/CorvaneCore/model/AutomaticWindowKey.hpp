#pragma once

// A window as the automatic pipeline names it before, or besides, its
// tracking identity: its process id and, once learned, the window server's
// window number. A key without a number differs from every key with one,
// 0 included.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "CorvaneCore/model/JSONValueReader.hpp"

namespace corvane {

struct AutomaticWindowKey {
    std::int32_t pid = 0;
    std::optional<std::int64_t> windowID{};

    friend bool operator==(const AutomaticWindowKey&, const AutomaticWindowKey&) = default;
    // An order for ordered maps and sets only; an absent number sorts first.
    friend auto operator<=>(const AutomaticWindowKey&, const AutomaticWindowKey&) = default;

    nlohmann::json toJSON() const {
        nlohmann::json json{{"pid", pid}};
        if (windowID) json["windowID"] = *windowID;
        return json;
    }
    static AutomaticWindowKey fromJSON(const JSONValueReader& reader) {
        AutomaticWindowKey key{reader.field("pid").int32(), std::nullopt};
        if (auto field = reader.optionalField("windowID")) key.windowID = field->int64();
        return key;
    }
};

}  // namespace corvane

template <>
struct std::hash<corvane::AutomaticWindowKey> {
    std::size_t operator()(const corvane::AutomaticWindowKey& key) const noexcept {
        std::size_t seed = std::hash<std::int32_t>{}(key.pid);
        seed = seed * 31 + (key.windowID ? 1 : 0);
        if (key.windowID) seed = seed * 1'000'003 ^ std::hash<std::int64_t>{}(*key.windowID);
        return seed;
    }
};
