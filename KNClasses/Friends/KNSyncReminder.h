#pragma once
// What the client does when the server says the address book should be synchronised again: an alert whose
// 立即同步 opens the sync's intro screen (when the book may be read) and whose 暂不 does nothing. Answer 1 asks
// (the server's own words for 40172 first), answer 2 says the friends' heads changed; others show no title.
// The friends module installs it as the contact requests' reminder.
//
// Main thread only.

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"

#include <cstdint>
#include <memory>
#include <string_view>

struct KNSyncReminder {
    static constexpr std::string_view kAskText = "同步通讯录即可下载好友头像至手机通讯录，现在立刻同步？";
    static constexpr std::string_view kUpdatedText = "好友头像有更新，请再次同步通讯录";
    static constexpr std::string_view kSyncTitle = "立即同步";
    static constexpr std::string_view kLaterTitle = "暂不";
    static constexpr int64_t kAskCode = 40172;
    static constexpr std::string_view kSyncActionCode = "582";

    // Shows the alert for the server's answer (not 0).
    static std::shared_ptr<KVAlertView> remind(int64_t result);
    static void install();

private:
    static void openSyncGuide();
};
