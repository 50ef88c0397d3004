#pragma once

// The Desktop layers' operations for window enrollment, answered by the
// layout manager (held weakly: a manager gone answers nothing).

#include <memory>

#include "CorvaneCore/enrollment/DesktopLayerEnrollmentOperations.hpp"

namespace corvane {

class LayoutModelAccess;

class LayoutManagerLayerEnrollment final : public DesktopLayerEnrollmentOperations {
public:
    explicit LayoutManagerLayerEnrollment(std::weak_ptr<LayoutModelAccess> manager) : manager_(std::move(manager)) {}

    int enrollSavedHiddenWindows(const std::shared_ptr<DesktopProfile>& profile) override;
    void scheduleLayerHidingReconciliation(double afterSeconds) override;

private:
    std::weak_ptr<LayoutModelAccess> manager_;
};

}  // namespace corvane
