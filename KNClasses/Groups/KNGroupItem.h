#pragma once
// A location-based group as the screens that recommend it know it: its id, name and head picture.

#include <cstdint>
#include <memory>
#include <string>

struct KNGroupItem {
    int64_t groupId = 0;
    std::string groupName;
    std::string headUrl;
    std::string groupDescription;
};

using KNGroupItemPtr = std::shared_ptr<KNGroupItem>;
