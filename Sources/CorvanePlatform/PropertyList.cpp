/*
 * Reads, compares and prints loosely typed values without converting between kinds. The typed
 * readers and the map lookup answer with nothing when the kind differs, so callers decide how
 * lenient to be. Comparison and printing go down through nested lists and maps, calling themselves
 * for each entry they reach.
 */
#include "CorvanePlatform/PropertyList.hpp"

#include <sstream>

namespace corvane {

// Exact kind only: an integer 1 is not read as true but gives nullopt.
std::optional<bool> PlistValue::boolValue() const {
    if (const auto* value = get<bool>()) return *value;
    return std::nullopt;
}

std::optional<std::string> PlistValue::stringValue() const {
    if (const auto* value = get<std::string>()) return *value;
    return std::nullopt;
}

std::optional<AXElement> PlistValue::elementValue() const {
    if (const auto* value = get<AXElement>()) return *value;
    return std::nullopt;
}

std::optional<Point> PlistValue::pointValue() const {
    if (const auto* value = get<Point>()) return *value;
    return std::nullopt;
}

std::optional<Size> PlistValue::sizeValue() const {
    if (const auto* value = get<Size>()) return *value;
    return std::nullopt;
}

std::optional<AXError> PlistValue::errorValue() const {
    if (const auto* value = get<AXError>()) return *value;
    return std::nullopt;
}

// A key stored with a null value gives a pointer to that value, not nullptr. The pointer leads
// into the shared map, so it holds only while some value still shares that map.
const PlistValue* PlistValue::find(std::string_view key) const {
    const auto* entries = mapValue();
    if (entries == nullptr) return nullptr;
    auto found = entries->find(key);
    return found == entries->end() ? nullptr : &found->second;
}

bool operator==(const PlistValue& first, const PlistValue& second) {
    // Kinds must match first, so a signed 1 and an unsigned 1 are unequal.
    if (first.storage_.index() != second.storage_.index()) return false;
    // Comparing the storage directly would compare the shared pointers, not the contents. The same
    // list on both sides is equal without a walk, even if it holds a NaN, which a walk would find
    // unequal to itself.
    if (const auto* list = first.get<PlistList>()) return list == second.get<PlistList>() || *list == *second.get<PlistList>();
    if (const auto* map = first.get<PlistMap>()) return map == second.get<PlistMap>() || *map == *second.get<PlistMap>();
    return first.storage_ == second.storage_;
}

namespace {

// Nested values are visited with this same object, so all of them write into one stream in order.
struct Describer {
    std::ostringstream& out;

    void operator()(const PlistNull&) const { out << "null"; }
    void operator()(bool value) const { out << (value ? "true" : "false"); }
    void operator()(std::int64_t value) const { out << value; }
    void operator()(std::uint64_t value) const { out << value << "u"; }
    // The suffix tells kinds apart: 5 signed prints 5, unsigned 5u, and floating point 5d. The
    // stream's default six digits apply, so 1234567.0 prints as 1.23457e+06d.
    void operator()(double value) const { out << value << "d"; }
    // Quotes inside the text are not escaped, so the result is for reading, not parsing.
    void operator()(const std::string& value) const { out << '"' << value << '"'; }
    void operator()(const PlistList& items) const {
        out << '[';
        for (std::size_t index = 0; index < items.size(); ++index) {
            if (index > 0) out << ", ";
            items[index].visit(*this);
        }
        out << ']';
    }
    void operator()(const PlistMap& entries) const {
        out << '{';
        bool first = true;
        for (const auto& [key, value] : entries) {
            if (!first) out << ", ";
            first = false;
            out << '"' << key << "\": ";
            value.visit(*this);
        }
        out << '}';
    }
    void operator()(const AXElement& element) const { out << element.debugDescription(); }
    void operator()(const Point& point) const { out << "point(" << point.x << ", " << point.y << ')'; }
    void operator()(const Size& size) const { out << "size(" << size.width << ", " << size.height << ')'; }
    void operator()(AXError error) const { out << "axError(" << name(error) << ')'; }
};

}  // namespace

std::string describe(const PlistValue& value) {
    std::ostringstream out;
    value.visit(Describer{out});
    return out.str();
}

// Built in a stream of its own first, so a precision or base set on the caller's stream does not
// change the numbers.
std::ostream& operator<<(std::ostream& stream, const PlistValue& value) { return stream << describe(value); }

}  // namespace corvane
