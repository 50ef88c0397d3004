#pragma once

// Reads the user's shortcuts for switching to Desktop 1 to 16 from the
// system's symbolic hot-key preferences and keeps the decoded table. Main
// thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/desktops/DesktopShortcutBinding.hpp"
#include "CorvanePlatform/DesktopSystemNames.hpp"
#include "CorvanePlatform/PropertyList.hpp"
#include "CorvanePlatform/SystemPreferences.hpp"

namespace corvane {

class NativeDesktopShortcutResolver {
public:
    // The symbolic hot-key value as stored, or nothing when it cannot be
    // read; a value that is not a dictionary counts as nothing.
    using PreferencesProvider = std::function<std::shared_ptr<const PlistValue>()>;
    using OSVersionProvider = std::function<OperatingSystemVersion()>;

    // Its warnings name the system in `names`' words.
    NativeDesktopShortcutResolver(PreferencesProvider preferencesProvider, OSVersionProvider osVersionProvider, const DesktopSystemNames& names = {});
    // The providers over the platform's preferences: a value that is not a
    // dictionary counts as nothing.
    static NativeDesktopShortcutResolver reading(std::shared_ptr<const SystemPreferences> preferences, const DesktopSystemNames& names = {});

    // Reads the preferences now, keeps and answers their decoding. A value
    // equal to the one decoded last (the same one, or an equal copy) reuses
    // that decoding: the decoding depends on the value alone, and comparing
    // costs less than decoding.
    const NativeDesktopShortcutConfiguration& refresh();
    const NativeDesktopShortcutConfiguration& cachedConfiguration() const { return cachedConfiguration_; }

private:
    PreferencesProvider preferencesProvider_;
    OSVersionProvider osVersionProvider_;
    // The warnings, in the platform's words.
    std::string unsupportedVersionWarning_;
    std::string unreadablePreferencesWarning_;
    NativeDesktopShortcutConfiguration cachedConfiguration_;
    // The dictionary `cachedConfiguration_` is the decoding of; nothing
    // while it holds no decoding.
    std::shared_ptr<const PlistValue> decodedDictionary_;
};

// The Desktop shortcuts of a symbolic hot-key dictionary (ids 118 to 133
// are Desktops 1 to 16): enabled entries only, malformed Desktop entries and
// chords shared by two enabled entries left out and named in the revision
// and the warning.
NativeDesktopShortcutConfiguration decodeSymbolicHotKeys(const PlistMap& dictionary);

}  // namespace corvane
