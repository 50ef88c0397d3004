#pragma once

// The user-defaults file format: one JSON object, key to value. Booleans,
// integers, doubles, strings, arrays and objects are themselves; data is an
// object {"$data": "<base64>"}. So that no dictionary can be mistaken for
// data, a dictionary key that starts with "$" is written with one more "$".

#include "CorvanePlatform/Storage.hpp"

#include <nlohmann/json_fwd.hpp>

#include <stdexcept>

namespace corvane {

class UserDefaultsDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

nlohmann::json encodeUserDefaults(const DefaultsDictionary& values);
// Throws UserDefaultsDecodingError for anything this format does not write.
DefaultsDictionary decodeUserDefaults(const nlohmann::json& document);

std::string encodeBase64(const DefaultsData& data);
// Absent for text that is not canonical padded base64.
std::optional<DefaultsData> decodeBase64(std::string_view text);

}  // namespace corvane
