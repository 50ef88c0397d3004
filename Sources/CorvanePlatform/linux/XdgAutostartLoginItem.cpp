#include "CorvanePlatform/linux/XdgAutostartLoginItem.hpp"

#include "CorvanePlatform/AtomicFileWriter.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace corvane {

namespace {

std::runtime_error failure(const std::string& what, const std::filesystem::path& path, int error) {
    return std::runtime_error(what + " " + path.string() + ": " + std::strerror(error));
}

// A crash leaves the old entry or the new one, and a link planted beside
// the entry is never written through.
void writeAtomically(const std::filesystem::path& target, const std::string& text) {
    try {
        AtomicFileWriter::write(bytesOf(text), target);
    } catch (const std::system_error& error) {
        throw failure("Could not create", target, error.code().value());
    }
}

}  // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(std::filesystem::path autostartFolder, std::string executablePath)
    : folder_(std::move(autostartFolder)), entry_(folder_ / kEntryName), executablePath_(std::move(executablePath)) {}

LoginItemStatus XdgAutostartLoginItem::status() {
    std::error_code error;
    if (!std::filesystem::is_directory(folder_, error)) return LoginItemStatus::notFound;
    return std::filesystem::is_regular_file(entry_, error) ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
}

void XdgAutostartLoginItem::registerItem() {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) throw std::runtime_error("Could not create " + folder_.string() + ": " + error.message());
    writeAtomically(entry_, "[Desktop Entry]\nType=Application\nName=Corvane\nExec=" + execValue(executablePath_) + "\n");
}

void XdgAutostartLoginItem::unregisterItem() {
    if (::unlink(entry_.c_str()) != 0 && errno != ENOENT) throw failure("Could not remove", entry_, errno);
}

std::string XdgAutostartLoginItem::settingsURL() {
    // A desktop without any autostart entry yet has no such folder.
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    return "file://" + folder_.string();
}

std::optional<std::filesystem::path> XdgAutostartLoginItem::defaultFolder(const EnvironmentLookup& environment) {
    if (auto config = environment("XDG_CONFIG_HOME"); config && !config->empty()) return std::filesystem::path(*config) / "autostart";
    if (auto home = environment("HOME"); home && !home->empty()) return std::filesystem::path(*home) / ".config" / "autostart";
    return std::nullopt;
}

std::string XdgAutostartLoginItem::execValue(const std::string& executablePath) {
    // Inside a quoted argument '"', '`', '$' and '\' take a backslash; the
    // value's own escaping then doubles every backslash, and a field code
    // would start at any single '%'.
    std::string quoted;
    for (const char c : executablePath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    std::string value = "\"";
    for (const char c : quoted) {
        if (c == '\\') value += "\\\\";
        else if (c == '\n') value += "\\n";
        else if (c == '\t') value += "\\t";
        else if (c == '\r') value += "\\r";
        else if (c == '%') value += "%%";
        else value += c;
    }
    return value + "\"";
}

std::shared_ptr<LoginItemService> makeLinuxLoginItem(const std::map<std::string, std::string>& environment, std::string executablePath) {
    const auto folder = XdgAutostartLoginItem::defaultFolder([&environment](std::string_view name) -> std::optional<std::string> {
        const auto found = environment.find(std::string(name));
        if (found == environment.end()) return std::nullopt;
        return found->second;
    });
    if (!folder) return nullptr;
    return std::make_shared<XdgAutostartLoginItem>(*folder, std::move(executablePath));
}

}  // namespace corvane
