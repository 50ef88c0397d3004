#pragma once

// The system's own preferences, read only: a value of another application's
// preferences domain (such as the keyboard settings' symbolic hot keys) and
// the version of the operating system. Nothing here writes a preference.

#include "CorvanePlatform/PropertyList.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <string_view>

namespace corvane {

struct OperatingSystemVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
    friend bool operator==(const OperatingSystemVersion&, const OperatingSystemVersion&) = default;
};

// The domain and key of the user's symbolic hot keys (Desktop switching
// among them).
namespace system_preferences {
inline constexpr std::string_view kSymbolicHotKeysDomain = "com.apple.symbolichotkeys";
inline constexpr std::string_view kSymbolicHotKeysKey = "AppleSymbolicHotKeys";
// The symbolic hot keys "Switch to Desktop 1" to "Switch to Desktop 16" have
// consecutive ids; a chord's character parameter says "none" so.
inline constexpr int kFirstDesktopHotKeyID = 118;
inline constexpr int kDesktopHotKeyCount = 16;
inline constexpr std::uint64_t kNoCharacterCode = 65535;
}  // namespace system_preferences

class SystemPreferences {
public:
    virtual ~SystemPreferences() = default;

    // The value stored under `key` in the application domain `domain`, as
    // stored; none when unset or unreadable. Shared and never changed, so a
    // reader that asks often copies nothing and can tell an unchanged value
    // by its address.
    virtual std::shared_ptr<const PlistValue> value(std::string_view domain, std::string_view key) const = 0;
    virtual OperatingSystemVersion operatingSystemVersion() const = 0;
    // The system's name and version as the user knows it ("Debian GNU/Linux
    // 12 (bookworm)"); empty when unknown.
    virtual std::string operatingSystemDescription() const { return {}; }
    // Whether the symbolic hot keys are this platform's own Desktop key
    // bindings put in that layout, which no release of the system decides.
    virtual bool symbolicHotKeysAreTranslated() const { return false; }
};

// A platform without such preferences: no value, and version 0.0.0, which
// no reader of macOS preferences accepts.
class UnavailableSystemPreferences final : public SystemPreferences {
public:
    explicit UnavailableSystemPreferences(std::string description = {}) : description_(std::move(description)) {}
    std::shared_ptr<const PlistValue> value(std::string_view, std::string_view) const override { return nullptr; }
    OperatingSystemVersion operatingSystemVersion() const override { return {}; }
    std::string operatingSystemDescription() const override { return description_; }

private:
    std::string description_;
};

}  // namespace corvane
