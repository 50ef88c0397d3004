#pragma once

// Simulated system preferences: tests set the values of other domains and
// the operating system version. It starts at version 15.0.0 with no value.

#include "CorvanePlatform/SystemPreferences.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace corvane {

class SimSystemPreferences final : public SystemPreferences {
public:
    std::shared_ptr<const PlistValue> value(std::string_view domain, std::string_view key) const override;
    OperatingSystemVersion operatingSystemVersion() const override;
    std::string operatingSystemDescription() const override;

    // Absent removes the value.
    void setValue(std::string_view domain, std::string_view key, std::optional<PlistValue> value);
    void setOperatingSystemVersion(OperatingSystemVersion version);
    void setOperatingSystemDescription(std::string description);

private:
    struct State {
        std::map<std::pair<std::string, std::string>, std::shared_ptr<const PlistValue>> values;
        OperatingSystemVersion version{15, 0, 0};
        std::string description = "Simulated desktop";
    };
    StateLocked<State> state_{State{}, "sim-system-preferences"};
};

}  // namespace corvane
