#include "Corvane/AppMain.hpp"

#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/dispatch/TerminationSignals.hpp"


namespace corvane {

int runCorvane() {
    // Before the runtime starts any thread, so that every thread inherits
    // the blocked signals and only the watcher receives them.
    TerminationSignalWatcher signals;
    ProductionRuntime runtime;
    Logger log(runtime, "app");

    signals.start([&runtime](int) { runtime.stopMainLoop(); });
    log.notice("Corvane started.");
    runtime.runMainLoop();
    log.notice("Corvane stopped.");
    return 0;
}

}  // namespace corvane
