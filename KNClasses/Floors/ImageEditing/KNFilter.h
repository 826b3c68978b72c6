#pragma once
// The editor's list of photo effects from the bundle's "FilterConfig" ("FilterConfigRoot": the unfiltered
// photo first, then the effects in the order of their types). List index i ≥ 1 is effect type i − 1; index 0
// and indexes past the twelve effects give nullptr, and the editor keeps the unfiltered photo.
//
// One effect runs at a time per list: processImage holds the list's lock. The entries do not change after
// construction and are read without it.

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"

#include <mutex>
#include <optional>
#include <string>

class KNFilter {
public:
    KNFilter();

    void loadEffectArray();
    const base::Array& effectArray() const { return effects_; }

    // The entry's "FilterName"; "" past the end or for an entry that is no dictionary.
    std::string filterNameForFilterIndex(size_t index) const;
    std::optional<std::string> classStringForFilterIndex(size_t index) const;

    gfx::ImagePtr processImage(const gfx::ImagePtr& image, size_t index);

private:
    base::Array effects_;
    std::mutex lock_;
};
