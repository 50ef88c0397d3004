#pragma once

// What the window model asks of the arbiter of which automatic writer may
// change windows on which Space: its generation, the leases of general
// updates, of fast enrollment and of restricted candidates and whether they
// still hold, and the changes the model reports to it. The engine's facets
// hold this; the automatic Space ownership coordinator answers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "CorvaneCore/workspace/AutomaticSpaceOwnershipLease.hpp"

namespace corvane {

struct AutomaticActivationToken;
struct AutomaticWindowKey;
struct ConfirmedEnrollmentCandidate;
struct RestrictedWindowCandidate;

class ModelSpaceOwnership {
public:
    virtual ~ModelSpaceOwnership() = default;

    virtual std::uint64_t currentGeneration() const = 0;
    virtual void noteObservedSpaceDescriptor(const std::optional<std::string>& descriptor) = 0;
    virtual void noteActiveLayerDidChange() = 0;

    // A general lease for a settled Desktop whose window list (its stability
    // signature) has been seen stable.
    virtual std::optional<AutomaticSpaceOwnershipLease> acquireLease(const std::optional<std::string>& spaceDescriptor,
                                                                     const std::string& observationSignature, double now) = 0;
    virtual bool isCurrent(const AutomaticSpaceOwnershipLease& lease, const std::optional<std::string>& spaceDescriptor) const = 0;
    // Runs `operation` under the arbiter's lock when the lease is current,
    // true then; false, without running it, when the lease is stale. The
    // lock is held across the frame writes the operation makes.
    virtual bool withCurrentLease(const AutomaticSpaceOwnershipLease& lease, const std::optional<std::string>& spaceDescriptor,
                                  const std::function<void()>& operation) = 0;

    // The fast path of one activation.
    virtual std::optional<AutomaticSpaceOwnershipLease> observeFastCandidate(const AutomaticActivationToken& activation,
                                                                             const ConfirmedEnrollmentCandidate& candidate, const std::string& signature,
                                                                             double now, std::optional<std::uint64_t> operationGeneration) = 0;
    virtual bool isActivationCurrent(const AutomaticActivationToken& activation) const = 0;
    virtual bool isFastCandidateConfirmed(const ConfirmedEnrollmentCandidate& candidate, const AutomaticActivationToken& activation,
                                          const std::optional<std::string>& signature) const = 0;

    // A newly appearing window, one lease each.
    virtual std::optional<AutomaticSpaceOwnershipLease> observeRestrictedCandidate(const RestrictedWindowCandidate& candidate,
                                                                                   const std::string& signature, double now,
                                                                                   std::uint64_t operationGeneration) = 0;
    // Forgets the window's restricted observation, candidate and generation.
    virtual void releaseRestrictedCandidate(const AutomaticWindowKey& key) = 0;
};

}  // namespace corvane
