#pragma once

#include <filesystem>

namespace corvane {

// Creates the folder (and any missing parents) and leaves it readable and
// writable by the owner only, whatever mode an existing folder had. Throws
// std::filesystem::filesystem_error or std::system_error.
void createPrivateFolder(const std::filesystem::path& folder);

// "Corvane" in the user's Application Support folder: settings files, the
// instance lock and the run marker live there.
std::filesystem::path settingsFolder(const std::filesystem::path& applicationSupportDirectory);

}  // namespace corvane
