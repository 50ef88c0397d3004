#pragma once

// Records the samples and the time of every question and gives a set answer.

#include <vector>

#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"

namespace corvane::testing {

class RecordingAutomaticGeometryAuthorityGate final : public AutomaticGeometryAuthorityGate {
public:
    struct Question {
        std::vector<AutomaticGeometryAuthoritySample> samples;
        double now = 0;
    };

    bool permitsAutomaticEffects(const std::vector<AutomaticGeometryAuthoritySample>& samples, double now) override {
        questions.push_back({samples, now});
        return answer;
    }
    std::uint64_t systemLayoutGeneration() const override { return generation; }

    bool answer = true;
    std::uint64_t generation = 0;
    std::vector<Question> questions;
};

}  // namespace corvane::testing
