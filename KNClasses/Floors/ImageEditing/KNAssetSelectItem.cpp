/*
 * Identifies a library photo by its date and the last part of its URL, so that separate asset
 * objects can be compared by these values when looking for one among those picked.
 */
#include "KNClasses/Floors/ImageEditing/KNAssetSelectItem.h"

#include <cstdio>

KNAssetSelectItem KNAssetSelectItem::initWithAsset(const device::PhotoAsset& asset) {
    KNAssetSelectItem item;
    item.propertyDate = device::PhotoLibrary::date(asset);
    item.fileName = uniqueFileName(asset);
    return item;
}

std::string KNAssetSelectItem::uniqueFileName(const device::PhotoAsset& asset) {
    const std::string url = device::PhotoLibrary::url(asset);
    const size_t slash = url.rfind('/');
    // "a/b/c.jpg" gives "c.jpg"; a URL without a slash is used whole, and one ending in a slash
    // gives an empty name.
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

std::string KNAssetSelectItem::description() const {
    char time[64];
    std::snprintf(time, sizeof time, "%f", propertyDate.value_or(0));
    return "KNAssetSelectItem:[time " + std::string(time) + " filename " + fileName;
}

bool KNAssetSelectItem::contains(const std::vector<device::PhotoAsset>& assets, const device::PhotoAsset& asset) {
    // Built once, then compared with an item made from each picked asset until one matches; an
    // empty list gives false.
    const KNAssetSelectItem wanted = initWithAsset(asset);
    return std::any_of(assets.begin(), assets.end(),
                       [&](const device::PhotoAsset& picked) { return initWithAsset(picked) == wanted; });
}
