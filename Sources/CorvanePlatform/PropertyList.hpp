#pragma once

// The loosely typed answers of the platform: window-server window lists, the
// Space framework's display and Space lists, Accessibility attribute values
// and batch reads. The system decodes them itself (lenient number rules,
// malformed answers), so a backend hands them over as they come and the
// simulated desktop can produce every malformed shape.
//
// Kinds: null, Boolean, signed and unsigned integer, floating point, text,
// list, map (text keys), Accessibility element, point, size, and an
// Accessibility error (a failed entry inside a batch read).

#include "CorvanePlatform/AXElement.hpp"
#include "CorvanePlatform/AXError.hpp"
#include "CorvanePlatform/Geometry.hpp"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace corvane {

class PlistValue;
using PlistList = std::vector<PlistValue>;
using PlistMap = std::map<std::string, PlistValue, std::less<>>;

// Whether a key (or an attribute name) is the given constant. Decoders test
// every key of large answers against their constants: the sizes are compared
// first, and the bytes with a compare the compiler expands in place for a
// constant's length, where the library's equality calls out for both.
inline bool isKey(std::string_view key, std::string_view constant) {
    return key.size() == constant.size() && __builtin_memcmp(key.data(), constant.data(), constant.size()) == 0;
}

struct PlistNull {
    friend bool operator==(const PlistNull&, const PlistNull&) = default;
};

class PlistValue {
public:
    // Lists and maps are shared and never change once made, so a copy of an
    // answer (a window list kept for a lagging server, a row handed to
    // several readers) costs a reference count, not a tree of allocations.
    using SharedList = std::shared_ptr<const PlistList>;
    using SharedMap = std::shared_ptr<const PlistMap>;
    using Storage = std::variant<PlistNull, bool, std::int64_t, std::uint64_t, double, std::string, SharedList, SharedMap, AXElement, Point,
                                 Size, AXError>;

    PlistValue() = default;
    PlistValue(PlistNull) {}
    PlistValue(bool value) : storage_(value) {}
    PlistValue(int value) : storage_(static_cast<std::int64_t>(value)) {}
    PlistValue(std::int64_t value) : storage_(value) {}
    PlistValue(std::uint64_t value) : storage_(value) {}
    PlistValue(std::uint32_t value) : storage_(static_cast<std::int64_t>(value)) {}
    PlistValue(double value) : storage_(value) {}
    PlistValue(const char* value) : storage_(std::string(value)) {}
    PlistValue(std::string value) : storage_(std::move(value)) {}
    PlistValue(std::string_view value) : storage_(std::string(value)) {}
    PlistValue(PlistList value) : storage_(std::make_shared<const PlistList>(std::move(value))) {}
    PlistValue(PlistMap value) : storage_(std::make_shared<const PlistMap>(std::move(value))) {}
    PlistValue(AXElement value) : storage_(value) {}
    PlistValue(Point value) : storage_(value) {}
    PlistValue(Size value) : storage_(value) {}
    PlistValue(AXError value) : storage_(value) {}

    static PlistValue list(std::initializer_list<PlistValue> items) { return PlistValue(PlistList(items)); }
    static PlistValue map(std::initializer_list<std::pair<const std::string, PlistValue>> entries) { return PlistValue(PlistMap(entries)); }


    bool isNull() const { return std::holds_alternative<PlistNull>(storage_); }
    template <class T>
    bool is() const {
        return get<T>() != nullptr;
    }
    // The value when it is of exactly this kind; nullptr otherwise.
    template <class T>
    const T* get() const {
        if constexpr (std::is_same_v<T, PlistList> || std::is_same_v<T, PlistMap>) {
            using Shared = std::shared_ptr<const T>;
            const auto* shared = std::get_if<Shared>(&storage_);
            if (shared == nullptr) return nullptr;
            // A value moved from still holds an empty one, as it did when
            // lists and maps were held in place.
            static const T empty;
            return *shared ? shared->get() : &empty;
        } else {
            return std::get_if<T>(&storage_);
        }
    }

    // Calls `visitor` with what the value holds: lists and maps as
    // `const PlistList&` and `const PlistMap&`, never as their shared handles.
    template <class Visitor>
    void visit(Visitor&& visitor) const {
        std::visit(
            [&](const auto& stored) {
                using Stored = std::decay_t<decltype(stored)>;
                if constexpr (std::is_same_v<Stored, SharedList>) {
                    visitor(*get<PlistList>());
                } else if constexpr (std::is_same_v<Stored, SharedMap>) {
                    visitor(*get<PlistMap>());
                } else {
                    visitor(stored);
                }
            },
            storage_);
    }

    std::optional<bool> boolValue() const;
    std::optional<std::string> stringValue() const;
    std::optional<AXElement> elementValue() const;
    std::optional<Point> pointValue() const;
    std::optional<Size> sizeValue() const;
    // An error entry of a batch read.
    std::optional<AXError> errorValue() const;
    const PlistList* listValue() const { return get<PlistList>(); }
    const PlistMap* mapValue() const { return get<PlistMap>(); }
    // The shared list itself, which identifies this answer among others:
    // nullptr when this is not a list (or is a list moved from).
    SharedList sharedList() const {
        const auto* shared = std::get_if<SharedList>(&storage_);
        return shared != nullptr ? *shared : nullptr;
    }
    // A map's entry, or nullptr when this is not a map or has no such key.
    const PlistValue* find(std::string_view key) const;

    bool isNumber() const { return is<std::int64_t>() || is<std::uint64_t>() || is<double>(); }

    // Lists and maps compare by their contents.
    friend bool operator==(const PlistValue& first, const PlistValue& second);

private:
    Storage storage_;
};

// A short readable form for test messages and logs.
std::string describe(const PlistValue& value);
std::ostream& operator<<(std::ostream& stream, const PlistValue& value);

}  // namespace corvane
