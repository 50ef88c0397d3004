#pragma once

// The stored layouts as the Desktop models read them: a layout by id and the
// default one. The layout store answers; the model never needs its files.

#include <string>

#include "CorvaneCore/model/LayoutDefinition.hpp"

namespace corvane {

class LayoutDefinitionSource {
public:
    virtual ~LayoutDefinitionSource() = default;

    // Throws LayoutStoreError::unknownLayout for an id nobody stores.
    virtual LayoutDefinition definition(const std::string& id) const = 0;
    virtual const std::string& storedDefaultLayoutID() const = 0;
};

}  // namespace corvane
