#pragma once

// Application bundles on disk: what an application the user picks in a file
// panel says about itself, before it ever runs.

#include <filesystem>
#include <optional>
#include <string>

namespace corvane {

struct ApplicationBundleInfo {
    std::optional<std::string> bundleIdentifier;
    // The Info values "CFBundleDisplayName" and "CFBundleName", when they are text.
    std::optional<std::string> displayName;
    std::optional<std::string> name;
    friend bool operator==(const ApplicationBundleInfo&, const ApplicationBundleInfo&) = default;
};

class ApplicationBundles {
public:
    virtual ~ApplicationBundles() = default;
    // None when there is no application bundle at the location.
    virtual std::optional<ApplicationBundleInfo> bundle(const std::filesystem::path& location) = 0;
};

}  // namespace corvane
