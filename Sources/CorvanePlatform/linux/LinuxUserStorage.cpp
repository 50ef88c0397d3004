/*
 * Resolves the application support folder and the user defaults file from the environment, then
 * bundles them into one UserStorage.
 */
#include "CorvanePlatform/linux/LinuxUserStorage.hpp"

#include "CorvanePlatform/linux/JsonFileUserDefaults.hpp"

#include <stdexcept>

namespace corvane {

UserStorage makeLinuxUserStorage(Runtime& runtime, const EnvironmentLookup& environment) {
    auto applicationSupport = defaultApplicationSupportDirectory(environment);
    auto defaultsFile = defaultUserDefaultsFile(environment);
    // Either path missing is fatal: one usable XDG variable does not make up for the other folder.
    if (!applicationSupport || !defaultsFile) {
        throw std::runtime_error("No folder for the user's files: set HOME, or XDG_DATA_HOME and XDG_CONFIG_HOME, to an absolute path.");
    }
    return UserStorage{*applicationSupport, std::make_shared<JsonFileUserDefaults>(*defaultsFile, Logger(runtime, "storage")),
                       {defaultsFile->parent_path()}};
}

}  // namespace corvane
