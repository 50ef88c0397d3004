#pragma once

// The changes an automatic update planned for one event, in the order in
// which they are to be applied. A proposal that carries a withholding reason
// must not be committed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/workspace/AutomaticMutation.hpp"

namespace corvane {

struct AutomaticUpdateProposal {
    std::uint64_t eventID = 0;
    std::string spaceDescriptor{};
    std::vector<AutomaticMutation> mutations{};
    std::optional<std::string> withholdingReason{};

    // The same event and Desktop, no mutations and the given reason.
    AutomaticUpdateProposal withheld(std::string reason) const { return {eventID, spaceDescriptor, {}, std::move(reason)}; }

    // `writeFrame` and `writeTrackedFrame` mutations, in proposal order.
    std::vector<AutomaticMutation> frameWrites() const;

    friend bool operator==(const AutomaticUpdateProposal&, const AutomaticUpdateProposal&) = default;

    nlohmann::json toJSON() const;
    static AutomaticUpdateProposal fromJSON(const JSONValueReader& reader);
};

// One proposal held by more than one record, never changed once shared.
using SharedAutomaticUpdateProposal = std::shared_ptr<const AutomaticUpdateProposal>;

nlohmann::json jsonMutations(const std::vector<AutomaticMutation>& mutations);
std::vector<AutomaticMutation> readMutations(const JSONValueReader& reader);

}  // namespace corvane
