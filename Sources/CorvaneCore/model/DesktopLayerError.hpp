/*
 * Pairs a code with a finished sentence for the user and, for a duplicate, the clashing name. The
 * constructor is private, so new errors come from the named factories, which keep code and name
 * consistent. The name table at the end turns a code into its trace text by position.
 */
#pragma once

// The error of layer operations (create, rename, reorder, activate, delete).

#include <cstddef>
#include <exception>
#include <string>

#include "CorvaneCore/model/CaseNames.hpp"

namespace corvane {

// The longest layer name, in user-perceived characters.
inline constexpr std::size_t kMaximumLayerNameLength = 256;

class DesktopLayerError : public std::exception {
public:
    // The values index the name table below, so a case added or moved here needs the same change
    // there: staleActivationRequest is 4 and reads the fifth name.
    enum class Code { duplicateName, emptyName, nameTooLong, unknownLayer, staleActivationRequest, cannotDeleteMain, invalidLayerOrder };

    static DesktopLayerError duplicateName(std::string name) { return DesktopLayerError(Code::duplicateName, std::move(name)); }
    static DesktopLayerError emptyName() { return DesktopLayerError(Code::emptyName); }
    static DesktopLayerError nameTooLong() { return DesktopLayerError(Code::nameTooLong); }
    static DesktopLayerError unknownLayer() { return DesktopLayerError(Code::unknownLayer); }
    static DesktopLayerError staleActivationRequest() { return DesktopLayerError(Code::staleActivationRequest); }
    static DesktopLayerError cannotDeleteMain() { return DesktopLayerError(Code::cannotDeleteMain); }
    static DesktopLayerError invalidLayerOrder() { return DesktopLayerError(Code::invalidLayerOrder); }

    Code code() const { return code_; }
    // The clashing name of duplicateName; empty for the other cases.
    const std::string& name() const { return name_; }
    const std::string& errorDescription() const { return description_; }
    // The pointer refers to description_, so it is valid only while this error exists and is not
    // assigned to.
    const char* what() const noexcept override { return description_.c_str(); }

    // The description is not compared because it follows from the code and the name.
    friend bool operator==(const DesktopLayerError& a, const DesktopLayerError& b) { return a.code_ == b.code_ && a.name_ == b.name_; }

private:
    explicit DesktopLayerError(Code code, std::string name = {});

    Code code_;
    std::string name_;
    // Must stay declared after code_ and name_, since the constructor computes it from both.
    std::string description_;
};

// A layer error's textual form in traces.
template <>
struct CaseNames<DesktopLayerError::Code> {
    static constexpr std::array<std::string_view, 7> names{"duplicateName",          "emptyName",        "nameTooLong",      "unknownLayer",
                                                           "staleActivationRequest", "cannotDeleteMain", "invalidLayerOrder"};
};

}  // namespace corvane
