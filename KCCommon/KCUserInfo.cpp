/*
 * Builds the whole details record from one reply, in a single initializer list.
 */
#include "KCCommon/KCUserInfo.h"

#include "KCCommon/KCProfileInfo.h"

// The base takes the flat keys, while nested objects and lists go to their own members. "head_url"
// and "main_url" are read twice: as raw values for the base and as texts for the two members with
// setters. age_ is not listed, so it starts as a default value.
KCUserInfo::KCUserInfo(const base::Value& reply)
    : KCReplyRecord(reply,
                    {"gender", "is_online", "fill_stage", "user_status", "is_focuse_friend", "head_url", "main_url",
                     "large_url", "uid", "user_name", "prefix_url", "astrology", "binded_mobile", "vip_icon_url"}),
      birthInfo_(reply.find("birth")), hometownInfo_(reply.find("hometown_info")),
      personalInfo_(reply.find("personal_info")),
      universityList_(replyRecordList<KCUserUniversity>(reply, "university_list")), contactInfo_(reply.find("contact")),
      workplaceList_(replyRecordList<KCUserWorkplace>(reply, "workplace_list")),
      elementarySchoolList_(replyRecordList<KCUserElementarySchool>(reply, "elementary_school_list")),
      juniorHighSchoolList_(replyRecordList<KCUserJuniorHighSchool>(reply, "junior_high_school_list")),
      highSchoolList_(replyRecordList<KCUserHighSchool>(reply, "highschool_list")),
      collegeList_(replyRecordList<KCUserCollege>(reply, "college_list")),
      headURL_(KCProfileInfo::textOf(reply, "head_url")), mainURL_(KCProfileInfo::textOf(reply, "main_url")) {}
