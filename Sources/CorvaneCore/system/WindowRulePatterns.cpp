/*
 * Compiles rule titles with ICU and caches each outcome, whether expression or failure, under the
 * stored title and its case flag. A request first looks under the lock, compiles outside it on a
 * miss, then takes the lock again to store. Results hold the expression by shared pointer, so a
 * caller can go on matching after the cache has been emptied.
 */
#include "CorvaneCore/system/WindowRulePatterns.hpp"

#include "CorvaneCore/model/UserText.hpp"

#include <unicode/regex.h>
#include <unicode/utypes.h>

#include <functional>
#include <optional>

namespace corvane {
namespace {

class IcuTitleExpression final : public WindowRuleTitleExpression {
public:
    explicit IcuTitleExpression(std::unique_ptr<icu::RegexPattern> pattern) : pattern_(std::move(pattern)) {}

    bool matchesWhole(std::string_view title) const override {
        // Kept as a named local because the ICU matcher refers to this string without copying it,
        // so it must outlive the matcher.
        const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(title.data(), static_cast<std::int32_t>(title.size())));
        UErrorCode status = U_ZERO_ERROR;
        // A matcher per call: the compiled pattern is shared between threads, matchers are not.
        std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(text, status));
        if (U_FAILURE(status) || !matcher) return false;
        // ICU counts its time limit in steps of the match engine, not in clock time.
        matcher->setTimeLimit(kMatchStepLimit, status);
        // ICU calls do nothing once the status holds a failure, so the single check below covers
        // both limits.
        matcher->setStackLimit(kStackLimitBytes, status);
        if (U_FAILURE(status)) return false;
        const bool matched = matcher->matches(status);
        // Running into either limit is reported through the status, so the result counts only when
        // the status is a success.
        return U_SUCCESS(status) && matched;
    }

private:
    std::unique_ptr<icu::RegexPattern> pattern_;
};

WindowRulePatterns::CompiledPattern compileTitlePattern(std::string_view pattern, bool matchCase) {
    const std::string normalized = normalizedNFC(pattern);
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(normalized.data(), static_cast<std::int32_t>(normalized.size())));
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    const std::uint32_t flags = matchCase ? 0 : UREGEX_CASE_INSENSITIVE;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(source, flags, parseError, status));
    // The reported offset refers to the normalized expression, which can differ in length from the
    // title as stored.
    if (U_FAILURE(status) || !compiled) {
        return WindowRulePatterns::Failure{std::string(u_errorName(status)) + " at offset " + std::to_string(parseError.offset)};
    }
    return std::make_shared<IcuTitleExpression>(std::move(compiled));
}

}  // namespace

std::size_t WindowRulePatterns::KeyHash::operator()(const Key& key) const noexcept {
    // Doubling frees the lowest bit for the case flag, so the two variants of one title get
    // different hashes: a string hash of 21 gives 42 without matchCase and 43 with it. Unsigned
    // overflow merely wraps, and key equality still decides.
    return std::hash<std::string>{}(key.pattern) * 2 + (key.matchCase ? 1 : 0);
}

WindowRulePatterns& WindowRulePatterns::shared() {
    static WindowRulePatterns patterns;
    return patterns;
}

WindowRulePatterns::CompiledPattern WindowRulePatterns::compiled(std::string_view pattern, bool matchCase) {
    Key key{std::string(pattern), matchCase};
    // The optional separates a miss from a cached failure, which is a hit and is returned as it
    // is.
    const auto cached = entries_.withLock([&](const Map& entries) -> std::optional<CompiledPattern> {
        const auto found = entries.find(key);
        if (found == entries.end()) return std::nullopt;
        return found->second;
    });
    if (cached) return *cached;

    // Compiled without the lock: two threads may compile the same title at
    // once, and the later result stays.
    CompiledPattern result = compileTitlePattern(pattern, matchCase);
    entries_.withLock([&](Map& entries) {
        // Tested before the insert, so the map never exceeds kCapacity: with 2048 entries held,
        // the next store empties it and leaves one, even if that key was already present.
        if (entries.size() >= kCapacity) entries.clear();
        entries.insert_or_assign(std::move(key), result);
    });
    return result;
}

std::size_t WindowRulePatterns::count() const {
    return entries_.withLock([](const Map& entries) { return entries.size(); });
}

}  // namespace corvane
