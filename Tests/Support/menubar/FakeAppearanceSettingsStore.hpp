/*
 * Keeps the settings and a read counter together behind one lock, so reads and replacements may
 * come from different threads. Reading settings raises the counter; replacing them or asking for
 * the count does not.
 */
#pragma once

// Appearance settings held in memory; counts how often they were read.

#include "CorvaneCore/menubar/AppearanceSettingsStore.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane::testing {

class FakeAppearanceSettingsStore final : public AppearanceSettingsStore {
public:
    explicit FakeAppearanceSettingsStore(AppearanceSettings initial = AppearanceSettings::defaults()) : state_({initial, 0}) {}

    AppearanceSettings settings() const override {
        return state_.withLock([](State& state) {
            // Counting and copying happen in one locked step, so the count cannot drift from the
            // reads handed out.
            ++state.reads;
            return state.settings;
        });
    }
    void replace(const AppearanceSettings& settings) override {
        state_.withLock([&](State& state) { state.settings = settings; });
    }
    int reads() const {
        return state_.withLock([](const State& state) { return state.reads; });
    }

private:
    struct State {
        AppearanceSettings settings;
        int reads = 0;
    };
    // Mutable because the const read above has to raise the counter.
    mutable StateLocked<State> state_;
};

}  // namespace corvane::testing
