#pragma once

// One application the user excluded from management, what loading its file
// found, and the refusals of the exclusion list.

#include "CorvaneCore/shell/SettingsRecoveryState.hpp"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "CorvanePlatform/DesktopSystemNames.hpp"

namespace corvane {

struct UserAppExclusion {
    // The key of the entry.
    std::string bundleIdentifier;
    std::string displayName;
    // Where the application bundle was when it was added.
    std::optional<std::string> applicationPath;
    friend bool operator==(const UserAppExclusion&, const UserAppExclusion&) = default;
};

struct UserAppExclusionSettingsSubject {
    static constexpr const char* kName = "Excluded-app settings";
    static constexpr const char* kPauseSentence = "Automatic management is paused until they are reset.";
};
using UserAppExclusionRecoveryState = SettingsRecoveryState<UserAppExclusionSettingsSubject>;

class UserAppExclusionError : public std::exception {
public:
    enum class Case { missingBundleIdentifier, emptyBundleIdentifier, recoveryRequired };

    // The reason follows the file's name, in the platform's words.
    static UserAppExclusionError missingBundleIdentifier(const std::filesystem::path& applicationLocation,
                                                         const std::string& reason = LauncherTexts{}.missingIdentityReason) {
        return UserAppExclusionError(Case::missingBundleIdentifier, applicationLocation.filename().string() + reason);
    }
    static UserAppExclusionError emptyBundleIdentifier() {
        return UserAppExclusionError(Case::emptyBundleIdentifier, "The selected app has no bundle identifier.");
    }
    static UserAppExclusionError recoveryRequired() {
        return UserAppExclusionError(Case::recoveryRequired, "Excluded-app settings must be recovered or reset before they can be changed.");
    }

    Case error() const { return error_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    UserAppExclusionError(Case error, std::string description) : error_(error), description_(std::move(description)) {}

    Case error_;
    std::string description_;
};

}  // namespace corvane
