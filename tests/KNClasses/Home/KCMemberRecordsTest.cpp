// The member records read from "user/getInfo" and "profile/getInfo": every section and list under the
// server's own spellings, values kept as the reply gives them, part records present and lists empty when the
// reply lacks them.

#include "KCCommon/KCProfileInfo.h"
#include "KCCommon/KCUserInfo.h"

#include "platform/base/Json.h"

#include <gtest/gtest.h>

namespace {

// A text that does not parse marks the test as failed without ending it: ASSERT cannot be used in
// a function that returns a value. The default Value handed back lets the caller go on and build
// its record.
base::Value json(std::string_view text) {
    const auto read = base::Json::read(text);
    EXPECT_TRUE(read) << text;
    return std::move(read).value_or(base::Value());
}

// The reply mixes in decoys: keys that look right but are not the ones the record reads, and
// values of another type than expected. An expectation that passes therefore also tells which key
// was used.
TEST(KCMemberRecordsTest, UserDetailsTakeEverySectionUnderTheServersSpellings) {
    const KCUserInfo info(json(R"({
        "gender": "男", "uid": 4294967397, "user_name": "赵敏", "is_focuse_friend": 1, "is_focus_friend": 0,
        "fill_stage": 3, "astrology": "狮子座", "binded_mobile": "13800000004", "vip_icon_url": "",
        "large_url": "http://img/l.jpg", "head_url": "http://img/h.jpg", "main_url": 7, "age": 30,
        "birth": {"year": 1992, "month": "8", "day": 1},
        "hometown_info": {"province": "江苏", "city": "南京", "city_code": "025"},
        "personal_info": {"interest": "摄影", "music": "民谣", "movie": "老电影"},
        "contact": {"qq": "10001", "msn": "zm@example.com", "mobile": "13800000004", "homepage": "http://zm.cn"},
        "university_list": [{"id": 1, "university_id": 1003, "university_name": "南京大学", "enroll_year": 2010,
                             "dorm": "4舍", "department": "中文系", "type_of_course": "本科", "user_id": 4294967397}],
        "workplace_list": [{"workplace_name": "凯沃网", "description": "编辑", "join_year": 2014, "quit_month": 6},
                           {"workplace_name": "书店"}],
        "college_list": [{"college_name": "南京师范", "college_id": 9}],
        "highschool_list": [{"hight_school_name": "南京一中", "hight_school_id": 55, "high_school_name": "错",
                             "h_class1": "1班", "h_class3": "3班"}],
        "junior_high_school_list": [{"juniorhigh_school_name": "南京二中", "juniorhigh_school_year": 2004}],
        "elementary_school_list": [{"elementary_school_name": "鼓楼小学", "elementary_school_id": 12}]
    })"));
    EXPECT_EQ(info.gender().asString(), "男");
    // The id is 2^32 + 101, so a path that cut it to 32 bits would give 101 here.
    EXPECT_EQ(info.uid().asInt64(), 4294967397);
    // The two spellings carry opposite values: is_focuse_friend is 1 and is_focus_friend is 0. The
    // profile test below turns them round, as that record reads the other key.
    EXPECT_EQ(info.isFocuseFriend().asInt64(), 1);
    EXPECT_EQ(info.birthInfo().userBirthMonth().asString(), "8"); // kept as the text the reply gave
    // The leading zero survives because the code stays text; as a number it would be 25.
    EXPECT_EQ(info.hometownInfo().userHomeCityCode().asString(), "025");
    EXPECT_EQ(info.personalInfo().userPersonalMovie().asString(), "老电影");
    EXPECT_EQ(info.contactInfo().homepage().asString(), "http://zm.cn");
    ASSERT_EQ(info.universityList().size(), 1u);
    EXPECT_EQ(info.universityList()[0].courseType().asString(), "本科");
    EXPECT_TRUE(info.universityList()[0].userId().isInt64()); // declared a text, given a number
    ASSERT_EQ(info.workplaceList().size(), 2u);
    EXPECT_EQ(info.workplaceList()[0].descriptionStr().asString(), "编辑");
    // The second workplace has a name and nothing else. It still counts as an entry, and its year
    // is null instead of being carried over from the first.
    EXPECT_TRUE(info.workplaceList()[1].joinYear().isNull());
    EXPECT_EQ(info.collegeList()[0].schoolName().asString(), "南京师范");
    // The entry also holds the regular spelling, high_school_name, with a wrong text. Getting the
    // right name shows that the key hight_school_name is the one read.
    EXPECT_EQ(info.highSchoolList()[0].schoolName().asString(), "南京一中");
    EXPECT_EQ(info.highSchoolList()[0].schoolId().asInt64(), 55);
    // The reply gives classes 1 and 3. The gap stays a gap: class 3 does not move up into the
    // second place.
    EXPECT_TRUE(info.highSchoolList()[0].hClass2().isNull());
    EXPECT_EQ(info.juniorHighSchoolList()[0].schoolYear().asInt64(), 2004);
    EXPECT_EQ(info.elementarySchoolList()[0].schoolId().asInt64(), 12);
    EXPECT_EQ(info.vip_icon_url().asString(), "");
    EXPECT_EQ(info.headURL(), "http://img/h.jpg");
    EXPECT_FALSE(info.mainURL()); // a number is no head URL
    // The reply does say "age": 30, yet the record leaves this field null.
    EXPECT_TRUE(info.age().isNull());
}

// The smaller record of the profile reply, with nested parts for birth, status and cover photo.
// Its counter is sent as visitor_count, although the accessor is spelled vistorCount.
TEST(KCMemberRecordsTest, ProfileSummaryAndItsParts) {
    const KCProfileInfo profile(json(R"({
        "user_id": 200000002, "user_name": "李娜", "network": ["复旦大学", "上海市"], "gender": 0,
        "visitor_count": 88, "is_focus_friend": 1, "is_focuse_friend": 0, "share_friend_count": 1, "has_request": 0,
        "birth": {"year": "1990", "month": 3, "day": 8},
        "status": {"id": 300000021, "content": "周末去爬山", "time": "2026-12-10 09:30:00", "comment_count": 2},
        "cover_photo": {"photo_id": 500000001, "img_large": "http://img/c.jpg", "caption": "秋天"}
    })"));
    EXPECT_EQ(profile.userName(), "李娜");
    EXPECT_EQ(profile.network()[0].asString(), "复旦大学");
    EXPECT_EQ(profile.vistorCount().asInt64(), 88);
    EXPECT_EQ(profile.isFocusFriend().asInt64(), 1);
    // Here the year is text while month and day are numbers; the year comes back as the text it
    // was.
    EXPECT_EQ(profile.birthInfo().year().asString(), "1990");
    EXPECT_EQ(profile.status().content().asString(), "周末去爬山");
    EXPECT_EQ(profile.status().commentCount().asInt64(), 2);
    EXPECT_EQ(profile.coverPhoto().imgLarge().asString(), "http://img/c.jpg");
    // The cover photo part is there, but none of its three keys fills this field, so it alone
    // reads as null.
    EXPECT_TRUE(profile.coverPhoto().imgOrigin().isNull());
}

// Four shapes of reply: an object without keys, a list and a null where an object belongs, and an
// object whose sections have the wrong type (a number for birth, an object for a list, a list for
// status). All must read like absent sections, so callers can chain accessors without checking
// each part first.
TEST(KCMemberRecordsTest, MissingSectionsGiveEmptyPartsAndLists) {
    for (const char* text : {"{}", "[]", "null", R"({"birth": 5, "university_list": {"id": 1}, "status": []})"}) {
        SCOPED_TRACE(text);
        const KCUserInfo info(json(text));
        EXPECT_TRUE(info.birthInfo().userBirthYear().isNull());
        EXPECT_TRUE(info.contactInfo().qq().isNull());
        EXPECT_TRUE(info.universityList().empty());
        EXPECT_TRUE(info.collegeList().empty());
        const KCProfileInfo profile(json(text));
        EXPECT_TRUE(profile.status().id().isNull());
        EXPECT_TRUE(profile.coverPhoto().photoId().isNull());
        // The name is an optional, so a missing one is told apart from an empty text.
        EXPECT_FALSE(profile.userName());
    }
}

} // namespace
