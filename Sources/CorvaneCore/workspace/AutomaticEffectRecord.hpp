#pragma once

// What happened to one mutation when an automatic transaction ran.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/workspace/AutomaticMutation.hpp"

namespace corvane {

struct AutomaticEffectRecord {
    enum class Outcome { attempted, succeeded, failed, aborted };

    AutomaticMutation mutation;
    Outcome outcome = Outcome::attempted;
    std::uint64_t spaceLeaseGeneration = 0;
    std::uint64_t geometryLeaseGeneration = 0;
    // An empty text is an error too, different from none.
    std::optional<std::string> error{};

    friend bool operator==(const AutomaticEffectRecord&, const AutomaticEffectRecord&) = default;

    nlohmann::json toJSON() const;
    static AutomaticEffectRecord fromJSON(const JSONValueReader& reader);
};

template <>
struct CaseNames<AutomaticEffectRecord::Outcome> {
    static constexpr std::array<std::string_view, 4> names{"attempted", "succeeded", "failed", "aborted"};
};

}  // namespace corvane
