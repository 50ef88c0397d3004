#pragma once

// What the Getting Started window shows, as values: the fixed frame (the
// progress line and the two navigation buttons) and the page of the current
// step with the state of its controls. The controller rebuilds it from the
// current state after every change; the view draws it.

#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/AppearanceSettings.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"

namespace corvane {

enum class OnboardingStep { welcome, concepts, layout, appearance, controls };
inline constexpr int kOnboardingStepCount = 5;

enum class OnboardingTone { secondary, red, green, orange };

struct OnboardingStatusLine {
    std::string text;
    OnboardingTone tone = OnboardingTone::secondary;
    friend bool operator==(const OnboardingStatusLine&, const OnboardingStatusLine&) = default;
};

// A symbol, a title and a detail (the welcome page).
struct OnboardingFeature {
    std::string symbol;
    std::string title;
    std::string detail;
    friend bool operator==(const OnboardingFeature&, const OnboardingFeature&) = default;
};

// A heading over a body (the concepts and Controls pages).
struct OnboardingConceptCard {
    std::string heading;
    std::string body;
    friend bool operator==(const OnboardingConceptCard&, const OnboardingConceptCard&) = default;
};

// One radio row of the layout page; its index is the radio button's tag.
struct OnboardingLayoutChoice {
    LayoutDefinition definition;
    std::string title;
    std::string description;
    bool isOn = false;
    friend bool operator==(const OnboardingLayoutChoice&, const OnboardingLayoutChoice&) = default;
};

struct OnboardingPage {
    OnboardingStep step = OnboardingStep::welcome;
    std::string title;
    std::string detail;
    std::vector<OnboardingFeature> features;
    std::vector<OnboardingConceptCard> cards;
    // The layout page.
    std::optional<std::string> customDefaultNote;
    std::vector<OnboardingLayoutChoice> layoutChoices;
    std::optional<OnboardingStatusLine> layoutStatus;
    std::optional<std::string> hint;
    // The appearance page: the stored record its controls show.
    std::optional<AppearanceSettings> appearance;
    std::optional<OnboardingStatusLine> personalizationStatus;
    // The Controls page.
    std::optional<bool> launchAtLoginOn;
    // Under the check box: how the program runs and where to change it.
    std::optional<std::string> startupNote;
    std::optional<OnboardingStatusLine> accessibilityStatus;
    // Absent where the system grants the permission without being asked.
    std::optional<std::string> permissionRequestButton;
    std::optional<std::string> afterGrantingNote;
    friend bool operator==(const OnboardingPage&, const OnboardingPage&) = default;
};

struct OnboardingWindowState {
    // "STEP 1 OF 5".
    std::string progress;
    bool isBackHidden = true;
    std::string nextTitle = "Continue";
    bool isNextEnabled = true;
    OnboardingPage page;
    friend bool operator==(const OnboardingWindowState&, const OnboardingWindowState&) = default;
};

}  // namespace corvane
