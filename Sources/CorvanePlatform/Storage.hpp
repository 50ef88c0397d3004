#pragma once

// Where the user's files live and the user defaults: small preferences kept
// by key ("managementPaused", "layerHiddenWindows", ...). Settings files
// themselves are read and written by their stores under the Application
// Support folder; this layer only says where that folder is.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane {

struct DefaultsValue;
using DefaultsData = std::vector<std::uint8_t>;
using DefaultsArray = std::vector<DefaultsValue>;
using DefaultsDictionary = std::map<std::string, DefaultsValue, std::less<>>;

// One stored value. Kinds are kept apart: a Boolean is not an integer and an
// integer is not a double, so a reader that wants one kind sees "absent" for
// every other, as the stores built on top expect.
struct DefaultsValue {
    using Kind = std::variant<bool, std::int64_t, double, std::string, DefaultsData, DefaultsArray, DefaultsDictionary>;
    Kind kind;

    DefaultsValue(bool value) : kind(value) {}
    DefaultsValue(std::int64_t value) : kind(value) {}
    DefaultsValue(int value) : kind(static_cast<std::int64_t>(value)) {}
    DefaultsValue(double value) : kind(value) {}
    DefaultsValue(std::string value) : kind(std::move(value)) {}
    DefaultsValue(const char* value) : kind(std::string(value)) {}
    DefaultsValue(DefaultsData value) : kind(std::move(value)) {}
    DefaultsValue(DefaultsArray value) : kind(std::move(value)) {}
    DefaultsValue(DefaultsDictionary value) : kind(std::move(value)) {}

    template <class T>
    const T* as() const {
        return std::get_if<T>(&kind);
    }

    friend bool operator==(const DefaultsValue&, const DefaultsValue&) = default;
};

// A store of user defaults. Safe to use from any thread. Writes are kept at
// once in memory; a store backed by a file also writes them through, and a
// write that could not be stored is reported by synchronize() (and logged),
// never dropped in silence.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    virtual std::optional<DefaultsValue> value(std::string_view key) const = 0;
    // A value that cannot be stored (see requireStorable) throws
    // std::invalid_argument and leaves the previous value in place.
    virtual void setValue(std::string_view key, DefaultsValue value) = 0;
    virtual void removeValue(std::string_view key) = 0;
    // Stores what has not been stored yet; false when that failed.
    virtual bool synchronize() = 0;

    // Typed reads: absent when the key is missing or holds another kind.
    std::optional<bool> boolValue(std::string_view key) const { return typed<bool>(key); }
    std::optional<std::int64_t> integerValue(std::string_view key) const { return typed<std::int64_t>(key); }
    std::optional<double> doubleValue(std::string_view key) const { return typed<double>(key); }
    std::optional<std::string> stringValue(std::string_view key) const { return typed<std::string>(key); }
    std::optional<DefaultsData> dataValue(std::string_view key) const { return typed<DefaultsData>(key); }
    std::optional<DefaultsArray> arrayValue(std::string_view key) const { return typed<DefaultsArray>(key); }
    std::optional<DefaultsDictionary> dictionaryValue(std::string_view key) const { return typed<DefaultsDictionary>(key); }
    // Absent unless the value is an array whose every element is a string.
    std::optional<std::vector<std::string>> stringArrayValue(std::string_view key) const;

    void setBool(std::string_view key, bool value) { setValue(key, DefaultsValue(value)); }
    void setInteger(std::string_view key, std::int64_t value) { setValue(key, DefaultsValue(value)); }
    void setDouble(std::string_view key, double value) { setValue(key, DefaultsValue(value)); }
    void setString(std::string_view key, std::string value) { setValue(key, DefaultsValue(std::move(value))); }
    void setData(std::string_view key, DefaultsData value) { setValue(key, DefaultsValue(std::move(value))); }
    void setStringArray(std::string_view key, const std::vector<std::string>& value);

    // Throws std::invalid_argument for what no store can keep: a double that
    // is not finite, or a key or text that is not valid UTF-8.
    static void requireStorable(std::string_view key, const DefaultsValue& value);

private:
    template <class T>
    std::optional<T> typed(std::string_view key) const {
        auto stored = value(key);
        if (!stored) return std::nullopt;
        if (const T* typedValue = stored->as<T>()) return *typedValue;
        return std::nullopt;
    }
};

// Where the user's files go, as one composition hands it out.
struct UserStorage {
    std::filesystem::path applicationSupportDirectory;
    std::shared_ptr<UserDefaults> userDefaults;
    // Corvane's own folders besides the one in Application Support (the
    // user defaults' folder): kept private, and cleared at start of what
    // interrupted writes left, as that one is.
    std::vector<std::filesystem::path> privateFolders{};
};

// Looks up an environment variable; absent when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The user's Application Support folder: $XDG_DATA_HOME, or ~/.local/share.
// Absent when neither that variable nor a home folder can be found.
std::optional<std::filesystem::path> defaultApplicationSupportDirectory(const EnvironmentLookup& environment);

// The user-defaults file: "user-defaults.json" in $XDG_CONFIG_HOME/Corvane,
// or ~/.config/Corvane.
std::optional<std::filesystem::path> defaultUserDefaultsFile(const EnvironmentLookup& environment);

}  // namespace corvane
