#pragma once

#include "CorvanePlatform/ProcessServices.hpp"

#include <memory>

namespace corvane {

class SimDesktop;

// This process and the simulated ones: start times from the world's process
// table, signal 0 against it, and helpers that are recorded instead of run.
class SimProcessServices final : public ProcessServices {
public:
    explicit SimProcessServices(std::shared_ptr<SimDesktop> world) : world_(std::move(world)) {}

    ProcessID currentProcessID() override;
    std::optional<ProcessStartTime> startTime(ProcessID pid) override;
    SignalProbeResult sendSignalZero(ProcessID pid) override;
    std::optional<std::string> bootSessionUUID() override;
    std::map<std::string, std::string> environment() override;
    std::vector<std::string> arguments() override;
    MainBundle mainBundle() override;
    RunningSystemVersion runningSystemVersion() override;
    std::expected<ProcessID, int> spawnDetached(const std::string& executablePath, const std::vector<std::string>& arguments) override;

private:
    std::shared_ptr<SimDesktop> world_;
};

}  // namespace corvane
