#pragma once
// The new-user guide's memory: the step the member reached (state) and the answers the guide holds until the
// profile step succeeds (accepted and denied friend requests, recommended friends, address-book contacts,
// members and pages to follow), kept per member in the file "userguidedb" of the member's document folder. A
// file that cannot be read is a guide at state 0 with nothing held.
//
// The list writes raise the state and never lower it; persistWithStateOnly sets it as given.
//
// Main thread only.

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class ViewController;
}

// Told which screen of the guide to show.
class KNUserGuideDelegate {
public:
    virtual ~KNUserGuideDelegate() = default;
    virtual void userguideResponseWithObject(const std::shared_ptr<ui::ViewController>& step) = 0;
};

class KNUserGuideMgr {
public:
    // The held lists, in the order they were added. Address-book numbers stay text as the contact gave them
    // ("+86...", leading zeros).
    struct HeldLists {
        std::vector<int64_t> acceptRequests;
        std::vector<int64_t> denyRequests;
        std::vector<int64_t> recommendFriends;
        std::vector<std::string> quasiFriends;
        std::vector<int64_t> focusFriends;
        std::vector<int64_t> focusPages;
        bool empty() const;
        bool operator==(const HeldLists&) const = default;
    };

    static KNUserGuideMgr& sharedInstance();
    static void resetForTesting();

    int32_t state() const { return state_; }
    // The state in memory only.
    void setState(int32_t state) { state_ = state; }
    void persistWithStateOnly(int32_t state);
    // With any id given: the state raised to `state` (never lowered), the ids added (skipping held ones) or
    // removed, and the file written.
    void persistWithState(int32_t state, const HeldLists& ids, bool isAdd);
    const HeldLists& held() const { return held_; }

    // Sends the held accepted requests ("friends/accept", one "batch/run" for several) and the held denied
    // ones ("friends/deny") for the signed-in member.
    void dealHoldRequests();
    // One batch of friend requests for the held recommended friends ("friends/request") and address-book
    // contacts ("contact/quasiFriendRequest"), and one batch following the held pages ("page/becomeFan"): each
    // at most once until the guide is reset.
    void addHoldFriends();
    void focusHoldPages();

    // The guide's first batch ("friends.getRequests" and "contact.whoUploadMe"): `respond` hears the senders of
    // the member's pending requests (reply entries; none also for a reply that cannot be read), from which the
    // first step follows (KNGuideSteps::firstStep).
    using FirstBatchResponder = std::function<void(std::vector<base::Value> senders)>;
    void sendFirstBatch(FirstBatchResponder respond);
    void firstBatchFinished(const base::Value& reply, const FirstBatchResponder& respond);

    // Past the guide's steps, or stopped at the address book: such a member is handed the name step at once
    // (KNGuideSteps::stepToUserGuideWithDelegate).
    bool needSkipToReady() const { return state_ > 2; }
    bool needSkipToMatch() const { return state_ == 1; }

    // Seconds since 1970 of the file's first write; -1 before it. Later writes keep it.
    int32_t date() const { return date_; }
    // Held special focus is sent when those people accept, for 30 days from the first write.
    static constexpr int32_t kFocusWindow = 2592000;
    bool needDealFocusFriend() const;
    // This person accepted: their held special focus is sent once and let go.
    void focusFriendWithUid(int64_t uid);

    // The first batch's "contact.whoUploadMe" answer when its count is above 0.
    const std::optional<base::Value>& whoUploadMeResult() const { return whoUploadMeResult_; }
    void setWhoUploadMeResult(const base::Value& result);

    // The signed-in member's file again.
    void reload();
    static std::filesystem::path filePath();

private:
    void write();
    static void sendAnswers(const std::vector<int64_t>& ids, std::string_view method, std::string_view dotted);

    int32_t state_ = 0;
    int32_t date_ = -1;
    HeldLists held_;
    std::optional<base::Value> whoUploadMeResult_;
    bool friendsAdded_ = false;
    bool pagesFocused_ = false;
    base::SequenceChecker sequence_;
};
