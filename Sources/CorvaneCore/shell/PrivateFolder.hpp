#pragma once

#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace corvane {

// Creates the folder (and any missing parents) and leaves it readable and
// writable by the owner only, whatever mode an existing folder had. Throws
// std::runtime_error, with the sentence that says why, for a folder that is
// a symbolic link, another user's, or cannot be made.
void createPrivateFolder(const std::filesystem::path& folder);

// "Corvane" in the user's Application Support folder: settings files, the
// instance lock and the run marker live there.
std::filesystem::path settingsFolder(const std::filesystem::path& applicationSupportDirectory);

struct SecuredFolders {
    std::vector<std::filesystem::path> usable;
    // Why each of the others may not be used, as a sentence.
    std::vector<std::string> refusals;
};

// Corvane's folders at start, before anything in them is read: each is made
// private, a folder that was open to others logged once as a notice; a
// folder that cannot be trusted is logged as an error.
SecuredFolders securePrivateFolders(const std::vector<std::filesystem::path>& folders, const Logger& log);

// Removes the temporary files that writes killed before their rename left in
// the folders, those older than `startedAtSecondsSince1970`. Only for the
// process that holds the instance lock: no other one is writing there.
void removeInterruptedWrites(const std::vector<std::filesystem::path>& folders, double startedAtSecondsSince1970, const Logger& log);

}  // namespace corvane
