/*
 * Checks how a typed query is split into terms and how those terms rank a row by its title and
 * secondary text. A rank is a field, 0 for the title and 1 for the secondary text, followed by the
 * number of visible characters before the match, and a smaller rank is better. No rank at all
 * means that the row is dropped.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/palette/CommandPaletteSearchRanking.hpp"

namespace corvane {
namespace {

using Rank = CommandPaletteSearchRanking::Rank;

// Runs the query through the real splitter first, so the ranking cases cover both steps together.
std::optional<Rank> rankOf(std::string_view query, std::string_view title, std::string_view secondary = "") {
    return CommandPaletteSearchRanking::rank(CommandPaletteSearchRanking::terms(query), title, secondary);
}

TEST(CommandPaletteSearchRanking, QueriesSplitAtEveryKindOfWhiteSpaceAndKeepTheirCase) {
    EXPECT_EQ(CommandPaletteSearchRanking::terms("  Find\tWIN\u00A0dow\u2028x\n"), (std::vector<std::string>{"Find", "WIN", "dow", "x"}));
    // White space alone gives no terms, which the ranking below treats as matching everything.
    EXPECT_TRUE(CommandPaletteSearchRanking::terms(" \u3000 \n").empty());
}

TEST(CommandPaletteSearchRanking, RanksByFieldAndCharactersBeforeTheMatch) {
    struct Case {
        const char* name;
        const char* query;
        const char* title;
        const char* secondary;
        std::optional<Rank> expected;
    };
    // Every term must match somewhere, and the best match gives the rank: for "draft edit",
    // "draft" gives {1, 0}, "edit" gives {0, 0}, and the row gets {0, 0}. Positions count whole
    // visible characters, so the joined family, the space and the accented e put "x" at 3.
    const Case cases[] = {
        {"no terms match everything", "   ", "Anything", "", Rank{0, 0}},
        {"title start", "find", "Find Window", "", Rank{0, 0}},
        {"later in the title", "window", "Find Window", "", Rank{0, 5}},
        {"case and diacritics folded", "R\u00C9SUM\u00C9", "My Resume", "", Rank{0, 3}},
        {"folded text matches a plain query", "cafe", "Caf\u00E9 Notes", "", Rank{0, 0}},
        {"decomposed accent in the title", "cafe", "Le cafe\u0301", "", Rank{0, 3}},
        {"secondary text only", "draft", "Editor", "Desktop 2 \u00B7 Draft", Rank{1, 12}},
        {"best term wins", "draft edit", "Editor", "Draft", Rank{0, 0}},
        {"a term in neither text drops the row", "edit mail", "Editor", "Draft", std::nullopt},
        {"positions count what the user sees", "x", "\U0001F468\u200D\U0001F469\u200D\U0001F467 e\u0301x", "", Rank{0, 3}},
        {"a match must not start inside a character", "\U0001F1EA", "\U0001F1E9\U0001F1EA", "", std::nullopt},
        {"CR LF is one character", "b", "a\r\nb", "", Rank{0, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rankOf(c.query, c.title, c.secondary), c.expected) << c.name;
    }
}

TEST(CommandPaletteSearchRanking, OrdersByFieldThenPosition) {
    // The field outweighs any position: a match 40 characters into the title still beats one at
    // the very start of the secondary text.
    EXPECT_LT((Rank{0, 40}), (Rank{1, 0}));
    EXPECT_LT((Rank{0, 1}), (Rank{0, 2}));
}

}  // namespace
}  // namespace corvane
