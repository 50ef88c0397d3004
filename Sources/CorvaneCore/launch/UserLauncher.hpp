#pragma once

// One launcher the user added, what loading the launchers file found, and
// the refusals of the launcher list.

#include "CorvaneCore/shell/SettingsRecoveryState.hpp"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "CorvanePlatform/DesktopSystemNames.hpp"

namespace corvane {

struct UserLauncher {
    // The key of the entry: non-empty and unique within the list.
    std::string bundleIdentifier;
    std::string displayName;
    // Where the application was when it was added; kept, never used to find it.
    std::optional<std::string> applicationPath;
    friend bool operator==(const UserLauncher&, const UserLauncher&) = default;
};

struct LauncherSettingsSubject {
    static constexpr const char* kName = "Launcher settings";
    static constexpr const char* kPauseSentence = "Automatic management is paused until they are reset.";
};
using LauncherRecoveryState = SettingsRecoveryState<LauncherSettingsSubject>;

class LauncherStoreError : public std::exception {
public:
    enum class Case { missingBundleIdentifier, alreadyBuiltIn, notALauncherApp, openToVerify, ownApplication, invalidImport, recoveryRequired };

    // The reasons follow the file's or the application's name, in the platform's words.
    static LauncherStoreError missingBundleIdentifier(const std::filesystem::path& applicationLocation,
                                                      const std::string& reason = LauncherTexts{}.missingIdentityReason) {
        return {Case::missingBundleIdentifier, applicationLocation.filename().string() + reason};
    }
    static LauncherStoreError alreadyBuiltIn(const std::string& name) { return {Case::alreadyBuiltIn, name + " is already a built-in launcher."}; }
    static LauncherStoreError notALauncherApp(const std::string& name, const std::string& reason = LauncherTexts{}.ordinaryApplicationReason) {
        return {Case::notALauncherApp, name + reason};
    }
    static LauncherStoreError openToVerify(const std::string& name) {
        return {Case::openToVerify,
                "Corvane can't tell whether " + name + " is a launcher while it isn't running. Open " + name + ", then add it again."};
    }
    static LauncherStoreError ownApplication() { return {Case::ownApplication, "Corvane cannot be its own launcher."}; }
    static LauncherStoreError invalidImport() { return {Case::invalidImport, "The launcher list contains an empty or duplicate app."}; }
    static LauncherStoreError recoveryRequired() {
        return {Case::recoveryRequired, "Launcher settings must be recovered or reset before they can be changed."};
    }

    Case error() const { return error_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }
    // Case and payload, which the description carries.
    friend bool operator==(const LauncherStoreError& a, const LauncherStoreError& b) {
        return a.error_ == b.error_ && a.description_ == b.description_;
    }

private:
    LauncherStoreError(Case error, std::string description) : error_(error), description_(std::move(description)) {}

    Case error_;
    std::string description_;
};

}  // namespace corvane
