#include "CorvaneCore/workspace/AutomaticDecisionJournal.hpp"

#include "CorvaneCore/shell/TextPieces.hpp"
#include "CorvaneCore/workspace/AutomationJSON.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

namespace {

using SignatureRows = SharedWorkspaceTraceRows<std::string>;

// The parts between the "|"s, so that joining them with "|" gives the
// signature back, whatever it holds.
std::vector<std::string> signatureParts(const std::string& signature) {
    const auto pieces = textPieces(signature, '|');
    return {pieces.begin(), pieces.end()};
}

std::string joinedSignature(const WorkspaceTraceRows<std::string>& parts) {
    std::string signature;
    bool isFirst = true;
    parts.forEach([&](const std::string& part) {
        if (!std::exchange(isFirst, false)) signature += '|';
        signature += part;
    });
    return signature;
}

bool holdsParts(const WorkspaceTraceRows<std::string>& rows, const std::vector<std::string>& parts) {
    if (rows.size() != parts.size()) return false;
    for (std::size_t position = 0; position < parts.size(); ++position) {
        if (*rows[position] != parts[position]) return false;
    }
    return true;
}

// An equal signature already held by `candidates`, or one sharing the parts
// of the newest candidate that it repeats.
SignatureRows journalSharedSignature(const std::vector<SignatureRows>& candidates, const std::string& signature) {
    auto parts = signatureParts(signature);
    for (const auto& candidate : candidates) {
        if (holdsParts(*candidate, parts)) return candidate;
    }
    const SignatureRows newest = candidates.empty() ? nullptr : candidates.back();
    return sharedWorkspaceTraceRows<std::string>(newest, std::move(parts), std::hash<std::string>{});
}

}  // namespace

void AutomaticDecisionJournal::record(AutomaticDecision decision) {
    auto proposal = std::exchange(decision.proposal, std::nullopt);
    record(std::move(decision), proposal ? std::make_shared<const AutomaticUpdateProposal>(std::move(*proposal)) : nullptr);
}

void AutomaticDecisionJournal::record(AutomaticDecision decision, SharedAutomaticUpdateProposal proposal) {
    // The newest candidate and model signatures held, not only the newest
    // entry's: a decision recorded without them (one with no model before
    // it) must not leave the next one copying every part of its signatures.
    auto [newestCandidate, candidates] = entries_.withLock([](const std::deque<Entry>& entries) {
        std::pair<SharedCandidate, SharedSignatures> newest;
        for (auto entry = entries.rbegin(); entry != entries.rend() && (!newest.first || newest.second.empty()); ++entry) {
            if (!newest.first) newest.first = entry->candidate;
            if (newest.second.empty()) newest.second = entry->modelDiffs;
        }
        return newest;
    });
    // Compared outside the lock: shared signatures never change once stored.
    Entry entry{std::move(decision), {}, {}, {}};
    entry.mutations = AutomaticDecisionMutations::takenFrom(entry.decision, std::move(proposal));
    if (auto candidate = std::exchange(entry.decision.candidate, std::nullopt)) {
        entry.candidate = newestCandidate && *newestCandidate == *candidate ? newestCandidate : std::make_shared<const std::string>(std::move(*candidate));
    }
    for (const auto& signature : std::exchange(entry.decision.modelDiffs, {})) {
        entry.modelDiffs.push_back(journalSharedSignature(candidates, signature));
        candidates.push_back(entry.modelDiffs.back());
    }
    entries_.withLock([&](std::deque<Entry>& entries) {
        entries.push_back(std::move(entry));
        while (entries.size() > capacity_) entries.pop_front();
    });
}

std::vector<AutomaticDecision> AutomaticDecisionJournal::entries() const {
    const auto stored = entries_.withLock([](const std::deque<Entry>& entries) { return std::vector<Entry>(entries.begin(), entries.end()); });
    std::vector<AutomaticDecision> decisions;
    decisions.reserve(stored.size());
    for (const auto& entry : stored) {
        decisions.push_back(entry.decision);
        entry.mutations.restoreInto(decisions.back());
        if (entry.candidate) decisions.back().candidate = *entry.candidate;
        for (const auto& signature : entry.modelDiffs) decisions.back().modelDiffs.push_back(joinedSignature(*signature));
    }
    return decisions;
}

Bytes AutomaticDecisionJournal::data() const {
    const auto copy = entries();
    return bytesOf(jsonArray(copy, [](const AutomaticDecision& decision) { return decision.toJSON(); }).dump(2));
}

}  // namespace corvane
