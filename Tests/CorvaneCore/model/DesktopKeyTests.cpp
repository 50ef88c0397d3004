/*
 * Checks how a Desktop key is rewritten to its canonical form and how a map with such keys is
 * collapsed when several of them rewrite to one. The canonical form replaces the display part with
 * "any", so one Space has one key whichever display it was seen on. Both tests feed the result
 * back in, because canonicalising must settle after one pass.
 */
#include "CorvaneCore/model/DesktopKey.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace corvane {
namespace {

// Just the second row changes. A numeric Space id, an empty display, an empty UUID, a third part,
// a missing Space part and plain text all come back as given.
TEST(DesktopKeyTest, OnlyDisplaySpecificUUIDKeysAreRewritten) {
    const struct {
        const char* key;
        const char* canonical;
    } cases[] = {
        {"display:any|space-uuid:U1", "display:any|space-uuid:U1"},
        {"display:37D8832A|space-uuid:U1", "display:any|space-uuid:U1"},
        {"display:37D8832A|space-id:5", "display:37D8832A|space-id:5"},
        {"display:|space-uuid:U1", "display:|space-uuid:U1"},
        {"display:37D8832A|space-uuid:", "display:37D8832A|space-uuid:"},
        {"display:37D8832A|space-uuid:U1|extra", "display:37D8832A|space-uuid:U1|extra"},
        {"display:37D8832A", "display:37D8832A"},
        {"42", "42"},
        {"", ""},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(DesktopKey::canonicalKey(row.key), row.canonical) << row.key;
        EXPECT_EQ(DesktopKey::canonicalKey(DesktopKey::canonicalKey(row.key)), row.canonical) << row.key;
    }
}

TEST(DesktopKeyTest, CollapsedKeysKeepOneValuePerSpace) {
    using Map = std::map<std::string, std::string>;
    const DesktopKey::Preference<std::string> always = [](const std::string&, const std::string&) { return true; };
    // The comparison is strict, so a tie keeps the stored value. With "a" stored and "bbb" as
    // candidate, 3 > 1 replaces it.
    const DesktopKey::Preference<std::string> longer = [](const std::string& candidate, const std::string& stored) {
        return candidate.size() > stored.size();
    };
    const struct {
        const char* name;
        Map entries;
        // An empty function means no preference: the first key in map order then keeps its value,
        // whatever order the row lists them in. Uppercase sorts before lowercase, so "display:A"
        // comes before "display:any" and "display:z" after it, which lets the two canonical-key
        // rows cover both directions.
        DesktopKey::Preference<std::string> preferring;
        Map expected;
    } cases[] = {
        {"an empty map", {}, {}, {}},
        {"the first-sorted display key wins without a preference",
         {{"display:B|space-uuid:U", "second"}, {"display:A|space-uuid:U", "first"}},
         {},
         {{"display:any|space-uuid:U", "first"}}},
        {"a preferred later key replaces the first",
         {{"display:A|space-uuid:U", "a"}, {"display:B|space-uuid:U", "bbb"}},
         longer,
         {{"display:any|space-uuid:U", "bbb"}}},
        {"the canonical key wins over an earlier display key whatever the preference",
         {{"display:A|space-uuid:U", "display"}, {"display:any|space-uuid:U", "canonical"}},
         always,
         {{"display:any|space-uuid:U", "canonical"}}},
        {"the canonical key wins over a later display key whatever the preference",
         {{"display:any|space-uuid:U", "canonical"}, {"display:z|space-uuid:U", "display"}},
         always,
         {{"display:any|space-uuid:U", "canonical"}}},
        {"other keys and other Spaces stay apart",
         {{"display:A|space-uuid:U", "u"}, {"display:A|space-uuid:V", "v"}, {"display:A|space-id:7", "n"}},
         always,
         {{"display:any|space-uuid:U", "u"}, {"display:any|space-uuid:V", "v"}, {"display:A|space-id:7", "n"}}},
    };
    for (const auto& row : cases) {
        const Map once = DesktopKey::canonicalized(row.entries, row.preferring);
        EXPECT_EQ(once, row.expected) << row.name;
        EXPECT_EQ(DesktopKey::canonicalized(once, row.preferring), once) << row.name << " (canonicalised twice)";
    }
}

}  // namespace
}  // namespace corvane
