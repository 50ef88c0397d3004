#include "Corvane/AppMain.hpp"

#include "CorvaneCore/shell/CorvaneApp.hpp"
#include "CorvanePlatform/PlatformServices.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/dispatch/TerminationSignals.hpp"

#include <cstdio>
#include <exception>
#include <map>
#include <string>

extern char** environ;

namespace corvane {

namespace {

std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const auto separator = text.find('=');
        if (separator != std::string::npos) environment.emplace(text.substr(0, separator), text.substr(separator + 1));
    }
    return environment;
}

}  // namespace

int runCorvane() {
    // Before the runtime starts any thread, so that every thread inherits
    // the blocked signals and only the watcher receives them.
    TerminationSignalWatcher signals;
    ProductionRuntime runtime;

    signals.start([&runtime](int) { runtime.stopMainLoop(); });
    // The callback uses the runtime, so the watcher stops before it goes.
    struct StopWatchingBeforeTheRuntimeGoes {
        TerminationSignalWatcher& watcher;
        ~StopWatchingBeforeTheRuntimeGoes() { watcher.stop(); }
    } stopWatching{signals};
    try {
        SimulatedPlatformOptions options;
        options.environment = processEnvironment();
        CorvaneAppServices services{runtime, makeLinuxPlatform(runtime, std::move(options))};
        CorvaneApp::run(services);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvane: %s\n", error.what());
        return 1;
    }
    return 0;
}

}  // namespace corvane
