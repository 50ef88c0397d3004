#pragma once

// The login item as a desktop entry "corvane.desktop" in the user's XDG
// autostart folder: present means enabled, absent not registered, and no
// folder at all not found. Registering writes the entry atomically; its
// Exec line starts the given executable.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "CorvanePlatform/LoginItems.hpp"
#include "CorvanePlatform/Storage.hpp"

namespace corvane {

class XdgAutostartLoginItem final : public LoginItemService {
public:
    static constexpr const char* kEntryName = "corvane.desktop";

    XdgAutostartLoginItem(std::filesystem::path autostartFolder, std::string executablePath);

    LoginItemStatus status() override;
    void registerItem() override;
    void unregisterItem() override;
    std::string settingsURL() override;

    const std::filesystem::path& entryPath() const { return entry_; }

    // $XDG_CONFIG_HOME/autostart, else ~/.config/autostart; absent without either.
    static std::optional<std::filesystem::path> defaultFolder(const EnvironmentLookup& environment);
    // The executable's path as one quoted Exec argument: quoted and escaped
    // by the Desktop Entry rules, with "%" doubled.
    static std::string execValue(const std::string& executablePath);

private:
    std::filesystem::path folder_;
    std::filesystem::path entry_;
    std::string executablePath_;
};

// The login item of the executable at `executablePath` in the folder the
// environment names; null when it names none.
std::shared_ptr<LoginItemService> makeLinuxLoginItem(const std::map<std::string, std::string>& environment, std::string executablePath);

}  // namespace corvane
