#pragma once

// How the palette filters and orders its rows as the user types: the query
// splits into terms at white space, and a row matches when every term
// occurs in its title or in its search text, ignoring letter case and
// diacritics in the process's locale. A row ranks by its best term: a match
// in the title before one in the search text, then the nearer the start
// (counted in characters as the user sees them), the better.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class CommandPaletteSearchRanking {
public:
    CommandPaletteSearchRanking() = delete;

    struct Rank {
        // 0: the best match is in the title; 1: in the search text.
        std::int64_t field = 0;
        // Characters before the match's start.
        std::int64_t position = 0;
        friend auto operator<=>(const Rank&, const Rank&) = default;
    };

    // The query's pieces between white space and line breaks, letter case kept.
    static std::vector<std::string> terms(std::string_view query);
    // None when some term occurs in neither text; every row ranks (0, 0)
    // without terms.
    static std::optional<Rank> rank(const std::vector<std::string>& terms, std::string_view primary, std::string_view secondary);

    // The terms folded once, to rank many rows against the same query.
    class Matcher {
    public:
        explicit Matcher(const std::vector<std::string>& terms);
        bool hasTerms() const { return !foldedTerms_.empty(); }
        std::optional<Rank> rank(std::string_view primary, std::string_view secondary) const;

    private:
        std::vector<std::string> foldedTerms_;
    };
};

}  // namespace corvane
