#pragma once

// The user's accessibility display preferences, read only: whether to
// reduce motion (animations take their final state at once) and whether to
// reduce transparency (translucent fills become opaque). Readers ask each
// time they need a value, so a change applies from the next use on; any
// thread.

namespace corvane {

class AccessibilityDisplayPreferences {
public:
    virtual ~AccessibilityDisplayPreferences() = default;
    virtual bool reducesMotion() const = 0;
    virtual bool reducesTransparency() const = 0;
};

// A platform that offers neither setting: both are off.
class StandardAccessibilityDisplayPreferences final : public AccessibilityDisplayPreferences {
public:
    bool reducesMotion() const override { return false; }
    bool reducesTransparency() const override { return false; }
};

}  // namespace corvane
