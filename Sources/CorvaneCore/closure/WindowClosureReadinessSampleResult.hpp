#pragma once

// The answer of one readiness sample of a closure transaction: the
// successor is verified and committed, the emptied WorkArea's clear is
// published, the transaction must end with a code, nothing is ready yet,
// or nothing more is to be done for this sample.

#include <optional>
#include <string>
#include <variant>

#include "CorvaneCore/focus/WindowClosureFailureCode.hpp"

namespace corvane {

struct WindowClosureReadinessSampleResult {
    struct Ready {
        std::optional<std::string> message;
        friend bool operator==(const Ready&, const Ready&) = default;
    };
    struct PresentationPending {
        std::optional<std::string> message;
        friend bool operator==(const PresentationPending&, const PresentationPending&) = default;
    };
    struct Terminal {
        WindowClosureFailureCode code;
        friend bool operator==(const Terminal&, const Terminal&) = default;
    };
    struct Waiting {
        friend bool operator==(const Waiting&, const Waiting&) = default;
    };
    struct Stale {
        friend bool operator==(const Stale&, const Stale&) = default;
    };
    std::variant<Ready, PresentationPending, Terminal, Waiting, Stale> value;

    static WindowClosureReadinessSampleResult ready(std::optional<std::string> message) { return {Ready{std::move(message)}}; }
    static WindowClosureReadinessSampleResult presentationPending(std::optional<std::string> message) {
        return {PresentationPending{std::move(message)}};
    }
    static WindowClosureReadinessSampleResult terminal(WindowClosureFailureCode code) { return {Terminal{code}}; }
    static WindowClosureReadinessSampleResult waiting() { return {Waiting{}}; }
    static WindowClosureReadinessSampleResult stale() { return {Stale{}}; }

    friend bool operator==(const WindowClosureReadinessSampleResult&, const WindowClosureReadinessSampleResult&) = default;
};

}  // namespace corvane
