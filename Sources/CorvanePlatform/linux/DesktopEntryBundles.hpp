#pragma once

// Applications as this desktop describes them: a desktop entry (".desktop"
// file) names the application ("Name") and the window class its windows
// carry ("StartupWMClass"), which is the identifier the X11 backend reports
// for a running application.

#include <optional>
#include <string>
#include <string_view>

#include "CorvanePlatform/ApplicationBundles.hpp"

namespace corvane {

// The "[Desktop Entry]" group's untranslated "Name" and "StartupWMClass",
// or, without a window class, the name of the program "Exec" runs.
ApplicationBundleInfo parseDesktopEntry(std::string_view text);

class DesktopEntryBundles final : public ApplicationBundles {
public:
    // Larger files are no desktop entries.
    static constexpr std::size_t kMaximumEntryBytes = 1 << 20;

    // None for a missing, unreadable or oversized file, or one that is not a ".desktop" file.
    std::optional<ApplicationBundleInfo> bundle(const std::filesystem::path& location) override;
};

}  // namespace corvane
