#include "CorvanePlatform/linux/LinuxProcessServices.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sstream>

#include <fcntl.h>
#include <fstream>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane {

namespace {

// The whole of a small /proc file; absent when it cannot be read (a process
// that exited between open and read answers ESRCH).
std::optional<std::string> linuxReadSmallFile(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    std::string content;
    char buffer[1024];
    while (true) {
        const auto count = ::read(descriptor, buffer, sizeof(buffer));
        if (count < 0) {
            ::close(descriptor);
            return std::nullopt;
        }
        if (count == 0) break;
        content.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    return content;
}

std::optional<long long> linuxBootTimeSeconds() {
    auto content = linuxReadSmallFile("/proc/stat");
    if (!content) return std::nullopt;
    std::istringstream lines(*content);
    std::string line;
    while (std::getline(lines, line)) {
        long long seconds = 0;
        if (line.rfind("btime ", 0) == 0 && std::istringstream(line.substr(6)) >> seconds) return seconds;
    }
    return std::nullopt;
}

// Field 22 of /proc/<pid>/stat: clock ticks from boot to the process start.
// The command name (field 2) may hold spaces and parentheses, so fields are
// counted from its closing parenthesis.
std::optional<unsigned long long> linuxStartTicks(ProcessID pid) {
    auto read = linuxReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
    if (!read) return std::nullopt;
    const std::string& content = *read;
    const auto close = content.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(content.substr(close + 1));
    std::string field;
    // Fields 3 to 21 precede the start time.
    for (int index = 3; index <= 21; ++index) {
        if (!(fields >> field)) return std::nullopt;
    }
    unsigned long long ticks = 0;
    if (!(fields >> ticks)) return std::nullopt;
    return ticks;
}

}  // namespace

LinuxProcessServices::LinuxProcessServices(std::vector<std::string> arguments, std::map<std::string, std::string> environment, PlistMap programInfo)
    : arguments_(std::move(arguments)), environment_(std::move(environment)), programInfo_(std::move(programInfo)), startCache_(linuxStartTicks) {}

ProcessID LinuxProcessServices::currentProcessID() { return static_cast<ProcessID>(::getpid()); }

std::optional<ProcessStartTime> LinuxProcessServices::startTime(ProcessID pid) { return startTimes({pid}).front(); }

std::vector<std::optional<ProcessStartTime>> LinuxProcessServices::startTimes(const std::vector<ProcessID>& pids) {
    const auto ticks = startCache_.startTicksOfEach(pids);
    std::vector<std::optional<ProcessStartTime>> starts;
    starts.reserve(pids.size());
    for (std::size_t index = 0; index < pids.size(); ++index) starts.push_back(pids[index] < 1 ? std::nullopt : startFromTicks(ticks[index]));
    return starts;
}

std::optional<ProcessStartTime> LinuxProcessServices::startFromTicks(const std::optional<unsigned long long>& ticks) {
    // Read once: the file is long and asked for each process every few
    // seconds, and a boot time that moved with the wall clock would give a
    // running process a second start time.
    static const std::optional<long long> boot = linuxBootTimeSeconds();
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!ticks || !boot || perSecond <= 0) return std::nullopt;
    const auto hz = static_cast<unsigned long long>(perSecond);
    ProcessStartTime start;
    start.seconds = *boot + static_cast<std::int64_t>(*ticks / hz);
    start.microseconds = static_cast<std::int32_t>((*ticks % hz) * 1'000'000 / hz);
    return start;
}

SignalProbeResult LinuxProcessServices::sendSignalZero(ProcessID pid) {
    if (::kill(pid, 0) == 0) return SignalProbeResult::delivered;
    return errno == EPERM ? SignalProbeResult::notPermitted : SignalProbeResult::noSuchProcess;
}

std::optional<std::string> LinuxProcessServices::bootSessionUUID() {
    auto content = linuxReadSmallFile("/proc/sys/kernel/random/boot_id");
    if (!content) return std::nullopt;
    std::string text = content->substr(0, content->find('\n'));
    if (text.size() != 36) return std::nullopt;
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

MainBundle LinuxProcessServices::mainBundle() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    MainBundle bundle;
    bundle.executablePath = error ? std::string() : executable.string();
    bundle.path = error ? std::string() : executable.parent_path().string();
    bundle.identifier = "com.halvorne.corvane";
    bundle.info = programInfo_;
    return bundle;
}

std::expected<ProcessID, int> LinuxProcessServices::spawnDetached(const std::string& executablePath, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executablePath.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int pidPipe[2];
    if (::pipe2(pidPipe, O_CLOEXEC) != 0) return std::unexpected(errno);
    const pid_t middle = ::fork();
    if (middle < 0) {
        const int error = errno;
        ::close(pidPipe[0]);
        ::close(pidPipe[1]);
        return std::unexpected(error);
    }
    if (middle == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::setsid();
        // A launched program starts with the signals as a program expects
        // them, not as this one keeps them for itself: none blocked (the
        // termination signals are read by a watcher here) and none ignored.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int ignoredHere : {SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM}) ::signal(ignoredHere, SIG_DFL);
        const pid_t helper = ::fork();
        if (helper != 0) {
            const pid_t reported = helper > 0 ? helper : -errno;
            (void)::write(pidPipe[1], &reported, sizeof(reported));
            ::_exit(0);
        }
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
        }
        ::execv(executablePath.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pidPipe[1]);
    pid_t reported = 0;
    const auto count = ::read(pidPipe[0], &reported, sizeof(reported));
    ::close(pidPipe[0]);
    ::waitpid(middle, nullptr, 0);
    if (count != sizeof(reported)) return std::unexpected(EIO);
    if (reported < 0) return std::unexpected(-reported);
    return static_cast<ProcessID>(reported);
}

namespace {

// "6.1.0-18-amd64" gives 6, 1 and 0: the leading numbers, whatever follows.
void linuxProcessServicesReleaseNumbers(const std::string& release, RunningSystemVersion& version) {
    std::int64_t* parts[] = {&version.major, &version.minor, &version.patch};
    std::size_t at = 0;
    for (auto* part : parts) {
        std::size_t end = at;
        while (end < release.size() && std::isdigit(static_cast<unsigned char>(release[end]))) ++end;
        if (end == at || end - at > 9) return;
        *part = std::stoll(release.substr(at, end - at));
        if (end >= release.size() || release[end] != '.') return;
        at = end + 1;
    }
}

std::string linuxProcessServicesPrettyName() {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream file(path);
        std::string line;
        while (std::getline(file, line)) {
            if (!line.starts_with("PRETTY_NAME=")) continue;
            std::string value = line.substr(12);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
    }
    return {};
}

}  // namespace

RunningSystemVersion LinuxProcessServices::runningSystemVersion() {
    RunningSystemVersion version;
    struct utsname names {};
    std::string release;
    if (uname(&names) == 0) {
        release = names.release;
        linuxProcessServicesReleaseNumbers(release, version);
    }
    version.text = linuxProcessServicesPrettyName();
    if (version.text.empty()) {
        version.text = "Linux " + release;
    }
    return version;
}

}  // namespace corvane
