#pragma once

// The fixed content of the five Getting Started pages: titles, details,
// features, cards and the layout page's choices. What their controls show
// now is filled in by the window controller.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/commands/HotKeyCommand.hpp"
#include "CorvaneCore/menubar/OnboardingPage.hpp"
#include "CorvanePlatform/DesktopSystemNames.hpp"

namespace corvane::onboarding_pages {

// The starter layouts offered, in this order.
inline constexpr const char* kStarterLayoutIDs[] = {"full", "split-30-70", "split-50-50"};
// The starter layout the page recommends.
inline constexpr const char* kRecommendedLayoutID = "split-30-70";

// The sentences about the system are the platform's.
OnboardingPage welcome(const GettingStartedSystemTexts& system);
OnboardingPage concepts(const GettingStartedSystemTexts& system);
// The choices are the starter layouts that exist, each on when it is the
// default; a default that is no starter but exists gets the custom note.
OnboardingPage layout(const std::vector<LayoutDefinition>& definitions, const std::string& defaultLayoutID);
OnboardingPage appearance();
// How a shortcut in its stored words ("Option+Shift+H") reads in a sentence.
using KeyNameFormatter = std::function<std::string(const std::string& shortcut)>;
// The stored words joined by hyphens: "Option-Shift-H".
std::string shortcutWords(const std::string& shortcut);
// What the Controls page says about this session: the shortcut of each
// command now in its stored words (none for a command without one; absent:
// the default shortcuts) and whether the desktop shows a system tray.
struct ControlsFacts {
    std::function<std::optional<std::string>(HotKeyCommand)> shortcut{};
    bool hasSystemTray = true;
};
OnboardingPage controls(const GettingStartedSystemTexts& system, const KeyNameFormatter& keyName, const SystemAccessTexts& permission = {},
                        const ControlsFacts& facts = {});
// The shortcuts of `commands` as one run of text: "Option+H / J / K / L"
// when they differ only in their last key, else each in full; commands
// without a shortcut are left out, and none at all gives "".
std::string shortcutRun(const std::vector<HotKeyCommand>& commands, const ControlsFacts& facts, const KeyNameFormatter& keyName);

// The layout's title, with " — Simplest" or " — Recommended" for two starters.
std::string layoutChoiceTitle(const LayoutDefinition& definition);

}  // namespace corvane::onboarding_pages
