/*
 * Builds up a simulated desktop call by call and remembers the identifiers the world hands back,
 * so that tests can look them up by display index, Desktop number, application name or window
 * title. Lookups go through at(), which throws for anything never added.
 */
#include "Support/SimDesktopBuilder.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace corvane {

SimDesktopBuilder::SimDesktopBuilder(Runtime& runtime, SimDesktopOptions options) : world_(SimDesktop::make(runtime, std::move(options))) {}

SimDesktopBuilder& SimDesktopBuilder::display(Rect bounds, int desktops) {
    const auto id = world_->addDisplay({.bounds = bounds});
    displays_.push_back(id);
    for (int index = 0; index < desktops; ++index) desktops_.push_back(world_->addSpace(id));
    return *this;
}

SimDesktopBuilder& SimDesktopBuilder::app(const std::string& name, std::string bundleIdentifier) {
    if (bundleIdentifier.empty()) {
        // The name's letters and digits, lowercased, complete the identifier: "My App 2" gives
        // "com.example.myapp2".
        bundleIdentifier = "com.example.";
        for (char c : name) {
            if (std::isalnum(static_cast<unsigned char>(c))) bundleIdentifier += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    const auto pid = world_->launchApplication({.bundleIdentifier = bundleIdentifier, .name = name});
    apps_[name] = pid;
    lastApp_ = pid;
    return *this;
}

SimDesktopBuilder& SimDesktopBuilder::window(const std::string& title, Rect frame, int desktop) {
    if (!lastApp_) throw std::logic_error("SimDesktopBuilder: window() before app()");
    SimWindowSpec spec{.pid = *lastApp_, .title = title, .frame = frame};
    // With 0 the spec's `spaces` keeps its default and the world picks the place.
    if (desktop > 0) spec.spaces = {this->desktop(desktop)};
    // A repeated title overwrites the earlier entry: both windows are opened, but windowNumber()
    // then finds only the later one.
    windows_[title] = world_->openWindow(spec);
    return *this;
}

SimDesktopBuilder& SimDesktopBuilder::frontmost(const std::string& app) {
    world_->activateApplication(pid(app));
    return *this;
}

DisplayID SimDesktopBuilder::displayID(int index) const { return displays_.at(static_cast<std::size_t>(index)); }

// Numbers start at 1 while the vector starts at 0; 0 turns into a huge index, so at() throws.
SpaceID SimDesktopBuilder::desktop(int number) const { return desktops_.at(static_cast<std::size_t>(number - 1)); }

ProcessID SimDesktopBuilder::pid(const std::string& app) const { return apps_.at(app); }

WindowNumber SimDesktopBuilder::windowNumber(const std::string& title) const { return windows_.at(title); }

}  // namespace corvane
