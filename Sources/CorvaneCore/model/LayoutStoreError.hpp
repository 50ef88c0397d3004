#pragma once

// The error of layout and WorkArea configuration validation and of the layout
// store. Header-only: the workspace model validates layer sets with it.

#include <exception>
#include <string>
#include <utility>

namespace corvane {

class LayoutStoreError : public std::exception {
public:
    enum class Code { unknownLayout, invalidLayout, builtInLayoutIsReadOnly };

    static LayoutStoreError unknownLayout(std::string layoutID) { return LayoutStoreError(Code::unknownLayout, std::move(layoutID)); }
    static LayoutStoreError invalidLayout(std::string message) { return LayoutStoreError(Code::invalidLayout, std::move(message)); }
    static LayoutStoreError builtInLayoutIsReadOnly(std::string layoutID) {
        return LayoutStoreError(Code::builtInLayoutIsReadOnly, std::move(layoutID));
    }

    Code code() const { return code_; }
    // The layout id, or the validation message of invalidLayout.
    const std::string& payload() const { return payload_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const LayoutStoreError& a, const LayoutStoreError& b) { return a.code_ == b.code_ && a.payload_ == b.payload_; }

private:
    LayoutStoreError(Code code, std::string payload) : code_(code), payload_(std::move(payload)), description_(describe(code_, payload_)) {}

    static std::string describe(Code code, const std::string& payload) {
        switch (code) {
            case Code::unknownLayout:
                return "Unknown layout: " + payload + ".";
            case Code::invalidLayout:
                // Messages are sentences of their own; one full stop closes the text.
                return "Invalid layout: " + payload + (payload.ends_with('.') ? "" : ".");
            case Code::builtInLayoutIsReadOnly:
                return "'" + payload + "' is a built-in layout and cannot be edited.";
        }
        return payload;
    }

    Code code_;
    std::string payload_;
    std::string description_;
};

}  // namespace corvane
