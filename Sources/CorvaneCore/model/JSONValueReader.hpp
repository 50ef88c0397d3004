#pragma once

// Reading and writing the JSON form of the system's value records. Reading
// is strict: a missing required key, a value of the wrong kind or a number
// that does not fit fails the whole record with an error that names the
// coding path of the bad value. Writing fails only for numbers that JSON
// cannot hold (not-a-number and infinities).

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/model/Date.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

using CodingPath = std::vector<std::string>;

// "process.launchDate", "layers.Index 1.name": the path as one text.
std::string codingPathText(const CodingPath& path);

class DecodingError : public std::runtime_error {
public:
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };

    DecodingError(Kind kind, CodingPath codingPath, std::string debugDescription);

    Kind kind() const { return kind_; }
    const CodingPath& codingPath() const { return codingPath_; }
    const std::string& debugDescription() const { return debugDescription_; }

private:
    Kind kind_;
    CodingPath codingPath_;
    std::string debugDescription_;
};

class EncodingError : public std::runtime_error {
public:
    explicit EncodingError(std::string debugDescription) : std::runtime_error(std::move(debugDescription)) {}
};

// A finite number as JSON; not-a-number and infinities throw EncodingError.
nlohmann::json jsonNumber(double value);
// Seconds since 2001-01-01 00:00:00 UTC.
nlohmann::json jsonDate(const Date& date);
nlohmann::json jsonUuid(const Uuid& uuid);

// A read-only view of one JSON value together with where it sits in the
// document, so that every failure names the path of the bad value.
class JSONValueReader {
public:
    explicit JSONValueReader(const nlohmann::json& value, CodingPath path = {});

    const nlohmann::json& json() const { return *value_; }
    const CodingPath& codingPath() const { return path_; }

    // A required member of an object: missing fails with keyNotFound, null
    // with valueNotFound.
    JSONValueReader field(std::string_view key) const;
    // An optional member: a missing key and null both read as absent.
    std::optional<JSONValueReader> optionalField(std::string_view key) const;
    // The elements of an array.
    std::vector<JSONValueReader> elements() const;

    bool boolean() const;
    double number() const;
    std::int64_t int64() const;
    std::int32_t int32() const;
    std::uint64_t uint64() const;
    std::string string() const;
    Uuid uuid() const;
    Date date() const;

    // An enumeration without values: the text of its case name.
    template <class Enum>
    Enum enumCase() const {
        const std::string text = string();
        if (auto value = caseNamed<Enum>(text)) return *value;
        fail(DecodingError::Kind::dataCorrupted, "Cannot initialize from invalid String value " + text);
    }

    // An enumeration with values: an object in which exactly one key names a
    // case (keys that name no case are ignored). Returns that key and a reader
    // of its value.
    std::pair<std::string, JSONValueReader> singleCase(std::initializer_list<std::string_view> caseNames) const;

    [[noreturn]] void fail(DecodingError::Kind kind, std::string description) const;

private:
    void requireObject() const;
    std::string kindName() const;

    const nlohmann::json* value_;
    CodingPath path_;
};

}  // namespace corvane
