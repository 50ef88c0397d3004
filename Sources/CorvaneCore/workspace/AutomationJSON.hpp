/*
 * Supplies the templates and rectangle functions with which the automation records write and read
 * their containers. Callers pass small converters for elements, keys and values, and the templates
 * handle only the container's shape. Each writer has a reader for the same shape, and the two must
 * change together. The readers rely on a failed check not returning, since the code after it uses
 * the value that was checked.
 */
#pragma once

// The JSON forms shared by the automation records: rectangles as
// [[x, y], [width, height]], maps keyed by integers as objects keyed by the
// decimal text, maps keyed by anything else as one flat array alternating key
// and value, and lists. Readers fail with the path of the bad value.

#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

// The origin at (10, 20) with size 300 by 400 takes the form [[10, 20], [300, 400]].
inline nlohmann::json jsonRect(const Rect& rect) {
    return nlohmann::json::array({nlohmann::json::array({jsonNumber(rect.minX()), jsonNumber(rect.minY())}),
                                  nlohmann::json::array({jsonNumber(rect.width()), jsonNumber(rect.height())})});
}

// The outer count is checked before the parts are opened, and each part's count before its numbers
// are read. A wrong inner count is reported on that part, so the path leads to the origin or the
// size and not just to the rectangle.
inline Rect readRect(const JSONValueReader& reader) {
    const auto parts = reader.elements();
    if (parts.size() != 2) reader.fail(DecodingError::Kind::dataCorrupted, "A rectangle needs an origin and a size.");
    const auto origin = parts[0].elements();
    const auto size = parts[1].elements();
    if (origin.size() != 2) parts[0].fail(DecodingError::Kind::dataCorrupted, "A point needs two numbers.");
    if (size.size() != 2) parts[1].fail(DecodingError::Kind::dataCorrupted, "A size needs two numbers.");
    return Rect(origin[0].number(), origin[1].number(), size[0].number(), size[1].number());
}

template <class Element, class Write>
nlohmann::json jsonArray(const std::vector<Element>& elements, Write write) {
    auto array = nlohmann::json::array();
    for (const auto& element : elements) array.push_back(write(element));
    return array;
}

template <class Element, class Read>
std::vector<Element> readArray(const JSONValueReader& reader, Read read) {
    std::vector<Element> elements;
    for (const auto& element : reader.elements()) elements.push_back(read(element));
    return elements;
}

// Elements come out in the set's order, so equal sets give equal arrays.
template <class Element, class Write>
nlohmann::json jsonSet(const std::set<Element>& elements, Write write) {
    auto array = nlohmann::json::array();
    for (const auto& element : elements) array.push_back(write(element));
    return array;
}

// Repeated elements in the array collapse into one without an error.
template <class Element, class Read>
std::set<Element> readSet(const JSONValueReader& reader, Read read) {
    std::set<Element> elements;
    for (const auto& element : reader.elements()) elements.insert(read(element));
    return elements;
}

// key 1, value 1, key 2, value 2, ...
template <class Key, class Value, class WriteKey, class WriteValue>
nlohmann::json jsonFlatPairs(const std::map<Key, Value>& map, WriteKey writeKey, WriteValue writeValue) {
    auto array = nlohmann::json::array();
    for (const auto& [key, value] : map) {
        array.push_back(writeKey(key));
        array.push_back(writeValue(value));
    }
    return array;
}

template <class Key, class Value, class ReadKey, class ReadValue>
std::map<Key, Value> readFlatPairs(const JSONValueReader& reader, ReadKey readKey, ReadValue readValue) {
    const auto elements = reader.elements();
    // An odd count would leave the last key without a value and make the loop below read past the
    // end: with 5 elements, index 4 would ask for element 5.
    if (elements.size() % 2 != 0) {
        reader.fail(DecodingError::Kind::dataCorrupted, "Expected an even number of elements alternating key and value.");
    }
    std::map<Key, Value> map;
    for (std::size_t index = 0; index < elements.size(); index += 2) {
        // When a key occurs twice, the later value replaces the earlier one.
        map.insert_or_assign(readKey(elements[index]), readValue(elements[index + 1]));
    }
    return map;
}

// JSON object names are strings, so the number is written as decimal text: key 12 becomes "12".
template <class Value, class WriteValue>
nlohmann::json jsonIntegerKeyed(const std::map<std::int64_t, Value>& map, WriteValue writeValue) {
    auto object = nlohmann::json::object();
    for (const auto& [key, value] : map) object[std::to_string(key)] = writeValue(value);
    return object;
}

template <class Value, class ReadValue>
std::map<std::int64_t, Value> readIntegerKeyed(const JSONValueReader& reader, ReadValue readValue) {
    // Checked first because the loop below walks the object's names as keys.
    if (!reader.json().is_object()) reader.fail(DecodingError::Kind::typeMismatch, "Expected an object keyed by integers.");
    std::map<std::int64_t, Value> map;
    for (const auto& [text, value] : reader.json().items()) {
        // The name is added to the path before the key is parsed, so that a bad key and a bad
        // value are both reported at their own entry.
        CodingPath path = reader.codingPath();
        path.push_back(text);
        const JSONValueReader valueReader(value, path);
        std::int64_t key = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), key);
        // The whole text must be one integer that fits 64 bits. For "12a" parsing stops at the
        // letter, so the end does not match; "+5" is refused because from_chars takes no plus
        // sign; a number too large sets the error.
        if (error != std::errc{} || end != text.data() + text.size() || text.empty()) {
            valueReader.fail(DecodingError::Kind::dataCorrupted, "Could not read the integer key " + text + ".");
        }
        // Different texts can give the same number, such as "07" and "7"; the entry visited last
        // is kept.
        map.insert_or_assign(key, readValue(valueReader));
    }
    return map;
}

}  // namespace corvane
