#pragma once
// Fetches the member's notices ("news/newsList") and files them into the per-user notice stores: friend
// requests, replies and notices ("tips", likes among them) newest first and at most 100 each, with the unread
// counters, the red dots and the newest id and time; location-group notices become chat system presences.
// Then the friends' birthday list, at most once a day.
//
// Make one per fetch, start it and let go: the call keeps it alive until its answer has been filed. Replies
// are filed one after another on one queue, so that fetches the start-up chain and the chat connection start
// at once never rewrite the stores over each other. kKNNotifyMessageRefresh is posted from that queue with
// the changed records (a base::Array); observers move to the main thread themselves.
//
// start() and requestBirthdayReminder() on the main thread, where the answers come back.

#include "platform/base/DispatchQueue.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kKNNotifyMessageRefresh = "kKNNotifyMessageRefresh";

class KCMessageListRequest : public std::enable_shared_from_this<KCMessageListRequest> {
public:
    // The push type of a launch by a message push: its notices show no red dots and post no refresh.
    static constexpr std::string_view kMessagePushType = "001";
    static constexpr size_t kMaxListCount = 100;
    // The sub-types asked for, as the server expects them (57 codes; the last five shares come twice).
    static const std::string& subTypes();

    static std::shared_ptr<KCMessageListRequest> create();

    // Called once per fetch on the main thread when the answer (reply or error) has come, before filing.
    void setOnFinished(std::function<void()> finished) { onFinished_ = std::move(finished); }
    void start();
    // The birthday list unless it was fetched today.
    void requestBirthdayReminder();

    // Files a "news/newsList" reply as an answer does; pushType is the launch's push type at that moment, and
    // sentFrom the newest id stored when the fetch was sent (by default the newest stored now). On the filing
    // queue; for tests and the benchmark.
    static void processReply(const base::Value& reply, const std::optional<std::string>& pushType,
                             std::optional<int64_t> sentFrom = std::nullopt);
    // Location-group notices: chat presences, the stored list, their removal on the server, red dot 0 and a
    // sound. Any thread.
    static void handleLBSGroupMessage(const base::Array& notices);
    // Whether the array holds a request of the same user as the entry ("user_id" 5 and [5] match).
    static bool haveTheSameFriendRequestInArray(const base::Value& entry, const base::Array& array);
    // The stored friend-request form of an entry.
    static base::Value mergerFriendRequestData(const base::Value& entry);
    // The queue replies are filed on.
    static const base::DispatchQueue& filingQueue();
    // How many fetches of this process have ended: their reply filed (its refresh posted) or their failure
    // logged. Any thread.
    static uint64_t fetchesEnded();

private:
    void finished();

    std::function<void()> onFinished_;
};
