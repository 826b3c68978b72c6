/*
 * Loads a member's profile and turns the loosely typed reply into the containers the profile page
 * shows. A load runs from loadWithUid through setReqForUserInfo, which builds the query, announces
 * the start and sends it. The reply arrives in didFinishLoad, which empties the old containers,
 * lets dealResult fill new ones and then tells the delegates. parseData is a separate path for the
 * summary's counts, friendship and photos, and it also sets uid_. The helpers at the top accept a
 * reply field as either a number or a text.
 */
#include "KNClasses/Home/UserHome/KNNProfileModel.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/NumberCast.h"
#include "platform/base/Text.h"

#include <cstdlib>

namespace {

// A reply value as text: texts as they are, numbers in decimal, anything else empty.
std::string profileText(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (const auto number = base::integerOf(value)) {
        return std::to_string(*number);
    }
    return {};
}

// A reply number, which may come as a number or as a numeric text; 0 for anything else.
int64_t profileNumber(const base::Value& value) {
    if (const auto number = base::integerOf(value)) {
        return *number;
    }
    if (const auto text = value.asString()) {
        // The copy gives strtoll a terminated string. It reads leading digits, so "12ab" gives 12
        // and "abc" gives 0.
        return std::strtoll(std::string(*text).c_str(), nullptr, 10);
    }
    return 0;
}

bool signedIn() {
    return KCMainUser::sharedInstance()->userId().has_value();
}

// "90后5月3日" for a short year, "1990-05-03" for a full one, nothing without a year.
std::optional<std::string> birthdayText(const base::Value& birth) {
    if (!birth.contains("year")) {
        return std::nullopt;
    }
    const int64_t year = profileNumber(birth["year"]);
    const std::string month = profileText(birth["month"]);
    const std::string day = profileText(birth["day"]);
    // Years 1 to 1799 count as a short year, of which the last two digits are shown: 85 with month
    // 12 and day 1 gives "85后12月1日", without zero padding. From 1800 on the full form below
    // applies.
    if (year >= 1 && year < 1800) {
        return std::to_string(year % 100) + "后" + month + "月" + day + "日";
    }
    if (year <= 0) {
        return std::nullopt;
    }
    const auto padded = [](const base::Value& value, const std::string& text) {
        // A number up to 9 gets a leading zero, so month 5 becomes "05" while 12 stays as it is.
        return profileNumber(value) <= 9 ? "0" + text : text;
    };
    return profileText(birth["year"]) + "-" + padded(birth["month"], month) + "-" + padded(birth["day"], day);
}

} // namespace

// The code is the position in kSchoolKinds, so "college_list" gives 2. KNNSchoolLists is sorted by
// key text, not by kind, so its order can't stand in for this lookup.
std::optional<int32_t> KNNSchoolKindOfListKey(std::string_view listKey) {
    for (size_t kind = 0; kind < kSchoolKinds.size(); ++kind) {
        if (kSchoolKinds[kind].listKey == listKey) {
            return static_cast<int32_t>(kind);
        }
    }
    return std::nullopt;
}

// Starts with one piece and opens another at each separator, so the result is never empty: ""
// gives one empty piece and "a,,b" gives "a", "" and "b". A carriage return followed by a line
// feed counts as two separators.
std::vector<std::string> KNNSplitInterestText(std::string_view text) {
    std::vector<std::string> pieces(1);
    size_t i = 0;
    while (i < text.size()) {
        const auto one = static_cast<unsigned char>(text[i]);
        if (one == ',' || one == ';' || one == '\r' || one == '\n') {
            pieces.emplace_back();
            ++i;
        } else if (text.substr(i, 3) == "，" || text.substr(i, 3) == "；") {
            pieces.emplace_back();
            i += 3;
        } else {
            pieces.back().push_back(text[i]);
            ++i;
        }
    }
    return pieces;
}

KNNProfileModel::KNNProfileModel() {
    setMethod(std::string(kMethod));
}

// uid_ changes after the request is sent, so a delegate told of the start still reads the previous
// uid(). Calling setReqForUserInfo directly leaves uid_ as it was.
void KNNProfileModel::loadWithUid(int64_t uid) {
    sequence_.check();
    setReqForUserInfo(uid);
    uid_ = uid;
}

void KNNProfileModel::setReqForUserInfo(int64_t uid) {
    sequence_.check();
    setMethod(std::string(kMethod));
    // The list keys are removed so that the query names its member by "uid" alone.
    query().erase("user_id_list_1");
    query().erase("user_id_list_2");
    query().set("uid", uid);
    query().set("type", std::to_string(kAllParts));
    didStartLoad();
    sendQuery(query(), method());
}

void KNNProfileModel::didStartLoad() {
    sequence_.check();
    if (signedIn()) {
        tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidStartLoad(*this); });
    }
}

// The order matters: clearing first keeps sections missing from this reply from showing old
// content, and the delegates are told last, when the model is filled and no longer marked as
// loading. Unlike start and failure, this is told without a signed-in check.
void KNNProfileModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    clearData();
    dealResult(reply);
    setIsLoadding(false);
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidFinishLoad(*this); });
}

// The loading mark is taken off even when nobody is signed in and no delegate is told. The
// containers are not cleared, so earlier content survives a failed load.
void KNNProfileModel::didFailLoadWithError(const KCError& error) {
    sequence_.check();
    setIsLoadding(false);
    if (signedIn()) {
        tellDelegates([this, &error](KNModelDelegate& delegate) { delegate.modelDidFailLoadWithError(*this, error); });
    }
}

// Empties the containers through the shared pointers, so whoever holds one sees it go empty too.
// The badge and the summary fields stay.
void KNNProfileModel::clearData() {
    sequence_.check();
    if (basicInfo_) {
        basicInfo_->clear();
    }
    if (schoolInfo_) {
        schoolInfo_->clear();
    }
    if (workplaceInfo_) {
        workplaceInfo_->clear();
    }
    if (contactWays_) {
        contactWays_->clear();
    }
    if (interestInfo_) {
        interestInfo_->clear();
    }
}

// An absent container and an emptied one count the same; the badge and the summary fields play no
// part.
bool KNNProfileModel::isEmpty() const {
    return (!basicInfo_ || basicInfo_->empty()) && (!schoolInfo_ || schoolInfo_->empty()) &&
           (!workplaceInfo_ || workplaceInfo_->empty()) && (!contactWays_ || contactWays_->empty()) &&
           (!interestInfo_ || interestInfo_->empty());
}

// Replaces a container only when the reply has content for it; otherwise the present one stays, so
// a caller who wants no leftovers must call clearData first. New content goes into a new
// container, so holders of the earlier pointer have to fetch it again. A reply that is no
// dictionary reaches setResult and changes nothing else here.
void KNNProfileModel::dealResult(const base::Value& reply) {
    sequence_.check();
    setResult(reply);
    if (!reply.isDictionary()) {
        return;
    }
    // Basic rows: each only with its key and a value of at least two characters.
    KNNProfileItems basic;
    const auto addRow = [&basic](std::string_view key, const base::Value& reply, const char* label,
                                 std::optional<std::string> value) {
        if (reply.contains(key) && value && base::text::utf16Length(*value) >= 2) {
            basic.push_back({label, std::move(*value)});
        }
    };
    addRow("user_name", reply, "姓名", profileText(reply["user_name"]));
    addRow("uid", reply, "凯沃ID", profileText(reply["uid"]));
    addRow("gender", reply, "性别", profileText(reply["gender"]));
    addRow("birth", reply, "生日", birthdayText(reply["birth"]));
    const base::Value& hometown = reply["hometown_info"];
    // With province and city both empty the text is a single space, which the two-character
    // minimum in addRow drops.
    addRow("hometown_info", reply, "家乡", profileText(hometown["province"]) + " " + profileText(hometown["city"]));
    const base::Value& region = reply["region_info"];
    addRow("region_info", reply, "所在地",
           profileText(region["province_name"]) + " " + profileText(region["city_name"]));
    if (!basic.empty()) {
        basicInfo_ = std::make_shared<KNNProfileItems>(std::move(basic));
    }

    KNNSchoolLists schools;
    for (const KNNSchoolKind& kind : kSchoolKinds) {
        const base::Value& list = reply[kind.listKey];
        if (!list.isArray() || list.asArray().empty()) {
            // A kind without entries gets no key at all, so a key in the map means at least one
            // school.
            continue;
        }
        auto& items = schools[std::string(kind.listKey)];
        for (const base::Value& entry : list.asArray()) {
            KNNSchoolItem school;
            school.schoolId = profileNumber(entry[kind.idKey]);
            school.schoolName = profileText(entry[kind.nameKey]);
            if (!kind.departmentKey.empty()) {
                school.department = profileText(entry[kind.departmentKey]);
            }
            school.enrollYear = profileNumber(entry[kind.yearKey]);
            items.push_back(std::move(school));
        }
    }
    if (!schools.empty()) {
        schoolInfo_ = std::make_shared<KNNSchoolLists>(std::move(schools));
    }

    KNNWorkPlaces work;
    if (const base::Value& list = reply["workplace_list"]; list.isArray()) {
        for (const base::Value& entry : list.asArray()) {
            KNNWorkPlaceItem place{profileText(entry["workplace_name"]), profileNumber(entry["join_year"]),
                                   profileNumber(entry["join_month"]),   profileNumber(entry["quit_year"]),
                                   profileNumber(entry["quit_month"]),   profileNumber(entry["type"])};
            // An entry without a name is dropped, whatever its dates say.
            if (!place.workPlaceName.empty()) {
                work.push_back(std::move(place));
            }
        }
    }
    if (!work.empty()) {
        workplaceInfo_ = std::make_shared<KNNWorkPlaces>(std::move(work));
    }

    if (const base::Value& contact = reply["contact"]; contact.isDictionary() && contact.size() > 0) {
        KNNContactWays ways;
        for (const auto& [key, value] : contact.asDictionary()) {
            // Every key is kept, even when its value turns into an empty text, so one such entry
            // is enough to make isEmpty false.
            ways[std::string(key)] = profileText(value);
        }
        contactWays_ = std::make_shared<KNNContactWays>(std::move(ways));
    }

    KNNInterestLists interests;
    const base::Value& personal = reply["personal_info"];
    for (std::string_view key : kInterestKeys) {
        if (const std::string text = profileText(personal[key]); !text.empty()) {
            interests[std::string(key)] = KNNSplitInterestText(text);
        }
    }
    if (!interests.empty()) {
        interestInfo_ = std::make_shared<KNNInterestLists>(std::move(interests));
    }

    // The badge follows each dictionary reply: without a text for it, the earlier one is removed.
    if (const auto badge = reply["vip_icon_url"].asString()) {
        vipIconUrl_ = std::string(*badge);
    } else {
        vipIconUrl_.reset();
    }
}

// Number fields are overwritten on each dictionary summary, and a value that is neither number nor
// text becomes 0; friendship_ thereby leaves its initial -1. The photos are replaced only by an
// array, otherwise the previous ones stay.
void KNNProfileModel::parseData(const base::Value& summary) {
    sequence_.check();
    if (!summary.isDictionary()) {
        return;
    }
    friendsCount_ = static_cast<int32_t>(profileNumber(summary["friend_count"]));
    shareFriendsCount_ = static_cast<int32_t>(profileNumber(summary["share_friend_count"]));
    friendship_ = static_cast<int32_t>(profileNumber(summary["is_friend"]));
    isRequestedAsFriend_ = static_cast<int32_t>(profileNumber(summary["has_request"]));
    uid_ = profileNumber(summary["user_id"]);
    if (const base::Value& photos = summary["new_photos"]; photos.isArray()) {
        newestPhotoItems_ = photos.asArray().toArray();
    }
}
