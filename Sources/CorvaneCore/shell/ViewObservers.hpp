#pragma once

// The callbacks views install on a controller they show. Several views may
// show one controller at a time (a window of its own and a Settings pane, or
// a closed window's view that is deleted only after its reopened successor
// was made), so each view adds its own callback and removes exactly that one
// when it goes: one view leaving never silences another. Notifications reach
// every view; a request that one view answers (an open panel, a name
// prompt) goes to the newest. Main thread only.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace corvane {

// Keeps one view's callback on a controller; removes it when destroyed or
// reset. Outliving the controller is harmless.
class ViewRegistration {
public:
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual void remove(std::uint64_t id) = 0;
    };

    ViewRegistration() = default;
    ViewRegistration(std::weak_ptr<Owner> owner, std::uint64_t id) : owner_(std::move(owner)), id_(id) {}
    ViewRegistration(ViewRegistration&& other) noexcept : owner_(std::move(other.owner_)), id_(std::exchange(other.id_, 0)) {}
    ViewRegistration& operator=(ViewRegistration&& other) noexcept {
        if (this != &other) {
            reset();
            owner_ = std::move(other.owner_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    ViewRegistration(const ViewRegistration&) = delete;
    ViewRegistration& operator=(const ViewRegistration&) = delete;
    ~ViewRegistration() { reset(); }

    void reset() {
        if (const auto owner = owner_.lock()) owner->remove(id_);
        owner_.reset();
        id_ = 0;
    }

private:
    std::weak_ptr<Owner> owner_;
    std::uint64_t id_ = 0;
};

template <typename Signature>
class ViewObservers;

template <typename... Args>
class ViewObservers<void(Args...)> {
public:
    using Callback = std::function<void(Args...)>;

    [[nodiscard]] ViewRegistration add(Callback callback) {
        const std::uint64_t id = ++entries_->lastID;
        entries_->list.push_back({id, std::move(callback)});
        return ViewRegistration(entries_, id);
    }

    bool empty() const { return entries_->list.empty(); }
    explicit operator bool() const { return !empty(); }

    // Every view, oldest first. A view that adds or removes itself while
    // being told neither misses nor repeats anyone else.
    void notify(Args... args) const {
        const auto snapshot = entries_->list;
        for (const Entry& entry : snapshot) {
            if (entries_->contains(entry.id)) entry.callback(args...);
        }
    }

    // The newest view only; false when no view is there to answer.
    bool askNewest(Args... args) const {
        if (entries_->list.empty()) return false;
        const Callback callback = entries_->list.back().callback;
        callback(args...);
        return true;
    }

private:
    struct Entry {
        std::uint64_t id = 0;
        Callback callback;
    };
    struct Entries final : ViewRegistration::Owner {
        void remove(std::uint64_t id) override {
            std::erase_if(list, [id](const Entry& entry) { return entry.id == id; });
        }
        bool contains(std::uint64_t id) const {
            return std::any_of(list.begin(), list.end(), [id](const Entry& entry) { return entry.id == id; });
        }
        std::vector<Entry> list;
        std::uint64_t lastID = 0;
    };

    std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
};

}  // namespace corvane
