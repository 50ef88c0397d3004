#include "CorvanePlatform/BoundedJSON.hpp"

#include <algorithm>
#include <string>

namespace corvane {

namespace {

// The deepest nesting of objects and arrays in the text, brackets inside
// strings not counted. A parser callback could check the depth while it
// reads, but the parser then scans every finished object's parent once
// more, which makes a wide object (thousands of layout hot keys in an
// archive) take quadratic time.
std::size_t boundedJSONNestingDepth(const Bytes& bytes) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const auto byte : bytes) {
        const char character = static_cast<char>(byte);
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (character == '\\') {
                escaped = true;
            } else if (character == '"') {
                inString = false;
            }
            continue;
        }
        if (character == '"') {
            inString = true;
        } else if (character == '{' || character == '[') {
            deepest = std::max(deepest, ++depth);
        } else if ((character == '}' || character == ']') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

nlohmann::json parseBoundedJSON(const Bytes& bytes, std::size_t maximumDepth) {
    if (boundedJSONNestingDepth(bytes) > maximumDepth) {
        throw nlohmann::json::parse_error::create(101, 0, "syntax error: nesting deeper than " + std::to_string(maximumDepth) + " levels",
                                                  static_cast<const nlohmann::json*>(nullptr));
    }
    return nlohmann::json::parse(bytes.begin(), bytes.end());
}

}  // namespace corvane
