#pragma once

// Application bundles on disk: what an application the user picks in a file
// panel says about itself, before it ever runs.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace corvane {

// An Info value a flag is read from: a Boolean, a number or text.
using BundleInfoValue = std::variant<bool, double, std::string>;

struct ApplicationBundleInfo {
    std::optional<std::string> bundleIdentifier;
    // The Info values "CFBundleDisplayName" and "CFBundleName", when they are text.
    std::optional<std::string> displayName;
    std::optional<std::string> name;
    // The bundle's other Info values that say how it runs ("LSUIElement",
    // "LSBackgroundOnly"); absent when the bundle has no Info dictionary.
    std::optional<std::map<std::string, BundleInfoValue>> info{};
    friend bool operator==(const ApplicationBundleInfo&, const ApplicationBundleInfo&) = default;
};

class ApplicationBundles {
public:
    virtual ~ApplicationBundles() = default;
    // None when there is no application bundle at the location.
    virtual std::optional<ApplicationBundleInfo> bundle(const std::filesystem::path& location) = 0;
};

}  // namespace corvane
