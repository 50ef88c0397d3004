#pragma once

// The store of custom layouts ("layouts.json").

#include <map>
#include <string>
#include <vector>

#include "CorvaneCore/layout/LayoutStoreError.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"

namespace corvane {

class LayoutStore {
public:
    // Checks one layout: a non-blank id and title, a primary id that names
    // one of its WorkAreas, and its WorkAreas. Throws LayoutStoreError.
    static void validate(const LayoutDefinition& layout);

    // Checks a list of custom layouts in order (each valid, none under a
    // reserved id, no id twice) and returns them by id. Throws
    // LayoutStoreError for the first that fails.
    static std::map<std::string, LayoutDefinition> validatedLayouts(const std::vector<LayoutDefinition>& layouts);
};

}  // namespace corvane
