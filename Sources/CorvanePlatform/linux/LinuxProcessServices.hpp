#pragma once

// Process facts of a Linux system, read from /proc, and helpers started
// detached (double fork, so they are never left as zombies of this process).

#include "CorvanePlatform/ProcessServices.hpp"
#include "CorvanePlatform/linux/LinuxProcessStartCache.hpp"

namespace corvane {

class LinuxProcessServices final : public ProcessServices {
public:
    // `programInfo` is the main bundle's information (version and build).
    LinuxProcessServices(std::vector<std::string> arguments, std::map<std::string, std::string> environment, PlistMap programInfo = {});

    ProcessID currentProcessID() override;
    std::optional<ProcessStartTime> startTime(ProcessID pid) override;
    std::vector<std::optional<ProcessStartTime>> startTimes(const std::vector<ProcessID>& pids) override;
    SignalProbeResult sendSignalZero(ProcessID pid) override;
    std::optional<std::string> bootSessionUUID() override;
    std::map<std::string, std::string> environment() override { return environment_; }
    std::vector<std::string> arguments() override { return arguments_; }
    MainBundle mainBundle() override;
    RunningSystemVersion runningSystemVersion() override;
    std::expected<ProcessID, int> spawnDetached(const std::string& executablePath, const std::vector<std::string>& arguments) override;

private:
    static std::optional<ProcessStartTime> startFromTicks(const std::optional<unsigned long long>& ticks);

    std::vector<std::string> arguments_;
    std::map<std::string, std::string> environment_;
    PlistMap programInfo_;
    LinuxProcessStartCache startCache_;
};

}  // namespace corvane
