// The group records and the facade's conversions of replies: the reading rules (an absent key reads 0, a
// default only for what is no number), the flattened administrators, "id,name" departments and each reply form.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/GroupsShared/KNGroupNetworkCommon.h"

#include "KCCommon/KCError.h"
#include "platform/base/Json.h"

#include <gtest/gtest.h>

namespace groupstest {
namespace {

using F = KNGroupNetworkCommon::ReplyForm;

// A text that cannot be parsed fails the running test through EXPECT_TRUE but does not stop it;
// the caller then goes on with a null value.
base::Value json(std::string_view text) {
    auto value = base::Json::read(text);
    EXPECT_TRUE(value) << text;
    return std::move(value).value_or(base::Value());
}

// Each reply goes through two steps, convertReply and then initWithDictionary, and the expected
// numbers hold for the pair. That is why a null in a reply ends as 0 here, while the same null put
// straight into the record's dictionary further down takes the default.
TEST(GroupRecordsTest, AGroupFromAReplyReadsItsDefaultsOnlyForValuesThatAreNoNumber) {
    struct Case {
        std::string reply;
        uint32_t capacity;
        int32_t groupType;
        int32_t state;
    };
    // Numbers may come as numbers or as text: in the second row the type is "3" and the state is
    // 4, and both end as integers.
    const Case cases[] = {
        // The facade gives "" for a missing key, so the defaults do not apply; a missing state reads "1".
        {R"({"group_id":7001})", 0, 0, 1},
        {R"({"group_id":7001,"max_member_count":50,"group_type":"3","state":4})", 50, 3, 4},
        {R"({"group_id":7001,"max_member_count":null,"group_type":null,"state":null})", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto group =
            KNGroupItem::initWithDictionary(KNGroupNetworkCommon::convertReply(F::GroupProfile, json(c.reply)));
        EXPECT_EQ(group->groupId, 7001u) << c.reply;
        EXPECT_EQ(group->groupMemberCapacity, c.capacity) << c.reply;
        EXPECT_EQ(group->groupType, c.groupType) << c.reply;
        EXPECT_EQ(group->groupState, c.state) << c.reply;
    }
    // A hand-made dictionary: a null takes the default, an absent key reads 0.
    const auto nulls = KNGroupItem::initWithDictionary(
        json(R"({"groupMemberCapacity":null,"groupType":[],"state":{},"groupId":"4294967297"})"));
    // The three defaults, 100, 1989 and 1, are each reached by another kind of value that is no
    // number: a null, an array and a dictionary.
    EXPECT_EQ(nulls->groupMemberCapacity, 100u);
    EXPECT_EQ(nulls->groupType, 1989);
    EXPECT_EQ(nulls->groupState, 1);
    // 4294967297 is 2^32 + 1, so the text is read in 64 bits and cut to the field's 32, which
    // leaves 1.
    EXPECT_EQ(nulls->groupId, 1u) << "the low 32 bits of a 64-bit reading";
    const auto bare = KNGroupItem::initWithDictionary(json("{}"));
    EXPECT_EQ(bare->groupState, 0);
    EXPECT_EQ(bare->groupType, 0);
    // A value that is not a dictionary at all still gives a record, not a null pointer, and its
    // fields read 0 as they do for an empty dictionary.
    const auto none = KNGroupItem::initWithDictionary(base::Value());
    EXPECT_EQ(none->groupMemberCapacity, 0u);
    EXPECT_EQ(none->groupVisibleState, 0);
}

TEST(GroupRecordsTest, TheConversionFlattensAdministratorsKeepsTagsAsOneEntryAndReadsTheDistanceKeyAsSpelt) {
    // The reply has both spellings of the distance key with different values, so the check below
    // shows which of them is read: 0.4 under the odd spelling, not 9.
    const base::Value reply = json(R"({"group_id":"12","group_disatance":"0.4","group_distance":"9",
        "group_tags":[{"tag_id":1}],"latitude":"39.99","group_admin_list":[
        {"member_list":[{"user_id":1,"user_name":"甲"}]},
        {"member_list":[{"user_id":2,"user_name":"乙"},{"user_id":"3","user_name":"丙","identity":2}]}]})");
    const base::Value group = KNGroupNetworkCommon::analyzeGroupJsonDictionary(reply);
    // The reply has only six keys, so a size of 21 means that the conversion also writes entries
    // for keys the server left out. Adding or dropping a converted key changes this number.
    EXPECT_EQ(group.size(), 21u);
    EXPECT_EQ(group["groupDistance"].asString(), "0.4");
    EXPECT_EQ(group["groupMemberCapacity"].asString(), "");
    EXPECT_EQ(group["state"].asString(), "1");
    // The whole tag array becomes the single element of a new array, so element 0 is itself an
    // array and not a tag.
    ASSERT_EQ(group["groupTagList"].size(), 1u);
    EXPECT_TRUE(group["groupTagList"][0].isArray());
    const auto item = KNGroupItem::initWithDictionary(group);
    // The two outer entries hold one and two members, which are joined in order into one list of
    // three. Index 2 is therefore the second member of the second entry. The assertion is fatal
    // because the next lines index the list.
    ASSERT_EQ(item->adminList.size(), 3u);
    EXPECT_EQ(item->adminList[2]->userName, "丙");
    EXPECT_EQ(item->adminList[2]->userId, 3u);
    EXPECT_EQ(item->adminList[2]->identity, 2);
    EXPECT_TRUE(item->groupTags.empty()) << "tags are never read";
    EXPECT_FLOAT_EQ(item->latitude, 39.99f);
}

TEST(GroupRecordsTest, AMemberGetsItsPinyinAndASchoolLineUnlessItHasADescription) {
    struct Case {
        std::string dictionary;
        std::string description;
        std::string alphabet;
    };
    // The description is school and department joined by a space, so with neither of them it is a
    // lone space and not empty. In the last row the member's own text wins although a school is
    // given. The alphabet name is the pinyin run together, with Latin letters in lower case and
    // digits kept.
    const Case cases[] = {
        {R"({"userName":"王小明"})", " ", "wangxiaoming"},
        {R"({"userName":"Tom","schoolName":"北京大学","departmentName":"光华管理学院"})", "北京大学 光华管理学院",
         "tom"},
        {R"({"userName":"007","schoolName":"北京大学","userDescription":"自己写的"})", "自己写的", "007"},
    };
    for (const auto& c : cases) {
        const auto member = KNGroupMemberItem::initWithDictionary(json(c.dictionary));
        EXPECT_EQ(member->userDescription, c.description) << c.dictionary;
        EXPECT_EQ(member->alphabetName, c.alphabet) << c.dictionary;
    }
}

// The member list reads the server's member objects straight into records: the same records as through the
// facade's text form, whatever form each value came in.
TEST(GroupRecordsTest, AServerMemberReadsAsItsConvertedRecord) {
    // The rows cover numbers, the same fields as text, empty and null values, missing keys, an
    // empty object and a value that is no object. A field added to one reader must be added to the
    // other, and to the comparisons below.
    const char* const members[] = {
        R"({"user_id":300000001,"user_name":"王小明","user_gender":1,"user_head_url":"http://h/1.jpg",
            "is_group_admin":1,"university_id":1001,"university_name":"北京大学","institution_id":"11",
            "institution_name":"信息学院","identity":2})",
        R"({"user_id":"300000002","user_name":"Amy","user_gender":"2","is_group_admin":"0","identity":"3"})",
        R"({"user_id":"","user_name":null,"user_gender":"","university_id":null,"identity":""})",
        R"({"user_name":"9号李雷","university_name":"清华大学"})",
        R"({})",
        R"("not a member")",
    };
    for (const char* text : members) {
        SCOPED_TRACE(text);
        const base::Value server = json(text);
        const auto direct = KNGroupMemberItem::initWithServerDictionary(server);
        // Only a dictionary goes through the text conversion. The bare string is handed over as it
        // is, so both readers have to cope with a value that is no member.
        const auto converted = KNGroupMemberItem::initWithDictionary(
            server.isDictionary() ? KNGroupNetworkCommon::analyzeGroupMemberJsonDictionary(server) : server);
        EXPECT_EQ(direct->userId, converted->userId);
        EXPECT_EQ(direct->userName, converted->userName);
        EXPECT_EQ(direct->userGender, converted->userGender);
        EXPECT_EQ(direct->userHeadUrl, converted->userHeadUrl);
        EXPECT_EQ(direct->isAdmin, converted->isAdmin);
        EXPECT_EQ(direct->universityId, converted->universityId);
        EXPECT_EQ(direct->universityName, converted->universityName);
        EXPECT_EQ(direct->institutionId, converted->institutionId);
        EXPECT_EQ(direct->institutionName, converted->institutionName);
        EXPECT_EQ(direct->userDescription, converted->userDescription);
        EXPECT_EQ(direct->alphabetName, converted->alphabetName);
        EXPECT_EQ(direct->identity, converted->identity);
    }
}

// Runs one converter over a table of forms. The forms do not share their keys: CodeResult takes
// its code from "code" and ignores "result", so {"result":1} gives code 0 and no success, while
// ResultKeyResult reads "result".
TEST(GroupRecordsTest, EachReplyFormReadsItsKeys) {
    struct Case {
        F form;
        std::string reply;
        std::string expected;
    };
    // An empty expected text marks the one row checked field by field, because each converted
    // group carries many keys. CreateResult puts the code itself in isSucceed, 2 and not a
    // boolean, and an empty reply stays empty. A department entry is split at commas and keeps the
    // first two parts: "21,光华,管理" gives 21 and 光华, and "22" gives an empty name.
    const Case cases[] = {
        {F::CodeResult, R"({"code":1})", R"({"isSucceed":true,"resultCode":1,"resultMessage":""})"},
        {F::CodeResult, R"({"code":2,"summary":"不行"})",
         R"({"isSucceed":false,"resultCode":2,"resultMessage":"不行"})"},
        {F::CodeResult, R"({"result":1})", R"({"isSucceed":false,"resultCode":0,"resultMessage":""})"},
        {F::ResultKeyResult, R"({"result":"1","summary":"好"})",
         R"({"isSucceed":true,"resultCode":1,"resultMessage":"好"})"},
        {F::CreateResult, R"({"code":2,"summary":"审核中"})",
         R"({"isSucceed":2,"resultCode":2,"resultMessage":"审核中"})"},
        {F::CreateResult, R"({})", R"({})"},
        {F::GroupList, R"({"count":7,"group_list":[{"group_id":1},{"group_id":2}]})", ""},
        {F::GroupList, R"({})", R"({"count":0,"groupList":[]})"},
        {F::MemberList, R"({"member_list":"wrong"})", R"({"count":0,"groupMemberList":[]})"},
        {F::TagList, R"({"count":1,"valid_group_tag_list":[{"tag_id":5,"tag_name":"美食"}]})",
         R"({"groupTagCount":1,"groupTagList":[{"tagId":5,"tagName":"美食"}]})"},
        {F::DepartmentList, R"({"university_department_list":["21,光华,管理","22"]})",
         R"({"departmentList":[{"departmentId":"21","departmentName":"光华"},{"departmentId":"22","departmentName":""}]})"},
        {F::CodeLink, R"({})", R"({"dimensionalCodeUrl":""})"},
        {F::PlaceList, R"({"poi_list":[{"pid":"1"}]})", R"([{"pid":"1"}])"},
        {F::PlaceList, R"({})", "null"},
        {F::JoinPermission, R"({"available_number":"3","max_number":20,"result":"可以"})",
         R"({"allow2JoinGroupInfo":"可以","allowedMaxGroupNumber":20,"hasJoinedGroupNumer":3})"},
        {F::Nothing, R"({"a":1})", "null"},
        {F::Unchanged, R"({"a":1})", R"({"a":1})"},
    };
    for (const auto& c : cases) {
        const base::Value converted = KNGroupNetworkCommon::convertReply(c.form, json(c.reply));
        if (c.expected.empty()) {
            // The count is the server's own 7, not the length of the list, which holds two groups.
            EXPECT_EQ(converted["count"].asInt64(), 7);
            EXPECT_EQ(converted["groupList"].size(), 2u);
            EXPECT_EQ(converted["groupList"][1]["groupId"].asString(), "2");
            continue;
        }
        // The expected text is parsed and written again, so both sides pass through the same
        // writer and the spacing in the table does not matter.
        EXPECT_EQ(base::Json::write(converted), base::Json::write(json(c.expected))) << c.reply;
    }
    // The flags come once as the number 1 and once as the text "1", and both must read as true. No
    // key for the head picture is given, so that flag must read false.
    const base::Value qualification = KNGroupNetworkCommon::convertReply(
        F::Qualification,
        json(R"({"is_real_name":1,"has_mobile_binded":"1","can_create_count":3,"audit_group_count":1})"));
    const auto guide = KNGroupCreationGuideItem::initWithDictionary(qualification);
    EXPECT_TRUE(guide.hasTrueName);
    EXPECT_TRUE(guide.hasBandMobile);
    EXPECT_FALSE(guide.hasTrueHead);
    EXPECT_EQ(guide.canCreatedCount, 3u);
    EXPECT_EQ(guide.auditGroupCount, 1u);
}

TEST(GroupRecordsTest, AnAnswerCountsAnyCreateCodeButZeroAndTakesAnErrorsDomainCodeAndTitle) {
    // Code 2 passes here and is refused just below, because the two forms fill isSucceed
    // differently: CreateResult gives 2, which counts as success for being nonzero, and CodeResult
    // gives false.
    EXPECT_TRUE(KNGroupReply::read(KNGroupNetworkCommon::convertReply(F::CreateResult, json(R"({"code":2})"))));
    const auto refused =
        KNGroupReply::read(KNGroupNetworkCommon::convertReply(F::CodeResult, json(R"({"code":2,"summary":"不行"})")));
    // Stops the test if the reply was taken as a success, since there would be no error to read on
    // the next line.
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), base::Status(KNGroupReply::kDomain, 2, "不行"));
    // An error from the request side keeps its own domain and code instead of getting kDomain. Its
    // message is only required not to be empty, so the wording can change without breaking this
    // test.
    const auto failed = KNGroupReply::ofError(KCError::errorWithCode(40001, "网络不可用"));
    EXPECT_EQ(failed.domain(), kKCErrorDomain);
    EXPECT_EQ(failed.code(), 40001);
    EXPECT_FALSE(failed.message().empty());
}

} // namespace
} // namespace groupstest
