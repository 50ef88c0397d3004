/*
 * Pins down the text of the trace lines that AppLog formats: the uptime with six decimals, the
 * event, an optional transaction, then sorted details. Event names, transaction ids, keys and
 * values share one quoting rule, which is tested first by itself and then within whole lines. The
 * last argument of formatTrace chooses between the form for the log and the one for the buffer,
 * which hides more. Uptimes are checked against std::to_chars, which ignores the locale.
 */
#include "CorvaneCore/shell/AppLog.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <locale>
#include <random>
#include <string>
#include <vector>

namespace corvane {
namespace {

struct TokenCase {
    const char* name;
    // A std::string rather than a C string, because a token may contain a nul; that case passes
    // its length, 3, or the token would end after the a.
    std::string token;
    std::string expected;
};

TEST(TraceFormat, TokensAreBareOnlyWhenMadeOfSafeCharactersAndEscapedOtherwise) {
    // The bare set leaves out the space, which separates the fields of a line, and the equals
    // sign, which separates a key from its value.
    const TokenCase cases[] = {
        {"letters, digits and the safe marks stay bare", "Az09-._:/@+", "Az09-._:/@+"},
        {"a space is quoted", "two words", "\"two words\""},
        {"an equals sign is quoted", "a=b", "\"a=b\""},
        {"a comma is quoted", "a,b", "\"a,b\""},
        {"a line feed is escaped", "a\nb", "\"a\\nb\""},
        {"a tab is escaped", "a\tb", "\"a\\tb\""},
        {"a carriage return is escaped", "a\rb", "\"a\\rb\""},
        {"a quotation mark is escaped", "say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a backslash is doubled", "a\\b", "\"a\\\\b\""},
        {"escape is written as a scalar", "\x1B[0m", "\"\\u{1B}[0m\""},
        {"other control characters are written as scalars", std::string("\x01\x1F", 2), "\"\\u{01}\\u{1F}\""},
        {"a nul is written as a scalar", std::string("a\0b", 3), "\"a\\u{00}b\""},
        {"delete is written as a scalar", "\x7F", "\"\\u{7F}\""},
        {"the empty token is two quotation marks", "", "\"\""},
        {"non-ASCII text is quoted and kept as it is", "caf\xC3\xA9", "\"caf\xC3\xA9\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppLog::formatToken(c.token), c.expected) << c.name;
    }
}

struct LineCase {
    const char* name;
    std::string event;
    // nullopt leaves the field out; an empty string is still written, as two quotation marks.
    std::optional<std::string> transactionID;
    TraceDetails details;
    double uptime;
    std::string expected;
};

TEST(TraceFormat, LinesFollowTheGrammar) {
    // Details come out sorted whatever order they were given in: Z (0x5A) precedes a (0x61), and
    // UTF-8 bytes from 0x80 up follow both. In the last case 131072 letters are cut to 256 and the
    // full count is noted; that note contains spaces, so the value is quoted. The lone byte E9 is
    // not valid UTF-8 and becomes U+FFFD.
    const LineCase cases[] = {
        {"event with transaction and a title", "hotkey.received", "42", {{"command", "focusLeft"}, {"title", "Secret"}}, 1234.5,
         "uptime=1234.500000 trace event=hotkey.received transaction=42 command=focusLeft title=redacted"},
        {"no transaction and no details", "main.runloop.turn", std::nullopt, {}, 0.1, "uptime=0.100000 trace event=main.runloop.turn"},
        {"an empty transaction id is quoted", "a.b", "", {}, 2, "uptime=2.000000 trace event=a.b transaction=\"\""},
        {"keys sort by scalar value, upper case first", "a.b", std::nullopt, {{"beta", "2"}, {"alpha", "1"}, {"Zulu", "0"}}, 3,
         "uptime=3.000000 trace event=a.b Zulu=0 alpha=1 beta=2"},
        {"non-ASCII keys sort after every ASCII one", "a.b", std::nullopt, {{"\xC3\xA9t\xC3\xA9", "1"}, {"zone", "2"}}, 3,
         "uptime=3.000000 trace event=a.b zone=2 \"\xC3\xA9t\xC3\xA9\"=1"},
        {"keys and values are tokens too", "a.b", std::nullopt, {{"my key", "x y"}, {"path", "/tmp/a_b-c.d"}}, 4,
         "uptime=4.000000 trace event=a.b \"my key\"=\"x y\" path=/tmp/a_b-c.d"},
        {"a value with a line feed stays on one line", "a.b", std::nullopt, {{"name", "one\ntwo"}}, 5, "uptime=5.000000 trace event=a.b name=\"one\\ntwo\""},
        {"an empty title is redacted too", "a.b", std::nullopt, {{"title", ""}}, 6, "uptime=6.000000 trace event=a.b title=redacted"},
        {"an event name that needs quoting", "bad event", std::nullopt, {}, 7, "uptime=7.000000 trace event=\"bad event\""},
        {"six decimals are rounded", "a.b", std::nullopt, {}, 12.3456789, "uptime=12.345679 trace event=a.b"},
        {"a class and an application name another program set are cut and made valid", "a.b", std::nullopt,
         {{"bundleIdentifier", std::string(128 * 1024, 'c')}, {"appName", "caf\xE9"}}, 8,
         "uptime=8.000000 trace event=a.b appName=\"caf\uFFFD\" bundleIdentifier=\"" + std::string(256, 'c') +
             "\u2026 (131072 characters)\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppLog::formatTrace(c.event, c.transactionID, c.details, c.uptime, true), c.expected) << c.name;
    }
}

struct RedactionCase {
    const char* key;
    bool redactedInLog;
    bool redactedInBuffer;
};

TEST(TraceFormat, TitlesAreRedactedEverywhereAndDiagnosticTextOnlyInTheBuffer) {
    // The outcome follows the key's last word, whatever its case and separators and with trailing
    // digits ignored: window_title_2 counts as title and axError2 as error, while titleCount ends
    // in another word and subtitle is one word of its own.
    const RedactionCase cases[] = {
        {"title", true, true},
        {"Title", true, true},
        {"windowTitle", true, true},
        {"previousWindowTitle", true, true},
        {"window_title_2", true, true},
        {"WINDOW-TITLE", true, true},
        {"subtitle", false, false},
        {"titleCount", false, false},
        {"reason", false, true},
        {"failureReason", false, true},
        {"lastError", false, true},
        {"axError2", false, true},
        {"errorMessage", false, true},
        {"Description", false, true},
        {"errorCount", false, false},
        {"command", false, false},
        // Keys longer than any the program writes are read the same way.
        {"theLongestKeyAnyTraceCouldEverHaveWrittenDownForTheCurrentWindowTitle", true, true},
        {"theLongestKeyAnyTraceCouldEverHaveWrittenDownForTheCurrentWindowSubtitle", false, false},
        {"theLongestKeyAnyTraceCouldEverHaveWrittenDownForTheLastFailureReason", false, true},
    };
    for (const auto& c : cases) {
        TraceDetails details{{c.key, "visible"}};
        // The keys here consist of bare characters, so they appear unquoted. The leading space
        // makes sure that the whole key is matched.
        const std::string redacted = std::string(" ") + c.key + "=redacted";
        const std::string logged = AppLog::formatTrace("a.b", std::nullopt, details, 1, false);
        const std::string buffered = AppLog::formatTrace("a.b", std::nullopt, details, 1, true);
        EXPECT_EQ(logged.ends_with(redacted), c.redactedInLog) << c.key << ": " << logged;
        EXPECT_EQ(buffered.ends_with(redacted), c.redactedInBuffer) << c.key << ": " << buffered;
        EXPECT_EQ(logged.ends_with("=visible"), !c.redactedInLog) << c.key;
        // The question a trace asks before it writes the log's own line.
        EXPECT_EQ(AppLog::isDiagnosticTextKey(c.key), c.redactedInBuffer && !c.redactedInLog) << c.key;
    }
}

// A locale whose decimal separator is a comma, as many users have.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(TraceFormat, UptimeUsesAPointWhateverTheLocale) {
    // The locale takes ownership of the facet, so nothing deletes it here. global returns the
    // locale that was in force, which is put back before the check below can print anything.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    std::string line = AppLog::formatTrace("a.b", std::nullopt, {}, 0.1, false);
    std::locale::global(previous);
    EXPECT_EQ(line, "uptime=0.100000 trace event=a.b");
}

// "%.6f" of the value, as the C library's formatting gives it.
std::string sixDecimals(double value) {
    // Large enough for the largest double: 309 digits before the point, the point, six decimals
    // and a sign make 317 characters.
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, written.ptr);
}

TEST(TraceFormat, UptimeIsRoundedToMicrosecondsExactlyAsSixDecimalsRound) {
    // 1/128 s is 7812.5 microseconds and goes down to 0.007812; 3/128 s is 23437.5 and goes up to
    // 0.023438. One nextafter step to either side of a half, nearness decides again.
    std::vector<double> uptimes{0.0,
                                0.1,
                                1234.5,
                                // Exact halves of a microsecond round to the even neighbour.
                                0.0078125,
                                1.0 / 1024,
                                3.0 / 128,
                                // Just beside a half.
                                std::nextafter(0.0078125, 0.0),
                                std::nextafter(0.0078125, 1.0),
                                0.0000005,
                                0.0000015,
                                0.9999995,
                                59.9999999,
                                86400.123456789,
                                4294967295.9999995,
                                std::numeric_limits<double>::denorm_min(),
                                1e-300,
                                // Outside a session's range the general formatting answers.
                                4294967296.0,
                                1e20,
                                -0.0,
                                -1.25,
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
    // The fixed seed gives a build the same values on each run, so a failure can be reproduced.
    std::mt19937_64 random(7);
    for (int index = 0; index < 20000; ++index) {
        // 53 random bits make a fraction in [0, 1), which is scaled by a power of two from 2^-8 to
        // 2^31, so both tiny and very long uptimes occur.
        uptimes.push_back(std::ldexp(static_cast<double>(random() >> 11), -53) * std::ldexp(1.0, static_cast<int>(random() % 40) - 8));
        // One multiple of 1/1024 s in 16 lands on an exact half of a microsecond, as 8/1024 =
        // 1/128 does, a case that the random fractions above would hardly meet.
        uptimes.push_back(static_cast<double>(random() % 100000000) / 1024);
    }
    for (const double uptime : uptimes) {
        // On failure the uptime is printed in hexadecimal, which shows its exact value.
        EXPECT_EQ(AppLog::formatTrace("a.b", std::nullopt, {}, uptime, true), "uptime=" + sixDecimals(uptime) + " trace event=a.b")
            << std::hexfloat << uptime;
    }
}

}  // namespace
}  // namespace corvane
