#pragma once

// The running system's name as the user knows it: "PRETTY_NAME" of
// os-release, else the kernel's name and release.

#include <filesystem>
#include <string>

namespace corvane {

std::string linuxOperatingSystemDescription(const std::filesystem::path& osRelease = "/etc/os-release");

}  // namespace corvane
