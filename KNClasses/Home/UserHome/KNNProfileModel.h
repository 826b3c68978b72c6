#pragma once
// The profile of one member as the profile page of a home shows it: the basic rows (name, ID, gender,
// birthday, hometown, present location), the schools by kind, the work places, the contact ways and the
// interests ("user/getInfoForPrivate", every part of the profile), and from the profile summary that the home
// fetches for its header the friend counts, the friendship, a pending request and the newest photos.
//
// The five profile containers are absent until a reply has content for them; the profile view and the
// editors are handed the same containers and change them in place, so they are shared.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNModel.h"

#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One basic row: its label ("姓名", "凯沃ID", "性别", "生日", "家乡", "所在地") and the text shown for it.
struct KNNProfileItem {
    std::string name;
    std::string value;
    friend bool operator==(const KNNProfileItem&, const KNNProfileItem&) = default;
};

// One school; an id of 0 or below marks an entry without a known school, a year of 0 is not given.
struct KNNSchoolItem {
    int64_t schoolId = 0;
    std::string schoolName;
    // Universities only.
    std::string department;
    int64_t enrollYear = 0;
    friend bool operator==(const KNNSchoolItem&, const KNNSchoolItem&) = default;
};

// One work place; a join year below 1 is not given, a quit year below 1 or type 1 means still there.
struct KNNWorkPlaceItem {
    std::string workPlaceName;
    int64_t joinYear = 0;
    int64_t joinMonth = 0;
    int64_t quitYear = 0;
    int64_t quitMonth = 0;
    int64_t type = 0;
    friend bool operator==(const KNNWorkPlaceItem&, const KNNWorkPlaceItem&) = default;
};

// The wire keys and the title of one kind of school; the kind code is the index in kSchoolKinds.
struct KNNSchoolKind {
    std::string_view listKey;
    std::string_view idKey;
    std::string_view nameKey;
    std::string_view yearKey;
    // Empty for the kinds without departments.
    std::string_view departmentKey;
    std::string_view title;
};

inline constexpr std::array<KNNSchoolKind, 5> kSchoolKinds{{
    {"university_list", "university_id", "university_name", "enroll_year", "department", "大学"},
    {"highschool_list", "hight_school_id", "hight_school_name", "enroll_year", "", "高中"},
    {"college_list", "college_id", "college_name", "enroll_year", "", "中专"},
    {"junior_high_school_list", "juniorhigh_school_id", "juniorhigh_school_name", "juniorhigh_school_year", "", "初中"},
    {"elementary_school_list", "elementary_school_id", "elementary_school_name", "elementary_school_year", "", "小学"},
}};

// The kind code of a list key, or none.
std::optional<int32_t> KNNSchoolKindOfListKey(std::string_view listKey);

using KNNProfileItems = std::vector<KNNProfileItem>;
// School lists by their list key.
using KNNSchoolLists = std::map<std::string, std::vector<KNNSchoolItem>, std::less<>>;
using KNNWorkPlaces = std::vector<KNNWorkPlaceItem>;
using KNNContactWays = std::map<std::string, std::string, std::less<>>;
using KNNInterestLists = std::map<std::string, std::vector<std::string>, std::less<>>;

// The interest keys in the order the reply and the editor list them.
inline constexpr std::array<std::string_view, 7> kInterestKeys{"interest", "music", "movie", "game",
                                                               "comic",    "sport", "book"};

// An interest text split at every ",;，；", carriage return and line feed; an empty piece between two
// separators stays.
std::vector<std::string> KNNSplitInterestText(std::string_view text);

class KNNProfileModel : public KNModel {
public:
    static constexpr std::string_view kMethod = "user/getInfoForPrivate";
    // Every part of the profile: the 24 low bits.
    static constexpr int64_t kAllParts = 16777215;

    static std::shared_ptr<KNNProfileModel> create() { return std::make_shared<KNNProfileModel>(); }
    KNNProfileModel();

    void loadWithUid(int64_t uid);
    void setReqForUserInfo(int64_t uid);
    // The profile summary's counts, flags, id and newest photos; tells no observer.
    void parseData(const base::Value& summary);
    // Fills the profile containers and the badge from a reply.
    void dealResult(const base::Value& reply);
    void didStartLoad() override;
    void didFinishLoad(const base::Value& reply) override;
    void didFailLoadWithError(const KCError& error) override;
    bool isEmpty() const;
    // Empties the containers, which stay in place.
    void clearData();

    int64_t uid() const { return uid_; }
    // 1 friends, -1 no summary yet, anything else not friends.
    int32_t friendship() const { return friendship_; }
    int32_t friendsCount() const { return friendsCount_; }
    int32_t shareFriendsCount() const { return shareFriendsCount_; }
    int32_t isRequestedAsFriend() const { return isRequestedAsFriend_; }
    const std::optional<std::string>& vipIconUrl() const { return vipIconUrl_; }
    // The newest photos' dictionaries, in reply order.
    const base::Array& newestPhotoItems() const { return newestPhotoItems_; }

    const std::shared_ptr<KNNProfileItems>& basicInfo() const { return basicInfo_; }
    void setBasicInfo(std::shared_ptr<KNNProfileItems> items) { basicInfo_ = std::move(items); }
    const std::shared_ptr<KNNSchoolLists>& schoolInfo() const { return schoolInfo_; }
    void setSchoolInfo(std::shared_ptr<KNNSchoolLists> lists) { schoolInfo_ = std::move(lists); }
    const std::shared_ptr<KNNWorkPlaces>& workplaceInfo() const { return workplaceInfo_; }
    void setWorkplaceInfo(std::shared_ptr<KNNWorkPlaces> places) { workplaceInfo_ = std::move(places); }
    const std::shared_ptr<KNNContactWays>& contactWays() const { return contactWays_; }
    void setContactWays(std::shared_ptr<KNNContactWays> ways) { contactWays_ = std::move(ways); }
    const std::shared_ptr<KNNInterestLists>& interestInfo() const { return interestInfo_; }
    void setInterestInfo(std::shared_ptr<KNNInterestLists> lists) { interestInfo_ = std::move(lists); }

private:
    int64_t uid_ = 0;
    int32_t friendship_ = -1;
    int32_t friendsCount_ = 0;
    int32_t shareFriendsCount_ = 0;
    int32_t isRequestedAsFriend_ = 0;
    std::optional<std::string> vipIconUrl_;
    base::Array newestPhotoItems_;
    std::shared_ptr<KNNProfileItems> basicInfo_;
    std::shared_ptr<KNNSchoolLists> schoolInfo_;
    std::shared_ptr<KNNWorkPlaces> workplaceInfo_;
    std::shared_ptr<KNNContactWays> contactWays_;
    std::shared_ptr<KNNInterestLists> interestInfo_;
    base::SequenceChecker sequence_;
};
