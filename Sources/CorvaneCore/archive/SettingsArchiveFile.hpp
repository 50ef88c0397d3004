#pragma once

// Reads a settings archive the user chose, for an import. A file that cannot
// be read or makes no sense as an archive fails with a sentence the user can
// act on: what the file is (empty, cut short, not JSON, a symbolic link, a
// pipe or a folder) and what to do, never the parser's or the system's own
// error text. Runs on the settings-archive queue.

#include <filesystem>
#include <string>

#include "CorvaneCore/archive/CorvaneSettingsArchive.hpp"

namespace corvane {

// `thisComputer` names where the user's files are ("this computer").
// Throws SettingsArchiveError.
CorvaneSettingsArchive readSettingsArchiveFile(const std::filesystem::path& path, const std::string& thisComputer);

}  // namespace corvane
