/*
 * Keeps the first entry given for each name, matched by exact string, and drops later ones with
 * their row and section.
 */
#include "KNClasses/Floors/FriendsShared/KNFriendsSectionInfo.h"

#include <algorithm>

void KNFriendsSectionInfo::addFamilyName(KSFamilyNameInfo info) {
    const bool known = std::any_of(familyNames.begin(), familyNames.end(),
                                   [&](const KSFamilyNameInfo& other) { return other.name == info.name; });
    if (!known) {
        familyNames.push_back(std::move(info));
    }
}
