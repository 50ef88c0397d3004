#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/focus/WorkAreaFocusTestWorld.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"
#include "CorvanePlatform/sim/SimDesktop.hpp"
#include "Support/DeterministicTest.hpp"

// A fault the runtime detects while a WorkArea focus runs (here a sync from
// the queue that makes the system call up to the main queue, against the
// queue ranks) is the runtime's, not the focus's: the rollbacks and checks
// that turn ordinary failures into an outcome must pass it on, so that the
// operation ends with it and the main thread receives it, as for any fault
// of the seed.

namespace corvane {
namespace {

using testing::WorkAreaFocusWorld;

// Raises the fault once, on the thread that causes the chosen effect.
void raiseRuntimeFaultAt(WorkAreaFocusWorld& world, std::function<bool(const SimEffect&)> isChosen) {
    auto raised = std::make_shared<bool>(false);
    world.world().observeEffects([&world, isChosen = std::move(isChosen), raised](const SimEffect& effect) {
        if (*raised || !isChosen(effect)) return;
        *raised = true;
        world.runtime.mainQueue()->sync([] {});
    });
}

bool isDraftFrameWrite(const WorkAreaFocusWorld& world, const SimEffect& effect) {
    return effect.kind == SimEffectKind::attributeWrite && effect.window == world.windowNumbers.at("Draft") &&
           (effect.name == "AXPosition" || effect.name == "AXSize");
}

struct FocusEnd {
    std::exception_ptr error;
    // What the main thread received while the focus ran.
    std::vector<std::string> delivered;
};

// The focus on the model queue; the main thread goes on running through the
// faults it receives until the focus has ended.
FocusEnd focusWorkArea(WorkAreaFocusWorld& world, std::int64_t workAreaID) {
    StateLocked<std::optional<std::exception_ptr>> ended{std::nullopt, "work-area-focus-end"};
    world.focusRuntime->queue()->async([&] {
        std::exception_ptr error;
        try {
            world.focusExecutor->focusActive(workAreaID, world.profile, world.transition, WindowFocusRestoration::onApplicationActivation, world.owner,
                                             *world.model);
        } catch (...) {
            error = std::current_exception();
        }
        ended.withLock([&](auto& stored) { stored = error; });
    });
    FocusEnd end;
    for (int attempt = 0; attempt < 10 && !ended.snapshot(); ++attempt) {
        try {
            world.runtime.runMainLoopUntil([&] { return ended.snapshot().has_value(); }, 5);
        } catch (const RuntimeFault& fault) {
            end.delivered.emplace_back(fault.what());
        }
    }
    world.runtime.runUntilIdle(1);
    end.error = ended.snapshot().value_or(nullptr);
    return end;
}

std::optional<std::string> runtimeFaultText(const std::exception_ptr& error) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const RuntimeFault& fault) {
        return fault.what();
    } catch (...) {
        return std::nullopt;
    }
}

TEST(WorkAreaFocusRuntimeFault, AFaultOfTheRuntimeEndsTheFocusInsteadOfBecomingItsFailure) {
    const struct {
        const char* name;
        std::function<void(WorkAreaFocusWorld&)> arrange;
    } cases[] = {
        {"while the rollback of a refused focus puts the frame back",
         [](WorkAreaFocusWorld& w) {
             w.configureEditor([](SimApplication& app) { app.acceptsActivation = false; });
             // Draft's own position, written back after the refusal.
             raiseRuntimeFaultAt(w, [&w](const SimEffect& effect) {
                 return isDraftFrameWrite(w, effect) && effect.name == "AXPosition" && effect.value == PlistValue(Point{100, 100});
             });
         }},
        {"while the frame is written", [](WorkAreaFocusWorld& w) { raiseRuntimeFaultAt(w, [&w](const SimEffect& effect) { return isDraftFrameWrite(w, effect); }); }},
        {"while the application is asked to activate",
         [](WorkAreaFocusWorld& w) { raiseRuntimeFaultAt(w, [](const SimEffect& effect) { return effect.kind == SimEffectKind::activationRequest; }); }},
    };
    for (const auto& testCase : cases) {
        forEachSeed(3, [&](std::uint64_t seed) {
            SCOPED_TRACE(testCase.name);
            WorkAreaFocusWorld world(seed);
            testCase.arrange(world);

            const FocusEnd end = focusWorkArea(world, 2);

            const std::vector<std::string> faults = world.runtime.faults();
            ASSERT_EQ(faults.size(), 1u) << "the fault is raised once";
            EXPECT_EQ(runtimeFaultText(end.error), faults[0]) << "the focus ends with the runtime's fault, not an outcome of its own";
            EXPECT_EQ(end.delivered, faults) << "and the main thread receives it";
        });
    }
}

}  // namespace
}  // namespace corvane
