/*
 * Turns loosely typed dictionaries into the plain records of groups, members, tags, schools and
 * notices, and group replies into a success text or a failure. The small readers at the top do
 * most of the field work: they try the stored form first, fall back to NSDictionaryKNAdditions,
 * and differ in how they narrow a number. Both member forms run through one function driven by a
 * table of keys, and a group builds its administrators by the same path. For groups and members,
 * input that is no dictionary gives a blank record, not a null pointer.
 */
#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"

#include "KCCommon/KCError.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Pinyin.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>

namespace {

using D = NSDictionaryKNAdditions;

// Member lists run to a thousand records of ten fields: a field the server sends in its usual form (a number as
// a number, a text as a text) is read with one look-up, any other goes through the general reading.
std::optional<int64_t> plainNumber(const base::Value& d, std::string_view key) {
    const base::Value& value = d.find(key);
    // A stored 0 comes back as a real 0; an empty result only means that the value is of another
    // kind and the caller must use the general reading.
    return value.kind() == base::Value::Kind::Int64 ? value.asInt64() : std::nullopt;
}

// Group, school and tag ids and counts come as 64-bit readings of which the low 32 bits are kept.
uint32_t groupRecordId(const base::Value& d, std::string_view key, int64_t fallback = 0) {
    const auto number = plainNumber(d, key);
    // The cast wraps and does not clamp: 4294967297 becomes 1 and -1 becomes 4294967295. The
    // fallback goes only to the general reading, so a stored number, even 0, wins over it.
    return static_cast<uint32_t>(number ? *number : D::longLongForKey(d, key, fallback));
}

// A member's id is kept whole: its low 32 bits alone name somebody else.
int64_t groupRecordMemberId(const base::Value& d, std::string_view key) {
    const auto number = plainNumber(d, key);
    return number ? *number : D::longLongForKey(d, key, 0);
}

// Unlike the ids, a stored number out of range is clamped to the nearest limit: 3000000000 reads
// as 2147483647. This also keeps a non-zero flag non-zero, where cutting 4294967296 to 32 bits
// would give 0.
int32_t groupRecordInt(const base::Value& d, std::string_view key, int32_t fallback) {
    if (const auto number = plainNumber(d, key)) {
        return static_cast<int32_t>(std::clamp<int64_t>(*number, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    }
    return D::intForKey(d, key, fallback);
}

std::string groupRecordText(const base::Value& d, std::string_view key) {
    if (!d.isDictionary()) {
        return std::string();
    }
    // An empty text counts as found and skips the general reading. The text is copied, so the
    // record does not depend on the dictionary's lifetime.
    if (const auto text = d.find(key).asString()) {
        return std::string(*text);
    }
    return D::stringForKey(d, key, "");
}

} // namespace

namespace {

// Where a member's fields stand: in the client's record dictionaries, or in the server's member objects.
struct MemberKeys {
    // The two tables below fill these by position, so they must follow this order; two swapped
    // entries would still compile and put values into the wrong fields. An empty key marks a field
    // that the form does not have.
    std::string_view id, headUrl, name, gender, admin, schoolName, schoolId, departmentName, departmentId, description,
        identity;
};
constexpr MemberKeys kRecordKeys{"userId",       "userHeadUrl",     "userName",           "userGender",
                                 "isAdmin",      "schoolName",      "schoolId",           "departmentName",
                                 "departmentId", "userDescription", "groupMemberIdentity"};
constexpr MemberKeys kServerKeys{
    "user_id",         "user_head_url", "user_name",        "user_gender",    "is_group_admin",
    "university_name", "university_id", "institution_name", "institution_id", "",
    "identity"};

// Texts and numbers read alike from either form: "" as 0, a missing key as its default.
std::shared_ptr<KNGroupMemberItem> memberWithKeys(const base::Value& d, const MemberKeys& keys) {
    auto item = std::make_shared<KNGroupMemberItem>();
    // Leaving here keeps a blank member's userDescription empty; further down it would become a
    // lone space.
    if (!d.isDictionary()) {
        return item;
    }
    item->userId = groupRecordMemberId(d, keys.id);
    item->userHeadUrl = groupRecordText(d, keys.headUrl);
    item->userName = groupRecordText(d, keys.name);
    item->userGender = groupRecordInt(d, keys.gender, 0);
    item->isAdmin = groupRecordInt(d, keys.admin, 0) != 0;
    item->universityName = groupRecordText(d, keys.schoolName);
    item->universityId = groupRecordId(d, keys.schoolId);
    item->institutionName = groupRecordText(d, keys.departmentName);
    item->institutionId = groupRecordId(d, keys.departmentId);
    // The server table has no key for the description, so there the line is put together from the
    // names below.
    if (!keys.description.empty()) {
        item->userDescription = groupRecordText(d, keys.description);
    }
    // Needs both names read already. "North College" and "Physics" give "North College Physics";
    // with both names empty the result is a single space, so a member read from a dictionary does
    // not have an empty description.
    if (item->userDescription.empty()) {
        item->userDescription = item->universityName + " " + item->institutionName;
    }
    item->alphabetName = Pinyin::sharedInstance().covert(item->userName);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes outside ASCII.
    std::transform(item->alphabetName.begin(), item->alphabetName.end(), item->alphabetName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    item->identity = groupRecordInt(d, keys.identity, 0);
    return item;
}

} // namespace

std::shared_ptr<KNGroupMemberItem> KNGroupMemberItem::initWithDictionary(const base::Value& d) {
    return memberWithKeys(d, kRecordKeys);
}

std::shared_ptr<KNGroupMemberItem> KNGroupMemberItem::initWithServerDictionary(const base::Value& d) {
    return memberWithKeys(d, kServerKeys);
}

std::shared_ptr<KNGroupItem> KNGroupItem::initWithDictionary(const base::Value& d) {
    auto item = std::make_shared<KNGroupItem>();
    // The struct's own defaults are a capacity of 100, visible state 1, type 1989 and state 1, so
    // these four have to be set to 0 by hand; the other numbers already start at 0.
    if (!d.isDictionary()) {
        // A record from nothing: numbers and flags 0.
        item->groupMemberCapacity = 0;
        item->groupVisibleState = 0;
        item->groupType = 0;
        item->groupState = 0;
        return item;
    }
    item->groupName = groupRecordText(d, "groupName");
    item->groupImageHeadUrl = groupRecordText(d, "groupImageHeadUrl");
    item->groupImageMainUrl = groupRecordText(d, "groupImageMainUrl");
    item->groupId = groupRecordId(d, "groupId");
    item->groupNumber = groupRecordText(d, "groupNumber");
    item->longitude = D::floatForKey(d, "longitude", 0);
    item->latitude = D::floatForKey(d, "latitude", 0);
    item->poiName = groupRecordText(d, "poiName");
    item->groupDistance = groupRecordText(d, "groupDistance");
    item->groupMemberCount = groupRecordId(d, "groupMemberCount");
    item->groupMemberCapacity = groupRecordId(d, "groupMemberCapacity", 100);
    item->groupVisibleState = D::intForKey(d, "groupVisibleState", 1);
    item->groupDescription = groupRecordText(d, "groupDescription");
    item->groupCreateDate = groupRecordText(d, "groupCreateDate");
    item->hasAlreadyJoined = D::longLongForKey(d, "hasAlreadyJoined", 0) != 0;
    // Keeps the order of the list. An entry that is no dictionary still adds a blank member, so
    // adminList holds no null pointers.
    for (const base::Value& admin : d["groupAdminList"].asArray()) {
        item->adminList.push_back(KNGroupMemberItem::initWithDictionary(admin));
    }
    // From here on some keys differ from their fields: groupNotifyType fills messageNotifyType,
    // groupMemberIdentity fills identity and state fills groupState.
    item->messageNotifyType = D::intForKey(d, "groupNotifyType", 0);
    item->groupType = D::intForKey(d, "groupType", 1989);
    item->identity = D::intForKey(d, "groupMemberIdentity", 0);
    item->groupState = D::intForKey(d, "state", 1);
    return item;
}

// The message is read before the outcome is known because both outcomes carry it. With isSucceed
// 0, resultCode 5 and resultMessage "Full" the answer is a failure in kDomain with code 5 and the
// text "Full"; with isSucceed 1 it is the text alone and resultCode is not looked at.
KNGroupReply::Answer KNGroupReply::read(const base::Value& d) {
    std::string message = groupRecordText(d, "resultMessage");
    if (D::longLongForKey(d, "isSucceed", 0) != 0) {
        return message;
    }
    return base::fail(kDomain, D::intForKey(d, "resultCode", 0), std::move(message));
}

// Takes the title as the message, so that text() gives words to show for a request's error just as
// it does for a refusal.
base::Status KNGroupReply::ofError(const KCError& error) {
    return base::Status(error.domain(), error.code(), error.titleForError());
}

KNGroupCreationGuideItem KNGroupCreationGuideItem::initWithDictionary(const base::Value& d) {
    const auto flag = [&d](std::string_view key) { return D::longLongForKey(d, key, 0) != 0; };
    KNGroupCreationGuideItem item;
    item.canCreate = flag("canCreate");
    item.hasGender = flag("hasGender");
    item.hasBirthday = flag("hasBirthday");
    item.hasCompany = flag("hasCompany");
    item.hasBandMobile = flag("hasBandMobile");
    item.hasSchool = flag("hasSchool");
    item.hasTrueName = flag("hasTrueName");
    item.hasTrueHead = flag("hasTrueHead");
    item.alreadyCreatedGroup = groupRecordId(d, "alreadyCreatedGroup");
    // The key is canCreateCount although the field is canCreatedCount, and the next key starts
    // with a capital A. toValue writes the same spellings, and both places must change together.
    item.canCreatedCount = groupRecordId(d, "canCreateCount");
    item.auditGroupCount = groupRecordId(d, "AuditGroupCount");
    return item;
}

// Flags go out as the integers 1 and 0 and the counts are widened to 64 bits without loss, so a
// record read back through initWithDictionary has the same values.
base::Value KNGroupCreationGuideItem::toValue() const {
    const auto flag = [](bool on) { return base::Value(int64_t{on ? 1 : 0}); };
    return base::Value(base::Dictionary{{"canCreate", flag(canCreate)},
                                        {"hasGender", flag(hasGender)},
                                        {"hasBirthday", flag(hasBirthday)},
                                        {"hasCompany", flag(hasCompany)},
                                        {"hasBandMobile", flag(hasBandMobile)},
                                        {"hasSchool", flag(hasSchool)},
                                        {"hasTrueName", flag(hasTrueName)},
                                        {"hasTrueHead", flag(hasTrueHead)},
                                        {"alreadyCreatedGroup", base::Value(int64_t{alreadyCreatedGroup})},
                                        {"canCreateCount", base::Value(int64_t{canCreatedCount})},
                                        {"AuditGroupCount", base::Value(int64_t{auditGroupCount})}});
}

KNGroupTagItem KNGroupTagItem::initWithDictionary(const base::Value& d) {
    // Filled by position, as are the records below: the order here must match the order of the
    // struct's fields.
    return {groupRecordId(d, "tagId"), groupRecordText(d, "tagName")};
}

KNGroupSchoolDepartmentItem KNGroupSchoolDepartmentItem::initWithDictionary(const base::Value& d) {
    return {groupRecordId(d, "schoolId"), groupRecordText(d, "schoolName"), groupRecordId(d, "departmentId"),
            groupRecordText(d, "departmentName")};
}

KNGroupSchoolSummaryItem KNGroupSchoolSummaryItem::initWithDictionary(const base::Value& d) {
    // The conditional on the last field gives category 0 for input that is no dictionary; 1989 is
    // only the fallback within a dictionary.
    return {groupRecordText(d, "schoolIconUrl"), groupRecordText(d, "summaryTitle"), groupRecordId(d, "groupCount"),
            d.isDictionary() ? D::intForKey(d, "groupCategory", 1989) : 0};
}

KNGroupMessageItem KNGroupMessageItem::initWithDictionary(const base::Value& d) {
    // The key groupImageHeadUrl fills the field groupImageUrl. The group id is cut to 32 bits
    // while the user id keeps all 64.
    return {groupRecordId(d, "groupId"),
            groupRecordText(d, "groupImageHeadUrl"),
            groupRecordMemberId(d, "userId"),
            groupRecordText(d, "userHeadUrl"),
            D::intForKey(d, "userGender", 0),
            D::intForKey(d, "isAdmin", 0) != 0,
            D::intForKey(d, "groupMessageType", 0),
            D::intForKey(d, "isAccepted", 0) != 0,
            groupRecordText(d, "messageDescription")};
}
