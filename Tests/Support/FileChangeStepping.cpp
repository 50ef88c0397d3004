#include "Support/FileChangeStepping.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvane::testing {
namespace {

bool isAmong(std::uint64_t number, std::initializer_list<long> numbers) {
    for (const long candidate : numbers)
        if (number == static_cast<std::uint64_t>(candidate)) return true;
    return false;
}

// Calls that change what a path names. Opening changes a file only when it
// creates or truncates one.
bool changesByPath(std::uint64_t number, const std::uint64_t* arguments) {
    if (number == SYS_openat) return (arguments[2] & (O_CREAT | O_TRUNC)) != 0;
#ifdef SYS_open
    if (number == SYS_open) return (arguments[1] & (O_CREAT | O_TRUNC)) != 0;
    if (isAmong(number, {SYS_creat, SYS_rename, SYS_unlink, SYS_mkdir, SYS_rmdir, SYS_link, SYS_symlink, SYS_chmod, SYS_chown,
                         SYS_lchown, SYS_mknod, SYS_utimes}))
        return true;
#endif
    return isAmong(number, {SYS_openat2, SYS_renameat, SYS_renameat2, SYS_unlinkat, SYS_mkdirat, SYS_linkat, SYS_symlinkat,
                            SYS_fchmodat, SYS_fchownat, SYS_truncate, SYS_utimensat, SYS_mknodat});
}

// The descriptor a call writes through or changes, if it is such a call.
std::optional<int> changedDescriptor(std::uint64_t number, const std::uint64_t* arguments) {
    if (isAmong(number, {SYS_write, SYS_pwrite64, SYS_writev, SYS_pwritev, SYS_pwritev2, SYS_fchmod, SYS_fchown, SYS_ftruncate,
                         SYS_fallocate, SYS_sendfile}))
        return static_cast<int>(arguments[0]);
    if (isAmong(number, {SYS_copy_file_range, SYS_splice})) return static_cast<int>(arguments[2]);
    return std::nullopt;
}

// Only writes to a regular file count: a write to a pipe may wait for a
// reader the stepping holds back.
bool namesARegularFile(pid_t thread, int descriptor) {
    struct stat status {};
    const std::string path = "/proc/" + std::to_string(thread) + "/fd/" + std::to_string(descriptor);
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool mayChangeAFile(pid_t thread, const __ptrace_syscall_info& call) {
    if (changesByPath(call.entry.nr, call.entry.args)) return true;
    const std::optional<int> descriptor = changedDescriptor(call.entry.nr, call.entry.args);
    return descriptor && namesARegularFile(thread, *descriptor);
}

// This process's environment for the traced program. LeakSanitizer stops a
// process's threads with ptrace to look for leaks at its exit, which a
// process that is already traced cannot have: it gives up and exits 1, which
// would hide how the program ended. The leak check is left out there; every
// other check of an AddressSanitizer build still runs.
std::vector<std::string> tracedProgramEnvironment() {
    constexpr std::string_view kAddressSanitizerOptions = "ASAN_OPTIONS=";
    std::vector<std::string> environment;
    bool optionsSeen = false;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
        if (!environment.back().starts_with(kAddressSanitizerOptions)) continue;
        environment.back() += ":detect_leaks=0";
        optionsSeen = true;
    }
    if (!optionsSeen) environment.push_back(std::string(kAddressSanitizerOptions) + "detect_leaks=0");
    return environment;
}

class FileChangeStepper {
public:
    FileChangeStepper(const std::string& programName, const std::filesystem::path& argument) {
        const std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / programName).string();
        const std::string path = argument.string();
        char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), nullptr};
        // Built before the fork: the child of a threaded process may only
        // make async-signal-safe calls until it executes the program.
        std::vector<std::string> environment = tracedProgramEnvironment();
        std::vector<char*> environmentEntries;
        for (std::string& entry : environment) environmentEntries.push_back(entry.data());
        environmentEntries.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            // Its own process group, so that the tracer waits for its threads only.
            ::setpgid(0, 0);
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            ::execve(program.c_str(), arguments, environmentEntries.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        if (!WIFSTOPPED(status)) {
            ended_ = true;
            throw std::runtime_error("cannot start " + program);
        }
        known_.insert(pid_);
        ::ptrace(PTRACE_SETOPTIONS, pid_, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL);
        resume(pid_);
    }

    ~FileChangeStepper() {
        if (ended_) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(-pid_, &status, __WALL) > 0 || errno == EINTR) {
        }
    }

    FileChangeStepper(const FileChangeStepper&) = delete;
    FileChangeStepper& operator=(const FileChangeStepper&) = delete;

    int run(const std::function<void()>& afterFileChangingCall) {
        while (true) {
            int status = 0;
            const pid_t thread = ::waitpid(-pid_, &status, __WALL);
            if (thread < 0) {
                if (errno == EINTR) continue;
                throw std::runtime_error("lost the stepped program");
            }
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                forget(thread);
                if (thread == pid_) {
                    ended_ = true;
                    return status;
                }
                continue;
            }
            handleStop(thread, status, afterFileChangingCall);
        }
    }

private:
    void resume(pid_t thread, int signal = 0) { ::ptrace(PTRACE_SYSCALL, thread, nullptr, reinterpret_cast<void*>(static_cast<long>(signal))); }

    void handleStop(pid_t thread, int status, const std::function<void()>& afterFileChangingCall) {
        const int signal = WSTOPSIG(status);
        if (signal == (SIGTRAP | 0x80)) return handleSyscallStop(thread, afterFileChangingCall);
        const bool firstStop = known_.insert(thread).second;
        // A ptrace event (a new thread) and a new thread's first stop deliver nothing.
        const bool delivers = (status >> 16) == 0 && !(firstStop && signal == SIGSTOP);
        resume(thread, delivers ? signal : 0);
    }

    void handleSyscallStop(pid_t thread, const std::function<void()>& afterFileChangingCall) {
        __ptrace_syscall_info call{};
        ::ptrace(PTRACE_GET_SYSCALL_INFO, thread, reinterpret_cast<void*>(sizeof call), &call);
        if (call.op == PTRACE_SYSCALL_INFO_ENTRY && mayChangeAFile(thread, call)) {
            if (changer_) {
                waiting_.push_back(thread);
                return;
            }
            changer_ = thread;
        } else if (call.op == PTRACE_SYSCALL_INFO_EXIT && changer_ == thread) {
            afterFileChangingCall();
            changer_.reset();
            admitNextChanger();
        }
        resume(thread);
    }

    void admitNextChanger() {
        if (waiting_.empty()) return;
        changer_ = waiting_.front();
        waiting_.pop_front();
        resume(*changer_);
    }

    void forget(pid_t thread) {
        std::erase(waiting_, thread);
        if (changer_ == thread) {
            changer_.reset();
            admitNextChanger();
        }
    }

    pid_t pid_ = 0;
    bool ended_ = false;
    // Threads whose first stop has been seen.
    std::set<pid_t> known_;
    // The thread inside a call that may change a file, and those held at
    // the start of one until it is out.
    std::optional<pid_t> changer_;
    std::deque<pid_t> waiting_;
};

}  // namespace

int runStepThroughFileChanges(const std::string& programName, const std::filesystem::path& argument,
                              const std::function<void()>& afterFileChangingCall) {
    FileChangeStepper stepper(programName, argument);
    return stepper.run(afterFileChangingCall);
}

}  // namespace corvane::testing
