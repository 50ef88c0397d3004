/*
 * Maps window classes to application names from the desktop entries found when the object is
 * built; later changes on disk are not noticed. Order is precedence throughout: dataFolders()
 * lists the user's folder first, the constructor keeps the first file of each ID, and name()
 * returns the first stored match. Identifiers are stored in lower case and lookups lowered the
 * same way, so letter case does not matter.
 */
#include "CorvanePlatform/linux/DesktopEntryNames.hpp"

#include "CorvanePlatform/linux/DesktopEntryBundles.hpp"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>

namespace corvane {

namespace {

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    // std::tolower is undefined for negative values other than EOF, hence the unsigned parameter.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Nested folders name an entry by its path below "applications" ("kde4/a.desktop" is "kde4-a.desktop").
std::string desktopFileID(const std::filesystem::path& relative) {
    std::string id = relative.generic_string();
    std::ranges::replace(id, '/', '-');
    return id;
}

}  // namespace

DesktopEntryNames::DesktopEntryNames(const std::vector<std::filesystem::path>& dataFolders) {
    DesktopEntryBundles bundles;
    std::set<std::string> seen;
    for (const auto& folder : dataFolders) {
        const auto applications = folder / "applications";
        std::error_code error;
        auto walk = std::filesystem::recursive_directory_iterator(applications, std::filesystem::directory_options::skip_permission_denied, error);
        // A data folder without "applications" is passed over, and the others still count.
        if (error) continue;
        for (const auto end = std::filesystem::recursive_directory_iterator(); walk != end; walk.increment(error)) {
            if (error) break;
            const auto& path = walk->path();
            // The ID is claimed before the file is read, so a user's "a.desktop" hides the
            // system's even when it yields no usable name.
            if (!seen.insert(desktopFileID(path.lexically_relative(applications))).second) continue;
            const auto bundle = bundles.bundle(path);
            if (!bundle || !bundle->bundleIdentifier || !bundle->name) continue;
            entries_.emplace_back(lowerCase(*bundle->bundleIdentifier), *bundle->name);
        }
    }
}

std::vector<std::filesystem::path> DesktopEntryNames::dataFolders(const EnvironmentLookup& environment) {
    std::vector<std::filesystem::path> folders;
    if (auto home = defaultApplicationSupportDirectory(environment)) folders.push_back(*home);
    std::string directories = environment("XDG_DATA_DIRS").value_or("");
    // Applies to a variable that is set but empty as well as to an unset one.
    if (directories.empty()) directories = "/usr/local/share:/usr/share";
    std::string_view rest = directories;
    while (!rest.empty()) {
        const auto end = rest.find(':');
        const std::filesystem::path folder(rest.substr(0, end));
        // Relative folders would follow the working directory.
        if (folder.is_absolute()) folders.push_back(folder);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return folders;
}

std::optional<std::string> DesktopEntryNames::name(std::string_view windowClass, std::string_view programName) const {
    // The window class is tried against all entries before the program name gets a turn, so a
    // match on the class wins wherever it is stored.
    for (const auto wanted : {windowClass, programName}) {
        if (wanted.empty()) continue;
        const auto key = lowerCase(wanted);
        for (const auto& [identifier, name] : entries_) {
            if (identifier == key) return name;
        }
    }
    return std::nullopt;
}

}  // namespace corvane
