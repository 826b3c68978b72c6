#pragma once
// The router of what arrives on the chat connection as dictionaries (pushed notices, feed counts, group and
// block-stranger replies), and the maker of local info lines: a notice the client writes into a
// conversation itself, as a stanza that takes the same road as a received one.
//
// Made at the first use after a login and dropped by destory() at sign-out.

#include "platform/base/Value.h"

#include "platform/base/DispatchQueue.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// News-feed notices: object a base::Value number, 11 for a specially followed friend (user information the
// notice) or 2 for the count (user information {"newsFeedNum"}).
inline constexpr std::string_view kKNMessageNotificationName = "kKNMessageNotification";

class KNDispatchCenter : public std::enable_shared_from_this<KNDispatchCenter> {
public:
    // The one dispatch of the signed-in member, made at first use; destory() drops it at sign-out.
    static std::shared_ptr<KNDispatchCenter> sharedInstance();
    static void destory();
    static void resetForTesting() { destory(); }

    // The dictionary road: login replies go to the login helper (the socket does that), group and
    // block-stranger replies to their protocol, notice-centre notices start a notice-list refresh, news-feed
    // notices are kept and counted, and status changes of notices are applied and acknowledged. Any queue;
    // the work runs on the serial queue "message.filter.queue" one notice at a time.
    void filterAndDispatch(const base::Value& dictionary);

    // The news-feed notices since the feed was last refreshed.
    base::Array newsFeedData() const;
    void clearNewsFeedData();
    void clearChatData() {}
    // For tests.
    void drain() const;

    // Stanzas that take the dictionary road although they are messages or bodies.
    static bool isXmlNotifyMsg(std::string_view name, const std::optional<std::string>& type);
    static bool isXmlNewsFeedMsg(std::string_view name, const std::optional<std::string>& type,
                                 const std::optional<std::string>& feed);
    static bool isXmlNewsFeedStatus(std::string_view name, const std::optional<std::string>& type);

    // An info line in the conversation with the user (or, with a room id, the room): a local stanza that
    // the stanza core stores as a weak message and announces like a received one. The text is escaped, so
    // any text arrives whole.
    static void constructCommonWeakmsg(std::string_view text, std::string_view userId,
                                       const std::optional<std::string>& roomId);
    // The stanza text of such a line.
    static std::string commonWeakmsgStanza(std::string_view text, std::string_view userId,
                                           const std::optional<std::string>& roomId);

private:
    void dispatch(const base::Value& dictionary);
    void processNewsFeedMsg(const base::Value& dictionary);
    void processMsgStatus(const base::Value& dictionary);

    base::DispatchQueue filterQueue_ = base::DispatchQueue::createSerial("message.filter.queue");
    mutable std::mutex mutex_;
    base::Array newsFeedData_;
};
