#pragma once

// Which window-server window a tracked window record is bound to, and how
// that window number was found.

#include <array>
#include <cstdint>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"

namespace corvane {

// The first three kinds read the number from the window itself and are
// strong; a frame that matched exactly one window-server window is weak
// evidence, which a later binding may replace.
enum class CGWindowBindingEvidence { axWindowNumber, axPrivateDirect, activeProbe, uniqueFrame };

template <>
struct CaseNames<CGWindowBindingEvidence> {
    static constexpr std::array<std::string_view, 4> names{"axWindowNumber", "axPrivateDirect", "activeProbe", "uniqueFrame"};
};

constexpr bool isStrong(CGWindowBindingEvidence evidence) { return evidence != CGWindowBindingEvidence::uniqueFrame; }

struct CGWindowBinding {
    std::int64_t windowID = 0;
    CGWindowBindingEvidence evidence = CGWindowBindingEvidence::axWindowNumber;

    friend bool operator==(const CGWindowBinding&, const CGWindowBinding&) = default;

    nlohmann::json toJSON() const;
    static CGWindowBinding fromJSON(const JSONValueReader& reader);
};

}  // namespace corvane
