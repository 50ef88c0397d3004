#pragma once

// The layouts that exist without any settings file. Only "full" is built in
// and read-only; the two starter layouts are offered once as ordinary custom
// layouts, which the user may then edit or delete.

#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/model/LayoutDefinition.hpp"

namespace corvane {

struct BuiltInLayouts {
    static const LayoutDefinition& full() {
        static const LayoutDefinition layout{"full", "Full", 1, {{1, 0, 0, 1, 1}}};
        return layout;
    }
    static const std::vector<LayoutDefinition>& all() {
        static const std::vector<LayoutDefinition> layouts{full()};
        return layouts;
    }
    static const LayoutDefinition& split30_70() {
        static const LayoutDefinition layout{"split-30-70", "30/70", 1, {{1, 0, 0, 0.3, 1}, {2, 0.3, 0, 0.7, 1}}};
        return layout;
    }
    static const LayoutDefinition& split50_50() {
        static const LayoutDefinition layout{"split-50-50", "50/50", 1, {{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}};
        return layout;
    }
    static const std::vector<LayoutDefinition>& starterLayouts() {
        static const std::vector<LayoutDefinition> layouts{split30_70(), split50_50()};
        return layouts;
    }
    // The reserved ids, from `all()`.
    static const std::set<std::string>& ids() {
        static const std::set<std::string> reserved = [] {
            std::set<std::string> ids;
            for (const auto& layout : all()) ids.insert(layout.id);
            return ids;
        }();
        return reserved;
    }
};

}  // namespace corvane
