#include "CorvanePlatform/linux/LinuxProcessServices.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace corvane {
namespace {

// The boot session tells a reboot from a relaunch: it must be the kernel's
// boot id, in the upper-case form UUIDs are written in, and never change
// within one boot.
TEST(LinuxBootSession, TheBootSessionIsTheKernelsBootIdInUpperCase) {
    std::string bootID = testing::readFile("/proc/sys/kernel/random/boot_id");
    bootID = bootID.substr(0, bootID.find('\n'));
    std::ranges::transform(bootID, bootID.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    LinuxProcessServices services({}, {});
    EXPECT_EQ(services.bootSessionUUID(), bootID);
    EXPECT_EQ(services.bootSessionUUID(), services.bootSessionUUID());
}

}  // namespace
}  // namespace corvane
