/*
 * Answers what a comment type sends and keeps the drafts of unsent comments. A static table pairs
 * the type numbers 0 to 15 with request names and query keys, and small readers turn loosely typed
 * query values into flags, text and lengths. Drafts live in the persistence assistant's comment
 * list: draftIndex finds a target's entry by comparing itemOf of both sides, deleteDraft removes
 * it, and saveDraft adds one without looking for an older one, so a replacement needs deleteDraft
 * first.
 */
#include "KNClasses/Floors/Publisher/KNMiniPublisherTarget.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"

#include "platform/base/Text.h"

#include <map>

namespace {

using Info = KNMiniPublisherCommentType;

// The members follow the struct's order, and in a pair the request parameter comes first and the
// query key second. An album's privacy request thus sends owner_id read from the query's uid, and
// id read from its aid.
const Info kAlbum{"photos/getComments",
                  {{"aid", "aid"}, {"uid", "uid"}},
                  "photos/addComment",
                  {"uid", "aid", "pid", "misc"},
                  "whisper",
                  "photos/privacy",
                  {{"owner_id", "uid"}, {"id", "aid"}},
                  "uid"};
const Info kPhoto{"photos/getComments",
                  {{"uid", "uid"}, {"pid", "pid"}},
                  "photos/addComment",
                  {"uid", "aid", "pid", "misc"},
                  "whisper",
                  "photos/privacy",
                  {{"owner_id", "uid"}, {"id", "pid"}},
                  "uid"};
const Info kBlog{
    "blog/getComments", {{"user_id", "user_id"}, {"id", "id"}},  "blog/addComment", {"id", "user_id"}, "type",
    "blog/privacy",     {{"id", "id"}, {"owner_id", "user_id"}}, "user_id"};
// An empty whisper key means that the send carries no whisper parameter, and an empty privacy
// method that the row names no privacy request.
const Info kShare{"share/getComments",
                  {{"user_id", "user_id"}, {"id", "id"}},
                  "share/addComment",
                  {"user_id", "id", "misc"},
                  "",
                  "",
                  {},
                  "user_id"};
const Info kStatus{"status/getComments",
                   {{"owner_id", "owner_id"}, {"id", "status_id"}},
                   "status/addComment",
                   {"owner_id", "status_id"},
                   "",
                   "",
                   {},
                   "owner_id"};

// Built on the first call and constant afterwards, so pointers into it stay valid. The numbers 11
// and 13 repeat the photo row, 12 and 14 the share row, and 15 the status row.
const std::map<int, Info>& commentTypes() {
    static const std::map<int, Info> types{
        {0, kAlbum},
        {1, kPhoto},
        {2, kBlog},
        {3, kShare},
        {4, kStatus},
        {5,
         {"place/getCheckinComments",
          {{"cid", "cid"}, {"uid", "uid"}},
          "place/addCheckinComment",
          {"uid", "cid"},
          "",
          "",
          {},
          "uid"}},
        {6,
         {"place/getEvaluationComments",
          {{"id", "id"}, {"user_id", "owner_id"}},
          "place/addEvaluationComment",
          {"owner_id", "id", "privacy"},
          "",
          "",
          {},
          "owner_id"}},
        {7, {"", {}, "place/wantToAddComment", {"owner_id", "want_to_id", "re_id"}, "", "", {}, ""}},
        {8, {"", {}, "gossip/postGossip", {"userId", "reUserId"}, "whisper", "", {}, ""}},
        {9,
         {"site/getComments",
          {{"ugc_id", "ugc_id"}, {"site_id", "site_id"}},
          "site/addComment",
          {"site_id", "ugc_id", "source_owner_id"},
          "",
          "",
          {},
          ""}},
        {10, {"", {}, "status/createVoiceComment", {"owner_id", "status_id", "voice_id", "misc"}, "", "", {}, ""}},
        {11, kPhoto},
        {12, kShare},
        {13, kPhoto},
        {14, kShare},
        {15, kStatus},
    };
    return types;
}

} // namespace

namespace miniPublisher {

const KNMiniPublisherCommentType* commentType(int type) {
    const auto it = commentTypes().find(type);
    return it == commentTypes().end() ? nullptr : &it->second;
}

bool offersWhisper(int type) {
    // Bit n of the mask stands for type n: for 11, 0x2807 shifted right by 11 leaves 5, whose low
    // bit is set; for 12 it leaves 2, so the answer is false. The range test must come first,
    // because a shift by a negative count or by 32 and more is undefined.
    return type >= 0 && type < 32 && ((0x2807u >> type) & 1u) != 0;
}

// Text is compared exactly, so "yes" and "TRUE" count as false, as does a value that reads as
// neither a flag nor text.
bool truthy(const base::Value& value) {
    if (auto flag = value.asBool()) {
        return *flag;
    }
    if (auto text = value.asString()) {
        return *text == "1" || *text == "true" || *text == "YES";
    }
    return false;
}

// Ids may arrive as text or as a number: 42 and "42" both give "42". A value that reads as neither
// gives an empty string.
std::string textOf(const base::Value& value) {
    if (auto text = value.asString()) {
        return std::string(*text);
    }
    if (auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    return {};
}

int32_t lengthOf(std::string_view text) {
    return static_cast<int32_t>(base::text::utf16Length(text));
}

// The view returned points at a literal, not into the query, so a caller may use it to erase the
// key from that same query.
std::optional<std::string_view> replyKey(const base::Dictionary& query) {
    for (std::string_view key : {"rid", "re_id", "reUserId"}) {
        if (query.contains(key)) {
            return key;
        }
    }
    return std::nullopt;
}

base::Dictionary withoutKeys(base::Dictionary entries, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
        entries.erase(key);
    }
    return entries;
}

base::Dictionary itemOf(const base::Dictionary& query) {
    return withoutKeys(query, {"user_name", "offset_bottom", "offset_top", "vertical_offset_to_main", "hasDraft",
                               "like", "comment_count", "identifier", "extra1", "extra2", "extra3", "extra4", "extra5",
                               "expand", "voice_url"});
}

// Both sides lose the same volatile keys, and the stored entry also loses its ktextinfo, before
// they are compared. A draft stored with comment_count 3 therefore still matches when the query
// now says 5. The first match wins, and a stored value that is not an array gives -1.
int draftIndex(const base::Dictionary& query) {
    const base::Value list = KCDataPersistenceAssistant::getCommentList();
    if (!list.isArray()) {
        return -1;
    }
    const base::Dictionary key = itemOf(query);
    for (size_t i = 0; i < list.size(); ++i) {
        const base::Value& entry = list[i];
        if (entry.isDictionary() && itemOf(withoutKeys(entry.asDictionary(), {"ktextinfo"})) == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void deleteDraft(const base::Dictionary& key) {
    const int index = draftIndex(key);
    if (index < 0) {
        return;
    }
    // The list is read a second time, and index still fits it because nothing here changes the
    // stored list between the two reads.
    base::Value list = KCDataPersistenceAssistant::getCommentList();
    list.mutableArray().erase(list.mutableArray().begin() + index);
    KCDataPersistenceAssistant::saveCommentList(list);
}

void saveDraft(const base::Dictionary& key, const std::string& text, bool whisper, int32_t commentNum) {
    base::Dictionary entry = key;
    // Despite its name, visible holds whether the whisper box was checked.
    entry.set("ktextinfo", base::Value(base::Dictionary{{"text", base::Value(text)},
                                                        {"visible", base::Value(whisper)},
                                                        {"commentnum", base::Value(int64_t{commentNum})}}));
    KCDataPersistenceAssistant::addOneComment(base::Value(std::move(entry)));
}

} // namespace miniPublisher
