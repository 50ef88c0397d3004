/*
 * Carries the single refusal that the store's availability check throws before any member or file
 * is changed.
 */
#pragma once

// Why the per-Desktop layout store refused a change.

#include <exception>
#include <string>

namespace corvane {

class SpaceLayoutStoreError : public std::exception {
public:
    enum class Code { recoveryRequired };

    // The constructor is private, so other code gets a new error only from here.
    static SpaceLayoutStoreError recoveryRequired() { return SpaceLayoutStoreError(); }

    Code code() const { return Code::recoveryRequired; }
    std::string description() const { return kDescription; }
    const char* what() const noexcept override { return kDescription; }

    // Instances hold no data, so any two are equal.
    friend bool operator==(const SpaceLayoutStoreError&, const SpaceLayoutStoreError&) { return true; }

private:
    static constexpr const char* kDescription = "Desktop workarea configurations must be reset before they can be changed.";
    SpaceLayoutStoreError() = default;
};

}  // namespace corvane
