#pragma once

// Where the empty-WorkArea backgrounds come from: the model queue, and the
// layout manager's list read on it (none once the manager is gone).

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/presentation/VisibleEmptyWorkAreaPresentation.hpp"

namespace corvane {

class DispatchQueue;

struct VisibleEmptyWorkAreaSource {
    std::shared_ptr<DispatchQueue> modelQueue;
    std::function<std::optional<std::vector<VisibleEmptyWorkAreaPresentation>>()> presentations;
};

}  // namespace corvane
