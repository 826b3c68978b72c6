#pragma once
// The signed-in member's location-based groups, for lists that show them beside other rows (the friends
// list). The groups feature fills it; without that feature the list cannot be had.
//
// Main thread only; the answer comes later, on the main thread.

#include "KCCommon/KCHookSlot.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct KCMyGroupInfo {
    uint32_t groupId = 0;
    std::string groupName;
    std::string headUrl;
    uint32_t memberCount = 0;
    std::string poiName;
    uint32_t memberCapacity = 100;
};

class KCMyGroups : public KCHookSlot<KCMyGroups> {
public:
    using Completion = std::function<void(std::vector<KCMyGroupInfo> groups)>;
    virtual ~KCMyGroups() = default;
    // Exactly one of the two is called; a failure says nothing more.
    virtual void getMyGroupList(Completion completion, std::function<void()> failed) {
        (void)completion;
        failed();
    }
};
