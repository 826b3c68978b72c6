/*
 * Sends the notice query from the main thread and hands its reply to the filing queue, where
 * processReply sorts the entries into friend requests, replies, tips and group notices. The unread
 * counters are written first, then the lists, and last refresh moves the newest id and time
 * forward, sets the red dots and posts the change. The newest id ties fetches together: it is sent
 * as the start of the next one and tells which entries an overlapping fetch has already filed.
 * Once the answer or error has come, the birthday list is asked for as well.
 */
#include "KNClasses/Notifications/KCMessageListRequest.h"

#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNotifyTypeManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Notifications/KNMessageNotifyController.h"
#include "KNClasses/Notifications/KNNoticeText.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/DataPersistence/KCNoticeRecord.h"
#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatCoreNotifications.h"
#include "KCCommon/SocketCenter/Socket/KSChatReports.h"
#include "KLBaseLibs/KLUtility.h"

#include "platform/base/Lifecycle.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"

#include <atomic>
#include <limits>

namespace {

using Store = KCDataPersistenceAssistant;
using kn_notices::valueText;

// Some codes stand here twice and are sent twice, because subTypes() joins the table as it is.
constexpr int kSubTypes[] = {16,     17,     18,     19,     26,     27,     28,     129,    142,    256,
                             581,    166,    170,    171,    172,    173,    175,    196,    197,    216,
                             217,    100001, 100002, 100003, 100004, 100005, 100006, 100007, 100008, 100009,
                             100010, 100011, 100012, 100013, 100014, 100015, 100016, 100017, 100018, 100019,
                             100020, 327,    337,    100016, 100017, 100018, 100019, 100020, 501,    502,
                             537,    635,    543,    661,    663,    657,    651};

std::optional<std::string> takePushType() {
    const auto delegate = KSAppDelegate::sharedInstance();
    if (!delegate) {
        return std::nullopt;
    }
    // Read and cleared in one go, so that one launch by a push affects one fetch and later fetches
    // show their red dots again.
    auto type = delegate->pushType();
    delegate->setPushType(std::nullopt);
    return type;
}

// The highest of an id or id array.
int64_t newestIdOf(const base::Value& id) {
    if (!id.isArray()) {
        return KCNoticeRecord::idValue(id).value_or(0);
    }
    // Starting from 0 makes an empty array, or one without usable ids, give 0, the same as a
    // missing single id.
    int64_t newest = 0;
    for (const base::Value& one : id.asArray()) {
        newest = std::max(newest, KCNoticeRecord::idValue(one).value_or(0));
    }
    return newest;
}

// A type code that fits 32 bits, else 0 (no set holds it).
int32_t typeCode(const base::Value& type) {
    const int64_t code = KCNoticeRecord::integer(type);
    // Without this check the cast would wrap: 4294967877 would come out as 581 and be filed as
    // that type.
    if (code < std::numeric_limits<int32_t>::min() || code > std::numeric_limits<int32_t>::max()) {
        return 0;
    }
    return static_cast<int32_t>(code);
}

// A numeric time becomes its decimal text.
void timeAsText(base::Value& entry) {
    if (entry["time"].isNumber()) {
        entry.set("time", base::Value(valueText(entry["time"])));
    }
}

void setWhenMissing(base::Value& entry, std::string key, bool flag) {
    // A value the server sent wins; the flag is just the default for a missing key.
    if (!entry.contains(key)) {
        entry.set(std::move(key), base::Value(flag));
    }
}

// The fetched records first, then the stored ones, at most kMaxListCount.
base::Array newestFirst(base::Array fetched, const base::Value& stored) {
    if (stored.isArray()) {
        for (const base::Value& record : stored.asArray()) {
            // The fetched records take their places first, so the oldest stored ones fall out:
            // with 3 fetched and 100 stored, 97 stored ones remain.
            if (fetched.size() >= KCMessageListRequest::kMaxListCount) {
                break;
            }
            fetched.push_back(record);
        }
    }
    if (fetched.size() > KCMessageListRequest::kMaxListCount) {
        fetched.resize(KCMessageListRequest::kMaxListCount);
    }
    return fetched;
}

// The red-dot key of an id: its decimal text (the first of an array) and ":".
std::optional<std::string> redDotKey(const base::Value& id) {
    // Both 5 and [5, 6] give the key "5:".
    const base::Value& first = id.isArray() && !id.asArray().empty() ? id.asArray().front() : id;
    const std::string text = valueText(first);
    if (text.empty()) {
        return std::nullopt;
    }
    return text + ":";
}

// The newest id of the records and their newest time, then the red dots.
void refresh(const base::Array& changed, const std::optional<std::string>& pushType) {
    // Starts from the stored id, so a batch of older entries cannot move the saved id back.
    int64_t newestId = Store::lastMessageNID();
    int64_t newestTime = 0;
    base::Array replyDots;
    base::Array tipDots;
    base::Array requestDots;
    const bool openedByMessagePush = pushType == KCMessageListRequest::kMessagePushType;
    for (const base::Value& record : changed) {
        newestTime = std::max(newestTime, KCNoticeRecord::idValue(record["time"]).value_or(0));
        newestId = std::max(newestId, newestIdOf(record["id"]));
        // Skips just the red dot of this record. Its id and time were taken above, so the next
        // fetch still starts after it.
        if (openedByMessagePush) {
            continue;
        }
        const int32_t type = typeCode(record["type"]);
        // A friend request is keyed by the user who sent it, other notices by the source they are
        // about. A record without that id gets no red dot.
        if (KNNotifyTypeManager::isSupportFriendsRequestMessage(type)) {
            if (auto key = redDotKey(record["user_id"])) {
                requestDots.push_back(base::Value(*key));
            }
        } else if (auto key = redDotKey(record["source_id"])) {
            const bool tip = KNNotifyTypeManager::isTipsMessage(type) || KCNoticeRecord::flag(record["likeMsg"]);
            (tip ? tipDots : replyDots).push_back(base::Value(*key));
        }
    }
    auto store = Store::sharedInstance();
    store->addRedDotValueWithArray(replyDots, Store::kRedDotReplyMessage);
    store->addRedDotValueWithArray(tipDots, Store::kRedDotTips);
    store->addRedDotValueWithArray(requestDots, Store::kRedDotFriendRequest);
    // The id is saved after processReply has saved the lists. If the process ends before this, the
    // next fetch still sends the old start_nid and can get the same notices again.
    if (newestId > 0) {
        Store::saveLastMessageNID(base::Value(newestId));
    }
    if (newestTime > 0) {
        Store::saveLastMessageTimestamp(base::Value(std::to_string(newestTime)));
    }
    // Posted last, so that observers are told after the calls that store the dots, the id and the
    // time.
    if (!openedByMessagePush) {
        base::NotificationCenter::defaultCenter().post(kKNNotifyMessageRefresh, std::make_shared<base::Array>(changed));
    }
}

} // namespace

const std::string& KCMessageListRequest::subTypes() {
    // Joined once, on the first call, into "16,17,18,..." without a trailing comma; later calls
    // return the same string.
    static const std::string text = [] {
        std::string joined;
        for (int code : kSubTypes) {
            joined += (joined.empty() ? "" : ",") + std::to_string(code);
        }
        return joined;
    }();
    return text;
}

std::shared_ptr<KCMessageListRequest> KCMessageListRequest::create() {
    return std::make_shared<KCMessageListRequest>();
}

const base::DispatchQueue& KCMessageListRequest::filingQueue() {
    return kn_notices::filingQueue();
}

namespace {
std::atomic<uint64_t>& endedFetches() {
    static base::NoDestructor<std::atomic<uint64_t>> ended{0};
    // Registers a reset that puts the count back to 0, so compare two readings only when no reset
    // lies between them.
    static const base::ResetRegistry::Registration reset("KCMessageListRequest ended fetches", [] { ended->store(0); });
    return *ended;
}
} // namespace

uint64_t KCMessageListRequest::fetchesEnded() {
    return endedFetches().load();
}

void KCMessageListRequest::start() {
    // The reply comes back to the thread that sent it; the chat core posts its refreshes here for that.
    base::assertMainThread();
    const auto startTime = Store::getLastMessageTimestamp();
    // Remembered from the moment of sending, because another fetch may raise the stored id before
    // this reply is filed. processReply needs the old value to tell which entries that fetch has
    // covered.
    const int64_t sentFrom = Store::lastMessageNID();
    base::Dictionary params{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                            {"sub_types", base::Value(subTypes())},
                            {"type", base::Value(1)},
                            {"page_size", base::Value(static_cast<int64_t>(kMaxListCount))},
                            {"start_time", base::Value(startTime.value_or(""))},
                            {"start_nid", base::Value(sentFrom)}};
    auto assistant = KCGeneralRequestAssistant::requestAssistant();
    // The handlers hold the request, so the caller can drop its own pointer right after start().
    assistant->setOnCompletion([self = shared_from_this(), sentFrom](const base::Value& reply) {
        self->finished();
        // Taken here on the main thread, before the work is queued, so the filing gets the push
        // type as it was when the reply came.
        const auto pushType = takePushType();
        if (reply.isDictionary()) {
            // The block copies what it needs and not the request, and runs after earlier replies
            // on the same queue. The counter goes up behind processReply, so whoever sees the new
            // count knows that the filing has run.
            filingQueue().async([reply, pushType, sentFrom] {
                processReply(reply, pushType, sentFrom);
                ++endedFetches();
            });
        } else {
            // A reply that is no dictionary files nothing but still counts as ended, or a caller
            // waiting for the count would wait forever.
            ++endedFetches();
        }
        self->requestBirthdayReminder();
    });
    assistant->setOnError([self = shared_from_this()](const KCError& error) {
        self->finished();
        // The result is dropped on purpose: a failed fetch uses up the push type too, so it cannot
        // silence the red dots of a later one.
        takePushType();
        self->requestBirthdayReminder();
        base::log(base::LogLevel::Info, "notices: news/newsList failed: " + error.titleForError());
        ++endedFetches();
    });
    assistant->sendQuery(params, "news/newsList");
}

void KCMessageListRequest::finished() {
    if (onFinished_) {
        onFinished_();
    }
}

void KCMessageListRequest::processReply(const base::Value& reply, const std::optional<std::string>& pushType,
                                        std::optional<int64_t> sentFrom) {
    const base::Value& list = reply["news_list"];
    // An empty answer changes nothing: counters, lists, newest id and time stay, and no refresh is
    // posted.
    if (!list.isArray() || list.asArray().empty()) {
        return;
    }
    // Every notice is looked up in the stored lists: each is read once for the whole download.
    const Store::NoticeListsReadOnce readOnce;
    base::Array requests;
    base::Array replies;
    base::Array tips;
    base::Array groupNotices;
    base::Array changed;
    // Requests already stored, still to be dealt with, that came again.
    int64_t repeatedRequests = 0;
    // A fetch that overlapped an earlier one was answered from the same start: what that one filed since (the
    // ids above the start up to the newest stored now) is not filed twice. An entry the server sends again under
    // an id at or below the start is news all the same.
    const int64_t filedUpTo = Store::lastMessageNID();
    // Sent from 100 with 120 stored now, ids 101 to 120 are skipped below, while 121 and 90 are
    // filed. Without sentFrom both bounds are equal and nothing is skipped.
    const int64_t start = sentFrom.value_or(filedUpTo);
    for (const base::Value& entry : list.asArray()) {
        if (!entry.isDictionary()) {
            continue;
        }
        if (const int64_t id = newestIdOf(entry["id"]); id > start && id <= filedUpTo) {
            continue;
        }
        // The copy takes the changes for replies and tips. The entry itself stays as received, and
        // group notices and friend requests are built from it.
        base::Value record = entry;
        if (!entry.contains("user_name")) {
            record.set("user_name", base::Value(" "));
        }
        int32_t type = typeCode(entry["type"]);
        // This has to come before the checks below, which work on the converted type: a like of
        // type 300001 goes on as 19. The "likeMsg" mark is then what still tells it from a plain
        // notice of type 19.
        if (type != 0 && KNNotifyTypeManager::isLikeMessage(type)) {
            type = KNNotifyTypeManager::convertType(type);
            record.set("type", base::Value(std::to_string(type)));
            record.set("likeMsg", base::Value("1"));
        }
        // Set aside before the supported-type check. They do not enter the changed records, so
        // they take no part in the unread counters or the refresh.
        if (type == 661 || type == 663) {
            groupNotices.push_back(entry);
            continue;
        }
        if (!KNNotifyTypeManager::isSupportMessage(type)) {
            continue;
        }
        if (KNNotifyTypeManager::isSupportFriendsRequestMessage(type)) {
            if (type == 581 && !KNSettingManager::watchAddressBookValue()) {
                continue;
            }
            // Compares with the new requests of this reply, so of two from the same user the first
            // one is kept.
            if (haveTheSameFriendRequestInArray(entry, requests)) {
                continue;
            }
            base::Value request = entry;
            const bool handled = Store::isUnneedDealFriendRequest(request);
            const bool stored = Store::haveTheSameFriendRequest(entry, true, true);
            // A request already stored is not added a second time, but it still goes into the
            // changed records for its red dot and the refresh. It raises the unread count unless
            // it has been dealt with.
            if (stored) {
                if (!handled) {
                    ++repeatedRequests;
                }
                changed.push_back(std::move(request));
                continue;
            }
            timeAsText(request);
            setWhenMissing(request, "processed", false);
            setWhenMissing(request, "click", false);
            requests.push_back(request);
            changed.push_back(std::move(request));
            // Drops the request just added when it is the 101st. The same record is the last of
            // the changed ones, so both arrays must be popped together to stay in step.
            if (requests.size() > kMaxListCount) {
                requests.pop_back();
                changed.pop_back();
            }
            continue;
        }
        record.set("isAtMessage", base::Value(KNNotifyTypeManager::isAtMessage(type)));
        setWhenMissing(record, "processed", false);
        timeAsText(record);
        // When the store reports a merge, the record is neither queued for a list nor counted as
        // unread, yet it still goes into the changed records below.
        if (!Store::mergeReplyMessageListbySourceId(record)) {
            const bool tip = KCNoticeRecord::flag(record["likeMsg"]) || KNNotifyTypeManager::isTipsMessage(type);
            (tip ? tips : replies).push_back(record);
        }
        changed.push_back(std::move(record));
        // Can be true just after a reply was added, so the last changed record is the same one.
        // Tips have no limit in this loop; newestFirst cuts them to 100 when they are saved.
        if (replies.size() > kMaxListCount) {
            replies.pop_back();
            changed.pop_back();
        }
    }
    if (!groupNotices.empty()) {
        handleLBSGroupMessage(groupNotices);
    }
    // The counters before the lists they count, in one write.
    Store::addUnreadNotices(static_cast<int64_t>(replies.size()), static_cast<int64_t>(tips.size()),
                            static_cast<int64_t>(requests.size()) + repeatedRequests);
    if (!requests.empty()) {
        // Saved only when something new came in, so a reply without new requests leaves the stored
        // list alone. Tips and replies follow the same rule.
        Store::saveFriendRequestList(base::Value(newestFirst(std::move(requests), Store::getFriendRequestList())));
    }
    if (!tips.empty()) {
        Store::saveTipsList(base::Value(newestFirst(std::move(tips), Store::getTipsList())));
    }
    if (!replies.empty()) {
        Store::saveReplyMessageList(base::Value(newestFirst(std::move(replies), Store::getReplyMessageList())));
    }
    if (!changed.empty()) {
        refresh(changed, pushType);
    }
}

void KCMessageListRequest::handleLBSGroupMessage(const base::Array& notices) {
    if (notices.empty()) {
        return;
    }
    base::Array kept;
    std::vector<KSPresenceSnSys> presences;
    std::vector<std::string> ids;
    for (const base::Value& notice : notices) {
        const base::Value& idArray = notice["id"];
        // A notice without its message id cannot be announced or removed; the others of the batch still are.
        if (!idArray.isArray() || idArray.asArray().empty()) {
            continue;
        }
        KSPresenceSnSys presence;
        presence.from = valueText(notice["owner_id"]);
        // An id array may hold several ids; the first one names the message, both in the presence
        // and in the call that marks it read.
        presence.msgid = valueText(idArray.asArray().front());
        presence.fname = "群系统消息";
        presence.text = valueText(notice["title"]);
        presence.time = valueText(notice["time"]);
        ids.push_back(presence.msgid);
        presences.push_back(std::move(presence));
        kept.push_back(notice);
    }
    if (kept.empty()) {
        return;
    }
    const base::Value stored = Store::getLBSMessageList()["data"];
    if (stored.isArray()) {
        // Stored notices go behind the new ones, which keeps the newest in front.
        kept.insert(kept.end(), stored.asArray().begin(), stored.asArray().end());
    }
    Store::saveLBSMessageList(base::Value(base::Dictionary{{"data", base::Value(std::move(kept))}}));
    // The list is handed to the store before this is queued. The block owns its presences and ids,
    // since the caller's notices may be gone by the time it runs.
    base::mainQueue().async([presences = std::move(presences), ids = std::move(ids)] {
        for (const KSPresenceSnSys& presence : presences) {
            base::NotificationCenter::defaultCenter().post(kKVNetCenterPushPresenceSnSysNotification,
                                                           std::make_shared<KSPresenceSnSys>(presence));
        }
        KNMessageNotifyController::readNewsMessageByMessageIds(ids);
        const auto main = KNNavigation::mainViewController();
        // The red dot is left out just when the talk list is on screen; without a main controller
        // it is set. The whole batch shares one fixed key, so several notices give one dot.
        if (!main || main->viewStatus() != KNMainViewController::kStatusTalkList) {
            Store::sharedInstance()->addRedDotValue(std::string(KSPresenceSnSys::snsysFixedId()), Store::kRedDotChat);
        }
        // One sound for the batch, however many notices it holds, and none while the app is in the
        // background.
        if (base::Lifecycle::sharedInstance().state() != base::ApplicationState::Background) {
            KSChatNotices::get()->playMessageSoundsAndVibrate();
        }
    });
}

bool KCMessageListRequest::haveTheSameFriendRequestInArray(const base::Value& entry, const base::Array& array) {
    const base::Value& user = entry["user_id"];
    for (const base::Value& other : array) {
        if (KCNoticeRecord::matchesRuleB(user, other["user_id"])) {
            return true;
        }
    }
    return false;
}

base::Value KCMessageListRequest::mergerFriendRequestData(const base::Value& entry) {
    base::Value request = entry;
    // A numeric time becomes its decimal text; otherwise the field gets a fixed text saying that
    // no time was returned.
    request.set("time", base::Value(entry["time"].isNumber() ? valueText(entry["time"]) : "时间没返回，亲！"));
    if (entry.contains("content")) {
        // Replaces a title the entry may already have; without "content" that title stays.
        request.set("title", entry["content"]);
    }
    if (!entry.contains("type")) {
        request.set("type", base::Value(36));
    }
    if (entry.contains("share_count")) {
        request.set("common_friend_count", entry["share_count"]);
    }
    if (!entry.contains("prefix")) {
        request.set("prefix", base::Value("请求加你为好友"));
    }
    // Set after the copy, so these five are 0 in the result whatever the entry held.
    for (const char* key : {"source_id", "owner_id", "user_count", "id", "latest"}) {
        request.set(key, base::Value(0));
    }
    request.set("processed", base::Value(1));
    request.set("click", base::Value(false));
    return request;
}

void KCMessageListRequest::requestBirthdayReminder() {
    base::assertMainThread();
    const std::string today = KLUtility::getCurrentYearMonthAndDayDate();
    const base::Value stored = Store::getBirthdayReminderRequestTimestamp();
    // The check for an empty date matters: with nothing stored, two empty texts would match and
    // the list would not be fetched.
    if (stored.asString().value_or("") == today && !today.empty()) {
        return;
    }
    auto assistant = KCGeneralRequestAssistant::requestAssistant();
    // Keeps the date of the request, so an answer that arrives after midnight is stored under the
    // day it was asked for and the new day still gets its own fetch.
    assistant->setOnCompletion([today](const base::Value& reply) {
        const base::Value& list = reply["birthday_list"];
        if (!list.isArray()) {
            base::log(base::LogLevel::Info, "notices: a birthday list without its list");
            return;
        }
        // Stored only once a list has come. After an error or an answer without a list the date
        // stays as it was, and the next fetch of notices tries again.
        Store::saveBirthdayReminderRequestTimestamp(base::Value(today));
        const std::string monthAndDay = KLUtility::getCurrentMonthAndDayDate();
        base::Array reminders;
        for (const base::Value& entry : list.asArray()) {
            if (!entry.isDictionary()) {
                continue;
            }
            base::Value reminder = entry;
            reminder.set("processed", base::Value(true));
            setWhenMissing(reminder, "latest", false);
            // An entry without a birthday text gives no value and so never matches. The tag is
            // only ever raised here, not lowered.
            if (entry["birthday"].asString() == std::optional<std::string_view>(monthAndDay)) {
                Store::setBirReminderTag(true);
            }
            reminders.push_back(std::move(reminder));
        }
        Store::saveBirthdayReminderList(base::Value(std::move(reminders)));
        // Comes after the save, so that the new reminders are handed to the store before the local
        // notifications are registered.
        KSShellNotifications::get()->registerFriendLocalNotification();
    });
    assistant->setOnError([](const KCError& error) {
        base::log(base::LogLevel::Info, "notices: news/getFriendsBirthdayList failed: " + error.titleForError());
    });
    assistant->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}},
                         "news/getFriendsBirthdayList");
}
