#include "CorvaneCore/shell/PrivateFolder.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>

namespace corvane {

void createPrivateFolder(const std::filesystem::path& folder) {
    if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path());
    // Made private from the start, so its contents are never visible to others.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw std::system_error(errno, std::generic_category(), "mkdir");
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}

std::filesystem::path settingsFolder(const std::filesystem::path& applicationSupportDirectory) {
    return applicationSupportDirectory / "Corvane";
}

}  // namespace corvane
