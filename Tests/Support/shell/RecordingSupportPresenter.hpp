/*
 * Counts each request to present support in a public field, and shows nothing.
 */
#pragma once

#include "CorvaneCore/shell/SupportPresenter.hpp"

namespace corvane::testing {

class RecordingSupportPresenter final : public SupportPresenter {
public:
    void present() override { ++presentations; }
    int presentations = 0;
};

}  // namespace corvane::testing
