#pragma once

// An Accessibility element as a value: the system-wide element, an
// application's element or one of its UI objects (a window). Two elements are
// equal when they name the same UI object, and hash alike then; a copy stays
// equal to the original after the object is gone, while reads of it fail
// with invalidUIElement. An application may hand out a new, unequal element
// for a window it already reported (after a wake, for example), so equality
// proves sameness but inequality does not prove difference.
//
// The fields are opaque to callers: the process that owns an element is
// asked through Accessibility::pid, which may answer another pid than the
// one the element was made for.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace corvane {

using ProcessID = std::int32_t;

enum class AXElementKind : std::uint8_t { systemWide, application, uiObject };

class AXElement {
public:
    // An element that names nothing; every call with it fails.
    AXElement() = default;

    static AXElement systemWide() { return AXElement(AXElementKind::systemWide, 0, 0); }
    static AXElement application(ProcessID pid) { return AXElement(AXElementKind::application, pid, 0); }
    // For platform backends: a UI object of process `pid`, named by a number
    // that is unique among the backend's objects.
    static AXElement uiObject(ProcessID pid, std::uint64_t objectID) { return AXElement(AXElementKind::uiObject, pid, objectID); }

    AXElementKind kind() const { return kind_; }
    bool isNull() const { return kind_ == AXElementKind::uiObject && objectID_ == 0; }
    // The backend's own reference; not a process id to rely on.
    ProcessID creatorPID() const { return creatorPID_; }
    std::uint64_t objectID() const { return objectID_; }

    // Stable for the life of the process; equal elements hash alike.
    std::uint64_t hashValue() const;
    std::string debugDescription() const;

    friend bool operator==(const AXElement&, const AXElement&) = default;

private:
    AXElement(AXElementKind kind, ProcessID pid, std::uint64_t objectID) : kind_(kind), creatorPID_(pid), objectID_(objectID) {}

    AXElementKind kind_ = AXElementKind::uiObject;
    ProcessID creatorPID_ = 0;
    std::uint64_t objectID_ = 0;
};

}  // namespace corvane

template <>
struct std::hash<corvane::AXElement> {
    std::size_t operator()(const corvane::AXElement& element) const noexcept { return static_cast<std::size_t>(element.hashValue()); }
};
