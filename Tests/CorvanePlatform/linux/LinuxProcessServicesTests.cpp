// Start times identify a process instance: the same for one process however
// often asked, later for a process started later, absent for no process. A
// launched program gets the signals as any program starts with them, not
// as the launching one keeps them for itself.

#include "CorvanePlatform/linux/LinuxProcessServices.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <pthread.h>
#include <string>

namespace corvane {
namespace {

TEST(LinuxProcessServices, AStartTimeNamesOneProcessInstance) {
    LinuxProcessServices processes({}, {});
    const auto own = processes.startTime(processes.currentProcessID());
    ASSERT_TRUE(own.has_value());
    for (int asked = 0; asked < 3; ++asked) EXPECT_EQ(processes.startTime(processes.currentProcessID()), own);

    const auto later = processes.spawnDetached("/bin/sleep", {"30"});
    ASSERT_TRUE(later.has_value());
    const auto laterStart = processes.startTime(*later);
    ::kill(*later, SIGKILL);
    ASSERT_TRUE(laterStart.has_value());
    EXPECT_GE(*laterStart, *own);

    EXPECT_EQ(processes.startTime(0), std::nullopt);
    EXPECT_EQ(processes.startTime(-1), std::nullopt);
    // Above the kernel's largest pid: no process has it.
    EXPECT_EQ(processes.startTime(4'194'305), std::nullopt);
}

// The mask of signals named `field` ("SigBlk", "SigIgn") the kernel shows for `pid`.
std::uint64_t signalMask(ProcessID pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1), nullptr, 16);
    }
    return 0;
}

bool hasSignal(std::uint64_t mask, int signal) { return ((mask >> (signal - 1)) & 1U) != 0; }

TEST(LinuxProcessServices, ALaunchedProgramNeitherBlocksNorIgnoresTheSignalsTheLauncherKeepsToItself) {
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGTERM);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &termination, &before);
    const auto previousUsr1 = std::signal(SIGUSR1, SIG_IGN);
    const auto previousPipe = std::signal(SIGPIPE, SIG_IGN);
    LinuxProcessServices processes({}, {});
    const auto launched = processes.spawnDetached("/bin/sleep", {"30"});
    std::signal(SIGPIPE, previousPipe);
    std::signal(SIGUSR1, previousUsr1);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(launched.has_value());

    const std::uint64_t blocked = signalMask(*launched, "SigBlk");
    const std::uint64_t ignored = signalMask(*launched, "SigIgn");
    ::kill(*launched, SIGKILL);
    EXPECT_FALSE(hasSignal(blocked, SIGTERM)) << "a launched program ends on SIGTERM";
    EXPECT_FALSE(hasSignal(ignored, SIGUSR1));
    EXPECT_FALSE(hasSignal(ignored, SIGPIPE));
}

}  // namespace
}  // namespace corvane
