// Start times identify a process instance: the same for one process however
// often asked, later for a process started later, absent for no process.

#include "CorvanePlatform/linux/LinuxProcessServices.hpp"

#include <gtest/gtest.h>

#include <csignal>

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

}  // namespace
}  // namespace corvane
