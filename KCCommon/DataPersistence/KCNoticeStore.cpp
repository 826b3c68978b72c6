#include "KCCommon/DataPersistence/KCNoticeStore.h"

#include "KCCommon/DataPersistence/KCNoticeRecord.h"
#include "KCCommon/DataPersistence/KCPersistenceFiles.h"
#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"

#include "platform/base/Text.h"

#include <algorithm>

namespace {

constexpr std::string_view kReplyListFile = "messageList.dat";
constexpr std::string_view kTipsListFile = "tipsList.dat";
constexpr std::string_view kFriendRequestListFile = "friendRequestList.dat";
constexpr std::string_view kBirthdayReminderListFile = "birthdayReminderList.dat";
constexpr std::string_view kLastMessageTimestampFile = "lastMessageTimestamp.dat";
constexpr std::string_view kLastMessageNIDFile = "lastMessageNID.dat";
constexpr std::string_view kBirthdayRequestTimestampFile = "birthdayReminderRequestTimestamp.dat";

constexpr std::string_view kId = "id";
constexpr std::string_view kUserId = "user_id";
constexpr std::string_view kUserName = "user_name";
constexpr std::string_view kHeadUrl = "head_url";
constexpr std::string_view kSourceId = "source_id";
constexpr std::string_view kLatest = "latest";
constexpr std::string_view kProcessed = "processed";
constexpr std::string_view kClick = "click";
constexpr std::string_view kLikeMsg = "likeMsg";
constexpr std::string_view kTime = "time";

using Rule = bool (*)(const base::Value&, const base::Value&);

void setFlag(base::Value& record, std::string_view key, bool on) {
    record.set(std::string(key), base::Value(int64_t{on ? 1 : 0}));
}

void markSeen(base::Value& record) {
    setFlag(record, kLatest, false);
}

void markHandled(base::Value& record) {
    setFlag(record, kLatest, false);
    setFlag(record, kProcessed, true);
}

// Removes every record equal to the matched one, so identical duplicates go together.
void removeEqual(base::Array& list, const base::Value& record) {
    const base::Value matched = record; // `record` may live in the list
    std::erase(list, matched);
}

bool containsId(const base::Array& ids, const base::Value& id) {
    return std::any_of(ids.begin(), ids.end(),
                       [&id](const base::Value& item) { return KCNoticeRecord::sameId(item, id); });
}

const base::Value& at(const base::Array& array, size_t index) {
    return index < array.size() ? array[index] : base::Value::null();
}

void eraseAt(base::Array& array, size_t index) {
    if (index < array.size()) {
        array.erase(array.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

} // namespace

// ===== Files and memory =====

KCNoticeStore::KCNoticeStore(KCUserCounters& counters) : counters_(counters) {
    noticeOwner_ = KCPersistenceFiles::currentUserId();
    replyList_ = readNoticeList(NoticeFile::Reply);
    friendRequestList_ = readNoticeList(NoticeFile::FriendRequest);
}

std::string_view KCNoticeStore::noticeFileName(NoticeFile list) {
    switch (list) {
    case NoticeFile::Reply:
        return kReplyListFile;
    case NoticeFile::Tips:
        return kTipsListFile;
    case NoticeFile::FriendRequest:
        return kFriendRequestListFile;
    case NoticeFile::Birthday:
        return kBirthdayReminderListFile;
    }
    return kReplyListFile;
}

KCNoticeStore::ReadOnce::ReadOnce(KCNoticeStore& store) : store_(store) {
    std::lock_guard lock(store_.mutex_);
    ++store_.readOnce_;
}

KCNoticeStore::ReadOnce::~ReadOnce() {
    std::lock_guard lock(store_.mutex_);
    if (--store_.readOnce_ == 0) {
        store_.kept_.clear();
    }
}

base::Array KCNoticeStore::readNoticeList(NoticeFile list) {
    std::lock_guard lock(mutex_);
    const int64_t owner = readOnce_ > 0 ? KCPersistenceFiles::currentUserId() : 0;
    for (const KeptList& kept : kept_) {
        if (kept.list == list && kept.owner == owner) {
            return kept.records;
        }
    }
    base::Array records = KCPersistenceFiles::readArchive(KCPersistenceFiles::userFile(noticeFileName(list))).asArray();
    if (readOnce_ > 0) {
        kept_.push_back({list, owner, records});
    }
    return records;
}

void KCNoticeStore::saveNoticeList(NoticeFile list, const base::Value& value) {
    std::lock_guard lock(mutex_);
    // Read from the file again next time, as it is written.
    std::erase_if(kept_, [list](const KeptList& kept) { return kept.list == list; });
    KCPersistenceFiles::writeArchive(KCPersistenceFiles::userFile(noticeFileName(list)), value);
    if (list != NoticeFile::Reply && list != NoticeFile::FriendRequest) {
        return;
    }
    refreshNoticeOwner();
    (list == NoticeFile::Reply ? replyList_ : friendRequestList_) = value.asArray().toArray();
}

void KCNoticeStore::refreshNoticeOwner() {
    const int64_t owner = KCPersistenceFiles::currentUserId();
    if (owner != noticeOwner_) {
        replyList_.clear();
        friendRequestList_.clear();
        noticeOwner_ = owner;
    }
}

void KCNoticeStore::saveReplyMessageList(const base::Value& list) {
    std::lock_guard lock(mutex_);
    saveNoticeList(NoticeFile::Reply, list);
}

base::Value KCNoticeStore::getReplyMessageList() {
    std::lock_guard lock(mutex_);
    return KCPersistenceFiles::readArchive(KCPersistenceFiles::userFile(kReplyListFile));
}

void KCNoticeStore::saveTipsList(const base::Value& list) {
    if (list.isNull()) {
        return;
    }
    std::lock_guard lock(mutex_);
    saveNoticeList(NoticeFile::Tips, list);
}

base::Value KCNoticeStore::getTipsList() {
    std::lock_guard lock(mutex_);
    return KCPersistenceFiles::readArchive(KCPersistenceFiles::userFile(kTipsListFile));
}

void KCNoticeStore::saveFriendRequestList(const base::Value& list) {
    std::lock_guard lock(mutex_);
    saveNoticeList(NoticeFile::FriendRequest, list);
}

base::Value KCNoticeStore::getFriendRequestList() {
    std::lock_guard lock(mutex_);
    return KCPersistenceFiles::readArchive(KCPersistenceFiles::userFile(kFriendRequestListFile));
}

void KCNoticeStore::saveBirthdayReminderList(const base::Value& list) {
    std::lock_guard lock(mutex_);
    saveNoticeList(NoticeFile::Birthday, list);
}

base::Value KCNoticeStore::getBirthdayReminderList() {
    std::lock_guard lock(mutex_);
    return KCPersistenceFiles::readArchive(KCPersistenceFiles::userFile(kBirthdayReminderListFile));
}

// The stored time and id only grow. They are compared as 64-bit numbers: as texts "999" would sort after
// "1000" and the next download would ask for notices it already has.
void KCNoticeStore::saveNewestText(std::string_view fileName, const base::Value& value) {
    std::string text;
    if (auto given = value.asString()) {
        text = std::string(*given);
    } else if (value.isNumber()) {
        text = NSObjectKNAdditions::description(value);
    } else {
        return;
    }
    std::lock_guard lock(mutex_);
    const auto file = KCPersistenceFiles::userFile(fileName);
    const base::Value stored = KCPersistenceFiles::readArchive(file);
    const auto storedText = stored.asString();
    if (!storedText || base::text::longLongValue(*storedText) < base::text::longLongValue(text)) {
        KCPersistenceFiles::writeArchive(file, base::Value(text));
    }
}

void KCNoticeStore::saveLastMessageTimestamp(const base::Value& time) {
    saveNewestText(kLastMessageTimestampFile, time);
}

std::optional<std::string> KCNoticeStore::getLastMessageTimestamp() {
    auto text = KCPersistenceFiles::readArchive(KCPersistenceFiles::userFile(kLastMessageTimestampFile)).asString();
    return text ? std::optional<std::string>(std::move(*text)) : std::nullopt;
}

void KCNoticeStore::saveLastMessageNID(const base::Value& noticeId) {
    saveNewestText(kLastMessageNIDFile, noticeId);
}

int64_t KCNoticeStore::lastMessageNID() {
    auto text = KCPersistenceFiles::readArchive(KCPersistenceFiles::userFile(kLastMessageNIDFile)).asString();
    return text ? base::text::longLongValue(*text) : 0;
}

void KCNoticeStore::saveBirthdayReminderRequestTimestamp(const base::Value& date) {
    KCPersistenceFiles::writeArchive(KCPersistenceFiles::userFile(kBirthdayRequestTimestampFile), date);
}

base::Value KCNoticeStore::getBirthdayReminderRequestTimestamp() {
    return KCPersistenceFiles::readArchive(KCPersistenceFiles::userFile(kBirthdayRequestTimestampFile));
}

base::Array KCNoticeStore::getReplayMessagelistFromMemory() {
    std::lock_guard lock(mutex_);
    refreshNoticeOwner();
    if (replyList_.empty()) {
        replyList_ = readNoticeList(NoticeFile::Reply);
    }
    return replyList_;
}

base::Array KCNoticeStore::getFriendListFromMemory() {
    std::lock_guard lock(mutex_);
    refreshNoticeOwner();
    if (friendRequestList_.empty()) {
        friendRequestList_ = readNoticeList(NoticeFile::FriendRequest);
    }
    return friendRequestList_;
}

base::Array KCNoticeStore::replyList() {
    std::lock_guard lock(mutex_);
    refreshNoticeOwner();
    return replyList_;
}

void KCNoticeStore::clearCacheData() {
    std::lock_guard lock(mutex_);
    replyList_.clear();
    friendRequestList_.clear();
}

base::Array KCNoticeStore::friendRequestList() {
    std::lock_guard lock(mutex_);
    refreshNoticeOwner();
    return friendRequestList_;
}

namespace {

base::Array unhandled(const base::Array& list) {
    base::Array result;
    for (const auto& record : list) {
        if (record.isDictionary() && !KCNoticeRecord::flag(record[kProcessed])) {
            result.push_back(record);
        }
    }
    return result;
}

} // namespace

base::Array KCNoticeStore::getUnreadMessageList() {
    std::lock_guard lock(mutex_);
    return unhandled(readNoticeList(NoticeFile::Reply));
}

base::Array KCNoticeStore::getUnreadTipsList() {
    std::lock_guard lock(mutex_);
    return unhandled(readNoticeList(NoticeFile::Tips));
}

// ===== Adding and merging =====

void KCNoticeStore::addOneReplyMessage(const base::Value& notice) {
    if (!notice.isDictionary()) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (mergeReplyMessageListbySourceId(notice)) {
        return;
    }
    base::Array list = readNoticeList(NoticeFile::Reply);
    list.insert(list.begin(), notice);
    if (list.size() > kMaxReplyMessages) {
        list.pop_back();
    }
    if (!notice[kTime].isNull()) {
        saveLastMessageTimestamp(notice[kTime]);
    }
    saveNoticeList(NoticeFile::Reply, base::Value(std::move(list)));
    counters_.setUnreadReplyMessageNumber(1, true);
}

void KCNoticeStore::insertFirst(NoticeFile file, const base::Value& record) {
    if (!record.isDictionary()) {
        return;
    }
    std::lock_guard lock(mutex_);
    base::Array list = readNoticeList(file);
    list.insert(list.begin(), record);
    saveNoticeList(file, base::Value(std::move(list)));
}

void KCNoticeStore::addOneFriendRequest(const base::Value& request) {
    insertFirst(NoticeFile::FriendRequest, request);
}

void KCNoticeStore::addOneBirthdayReminder(const base::Value& reminder) {
    insertFirst(NoticeFile::Birthday, reminder);
}

bool KCNoticeStore::mergeReplyMessageListbySourceId(const base::Value& notice) {
    if (!notice.isDictionary()) {
        return false;
    }
    const bool like = KCNoticeRecord::flag(notice[kLikeMsg]);
    const std::string_view key =
        KCNoticeRecord::integer(notice["type"]) == kPhotoNoticeType ? std::string_view("photo_id") : kSourceId;
    if (notice[key].isNull()) {
        return false;
    }
    const auto newUsers = KCNoticeRecord::fieldArray(notice[kUserId]);
    const auto newNames = KCNoticeRecord::fieldArray(notice[kUserName]);
    const auto newHeads = KCNoticeRecord::fieldArray(notice[kHeadUrl]);

    std::lock_guard lock(mutex_);
    base::Array list = readNoticeList(NoticeFile::Reply);
    for (size_t i = 0; i < list.size(); ++i) {
        const base::Value& stored = list[i];
        if (!stored.isDictionary() || KCNoticeRecord::flag(stored[kLikeMsg]) != like || stored[key].isNull() ||
            !KCNoticeRecord::sameId(stored[key], notice[key]) || stored[kId].isNull() || notice[kId].isNull()) {
            continue;
        }
        auto users = KCNoticeRecord::fieldArray(stored[kUserId]);
        auto names = KCNoticeRecord::fieldArray(stored[kUserName]);
        auto heads = KCNoticeRecord::fieldArray(stored[kHeadUrl]);
        if (!users || !names || !heads || !newUsers || !newNames || !newHeads) {
            continue; // a record without its users cannot take the new ones
        }
        base::Value merged = stored;
        auto ids = KCNoticeRecord::idArray(stored[kId]);
        const auto newIds = KCNoticeRecord::idArray(notice[kId]);
        if (ids && newIds) {
            for (const auto& id : *newIds) {
                if (!containsId(*ids, id)) {
                    ids->insert(ids->begin(), id);
                }
            }
            merged.set(std::string(kId), base::Value(std::move(*ids)));
        }
        // The newest users first, each once, at most kMaxMergedUsers.
        for (size_t j = 0; j < newUsers->size(); ++j) {
            const base::Value& user = (*newUsers)[j];
            const auto present = std::find_if(users->begin(), users->end(), [&user](const base::Value& item) {
                return KCNoticeRecord::sameId(item, user);
            });
            if (present != users->end()) {
                const auto position = static_cast<size_t>(present - users->begin());
                eraseAt(*users, position);
                eraseAt(*names, position);
                eraseAt(*heads, position);
            }
            users->insert(users->begin(), user);
            names->insert(names->begin(), at(*newNames, j));
            heads->insert(heads->begin(), at(*newHeads, j));
            for (base::Array* field : {&*users, &*names, &*heads}) {
                if (field->size() > kMaxMergedUsers) {
                    field->pop_back();
                }
            }
        }
        const auto count = static_cast<int64_t>(users->size());
        merged.set(std::string(kUserId), base::Value(std::move(*users)));
        merged.set(std::string(kUserName), base::Value(std::move(*names)));
        merged.set(std::string(kHeadUrl), base::Value(std::move(*heads)));
        if (notice[kTime].isNull()) {
            merged.erase(kTime);
        } else {
            merged.set(std::string(kTime), notice[kTime]);
        }
        setFlag(merged, kProcessed, false);
        merged.set("user_count", base::Value(count));
        eraseAt(list, i);
        list.insert(list.begin(), std::move(merged));
        saveNoticeList(NoticeFile::Reply, base::Value(std::move(list)));
        return true;
    }
    return false;
}

base::Array KCNoticeStore::mergeReplyMessageList(const base::Array& notices) {
    std::lock_guard lock(mutex_);
    base::Array list = readNoticeList(NoticeFile::Reply);
    for (const auto& notice : notices) {
        const auto source = KCNoticeRecord::numberValue(notice[kSourceId]);
        if (!source) {
            continue;
        }
        const auto found = std::find_if(list.begin(), list.end(), [&source](const base::Value& record) {
            return KCNoticeRecord::numberValue(record[kSourceId]) == source;
        });
        if (found == list.end()) {
            list.push_back(notice);
            continue;
        }
        base::Array users = KCNoticeRecord::fieldArray((*found)[kUserId]).value_or(base::Array());
        base::Array names = KCNoticeRecord::fieldArray((*found)[kUserName]).value_or(base::Array());
        base::Array heads = KCNoticeRecord::fieldArray((*found)[kHeadUrl]).value_or(base::Array());
        const base::Array newUsers = KCNoticeRecord::fieldArray(notice[kUserId]).value_or(base::Array());
        const base::Array newNames = KCNoticeRecord::fieldArray(notice[kUserName]).value_or(base::Array());
        const base::Array newHeads = KCNoticeRecord::fieldArray(notice[kHeadUrl]).value_or(base::Array());
        for (size_t j = 0; j < newUsers.size(); ++j) {
            if (containsId(users, newUsers[j])) {
                continue;
            }
            users.insert(users.begin(), newUsers[j]);
            names.insert(names.begin(), at(newNames, j));
            heads.insert(heads.begin(), at(newHeads, j));
        }
        const auto count = static_cast<int64_t>(users.size());
        found->set(std::string(kUserId), base::Value(std::move(users)));
        found->set(std::string(kUserName), base::Value(std::move(names)));
        found->set(std::string(kHeadUrl), base::Value(std::move(heads)));
        found->set("user_count", base::Value(count));
    }
    return list;
}

// ===== Deleting =====

namespace {

// Removes the first record whose field matches the probe's (and its equals); false when none matches.
bool removeFirstMatch(base::Array& list, std::string_view field, const base::Value& probe, Rule rule) {
    const auto found = std::find_if(list.begin(), list.end(), [&](const base::Value& record) {
        return record.isDictionary() && rule(record[field], probe[field]);
    });
    if (found == list.end()) {
        return false;
    }
    removeEqual(list, *found);
    return true;
}

} // namespace

void KCNoticeStore::deleteOneReplyMessage(const base::Value& notice, int type) {
    if (type != kReplyList && type != kTipsList) {
        return;
    }
    const NoticeFile file = type == kReplyList ? NoticeFile::Reply : NoticeFile::Tips;
    std::lock_guard lock(mutex_);
    base::Array list = readNoticeList(file);
    if (removeFirstMatch(list, kId, notice, KCNoticeRecord::matchesRuleA)) {
        saveNoticeList(file, base::Value(std::move(list)));
    }
}

void KCNoticeStore::deleteOneBirthdayReminder(const base::Value& reminder) {
    std::lock_guard lock(mutex_);
    base::Array list = readNoticeList(NoticeFile::Birthday);
    if (removeFirstMatch(list, kUserId, reminder, KCNoticeRecord::matchesRuleA)) {
        saveNoticeList(NoticeFile::Birthday, base::Value(std::move(list)));
    }
}

bool KCNoticeStore::deleteOneFriendRequest(const base::Value& request) {
    std::lock_guard lock(mutex_);
    base::Array list = readNoticeList(NoticeFile::FriendRequest);
    if (!removeFirstMatch(list, kUserId, request, KCNoticeRecord::matchesRuleB)) {
        return false;
    }
    saveNoticeList(NoticeFile::FriendRequest, base::Value(std::move(list)));
    return true;
}

void KCNoticeStore::setMessageRemoveByMessageIds(const std::vector<int64_t>& ids) {
    std::lock_guard lock(mutex_);
    for (const NoticeFile file : {NoticeFile::FriendRequest, NoticeFile::Reply}) {
        base::Array list = readNoticeList(file);
        const size_t removed = std::erase_if(
            list, [&ids](const base::Value& record) { return KCNoticeRecord::isMember(record[kId], ids); });
        if (removed > 0) {
            saveNoticeList(file, base::Value(std::move(list)));
        }
    }
}

// ===== Friend-request answers =====

bool KCNoticeStore::haveTheSameFriendRequest(const base::Value& request, bool replace, bool keepStatus) {
    std::lock_guard lock(mutex_);
    base::Array list = readNoticeList(NoticeFile::FriendRequest);
    const auto found = std::find_if(list.begin(), list.end(), [&request](const base::Value& record) {
        return record.isDictionary() && KCNoticeRecord::matchesRuleB(record[kUserId], request[kUserId]);
    });
    if (found == list.end()) {
        return false;
    }
    if (!replace) {
        return true;
    }
    const base::Value stored = *found;
    base::Value updated = request;
    if (!keepStatus) {
        for (const auto key : {kLatest, kProcessed, kClick}) {
            if (!stored[key].isNull()) {
                updated.set(std::string(key), stored[key]);
            }
        }
    }
    removeEqual(list, stored);
    list.insert(list.begin(), std::move(updated));
    saveNoticeList(NoticeFile::FriendRequest, base::Value(std::move(list)));
    return true;
}

bool KCNoticeStore::isUnneedDealFriendRequest(const base::Value& request) {
    const base::Value& probe = request[kUserId];
    const auto single = [](const base::Value& id) { return id.isNumber() || (id.isArray() && id.size() == 1); };
    std::lock_guard lock(mutex_);
    const base::Array list = readNoticeList(NoticeFile::FriendRequest);
    const base::Value* found = nullptr;
    for (const auto& record : list) {
        const base::Value& userId = record[kUserId];
        if ((single(userId) || single(probe)) && KCNoticeRecord::matchesRuleB(userId, probe)) {
            found = &record;
            break;
        }
        // Two merged requests count as the same when some position holds the same user; the last such wins.
        if (userId.isArray() && probe.isArray() && userId.size() == probe.size()) {
            for (size_t i = 0; i < userId.size(); ++i) {
                const auto left = KCNoticeRecord::numberValue(userId[i]);
                if (left && left == KCNoticeRecord::numberValue(probe[i])) {
                    found = &record;
                    break;
                }
            }
        }
    }
    return found && KCNoticeRecord::flag((*found)[kLatest]);
}

bool KCNoticeStore::isNeedDealFriendRequest(int64_t userId) {
    const base::Value probe(userId);
    std::lock_guard lock(mutex_);
    for (const auto& record : readNoticeList(NoticeFile::FriendRequest)) {
        if (record.isDictionary() && KCNoticeRecord::matchesRuleB(record[kUserId], probe)) {
            return KCNoticeRecord::integer(record[kClick]) == 0;
        }
    }
    return false;
}

namespace {

// The click code an answer leaves; nothing for an unknown answer.
std::optional<int64_t> clickForAnswer(int accept) {
    switch (accept) {
    case KCNoticeStore::kAcceptDeny:
        return 3;
    case KCNoticeStore::kAcceptAgree:
        return 2;
    case KCNoticeStore::kAcceptAddBack:
        return 4;
    default:
        return std::nullopt;
    }
}

} // namespace

void KCNoticeStore::markFriendRequest(const base::Value& userId, int64_t click) {
    std::lock_guard lock(mutex_);
    base::Array list = readNoticeList(NoticeFile::FriendRequest);
    for (auto& record : list) {
        if (record.isDictionary() && KCNoticeRecord::matchesRuleB(record[kUserId], userId)) {
            record.set(std::string(kClick), base::Value(click));
            markHandled(record);
            saveNoticeList(NoticeFile::FriendRequest, base::Value(std::move(list)));
            return;
        }
    }
}

void KCNoticeStore::setFriendRequestClicked(const base::Value& request, int accept) {
    if (const auto click = clickForAnswer(accept)) {
        markFriendRequest(request[kUserId], *click);
    }
}

void KCNoticeStore::setFriendRequestClickedByUserid(int64_t userId, int accept) {
    if (const auto click = clickForAnswer(accept)) {
        markFriendRequest(base::Value(userId), *click);
    }
}

// ===== Marking =====

namespace {

// Applies the change to every dictionary of the list that the filter accepts; true when one of them changed.
bool changeRecords(base::Array& list, const std::function<bool(const base::Value&)>& accepts,
                   const std::function<void(base::Value&)>& change) {
    bool changed = false;
    for (auto& record : list) {
        if (!record.isDictionary() || !accepts(record)) {
            continue;
        }
        const base::Value before = record;
        change(record);
        changed = changed || !(before == record);
    }
    return changed;
}

bool hasLatest(const base::Value& record) {
    return record.contains(kLatest);
}

} // namespace

void KCNoticeStore::setReplyMessageRead() {
    std::lock_guard lock(mutex_);
    base::Array list = readNoticeList(NoticeFile::Reply);
    changeRecords(list, hasLatest, markSeen);
    const base::Value newestTime = list.empty() ? base::Value() : list.front()[kTime];
    saveNoticeList(NoticeFile::Reply, base::Value(std::move(list)));
    saveLastMessageTimestamp(newestTime);
}

void KCNoticeStore::setFriendRequestRead() {
    std::lock_guard lock(mutex_);
    base::Array list = readNoticeList(NoticeFile::FriendRequest);
    changeRecords(list, hasLatest, markSeen);
    saveNoticeList(NoticeFile::FriendRequest, base::Value(std::move(list)));
}

void KCNoticeStore::setAllMessageRead() {
    std::lock_guard lock(mutex_);
    setReplyMessageRead();
    setFriendRequestRead();
}

void KCNoticeStore::recordLastMessageTime() {
    std::lock_guard lock(mutex_);
    const base::Array list = readNoticeList(NoticeFile::Reply);
    if (!list.empty()) {
        saveLastMessageTimestamp(list.front()[kTime]);
    }
}

namespace {

std::function<bool(const base::Value&)> ofSource(int64_t sourceId) {
    return [sourceId](const base::Value& record) { return KCNoticeRecord::idValue(record[kSourceId]) == sourceId; };
}

bool anyRecord(const base::Value&) {
    return true;
}

} // namespace

void KCNoticeStore::setReplyMessageReadForSourceid(int64_t sourceId) {
    std::lock_guard lock(mutex_);
    base::Array list = readNoticeList(NoticeFile::Reply);
    changeRecords(list, ofSource(sourceId), markSeen);
    saveNoticeList(NoticeFile::Reply, base::Value(std::move(list)));
}

void KCNoticeStore::setFriendRequestProcessedForSourceid(int64_t sourceId) {
    std::lock_guard lock(mutex_);
    base::Array list = readNoticeList(NoticeFile::FriendRequest);
    changeRecords(list, ofSource(sourceId), markHandled);
    saveNoticeList(NoticeFile::FriendRequest, base::Value(std::move(list)));
}

void KCNoticeStore::setFriendRequestReadForSourceid(int64_t sourceId) {
    std::lock_guard lock(mutex_);
    base::Array list = readNoticeList(NoticeFile::FriendRequest);
    changeRecords(list, ofSource(sourceId), markSeen);
    saveNoticeList(NoticeFile::FriendRequest, base::Value(std::move(list)));
}

void KCNoticeStore::setAllReplyMessageProcessed() {
    std::lock_guard lock(mutex_);
    base::Array list = readNoticeList(NoticeFile::Reply);
    changeRecords(list, anyRecord, markHandled);
    saveNoticeList(NoticeFile::Reply, base::Value(std::move(list)));
}

int KCNoticeStore::setReplyMessageProcessed(int64_t sourceId, int replyType, bool needSort, int64_t messageType) {
    if (replyType != kReplyList && replyType != kTipsList) {
        return 0;
    }
    const NoticeFile file = replyType == kReplyList ? NoticeFile::Reply : NoticeFile::Tips;
    std::lock_guard lock(mutex_);
    const base::Array list = readNoticeList(file);
    base::Array result;
    int count = 0;
    for (base::Value record : list) {
        if (!record.isDictionary() || KCNoticeRecord::integer(record["type"]) != messageType ||
            KCNoticeRecord::idValue(record[kSourceId]) != sourceId) {
            result.push_back(std::move(record));
            continue;
        }
        // Reading the comments of a source handles its comments, not its likes; the tips screen the reverse.
        const bool marks =
            replyType == kReplyList ? !record.contains(kLikeMsg) : KCNoticeRecord::flag(record[kLikeMsg]);
        if (marks) {
            if (KCNoticeRecord::flag(record[kLatest])) {
                ++count;
            }
            markHandled(record);
        }
        if (needSort) {
            result.insert(result.begin(), std::move(record));
        } else {
            result.push_back(std::move(record));
        }
    }
    saveNoticeList(file, base::Value(std::move(result)));
    return count;
}

void KCNoticeStore::setMessageReadByMessageIds(const std::vector<int64_t>& ids) {
    std::lock_guard lock(mutex_);
    const auto listed = [&ids](const base::Value& record) { return KCNoticeRecord::isMember(record[kId], ids); };
    for (const NoticeFile file : {NoticeFile::FriendRequest, NoticeFile::Reply, NoticeFile::Tips}) {
        base::Array list = readNoticeList(file);
        if (changeRecords(list, listed, markHandled)) {
            saveNoticeList(file, base::Value(std::move(list)));
        }
    }
}

void KCNoticeStore::setMessageReadByMessageId(int64_t noticeId) {
    std::lock_guard lock(mutex_);
    for (const NoticeFile file : {NoticeFile::FriendRequest, NoticeFile::Reply, NoticeFile::Tips}) {
        base::Array list = readNoticeList(file);
        for (auto& record : list) {
            const base::Value& id = record[kId];
            std::optional<int64_t> value;
            if (id.isNumber()) {
                value = KCNoticeRecord::numberValue(id);
            } else if (id.isArray()) {
                value = KCNoticeRecord::numberValue(id[0]);
            } else {
                return; // a record of unknown shape: this list and the ones after it stay as they were
            }
            if (value == noticeId) {
                markHandled(record);
            }
        }
        saveNoticeList(file, base::Value(std::move(list)));
    }
}

base::Value KCNoticeStore::getSourceIdByMessageID(const std::vector<int64_t>& ids) {
    std::lock_guard lock(mutex_);
    for (const auto& record : readNoticeList(NoticeFile::Reply)) {
        if (KCNoticeRecord::isMember(record[kId], ids)) {
            return record[kSourceId];
        }
    }
    return base::Value();
}
