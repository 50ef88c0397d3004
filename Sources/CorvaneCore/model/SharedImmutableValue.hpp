#pragma once

// An optional value held by every record that was made from the same one,
// instead of copied into each: immutable once made, compared by value like
// the value itself. For values large enough that many records repeating one
// of them cost more than the records themselves.

#include <memory>
#include <optional>
#include <utility>

namespace corvane {

template <typename Value>
class SharedImmutableValue {
public:
    SharedImmutableValue() = default;
    SharedImmutableValue(std::nullopt_t) {}
    SharedImmutableValue(Value value) : value_(std::make_shared<const Value>(std::move(value))) {}
    SharedImmutableValue(const std::optional<Value>& value) {
        if (value) value_ = std::make_shared<const Value>(*value);
    }

    explicit operator bool() const { return value_ != nullptr; }
    const Value& operator*() const { return *value_; }
    const Value* operator->() const { return value_.get(); }
    void reset() { value_.reset(); }
    // A copy, for readers that take an optional value.
    std::optional<Value> optional() const { return value_ ? std::optional<Value>(*value_) : std::nullopt; }

    friend bool operator==(const SharedImmutableValue& a, const SharedImmutableValue& b) {
        if (a.value_ == b.value_) return true;
        return a.value_ && b.value_ && *a.value_ == *b.value_;
    }

private:
    std::shared_ptr<const Value> value_;
};

}  // namespace corvane
