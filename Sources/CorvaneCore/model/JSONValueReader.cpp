/*
 * Checks the kind of a JSON value before converting it and reports a mismatch as a DecodingError
 * with the path walked so far. Callers descend through field, optionalField, elements and
 * singleCase, each of which hands back readers with an extended copy of the path. A reader only
 * points into the parsed document, so the document must outlive it. Integers pass through
 * readInteger and exactInteger, which refuse a number rather than round or wrap it.
 */
#include "CorvaneCore/model/JSONValueReader.hpp"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace corvane {
namespace {

// Integral doubles are accepted where an integer is expected, as long as the
// value is exactly representable; 1.5 or 1e300 are not integers.
template <class Integer>
std::optional<Integer> exactInteger(const nlohmann::json& value) {
    // Must come before the next test, because the library's is_number_integer is also true for
    // unsigned values. 9223372036854775808 is refused for a signed 64-bit target here instead of
    // wrapping to a negative number.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<Integer>::max())) return std::nullopt;
        return static_cast<Integer>(unsignedValue);
    }
    if (value.is_number_integer()) {
        const auto signedValue = value.get<std::int64_t>();
        // The upper bound is tested only for narrower targets, as a 64-bit one holds every value
        // read here. For a 32-bit target, -2147483649 is refused.
        if (std::numeric_limits<Integer>::is_signed) {
            if (signedValue < static_cast<std::int64_t>(std::numeric_limits<Integer>::min()) ||
                (sizeof(Integer) < sizeof(std::int64_t) && signedValue > static_cast<std::int64_t>(std::numeric_limits<Integer>::max()))) {
                return std::nullopt;
            }
        } else if (signedValue < 0) {
            return std::nullopt;
        }
        return static_cast<Integer>(signedValue);
    }
    const double number = value.get<double>();
    if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
    // The upper bound 2^63 or 2^64 is exact as a double and lies just past the range.
    const double upperBound = std::ldexp(1.0, std::numeric_limits<Integer>::digits);
    const double lowerBound = std::numeric_limits<Integer>::is_signed ? -upperBound : 0.0;
    // The range check precedes the cast because converting an out-of-range double is undefined.
    // For a 32-bit target digits is 31, so -2147483648.0 passes and 2147483648.0 does not.
    if (number < lowerBound || number >= upperBound) return std::nullopt;
    return static_cast<Integer>(number);
}

}  // namespace

std::string codingPathText(const CodingPath& path) {
    std::string text;
    for (const auto& component : path) {
        if (!text.empty()) text += '.';
        text += component;
    }
    return text;
}

// The base class is initialized first and copies the description before the last member moves it
// away, so what() and debugDescription() carry the same text.
DecodingError::DecodingError(Kind kind, CodingPath codingPath, std::string debugDescription)
    : std::runtime_error(debugDescription), kind_(kind), codingPath_(std::move(codingPath)), debugDescription_(std::move(debugDescription)) {}

nlohmann::json jsonUuid(const Uuid& uuid) { return uuid.uuidString(); }

nlohmann::json jsonNumber(double value) {
    // The library would write a non-finite number as null, which field would later refuse as a
    // missing value.
    if (!std::isfinite(value)) throw EncodingError("Unable to encode a non-finite number directly in JSON.");
    return value;
}

nlohmann::json jsonDate(const Date& date) { return jsonNumber(date.secondsSinceReferenceDate); }

JSONValueReader::JSONValueReader(const nlohmann::json& value, CodingPath path) : value_(&value), path_(std::move(path)) {}

void JSONValueReader::fail(DecodingError::Kind kind, std::string description) const {
    throw DecodingError(kind, path_, std::move(description));
}

std::string JSONValueReader::kindName() const { return value_->is_null() ? "null" : value_->type_name(); }

void JSONValueReader::requireObject() const {
    if (!value_->is_object()) fail(DecodingError::Kind::typeMismatch, "Expected an object but found " + kindName() + " instead.");
}

JSONValueReader JSONValueReader::field(std::string_view key) const {
    requireObject();
    const auto found = value_->find(key);
    CodingPath path = path_;
    path.emplace_back(key);
    if (found == value_->end()) {
        // A missing key is reported at the object that lacks it, a null at the member itself: for
        // name in the second layer, layers.Index 1 against layers.Index 1.name.
        throw DecodingError(DecodingError::Kind::keyNotFound, path_, "No value associated with key \"" + std::string(key) + "\".");
    }
    if (found->is_null()) throw DecodingError(DecodingError::Kind::valueNotFound, path, "Expected a value but found null instead.");
    return JSONValueReader(*found, std::move(path));
}

// Only absence is forgiven. A parent that is not an object still fails, and a value of the wrong
// kind fails once it is read.
std::optional<JSONValueReader> JSONValueReader::optionalField(std::string_view key) const {
    requireObject();
    const auto found = value_->find(key);
    if (found == value_->end() || found->is_null()) return std::nullopt;
    CodingPath path = path_;
    path.emplace_back(key);
    return JSONValueReader(*found, std::move(path));
}

std::vector<JSONValueReader> JSONValueReader::elements() const {
    if (!value_->is_array()) fail(DecodingError::Kind::typeMismatch, "Expected an array but found " + kindName() + " instead.");
    std::vector<JSONValueReader> result;
    result.reserve(value_->size());
    for (std::size_t index = 0; index < value_->size(); ++index) {
        CodingPath path = path_;
        // Indexes count from zero, so the second element is Index 1. Null elements are kept and
        // fail only when read as a type.
        path.push_back("Index " + std::to_string(index));
        result.emplace_back((*value_)[index], std::move(path));
    }
    return result;
}

bool JSONValueReader::boolean() const {
    if (!value_->is_boolean()) fail(DecodingError::Kind::typeMismatch, "Expected a boolean but found " + kindName() + " instead.");
    return value_->get<bool>();
}

// Integers are accepted too, but one beyond 2^53 may be rounded to the nearest double.
double JSONValueReader::number() const {
    if (!value_->is_number()) fail(DecodingError::Kind::typeMismatch, "Expected a number but found " + kindName() + " instead.");
    return value_->get<double>();
}

namespace {
// Separates two failures: a value that is no number is a typeMismatch, while a number that is
// fractional or out of range is dataCorrupted. No return follows the last call because fail never
// returns.
template <class Integer>
Integer readInteger(const JSONValueReader& reader, const char* typeName) {
    const auto& value = reader.json();
    if (!value.is_number()) {
        reader.fail(DecodingError::Kind::typeMismatch,
                    std::string("Expected ") + typeName + " but found " + (value.is_null() ? "null" : value.type_name()) + " instead.");
    }
    if (auto integer = exactInteger<Integer>(value)) return *integer;
    reader.fail(DecodingError::Kind::dataCorrupted, "Parsed JSON number <" + value.dump() + "> does not fit in " + typeName + ".");
}
}  // namespace

std::int64_t JSONValueReader::int64() const { return readInteger<std::int64_t>(*this, "Int"); }
std::int32_t JSONValueReader::int32() const { return readInteger<std::int32_t>(*this, "Int32"); }
std::uint64_t JSONValueReader::uint64() const { return readInteger<std::uint64_t>(*this, "UInt64"); }

std::string JSONValueReader::string() const {
    if (!value_->is_string()) fail(DecodingError::Kind::typeMismatch, "Expected a string but found " + kindName() + " instead.");
    return value_->get<std::string>();
}

// Text that is no UUID gives dataCorrupted; a value that is not text has already failed in
// string() as a typeMismatch.
Uuid JSONValueReader::uuid() const {
    const std::string text = string();
    if (auto uuid = Uuid::fromString(text)) return *uuid;
    fail(DecodingError::Kind::dataCorrupted, "Attempted to decode UUID from invalid UUID string.");
}

Date JSONValueReader::date() const { return Date::fromSecondsSinceReferenceDate(number()); }

std::pair<std::string, JSONValueReader> JSONValueReader::singleCase(std::initializer_list<std::string_view> caseNames) const {
    requireObject();
    std::optional<std::string> chosen;
    int matches = 0;
    // Counts listed names, not the object's keys. With left and right listed, an object holding
    // left and note gives one match and passes; left and right together give two and fail, as does
    // none. The names must be distinct, since a repeated one would count twice.
    for (const auto& name : caseNames) {
        if (value_->contains(name)) {
            ++matches;
            chosen = std::string(name);
        }
    }
    if (matches != 1) fail(DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one.");
    // Exactly one match guarantees that chosen is set. Going through field makes a null value fail
    // with valueNotFound.
    return {*chosen, field(*chosen)};
}

}  // namespace corvane
