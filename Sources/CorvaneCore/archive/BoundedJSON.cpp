/*
 * Parses JSON bytes with a callback that sees each object or array open, so that nesting past the
 * limit ends the parse there with an exception.
 */
#include "CorvaneCore/archive/BoundedJSON.hpp"

#include <string>

namespace corvane {

nlohmann::json parseBoundedJSON(const Bytes& bytes, std::size_t maximumDepth) {
    const nlohmann::json::parser_callback_t limitDepth = [maximumDepth](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        // `depth` counts the containers already open, 0 for the outermost: with a maximum of 2,
        // [[1]] passes and the third bracket of [[[1]]] throws.
        if ((event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start) &&
            static_cast<std::size_t>(depth) >= maximumDepth) {
            throw nlohmann::json::parse_error::create(
                101, 0, "syntax error: nesting deeper than " + std::to_string(maximumDepth) + " levels", static_cast<const nlohmann::json*>(nullptr));
        }
        return true;
    };
    return nlohmann::json::parse(bytes.begin(), bytes.end(), limitDepth);
}

}  // namespace corvane
