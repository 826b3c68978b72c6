/*
 * Loads the effect list at construction and answers by list index, with an unreadable list, a
 * malformed entry or a name asked past the end giving an empty answer instead of an error.
 */
#include "KNClasses/Floors/ImageEditing/KNFilter.h"

#include "KNClasses/Floors/ImageEditing/KVFacefilter.h"

#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KLPropertyList.h"

#include <limits>

KNFilter::KNFilter() {
    loadEffectArray();
}

void KNFilter::loadEffectArray() {
    // Cleared first, so a failed read leaves an empty list and not the previous one.
    effects_.clear();
    const auto path = KLBundle::pathForResource("FilterConfig", "plist");
    const auto root =
        path ? KLPropertyList::readFile(*path) : base::fail(base::kFileDomain, ENOENT, "not in the bundle");
    if (!root || !root->isDictionary()) {
        return;
    }
    const base::Value& list = (*root)["FilterConfigRoot"];
    if (list.isArray()) {
        effects_ = list.asArray().toArray();
    }
}

std::string KNFilter::filterNameForFilterIndex(size_t index) const {
    if (index >= effects_.size() || !effects_[index].isDictionary()) {
        return {};
    }
    return std::string(effects_[index]["FilterName"].asString().value_or(""));
}

std::optional<std::string> KNFilter::classStringForFilterIndex(size_t index) const {
    if (index >= effects_.size() || !effects_[index].isDictionary()) {
        return std::nullopt;
    }
    // Tells a missing class (nullopt) from an empty one, which the name lookup does not.
    const auto name = effects_[index]["FilterClass"].asString();
    return name ? std::optional<std::string>(std::string(*name)) : std::nullopt;
}

gfx::ImagePtr KNFilter::processImage(const gfx::ImagePtr& image, size_t index) {
    std::lock_guard hold(lock_);
    // Index 0 would become type -1, and an index above the int maximum would not fit the cast
    // below. The length of the list is not checked here.
    if (index == 0 || index > static_cast<size_t>(std::numeric_limits<int>::max())) {
        return nullptr;
    }
    return KVFacefilter::photoFilterWithType(image, 0, static_cast<int>(index) - 1);
}
