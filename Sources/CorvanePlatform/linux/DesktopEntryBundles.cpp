#include "CorvanePlatform/linux/DesktopEntryBundles.hpp"

#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace corvane {

namespace {

std::string_view trimmedDesktopEntryText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The program an "Exec" line runs: its first word (quotes removed), without
// its folder; none when it is empty.
std::optional<std::string> desktopEntryExecutableName(std::string_view exec) {
    std::string word;
    if (!exec.empty() && exec.front() == '"') {
        const auto close = exec.find('"', 1);
        word = std::string(exec.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    } else {
        word = std::string(exec.substr(0, exec.find_first_of(" \t")));
    }
    const auto slash = word.find_last_of('/');
    if (slash != std::string::npos) word = word.substr(slash + 1);
    if (word.empty()) return std::nullopt;
    return word;
}

// Whether the file starts as a program the system runs: a compiled one
// (ELF) or a script naming its interpreter ("#!"). An execute bit alone
// proves nothing: copied or mounted text files often carry one.
bool startsAsProgram(const std::filesystem::path& location) {
    std::ifstream file(location, std::ios::binary);
    char start[4] = {};
    file.read(start, sizeof start);
    const std::string_view read(start, static_cast<std::size_t>(file.gcount()));
    return read.starts_with("\x7f" "ELF") || read.starts_with("#!");
}

}  // namespace

ApplicationBundleInfo parseDesktopEntry(std::string_view text) {
    ApplicationBundleInfo info;
    std::optional<std::string> executable;
    bool inEntry = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmedDesktopEntryText(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trimmedDesktopEntryText(line.substr(0, equals));
        const std::string value(trimmedDesktopEntryText(line.substr(equals + 1)));
        if (value.empty()) continue;
        // The first of a key counts; translated names ("Name[de]") are other keys.
        if (key == "Name" && !info.name) info.name = value;
        else if (key == "StartupWMClass" && !info.bundleIdentifier) info.bundleIdentifier = value;
        else if (key == "Exec" && !executable) executable = desktopEntryExecutableName(value);
    }
    // Without a window class, the program's name stands for the application.
    if (!info.bundleIdentifier) info.bundleIdentifier = executable;
    info.displayName = info.name;
    return info;
}

std::optional<ApplicationBundleInfo> DesktopEntryBundles::programFile(const std::filesystem::path& location) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(location, error) || error || ::access(location.c_str(), X_OK) != 0) return std::nullopt;
    if (!startsAsProgram(location)) return std::nullopt;
    const std::string name = location.filename().string();
    if (name.empty()) return std::nullopt;
    return ApplicationBundleInfo{.bundleIdentifier = name, .displayName = std::nullopt, .name = name};
}

std::optional<ApplicationBundleInfo> DesktopEntryBundles::bundle(const std::filesystem::path& location) {
    if (location.extension() != ".desktop") return programFile(location);
    std::error_code error;
    if (!std::filesystem::is_regular_file(location, error) || error) return std::nullopt;
    const auto size = std::filesystem::file_size(location, error);
    if (error || size > kMaximumEntryBytes) return std::nullopt;
    std::ifstream file(location, std::ios::binary);
    if (!file) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return parseDesktopEntry(text);
}

}  // namespace corvane
