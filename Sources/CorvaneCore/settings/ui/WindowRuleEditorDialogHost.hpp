#pragma once

// The rule editor's Qt window for a rules controller, for the start-up to
// hand over without seeing Qt.

#include <memory>

#include "CorvaneCore/settings/WindowRuleEditorHost.hpp"

namespace corvane {

class WindowRulesSettingsController;

std::shared_ptr<WindowRuleEditorHost> makeWindowRuleEditorDialogHost(const std::shared_ptr<WindowRulesSettingsController>& controller);

}  // namespace corvane
