#pragma once

// One launch of one process: its id plus its start time, so that a process id
// the system hands out again names a different instance.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/model/Date.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"

namespace corvane {

class ProcessServices;

struct ProcessInstanceIdentity {
    std::int32_t pid = 0;
    Date launchDate{};

    // The instance of the running process with that id: its start time as
    // the kernel reports it. None for an id below 1 or a process that is gone
    // or cannot be read. Every launch date of the system comes from here, so
    // identities built at different moments for one process compare equal.
    static std::optional<ProcessInstanceIdentity> current(std::int32_t pid, ProcessServices& processServices);
    // What `current` answers for each pid, in order, asked as one question.
    static std::vector<std::optional<ProcessInstanceIdentity>> currentOfEach(const std::vector<std::int32_t>& pids, ProcessServices& processServices);

    friend bool operator==(const ProcessInstanceIdentity&, const ProcessInstanceIdentity&) = default;

    nlohmann::json toJSON() const;
    static ProcessInstanceIdentity fromJSON(const JSONValueReader& reader);
};

}  // namespace corvane

template <>
struct std::hash<corvane::ProcessInstanceIdentity> {
    std::size_t operator()(const corvane::ProcessInstanceIdentity& identity) const noexcept {
        return std::hash<std::int32_t>{}(identity.pid) * 1'000'003 ^ std::hash<corvane::Date>{}(identity.launchDate);
    }
};
