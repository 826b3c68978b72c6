#pragma once
// What a friends list knows about one of its letter sections: the letter and the surnames in it, each with the
// row of its first friend (so that a tap on a surname can scroll there).

#include "platform/ui/IndexPath.h"

#include <memory>
#include <string>
#include <vector>

struct KSFamilyNameInfo {
    std::string familyName;
    ui::IndexPath indexPath;
};

class KNFriendsSectionInfo {
public:
    std::string letter;
    std::vector<KSFamilyNameInfo> familyArray;
};

using KNFriendsSectionInfoPtr = std::shared_ptr<KNFriendsSectionInfo>;
