/*
 * Splits a JSON object into keys and readers that point into the parsed document, which must
 * outlive them.
 */
#include "CorvaneCore/model/JSONObjectMembers.hpp"

#include <nlohmann/json.hpp>

namespace corvane {

std::vector<std::pair<std::string, JSONValueReader>> objectMembers(const JSONValueReader& reader) {
    if (!reader.json().is_object()) {
        reader.fail(DecodingError::Kind::typeMismatch, std::string("Expected an object but found ") +
                                                           (reader.json().is_null() ? "null" : reader.json().type_name()) + " instead.");
    }
    std::vector<std::pair<std::string, JSONValueReader>> members;
    for (const auto& [key, value] : reader.json().items()) {
        // Each member extends its own copy of the path, so siblings don't pile up. Null members
        // are listed too.
        CodingPath path = reader.codingPath();
        path.push_back(key);
        members.emplace_back(key, JSONValueReader(value, std::move(path)));
    }
    return members;
}

}  // namespace corvane
