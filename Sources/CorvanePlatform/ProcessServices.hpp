#pragma once

// Facts about processes and this process: pids, start times, liveness, the
// boot session, the environment and arguments, helpers started detached, and
// the main bundle.

#include "CorvanePlatform/AXElement.hpp"
#include "CorvanePlatform/PropertyList.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// When a process started, seconds and microseconds since 1970. One process
// reports the same value on every call; a later process under the same pid
// reports another.
struct ProcessStartTime {
    std::int64_t seconds = 0;
    std::int32_t microseconds = 0;
    double secondsSince1970() const { return static_cast<double>(seconds) + static_cast<double>(microseconds) / 1'000'000.0; }
    friend auto operator<=>(const ProcessStartTime&, const ProcessStartTime&) = default;
};

// The outcome of sending signal 0 to a pid.
enum class SignalProbeResult { delivered, noSuchProcess, notPermitted };

struct MainBundle {
    // The bundle's path, e.g. ".../Corvane.app"; an application bundle's
    // path ends in ".app".
    std::string path;
    std::string executablePath;
    std::optional<std::string> identifier;
    // The bundle's information dictionary ("CFBundleShortVersionString",
    // "CFBundleVersion", ...), values as stored.
    PlistMap info;
    friend bool operator==(const MainBundle&, const MainBundle&) = default;
};

// The running operating system: its version numbers and the text people
// know it by (on Linux the kernel release's numbers and os-release's
// "PRETTY_NAME").
struct RunningSystemVersion {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;
    std::string text;
    friend bool operator==(const RunningSystemVersion&, const RunningSystemVersion&) = default;
};

class ProcessServices {
public:
    virtual ~ProcessServices() = default;

    virtual ProcessID currentProcessID() = 0;
    // Absent for a pid below 1, a process that exited, or one that cannot be read.
    virtual std::optional<ProcessStartTime> startTime(ProcessID pid) = 0;
    // What startTime answers for each pid, in order, as one question: a
    // caller asking about every window's process pays once for what each
    // answer would otherwise check again.
    virtual std::vector<std::optional<ProcessStartTime>> startTimes(const std::vector<ProcessID>& pids) {
        std::vector<std::optional<ProcessStartTime>> starts;
        starts.reserve(pids.size());
        for (const ProcessID pid : pids) starts.push_back(startTime(pid));
        return starts;
    }
    virtual SignalProbeResult sendSignalZero(ProcessID pid) = 0;
    virtual std::optional<std::string> bootSessionUUID() = 0;
    virtual std::map<std::string, std::string> environment() = 0;
    virtual std::vector<std::string> arguments() = 0;
    virtual MainBundle mainBundle() = 0;
    virtual RunningSystemVersion runningSystemVersion() { return {}; }

    // Starts `executablePath` with exactly these arguments (never through a
    // command string), detached, with standard input and output on
    // /dev/null. The new pid, or the system's error number.
    virtual std::expected<ProcessID, int> spawnDetached(const std::string& executablePath, const std::vector<std::string>& arguments) = 0;
};

}  // namespace corvane
