/*
 * Wraps one details reply in typed getters, without converting or checking the values. Each record
 * hands its base a list of keys when it is built, and its getters later ask the base for a value
 * by the same key text. KCUserInfo splits the reply: flat keys stay in its own base, nested
 * objects become part records, and arrays become vectors of entry records. Only the age and the
 * two head-image texts can be set afterwards; these live in members of their own, so setting them
 * leaves the values taken from the reply as they were.
 */
#pragma once
// A member's details from "user/getInfo": birth, hometown, interests, contact ways, schools of every level,
// work places, head-image URLs and the VIP badge. Every value is kept as the reply gives it (KCReplyRecord);
// the part records are always present and the lists never absent. The head URLs are also offered as texts,
// and replaced after a head-photo upload.

#include "KCCommon/KCReplyRecord.h"

#include "platform/base/Value.h"

#include <optional>
#include <string>
#include <vector>

// "birth"
class KCUserBirthInfo : public KCReplyRecord {
public:
    // Needed by KCUserInfo's own default constructor, which makes an empty record with empty
    // parts. The list entry types have no such constructor because they are only made from a
    // reply.
    KCUserBirthInfo() = default;
    // These keys and the texts given to field() below must match letter for letter. The compiler
    // can't see a mismatch, so rename a key in both places.
    explicit KCUserBirthInfo(const base::Value& reply) : KCReplyRecord(reply, {"year", "month", "day"}) {}
    // Year, month and day stay three separate raw values; nothing here joins them into a date or
    // checks their ranges, so a caller must look at the type before using one.
    const base::Value& userBirthYear() const { return field("year"); }
    const base::Value& userBirthMonth() const { return field("month"); }
    const base::Value& userBirthDay() const { return field("day"); }
};

// "hometown_info"
class KCUserHometownInfo : public KCReplyRecord {
public:
    KCUserHometownInfo() = default;
    explicit KCUserHometownInfo(const base::Value& reply) : KCReplyRecord(reply, {"province", "city", "city_code"}) {}
    const base::Value& userHomeProvince() const { return field("province"); }
    const base::Value& userHomeCity() const { return field("city"); }
    // Taken from its own key, not looked up from the city's name, so the two agree only as far as
    // the reply does.
    const base::Value& userHomeCityCode() const { return field("city_code"); }
};

// "personal_info"
class KCUserPersonalInfo : public KCReplyRecord {
public:
    KCUserPersonalInfo() = default;
    explicit KCUserPersonalInfo(const base::Value& reply) : KCReplyRecord(reply, {"interest", "music", "movie"}) {}
    const base::Value& userPersonalInterest() const { return field("interest"); }
    const base::Value& userPersonalMusic() const { return field("music"); }
    const base::Value& userPersonalMovie() const { return field("movie"); }
};

// "contact"
class KCUserContactInfo : public KCReplyRecord {
public:
    KCUserContactInfo() = default;
    explicit KCUserContactInfo(const base::Value& reply) : KCReplyRecord(reply, {"qq", "msn", "mobile", "homepage"}) {}
    const base::Value& qq() const { return field("qq"); }
    const base::Value& msn() const { return field("msn"); }
    // The number in the "contact" object. KCUserInfo::bindedMobile reads another one from the top
    // level of the reply, and the two are not compared.
    const base::Value& mobile() const { return field("mobile"); }
    const base::Value& homepage() const { return field("homepage"); }
};

// One entry of "university_list".
class KCUserUniversity : public KCReplyRecord {
public:
    // Declaring this constructor removes the default one, so a vector of these entries can't be
    // grown with resize(n); add entries built from a value instead.
    explicit KCUserUniversity(const base::Value& reply)
        : KCReplyRecord(reply, {"id", "university_id", "university_name", "enroll_year", "dorm", "department",
                                "type_of_course", "user_id"}) {}
    // The entry's "id" and its "university_id" are separate keys; take care not to pass one where
    // the other is wanted.
    const base::Value& id() const { return field("id"); }
    const base::Value& universityId() const { return field("university_id"); }
    const base::Value& universityName() const { return field("university_name"); }
    const base::Value& enrollYear() const { return field("enroll_year"); }
    const base::Value& dorm() const { return field("dorm"); }
    const base::Value& department() const { return field("department"); }
    const base::Value& courseType() const { return field("type_of_course"); }
    const base::Value& userId() const { return field("user_id"); }
};

// One entry of "workplace_list".
class KCUserWorkplace : public KCReplyRecord {
public:
    // All sixteen keys here have a getter below; a further field needs both its key in this list
    // and a getter.
    explicit KCUserWorkplace(const base::Value& reply)
        : KCReplyRecord(reply, {"id", "workplace_id", "workplace_name", "join_year", "join_month", "address",
                                "description", "province", "city_id", "city_name", "quit_year", "quit_month", "type",
                                "job_title_id", "position_id", "user_id"}) {}
    const base::Value& id() const { return field("id"); }
    const base::Value& workplaceId() const { return field("workplace_id"); }
    const base::Value& workplaceName() const { return field("workplace_name"); }
    const base::Value& joinYear() const { return field("join_year"); }
    const base::Value& joinMonth() const { return field("join_month"); }
    const base::Value& address() const { return field("address"); }
    // The getter's name differs from its key, which is plain "description".
    const base::Value& descriptionStr() const { return field("description"); }
    const base::Value& province() const { return field("province"); }
    const base::Value& cityId() const { return field("city_id"); }
    const base::Value& cityName() const { return field("city_name"); }
    // Joining and quitting are four independent values: with join 2008/9 and quit 2010/3 the
    // getters return 2008, 9, 2010 and 3, and any length of time is the caller's to work out.
    const base::Value& quitYear() const { return field("quit_year"); }
    const base::Value& quitMonth() const { return field("quit_month"); }
    const base::Value& type() const { return field("type"); }
    const base::Value& jobTitleId() const { return field("job_title_id"); }
    const base::Value& positionId() const { return field("position_id"); }
    const base::Value& userId() const { return field("user_id"); }
};

// One entry of "college_list".
class KCUserCollege : public KCReplyRecord {
public:
    explicit KCUserCollege(const base::Value& reply)
        : KCReplyRecord(reply, {"id", "college_name", "college_id", "enroll_year", "department", "user_id"}) {}
    const base::Value& id() const { return field("id"); }
    // Named schoolName as in the three lower school types, so shared code can call it on all four;
    // the id getter, however, is collegeId here and schoolId there.
    const base::Value& schoolName() const { return field("college_name"); }
    const base::Value& collegeId() const { return field("college_id"); }
    const base::Value& enrollYear() const { return field("enroll_year"); }
    const base::Value& department() const { return field("department"); }
    const base::Value& userId() const { return field("user_id"); }
};

// One entry of "highschool_list"; the server spells its school keys "hight".
class KCUserHighSchool : public KCReplyRecord {
public:
    explicit KCUserHighSchool(const base::Value& reply)
        : KCReplyRecord(reply, {"id", "hight_school_name", "hight_school_id", "enroll_year", "user_id", "h_class1",
                                "h_class2", "h_class3"}) {}
    const base::Value& id() const { return field("id"); }
    const base::Value& schoolName() const { return field("hight_school_name"); }
    const base::Value& schoolId() const { return field("hight_school_id"); }
    const base::Value& enrollYear() const { return field("enroll_year"); }
    const base::Value& userId() const { return field("user_id"); }
    // The classes come under three numbered keys rather than as a list, so each has its own
    // getter.
    const base::Value& hClass1() const { return field("h_class1"); }
    const base::Value& hClass2() const { return field("h_class2"); }
    const base::Value& hClass3() const { return field("h_class3"); }
};

// One entry of "junior_high_school_list".
class KCUserJuniorHighSchool : public KCReplyRecord {
public:
    // The entry keys write "juniorhigh" as one word, although the list that holds the entries is
    // "junior_high_school_list".
    explicit KCUserJuniorHighSchool(const base::Value& reply)
        : KCReplyRecord(reply,
                        {"id", "juniorhigh_school_name", "juniorhigh_school_id", "juniorhigh_school_year", "user_id"}) {
    }
    const base::Value& id() const { return field("id"); }
    const base::Value& schoolName() const { return field("juniorhigh_school_name"); }
    const base::Value& schoolId() const { return field("juniorhigh_school_id"); }
    // Read from a key of this school level's own, unlike high schools and colleges, which use
    // "enroll_year".
    const base::Value& schoolYear() const { return field("juniorhigh_school_year"); }
    const base::Value& userId() const { return field("user_id"); }
};

// One entry of "elementary_school_list".
class KCUserElementarySchool : public KCReplyRecord {
public:
    explicit KCUserElementarySchool(const base::Value& reply)
        : KCReplyRecord(reply,
                        {"id", "elementary_school_name", "elementary_school_id", "elementary_school_year", "user_id"}) {
    }
    const base::Value& id() const { return field("id"); }
    const base::Value& schoolName() const { return field("elementary_school_name"); }
    const base::Value& schoolId() const { return field("elementary_school_id"); }
    const base::Value& schoolYear() const { return field("elementary_school_year"); }
    const base::Value& userId() const { return field("user_id"); }
};

// The full record that KCUser holds through a shared pointer. Apart from the three setters it has
// no way to change, so newer details mean building a new record from a new reply.
class KCUserInfo : public KCReplyRecord {
public:
    // An empty record.
    KCUserInfo() = default;
    // initWithDictionary: from the reply.
    explicit KCUserInfo(const base::Value& reply);

    const base::Value& gender() const { return field("gender"); }
    // The part and list getters return references into this record; keep the record alive for as
    // long as one is in use.
    const KCUserBirthInfo& birthInfo() const { return birthInfo_; }
    const KCUserHometownInfo& hometownInfo() const { return hometownInfo_; }
    const KCUserPersonalInfo& personalInfo() const { return personalInfo_; }
    // Empty in a default-made record, so callers can loop over it without a check for absence.
    const std::vector<KCUserUniversity>& universityList() const { return universityList_; }
    const KCUserContactInfo& contactInfo() const { return contactInfo_; }
    const std::vector<KCUserWorkplace>& workplaceList() const { return workplaceList_; }
    // The raw value from when the reply was made. KCUser::online is a separate number, and
    // changing it does not show here.
    const base::Value& isOnline() const { return field("is_online"); }
    const base::Value& fillStage() const { return field("fill_stage"); }
    const base::Value& userStatus() const { return field("user_status"); }
    // The spelling "focuse" is part of the key and appears the same way in the constructor's list;
    // correcting it in one place would break the match.
    const base::Value& isFocuseFriend() const { return field("is_focuse_friend"); }
    // Offered only as the raw value and without a setter, so it still names the reply's image
    // after setHeadURL or setMainURL.
    const base::Value& largeURL() const { return field("large_url"); }
    const base::Value& uid() const { return field("uid"); }
    const base::Value& userName() const { return field("user_name"); }
    const base::Value& prefixURL() const { return field("prefix_url"); }
    const base::Value& astrology() const { return field("astrology"); }
    const base::Value& bindedMobile() const { return field("binded_mobile"); }
    const base::Value& vip_icon_url() const { return field("vip_icon_url"); }
    const std::vector<KCUserElementarySchool>& elementarySchoolList() const { return elementarySchoolList_; }
    const std::vector<KCUserJuniorHighSchool>& juniorHighSchoolList() const { return juniorHighSchoolList_; }
    const std::vector<KCUserHighSchool>& highSchoolList() const { return highSchoolList_; }
    const std::vector<KCUserCollege>& collegeList() const { return collegeList_; }

    // Not from the reply: the nearby list sets it before it opens a home.
    const base::Value& age() const { return age_; }
    // The only writer of the age. It is not worked out from birthInfo, and a record built from a
    // new reply starts without it.
    void setAge(base::Value age) { age_ = std::move(age); }

    // The head images as texts (nothing when the reply's value is no text).
    const std::optional<std::string>& headURL() const { return headURL_; }
    // Changes the text alone: if the reply gave "a" and this sets "b", headURL() returns "b" while
    // the base still holds "a" under "head_url". Passing nothing clears the text.
    void setHeadURL(std::optional<std::string> url) { headURL_ = std::move(url); }
    const std::optional<std::string>& mainURL() const { return mainURL_; }
    // Independent of setHeadURL; a caller replacing both images must call both.
    void setMainURL(std::optional<std::string> url) { mainURL_ = std::move(url); }

private:
    // Members are initialized in the order declared here, which the reply constructor's list
    // follows. Keep the two in step when adding one, or compilers may warn.
    KCUserBirthInfo birthInfo_;
    KCUserHometownInfo hometownInfo_;
    KCUserPersonalInfo personalInfo_;
    std::vector<KCUserUniversity> universityList_;
    KCUserContactInfo contactInfo_;
    std::vector<KCUserWorkplace> workplaceList_;
    std::vector<KCUserElementarySchool> elementarySchoolList_;
    std::vector<KCUserJuniorHighSchool> juniorHighSchoolList_;
    std::vector<KCUserHighSchool> highSchoolList_;
    std::vector<KCUserCollege> collegeList_;
    // Default-constructed by both constructors until setAge is called.
    base::Value age_;
    // Filled from the same reply keys the base also keeps, but as optional texts, so users need no
    // type check.
    std::optional<std::string> headURL_;
    std::optional<std::string> mainURL_;
};
