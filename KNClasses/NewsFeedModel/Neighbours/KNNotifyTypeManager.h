#pragma once
// Notification types as the feed model needs them: which are likes, and the type of what a like is about.

#include <cstdint>

struct KNNotifyTypeManager {
    // A like notification: a type from 300000 to 499999 that has a parent type.
    static bool isLikeMessage(int32_t type);
    // The parent type of a like notification; -1 for any other type.
    static int32_t convertType(int32_t type);
};
