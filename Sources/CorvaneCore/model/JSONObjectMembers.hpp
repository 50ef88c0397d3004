#pragma once

// The members of a JSON object read as a map of records (a settings file's
// map keyed by Desktop), each with its coding path, so a bad value names
// the key it sits under.

#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/model/JSONValueReader.hpp"

namespace corvane {

std::vector<std::pair<std::string, JSONValueReader>> objectMembers(const JSONValueReader& reader);

}  // namespace corvane
