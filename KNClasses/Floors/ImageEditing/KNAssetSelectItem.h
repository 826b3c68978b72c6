#pragma once
// Who a picked photo is, apart from the object that stands for it: its moment to the second and fraction and
// the last part of its library address. The grid finds earlier picks among photos it reads again by this.
// KNImagePickerState holds one picker's choice in plain collections.
//
// Any thread.

#include "platform/base/Value.h"
#include "platform/device/PhotoLibrary.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

class KNAssetSelectItem {
public:
    KNAssetSelectItem() = default;
    static KNAssetSelectItem initWithAsset(const device::PhotoAsset& asset);
    // The last "/"-separated part of the asset's library address.
    static std::string uniqueFileName(const device::PhotoAsset& asset);

    // Equal moments (exactly) and equal names.
    bool operator==(const KNAssetSelectItem& other) const {
        return propertyDate == other.propertyDate && fileName == other.fileName;
    }
    std::string description() const;

    // Whether the list holds a photo that is this asset.
    static bool contains(const std::vector<device::PhotoAsset>& assets, const device::PhotoAsset& asset);

    std::optional<double> propertyDate;
    std::string fileName;
};

struct KNImagePickerState {
    std::vector<device::PhotoAsset> allAssetsArray;
    std::vector<device::PhotoAsset> selectedAssetsArray;
    std::vector<double> backupSelectAssetDates;
    base::Dictionary filterEffectRecordDictionary;
};
