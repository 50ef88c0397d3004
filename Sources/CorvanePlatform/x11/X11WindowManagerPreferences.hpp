#pragma once

// The system preferences of an X11 desktop: no application domains, but
// the window manager's own keys for switching to Desktop N, read from its
// configuration and answered as the symbolic hot keys the Desktop shortcut
// reader decodes. Openbox names the configuration it loaded on the root
// window (_OB_CONFIG_FILE); without that name its usual place is read.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvanePlatform/Storage.hpp"
#include "CorvanePlatform/SystemPreferences.hpp"
#include "CorvanePlatform/x11/OpenboxDesktopKeyBindings.hpp"

namespace corvane {

class X11WindowManagerPreferences final : public SystemPreferences {
public:
    struct Sources {
        // The configuration file the running window manager names; none when it names none.
        std::function<std::optional<std::string>()> namedConfigurationFile;
        EnvironmentLookup environment;
        VirtualKeyCodeOfSymbol virtualKeyCodeOfSymbol;
        std::string operatingSystemDescription;
    };
    explicit X11WindowManagerPreferences(Sources sources) : sources_(std::move(sources)) {}

    std::shared_ptr<const PlistValue> value(std::string_view domain, std::string_view key) const override;
    OperatingSystemVersion operatingSystemVersion() const override { return {}; }
    std::string operatingSystemDescription() const override { return sources_.operatingSystemDescription; }
    bool symbolicHotKeysAreTranslated() const override { return true; }

private:
    std::optional<std::filesystem::path> configurationFile() const;
    Sources sources_;
};

}  // namespace corvane
