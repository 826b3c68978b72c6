#pragma once
// What every voice play-count call carries: a count of at least one, and the signed-in member's session.

#include "KCCommon/KCMainUser.h"

#include "platform/base/Value.h"

#include <algorithm>
#include <cstdint>

struct KCVoicePlayCount {
    static int32_t atLeastOne(int32_t count) { return std::max(count, 1); }
    static base::Value sessionKey() { return base::Value(KCMainUser::sharedInstance()->sessionKey()); }
};
