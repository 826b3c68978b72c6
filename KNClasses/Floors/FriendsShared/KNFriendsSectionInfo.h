#pragma once
// The index of one letter section of a friend list: its letter and, once per family name, the first character
// with the row and section of the first friend who bears it (so that a tap on a surname can scroll there).

#include <memory>
#include <string>
#include <vector>

struct KSFamilyNameInfo {
    std::string name;
    int row = 0;
    int section = 0;
};

struct KNFriendsSectionInfo {
    std::string letter;
    std::vector<KSFamilyNameInfo> familyNames;

    // A family name already present is not added twice.
    void addFamilyName(KSFamilyNameInfo info);
};

using KNFriendsSectionInfoPtr = std::shared_ptr<KNFriendsSectionInfo>;
