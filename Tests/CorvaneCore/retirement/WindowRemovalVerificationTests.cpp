/*
 * Drives the window removal check through scripted answers and a hand-moved clock, so its retries
 * and its time limit are tested without real waiting. A candidate whose element reads as invalid
 * is looked up in the server's window list. It is confirmed when a non-empty list lacks it or when
 * its backing is reported detached. Undecided candidates are read again after a short wait, for at
 * most four passes and within 0.75 s of the start. The probes count reads and record waits, so the
 * tests can check the work done as well as the result.
 */
#include "CorvaneCore/retirement/WindowRemovalVerification.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using WindowIDs = WindowRemovalVerification::WindowIDs;

// Uses the window number as the element's object ID too. The role probe sees just the element, and
// this lets it find the answers scripted for that window.
ObservedWindowRemovalCandidate candidate(std::int64_t number) {
    return {AXElement::uiObject(700, static_cast<std::uint64_t>(number)), {{700, Date::fromSecondsSince1970(1000)}, number}};
}

// Scripted probes over a virtual clock that only waits move (unless a role
// read is set to take time). Each answer list repeats its last entry.
struct ScriptedRemovalProbes {
    // Seconds. Starting at 10 instead of 0 makes the deadline an absolute 10.75, so a bare
    // duration of 0.75 passed by mistake would fail the check in the detached probe.
    double clock = 10;
    double roleReadCost = 0;
    // Keyed by window number. Every candidate a test passes needs a non-empty entry, or at()
    // throws on the first role read.
    std::map<std::int64_t, std::deque<AXError>> roles;
    std::deque<std::optional<WindowIDs>> lists{WindowIDs{1, 2, 3}};
    std::deque<bool> detached{false};
    int roleReads = 0;
    int listReads = 0;
    std::vector<double> waits;

    // Takes the front answer but leaves the last one in place, so {false, true} gives false, true,
    // true and so on. The deque must not be empty, because front() is read unconditionally.
    template <class T>
    static T next(std::deque<T>& answers) {
        T answer = answers.front();
        if (answers.size() > 1) answers.pop_front();
        return answer;
    }

    WindowRemovalVerification verification() {
        return WindowRemovalVerification({
            .readRole =
                [this](const AXElement& element) {
                    ++roleReads;
                    clock += roleReadCost;
                    return next(roles.at(static_cast<std::int64_t>(element.objectID())));
                },
            .captureIDs =
                [this] {
                    ++listReads;
                    return next(lists);
                },
            .confirmDetachedBacking =
                [this](const ObservedWindowRemovalCandidate&, double deadline) {
                    // The start of 10 plus the 0.75 s budget. The deadline has to stay the same in
                    // later passes, although the clock has moved by then.
                    EXPECT_DOUBLE_EQ(deadline, 10.75);
                    return next(detached);
                },
            .wait =
                [this](double seconds) {
                    waits.push_back(seconds);
                    clock += seconds;
                },
            .now = [this] { return clock; },
        });
    }

    // Returns the confirmed window numbers in ascending order, so the tests do not depend on the
    // order in which the verification reports them.
    std::vector<std::int64_t> confirm(const std::vector<std::int64_t>& numbers) {
        std::vector<ObservedWindowRemovalCandidate> candidates;
        for (const auto number : numbers) candidates.push_back(candidate(number));
        std::vector<std::int64_t> confirmed;
        for (const auto& identity : verification().confirm(candidates)) confirmed.push_back(identity.windowID);
        std::sort(confirmed.begin(), confirmed.end());
        return confirmed;
    }
};

TEST(WindowRemovalVerification, ConfirmsOnlyInvalidElementsThatTheServerNoLongerListsOrKeepsDetached) {
    struct Case {
        const char* name;
        std::deque<AXError> roles;
        std::deque<std::optional<WindowIDs>> lists;
        std::deque<bool> detached;
        std::int64_t number;
        bool confirmed;
        int passes;  // role reads of the one candidate
    };
    const auto invalid = AXError::invalidUIElement;
    // Trace of the listed-then-detached case: pass one reads invalid, finds 5 in the list and gets
    // false for the backing, so it waits 0.025 s. Pass two gets true and confirms, which makes two
    // role reads and one wait. Cases that stay undecided stop after four reads.
    const std::vector<Case> cases{
        {"an element that answers is dropped at once", {AXError::success}, {WindowIDs{1}}, {false}, 5, false, 1},
        {"any other error also ends the doubt", {AXError::attributeUnsupported}, {WindowIDs{1}}, {false}, 5, false, 1},
        {"invalid and absent from a non-empty list: confirmed in the first pass", {invalid}, {WindowIDs{1, 2}}, {false}, 5, true, 1},
        {"invalid but listed: confirmed once the backing is detached", {invalid}, {WindowIDs{5}}, {false, true}, 5, true, 2},
        {"invalid but listed and never detached: left unconfirmed", {invalid}, {WindowIDs{5}}, {false}, 5, false, 4},
        {"busy throughout: retried to the fourth pass", {AXError::cannotComplete}, {WindowIDs{1}}, {false}, 5, false, 4},
        {"busy, then invalid and absent", {AXError::cannotComplete, invalid}, {WindowIDs{1}}, {false}, 5, true, 2},
        {"no window list never confirms", {invalid}, {std::nullopt}, {false}, 5, false, 4},
        {"an empty window list never confirms", {invalid}, {WindowIDs{}}, {false}, 5, false, 4},
        {"an empty list, then a good one", {invalid}, {WindowIDs{}, WindowIDs{1}}, {false}, 5, true, 2},
        {"window number 0 is never confirmed by absence", {invalid}, {WindowIDs{1}}, {false}, 0, false, 4},
    };
    for (const auto& c : cases) {
        // Fresh probes for each case, because the answer lists are consumed and the counters and
        // clock carry on.
        ScriptedRemovalProbes probes;
        probes.roles[c.number] = c.roles;
        probes.lists = c.lists;
        probes.detached = c.detached;
        const auto confirmed = probes.confirm({c.number});
        EXPECT_EQ(confirmed, c.confirmed ? std::vector<std::int64_t>{c.number} : std::vector<std::int64_t>{}) << c.name;
        EXPECT_EQ(probes.roleReads, c.passes) << c.name;
        // Waits fall between passes and not after the last one: four passes give three waits,
        // leaving the clock at about 10.075. A candidate settled in the first pass causes no wait.
        EXPECT_EQ(probes.waits, std::vector<double>(c.passes - 1, 0.025)) << c.name;
        EXPECT_LE(probes.clock, 10.75) << c.name;
    }
}

TEST(WindowRemovalVerification, ReadsTheListOncePerPassAndOnlyWhenAnElementIsInvalid) {
    ScriptedRemovalProbes probes;
    probes.roles[4] = {AXError::invalidUIElement};
    probes.roles[5] = {AXError::invalidUIElement};
    probes.roles[6] = {AXError::cannotComplete, AXError::success};
    // Window 4 is missing from this list and is confirmed in the first pass, while 5 is listed and
    // its backing stays attached, so it alone keeps the later passes going.
    probes.lists = {WindowIDs{5, 9}};
    EXPECT_EQ(probes.confirm({4, 5, 6}), (std::vector<std::int64_t>{4}));
    // Pass 0 reads the list for 4 and 5; the later passes find 6 alive and
    // read it again for 5, which stays listed.
    EXPECT_EQ(probes.listReads, 4);

    // A busy element says nothing about whether its window is gone, so the list is not worth
    // reading for it, even over four passes.
    ScriptedRemovalProbes busy;
    busy.roles[7] = {AXError::cannotComplete};
    EXPECT_TRUE(busy.confirm({7}).empty());
    EXPECT_EQ(busy.listReads, 0);
}

TEST(WindowRemovalVerification, NothingIsReadForNoCandidatesAndNothingAfterTheDeadline) {
    ScriptedRemovalProbes none;
    EXPECT_TRUE(none.confirm({}).empty());
    EXPECT_EQ(none.roleReads + none.listReads, 0);

    // Each role read takes 0.4 s: the third candidate is never looked at,
    // and no second pass starts after 0.75 s.
    ScriptedRemovalProbes slow;
    // The clock goes 10, 10.4, 10.8. The second read starts before 10.75 and is allowed to finish
    // late; the deadline is then past, so neither the third read nor a wait follows.
    slow.roleReadCost = 0.4;
    for (const std::int64_t number : {1, 2, 3}) slow.roles[number] = {AXError::cannotComplete};
    EXPECT_TRUE(slow.confirm({1, 2, 3}).empty());
    EXPECT_EQ(slow.roleReads, 2);
    EXPECT_TRUE(slow.waits.empty());
}

}  // namespace
}  // namespace corvane
