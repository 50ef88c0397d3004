#pragma once

// The names the desktop entries of the installed programs give them, found
// by what a running program's windows say of it: an entry's StartupWMClass,
// or without one the program its Exec line starts, compared with a window
// class or a process name regardless of case.

#include "CorvanePlatform/Storage.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

class DesktopEntryNames {
public:
    // Reads the entries in each folder's "applications" tree, earlier
    // folders first: an entry there hides one of the same file name later.
    explicit DesktopEntryNames(const std::vector<std::filesystem::path>& dataFolders);

    // The user's data folder, then XDG_DATA_DIRS (/usr/local/share and
    // /usr/share when unset), as the desktop's menus read them.
    static std::vector<std::filesystem::path> dataFolders(const EnvironmentLookup& environment);

    // The Name of the entry matching the window class, else the one
    // matching the program; absent when none does.
    std::optional<std::string> name(std::string_view windowClass, std::string_view programName) const;

private:
    // Identifier (lower case) and Name of each entry that has both.
    std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace corvane
