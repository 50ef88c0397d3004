/*
 * Scans os-release line by line for the first PRETTY_NAME with a non-empty value and returns it
 * without its quotes. A file that cannot be opened yields no lines and so leads to the uname
 * fallback.
 */
#include "CorvanePlatform/linux/OperatingSystemDescription.hpp"

#include <fstream>
#include <sys/utsname.h>

namespace corvane {

namespace {

// os-release values may be quoted with single or double quotes.
std::string unquoted(std::string value) {
    // Needs two characters, so a lone quote is kept as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

std::string linuxOperatingSystemDescription(const std::filesystem::path& osRelease) {
    std::ifstream file(osRelease);
    std::string line;
    while (std::getline(file, line)) {
        constexpr std::string_view key = "PRETTY_NAME=";
        if (line.starts_with(key)) {
            std::string name = unquoted(line.substr(key.size()));
            if (!name.empty()) return name;
        }
    }
    struct utsname system {};
    // An empty string means that neither source gave a name.
    if (::uname(&system) != 0) return {};
    return std::string(system.sysname) + " " + system.release;
}

}  // namespace corvane
