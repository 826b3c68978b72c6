#pragma once
// The records of the location-based groups: a group, a member, the member's right to create a group, the
// answer of a group call, and the small records of tags, schools and notices. Each is made from a
// dictionary in the client's own keys (KNGroupNetworkCommon turns replies into such dictionaries): an
// absent key reads as 0 or "", and a field's default applies only to a value that is no number at all
// (null, a list or a dictionary).

#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KCError;

struct KNGroupMemberItem {
    int64_t userId = 0;
    std::string userHeadUrl;
    std::string userName;
    int32_t userGender = 0;
    bool isAdmin = false;
    uint32_t universityId = 0;
    std::string universityName;
    // The department.
    uint32_t institutionId = 0;
    std::string institutionName;
    // The name in lower-case pinyin, for sorting and search.
    std::string alphabetName;
    // The line under the name: the school and department unless the dictionary gives one.
    std::string userDescription;
    // 1 owner, 2 administrator, 3 member.
    int32_t identity = 0;

    static std::shared_ptr<KNGroupMemberItem> initWithDictionary(const base::Value& dictionary);
    // Straight from a member object of the server's reply, by the same reading rules.
    static std::shared_ptr<KNGroupMemberItem> initWithServerDictionary(const base::Value& member);
};
using KNGroupMemberItemPtr = std::shared_ptr<KNGroupMemberItem>;

struct KNGroupItem {
    std::string groupName;
    std::string groupImageHeadUrl;
    std::string groupImageMainUrl;
    uint32_t groupId = 0;
    // The number as members see it.
    std::string groupNumber;
    float longitude = 0;
    float latitude = 0;
    std::string poiName;
    std::string groupDistance;
    uint32_t groupMemberCount = 0;
    uint32_t groupMemberCapacity = 100;
    int32_t groupVisibleState = 1;
    std::string groupDescription;
    std::vector<base::Value> groupTags;
    std::string groupCreateDate;
    bool hasAlreadyJoined = false;
    std::vector<KNGroupMemberItemPtr> adminList;
    // 1: the room's pushes are on, 2: off, 0: not asked yet.
    int32_t messageNotifyType = 0;
    // Only 0 is told apart: such a group is joined without a reason.
    int32_t groupType = 1989;
    // The member's relation: 1 owner, 2 administrator, 3 member, 4 none.
    int32_t identity = 0;
    // 4: frozen.
    int32_t groupState = 1;

    static constexpr int32_t kOwner = 1;
    static constexpr int32_t kAdministrator = 2;
    static constexpr int32_t kMember = 3;
    static constexpr int32_t kFrozenState = 4;

    static std::shared_ptr<KNGroupItem> initWithDictionary(const base::Value& dictionary);
    // The id as the chat side names the group's room, session and push switch.
    std::string roomId() const { return std::to_string(groupId); }
};
using KNGroupItemPtr = std::shared_ptr<KNGroupItem>;

// What a group call answered: the summary of a reply that succeeded, or why it failed, as a base::Status: the
// server's refusal (domain kDomain, its code and summary), a request's error (the API's domain, its code and
// the title to show), or a text of the client (kDomain, code 0). Completions and failures both get the answer.
struct KNGroupReply {
    static constexpr std::string_view kDomain = "group";
    using Answer = base::Result<std::string>;

    // The client's {isSucceed, resultCode, resultMessage}.
    static Answer read(const base::Value& dictionary);
    static base::Status ofError(const KCError& error);
    static base::Status failure(std::string message) { return base::Status(kDomain, 0, std::move(message)); }
    // The summary, or why not: the words to show either way.
    static const std::string& text(const Answer& answer) { return answer ? *answer : answer.error().message(); }
    // The failure's code, 0 for a success.
    static int64_t code(const Answer& answer) { return answer ? 0 : answer.error().code(); }
};

// What the server says about the member's right to create a group. Shared by reference through the creation
// screens, which update it in place.
struct KNGroupCreationGuideItem {
    bool canCreate = false;
    bool hasGender = false;
    bool hasBirthday = false;
    bool hasCompany = false;
    bool hasBandMobile = false;
    bool hasSchool = false;
    bool hasTrueName = false;
    bool hasTrueHead = false;
    uint32_t alreadyCreatedGroup = 0;
    uint32_t canCreatedCount = 0;
    uint32_t auditGroupCount = 0;

    static KNGroupCreationGuideItem initWithDictionary(const base::Value& dictionary);
    // Under the keys initWithDictionary reads, for screens that pass the record by name.
    base::Value toValue() const;
    // Created and under review reach the member's limit.
    bool isAtLimit() const { return static_cast<uint64_t>(alreadyCreatedGroup) + auditGroupCount >= canCreatedCount; }
    // Real name and head, a school or a company, a gender and a bound phone.
    bool hasCompleteProfile() const {
        return hasTrueName && hasTrueHead && (hasSchool || hasCompany) && hasGender && hasBandMobile;
    }
};

struct KNGroupTagItem {
    uint32_t tagId = 0;
    std::string tagName;
    static KNGroupTagItem initWithDictionary(const base::Value& dictionary);
};

struct KNGroupSchoolDepartmentItem {
    uint32_t schoolId = 0;
    std::string schoolName;
    uint32_t departmentId = 0;
    std::string departmentName;
    static KNGroupSchoolDepartmentItem initWithDictionary(const base::Value& dictionary);
};

struct KNGroupSchoolSummaryItem {
    std::string schoolIconUrl;
    std::string summaryTitle;
    uint32_t groupCount = 0;
    int32_t groupCategory = 1989;
    static KNGroupSchoolSummaryItem initWithDictionary(const base::Value& dictionary);
};

struct KNGroupMessageItem {
    uint32_t groupId = 0;
    std::string groupImageUrl;
    int64_t userId = 0;
    std::string userHeadUrl;
    int32_t userGender = 0;
    bool isAdmin = false;
    int32_t groupMessageType = 0;
    bool isAccepted = false;
    std::string messageDescription;
    static KNGroupMessageItem initWithDictionary(const base::Value& dictionary);
};

// A new member's details that the freshman school step hands to the creation manager; filled field by field.
struct KNGroupUpdateUserInfoItem {
    std::string userName;
    int32_t gender = 0;
    int32_t birthYear = 0;
    int32_t birthMonth = 0;
    int32_t birthDay = 0;
    int32_t universityId = 0;
    std::string universityName;
    int32_t departmentId = 0;
    std::string departmentName;
    // The year the student enters; 0 for this year.
    int32_t enrollYear = 0;
};
