#include "CorvanePlatform/x11/X11WindowManagerPreferences.hpp"

#include <system_error>

#include "CorvanePlatform/BoundedFileReader.hpp"

namespace corvane {

namespace {

// Far above any real rc.xml; a larger file is not read.
constexpr std::size_t kMaximumConfigurationBytes = 1024 * 1024;

}  // namespace

std::optional<std::filesystem::path> X11WindowManagerPreferences::configurationFile() const {
    if (sources_.namedConfigurationFile) {
        if (auto named = sources_.namedConfigurationFile(); named && !named->empty()) return std::filesystem::path(*named);
    }
    if (!sources_.environment) return std::nullopt;
    if (auto config = sources_.environment("XDG_CONFIG_HOME"); config && !config->empty()) return std::filesystem::path(*config) / "openbox" / "rc.xml";
    if (auto home = sources_.environment("HOME"); home && !home->empty()) return std::filesystem::path(*home) / ".config" / "openbox" / "rc.xml";
    return std::nullopt;
}

std::shared_ptr<const PlistValue> X11WindowManagerPreferences::value(std::string_view domain, std::string_view key) const {
    if (domain != system_preferences::kSymbolicHotKeysDomain || key != system_preferences::kSymbolicHotKeysKey) return nullptr;
    const auto path = configurationFile();
    if (!path) return nullptr;
    std::string configuration;
    try {
        const auto bytes = BoundedFileReader::readIfPresent(*path, kMaximumConfigurationBytes);
        if (!bytes) return nullptr;
        configuration.assign(bytes->begin(), bytes->end());
    } catch (const std::exception&) {
        return nullptr;
    }
    // Read afresh each time: the keys the chords name move with the keyboard layout.
    return std::make_shared<const PlistValue>(desktopKeyBindingsAsSymbolicHotKeys(openboxDesktopKeyBindings(configuration), sources_.virtualKeyCodeOfSymbol));
}

}  // namespace corvane
