#pragma once

// A text cut at every separator, empty pieces kept: "1..2" cut at '.' has
// three pieces, one of them empty, and joining the pieces with the
// separator gives the text back.

#include <cstddef>
#include <string_view>
#include <vector>

namespace corvane {

inline std::vector<std::string_view> textPieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t found = text.find(separator); found != std::string_view::npos; found = text.find(separator, start)) {
        pieces.push_back(text.substr(start, found - start));
        start = found + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace corvane
