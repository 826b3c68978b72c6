#pragma once
// One location-based group as the group calls describe it: its id, name, head picture, place and members,
// and the member's relation to it. Made from a reply's group dictionary with initWithDictionary.

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <string>

struct KNGroupItem {
    int64_t groupId = 0;
    std::string groupNumber;
    std::string groupName;
    // The head picture ("group_img_url").
    std::string headUrl;
    std::string groupImageMainUrl;
    std::string groupDescription;
    double latitude = 0;
    double longitude = 0;
    std::string poiName;
    std::string groupDistance;
    int64_t groupMemberCount = 0;
    int64_t groupMemberCapacity = 100;
    int32_t groupVisibleState = 1;
    int32_t groupType = 1989;
    int32_t groupState = 1;
    bool hasAlreadyJoined = false;
    // 1: the room's pushes are on, 2: off, 0: not asked yet.
    int32_t messageNotifyType = 0;
    // 1 the creator, 2 an administrator, 3 a member, 0 none.
    int32_t identity = 0;
    std::string groupCreateDate;

    // Missing keys keep the defaults above; a number may come as text.
    static std::shared_ptr<KNGroupItem> initWithDictionary(const base::Value& dictionary);
};

using KNGroupItemPtr = std::shared_ptr<KNGroupItem>;
