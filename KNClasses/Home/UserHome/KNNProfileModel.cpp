#include "KNClasses/Home/UserHome/KNNProfileModel.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"

#include <algorithm>

namespace {

std::string profileText(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (const auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    return {};
}

// Rows of the named keys of a list's entries: one row per entry with a non-empty name.
void profileListRows(const base::Value& list, std::string_view nameKey, std::string_view yearKey,
                     std::string_view label, std::vector<std::pair<std::string, std::string>>& rows) {
    if (!list.isArray()) {
        return;
    }
    for (const base::Value& entry : list.asArray()) {
        std::string name = profileText(entry[nameKey]);
        if (name.empty()) {
            continue;
        }
        if (const std::string year = profileText(entry[yearKey]); !year.empty() && year != "0") {
            name += " " + year + "年";
        }
        rows.emplace_back(std::string(label), std::move(name));
    }
}

} // namespace

KNNProfileModel::KNNProfileModel() {
    setMethod(std::string(kMethod));
}

void KNNProfileModel::loadWithUid(int64_t uid) {
    uid_ = uid;
    query().set("uid", std::to_string(uid));
    query().set("type", std::to_string(KCUser::kUserInfoAllSections));
    query().set("head_url_switch", 31);
    load(false);
}

void KNNProfileModel::parseData(const base::Value& profile) {
    friendCount_ = profile["friend_count"].asInt64().value_or(0);
    shareFriendCount_ = profile["share_friend_count"].asInt64().value_or(0);
    isFriend_ = profile["is_friend"].asInt64().value_or(0) == 1 || profile["is_friend"].asBool().value_or(false);
    hasRequest_ = profile["has_request"].asInt64().value_or(0) == 1;
    if (const auto id = profile["user_id"].asInt64()) {
        uid_ = *id;
    }
    const base::Value& photos = profile["new_photos"];
    newestPhotoItems_ = photos.isArray() ? photos.asArray() : base::Array();
}

bool KNNProfileModel::isEmpty() const {
    return std::all_of(sections_.begin(), sections_.end(), [](const Section& section) { return section.rows.empty(); });
}

std::vector<KNNProfileModel::Section> KNNProfileModel::sectionsOf(const base::Value& info, bool keepEmpty) {
    std::vector<Section> sections;
    Section basic{1, "基本信息", {}, info};
    // The gender comes as its word, or as 1 (male) and 0 (female).
    if (const std::string gender = profileText(info["gender"]); gender == "男" || gender == "女") {
        basic.rows.emplace_back("性别", gender);
    } else if (gender == "1" || gender == "0") {
        basic.rows.emplace_back("性别", gender == "1" ? "男" : "女");
    }
    const base::Value& birth = info["birth"];
    if (const auto month = birth["month"].asInt64(), day = birth["day"].asInt64(); month && day && *month > 0) {
        basic.rows.emplace_back("生日", std::to_string(*month) + "月" + std::to_string(*day) + "日");
    }
    const base::Value& hometown = info["hometown_info"].isDictionary() ? info["hometown_info"] : info["hometown"];
    const std::string home = profileText(hometown["province"]) + " " + profileText(hometown["city"]);
    if (home != " ") {
        basic.rows.emplace_back("家乡", home);
    }
    base::Dictionary schoolLists;
    for (const char* key : {"university_list", "college_list", "highschool_list", "junior_high_school_list"}) {
        if (info[key].isArray() && !info[key].asArray().empty()) {
            schoolLists.set(key, info[key]);
        }
    }
    Section schools{2, "学校信息", {}, schoolLists.size() == 0 ? base::Value() : base::Value(std::move(schoolLists))};
    profileListRows(info["university_list"], "university_name", "enroll_year", "大学", schools.rows);
    profileListRows(info["college_list"], "college_name", "enroll_year", "大学", schools.rows);
    profileListRows(info["highschool_list"], "hight_school_name", "enroll_year", "高中", schools.rows);
    profileListRows(info["junior_high_school_list"], "juniorhigh_school_name", "juniorhigh_school_year", "初中",
                    schools.rows);
    Section work{3, "工作信息", {}, info["workplace_list"]};
    profileListRows(info["workplace_list"], "workplace_name", "join_year", "公司", work.rows);
    Section contact{4, "联系方式", {}, info["contact"]};
    for (const auto& [key, label] :
         {std::pair{"qq", "QQ"}, {"msn", "MSN"}, {"mobile", "手机"}, {"homepage", "个人网站"}}) {
        if (std::string value = profileText(info["contact"][key]); !value.empty()) {
            contact.rows.emplace_back(label, std::move(value));
        }
    }
    Section interests{5, "兴趣爱好", {}, info["personal_info"]};
    for (const auto& [key, label] : {std::pair{"interest", "兴趣"}, {"music", "音乐"}, {"movie", "电影"}}) {
        if (std::string value = profileText(info["personal_info"][key]); !value.empty()) {
            interests.rows.emplace_back(label, std::move(value));
        }
    }
    for (Section* section : {&basic, &schools, &work, &contact, &interests}) {
        if (keepEmpty || !section->rows.empty()) {
            sections.push_back(std::move(*section));
        }
    }
    return sections;
}

void KNNProfileModel::didFinishLoad(const base::Value& reply) {
    sections_ = sectionsOf(reply, KCMainUser::getInstance()->isMainUserId(uid_));
    KNModel::didFinishLoad(reply);
}
