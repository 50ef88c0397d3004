// The automatic update check of the running program: started once the
// start-up is done, when no automatic check has succeeded within a day.

#include "StartupHarness.hpp"

#include "CorvaneCore/archive/UpdateCheckStateStore.hpp"
#include "Support/archive/UpdateManifestSigner.hpp"
#include "Support/shell/FakeHTTPTransport.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace corvane::testing {
namespace {

TEST(UpdateCheckStartup, AnAutomaticCheckStartsOnlyWhenTheLastOneIsADayOld) {
    struct Case {
        const char* name;
        std::optional<double> hoursSinceLastCheck;
        std::size_t requests;
    };
    const Case cases[] = {
        {"never checked", std::nullopt, 1},
        {"checked 23 hours ago", 23, 0},
        {"checked 25 hours ago", 25, 1},
    };
    const UpdateManifestSigner signer;
    for (const Case& c : cases) {
        StartupHarness app;
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = "UPDATE-CHECK-DESKTOP"});
        auto transport = std::make_shared<FakeHTTPTransport>();
        app.services().updateTransport = transport;
        app.services().updateConfiguration = signer.configuration();
        if (c.hoursSinceLastCheck) {
            const double lastCheck = app.runtime().clock().wallClockSeconds() - *c.hoursSinceLastCheck * 3600;
            app.userDefaults().setDouble(UpdateCheckStateStore::defaultsKey, lastCheck - UpdateCheckStateStore::secondsFrom1970To2001);
        }
        std::size_t requests = 0;
        app.at(1, [&] { requests = transport->tasks.size(); });
        app.quitAt(2);

        app.run();

        EXPECT_EQ(requests, c.requests) << c.name;
        if (requests == 1) {
            EXPECT_EQ(transport->tasks.front()->request.url, signer.configuration().manifestURL) << c.name;
        }
        // The server never answered and the program quit before the request's
        // deadline: the task still holds its response, which holds the task.
        // Let go of it as a real transport does at exit.
        for (const auto& task : transport->tasks) task->delegate.reset();
    }
}

}  // namespace
}  // namespace corvane::testing
