/*
 * Answers Accessibility calls from maps keyed by element, which the setters fill before the code
 * under test reads them. Single and batch reads share one lookup, which keeps the two paths in
 * agreement unless a batch script takes over. Scripting leaves the counters alone, while each
 * interface call raises the total once, whatever its outcome. Actions and writes report success
 * but change no stored answer.
 */
#pragma once

// A scripted Accessibility: each element answers the pid, attribute values
// and errors a test gives it, batch reads answer from the same values unless
// a test scripts them, and every call is counted so tests can tell that
// nothing was asked. Single-threaded use only.

#include "CorvanePlatform/Accessibility.hpp"

#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane::testing {

class FakeAccessibility final : public Accessibility {
public:
    using AttributeAnswer = std::expected<PlistValue, AXError>;
    using BatchScript = std::function<AXBatchReadResult(const AXElement&, const std::vector<std::string>&)>;

    // Scripting.
    void setPID(const AXElement& element, std::expected<ProcessID, AXError> pid) { pids_.insert_or_assign(element, pid); }
    // Setting one attribute also makes the element known: its other attributes then answer
    // noValue, where an element with none set answers invalidUIElement. Setting a name again
    // replaces its answer.
    void setAttribute(const AXElement& element, std::string name, AttributeAnswer answer) {
        attributes_[element].insert_or_assign(std::move(name), std::move(answer));
    }
    void scriptBatch(BatchScript script) { batchScript_ = std::move(script); }
    void setPrivateLookup(std::optional<AXPrivateWindowNumberFunction> lookup) { privateLookup_ = std::move(lookup); }

    // Observation.
    int callCount() const { return calls_; }
    int singleReadCount() const { return singleReads_; }
    int batchReadCount() const { return batchReads_; }

    bool isProcessTrusted() override { return count(true); }
    bool isProcessTrustedWithPrompt() override { return count(true); }
    AXElement systemWideElement() override { return count(AXElement::systemWide()); }
    AXElement applicationElement(ProcessID pid) override { return count(AXElement::application(pid)); }
    AXError setMessagingTimeout(const AXElement&, double) override { return count(AXError::success); }

    // A pid set by the test wins, and it may be an error; an element without one answers from its
    // own creatorPID().
    std::expected<ProcessID, AXError> pid(const AXElement& element) override {
        ++calls_;
        if (auto found = pids_.find(element); found != pids_.end()) return found->second;
        return element.creatorPID();
    }

    std::expected<PlistValue, AXError> copyAttributeValue(const AXElement& element, std::string_view attribute) override {
        ++calls_;
        ++singleReads_;
        return answer(element, attribute);
    }

    AXBatchReadResult copyMultipleAttributeValues(const AXElement& element, const std::vector<std::string>& attributes) override {
        ++calls_;
        ++batchReads_;
        // The script's result is returned as it is, so a test can also give a failed batch or a
        // list of another length.
        if (batchScript_) return batchScript_(element, attributes);
        PlistList values;
        for (const auto& name : attributes) {
            auto value = answer(element, name);
            // A failed attribute keeps its place as a value that wraps its error, so values[i]
            // belongs to attributes[i] and the batch still reports success. With the first of two
            // names set and the second not, the list is the value, then noValue.
            values.push_back(value ? *value : PlistValue(value.error()));
        }
        return {AXError::success, std::move(values)};
    }

    std::expected<bool, AXError> isAttributeSettable(const AXElement&, std::string_view) override { return count(false); }
    AXError setAttributeValue(const AXElement&, std::string_view, const PlistValue&) override { return count(AXError::success); }
    AXError performAction(const AXElement&, std::string_view) override { return count(AXError::success); }
    std::optional<AXPrivateWindowNumberFunction> lookUpPrivateWindowNumberFunction() override { return count(privateLookup_); }
    std::expected<std::shared_ptr<AXObserver>, AXError> createObserver(ProcessID, AXObserverCallback) override {
        ++calls_;
        return std::unexpected(AXError::failure);
    }

private:
    template <class T>
    T count(T value) {
        ++calls_;
        return value;
    }

    // Counts nothing itself, so a batch of five names adds one call, one batch read and no single
    // reads.
    AttributeAnswer answer(const AXElement& element, std::string_view attribute) const {
        const auto element_ = attributes_.find(element);
        if (element_ == attributes_.end()) return std::unexpected(AXError::invalidUIElement);
        const auto value = element_->second.find(attribute);
        if (value == element_->second.end()) return std::unexpected(AXError::noValue);
        return value->second;
    }

    std::unordered_map<AXElement, std::expected<ProcessID, AXError>> pids_;
    // std::less<> lets find() take a string_view without building a string.
    std::unordered_map<AXElement, std::map<std::string, AttributeAnswer, std::less<>>> attributes_;
    BatchScript batchScript_;
    std::optional<AXPrivateWindowNumberFunction> privateLookup_;
    int calls_ = 0;
    int singleReads_ = 0;
    int batchReads_ = 0;
};

}  // namespace corvane::testing
