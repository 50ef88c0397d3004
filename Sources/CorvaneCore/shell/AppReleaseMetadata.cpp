/*
 * Builds the release record from the bundle's info entries, with a fallback for each field, so
 * that one missing entry does not affect the others.
 */
#include "CorvaneCore/shell/AppReleaseMetadata.hpp"

#include "CorvaneCore/shell/InternetDateTime.hpp"

namespace corvane {

namespace {

std::optional<std::string> textValue(const MainBundle& bundle, std::string_view key) {
    const auto found = bundle.info.find(key);
    if (found == bundle.info.end()) return std::nullopt;
    return found->second.stringValue();
}

}  // namespace

AppReleaseMetadata AppReleaseMetadata::current(const MainBundle& bundle) {
    AppReleaseMetadata release;
    release.version = textValue(bundle, "CFBundleShortVersionString").value_or("development");
    release.build = textValue(bundle, "CFBundleVersion").value_or("development");
    // An absent key skips the parser and leaves the date empty, as it has no placeholder like the
    // texts.
    if (const auto releasedAt = textValue(bundle, "CorvaneReleasedAt")) release.releasedAt = parseInternetDateTime(*releasedAt);
    return release;
}

}  // namespace corvane
