#pragma once

// Applications as this desktop describes them: a desktop entry (".desktop"
// file) names the application ("Name") and the window class its windows
// carry ("StartupWMClass"), which is the identifier the X11 backend reports
// for a running application. A program file without an entry (rofi ships
// none) is named by its file name, which is its window class but for letter
// case.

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

    // None for a missing, unreadable or oversized desktop entry, or a file
    // that is neither a ".desktop" file nor an executable program (a
    // compiled program or a "#!" script with its execute bit set).
    std::optional<ApplicationBundleInfo> bundle(const std::filesystem::path& location) override;

private:
    static std::optional<ApplicationBundleInfo> programFile(const std::filesystem::path& location);
};

}  // namespace corvane
