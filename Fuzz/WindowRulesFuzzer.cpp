// Opens the window-rule store on an arbitrary "window-rules.json" (the input
// up to its first zero byte) and backup (the rest), as a start-up would,
// then matches every rule it kept against a few windows. A kept rule must be
// valid, the kept list must survive a write and a read unchanged, and the
// store must read back what it holds. Regular expressions come from the file
// too, so compiling and matching them is fuzzed with everything else.

#include "CorvaneCore/enrollment/WindowRuleFile.hpp"
#include "CorvaneCore/enrollment/WindowRuleFileStore.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/FuzzCheck.hpp"
#include "Support/FuzzEnvironment.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

using namespace corvane;

namespace {

struct FuzzedRuleWindow {
    const char* bundleIdentifier;
    const char* title;
    std::optional<std::string> desktopID;
};

void matchEveryFuzzedRule(const std::vector<WindowRule>& rules) {
    static const std::array<FuzzedRuleWindow, 3> windows{{
        {"com.example.mail", "Inbox — 3 unread", "display:any|space-uuid:AAAA"},
        {"com.example.editor", "", std::nullopt},
        {"com.example.mail", "RÉSUMÉ.txt (aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!", "display:D1|space-id:12"},
    }};
    for (const auto& rule : rules) {
        (void)rule.patternError();
        for (const auto& window : windows) (void)rule.matches(window.bundleIdentifier, window.title, window.desktopID);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::FuzzEnvironment environment;
    static DeterministicRuntime runtime;
    static const Logger log = environment.logger("rules");
    const auto path = environment.writeSettingsFileAndBackup("window-rules.json", {data, size});

    const WindowRuleFileStore store(runtime, log, nullptr, path);
    const auto state = store.state();
    if (!state.available) {
        CORVANE_FUZZ_CHECK(state.rules.empty());
        return 0;
    }
    CORVANE_FUZZ_CHECK(state.rules.size() <= WindowRuleFile::kMaximumRuleCount);
    std::set<Uuid> ids;
    for (const auto& rule : state.rules) {
        CORVANE_FUZZ_CHECK(rule.isValid());
        CORVANE_FUZZ_CHECK(ids.insert(rule.id).second);
    }
    matchEveryFuzzedRule(state.rules);

    const auto decoded = WindowRuleFile::decode(WindowRuleFile::encode(state.rules));
    CORVANE_FUZZ_CHECK(decoded.has_value() && *decoded == state.rules);

    const WindowRuleFileStore reopened(runtime, log, nullptr, path);
    CORVANE_FUZZ_CHECK(reopened.state().available);
    CORVANE_FUZZ_CHECK(reopened.state().rules == state.rules);
    return 0;
}
