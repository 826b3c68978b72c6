#pragma once
// Creating a location-based group and what it asks first: whether the member may
// ("lbsgroup/isQualifiedToCreateGroup"), the places around the member, the group itself, a school's
// departments, the school search, the phone binding by code, the new member's name, school and university,
// and the head picture. The creation screens themselves open by name.
//
// Each operation calls one of its callbacks on the main thread; results that the server words as a code go
// to the completion only when it says success.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/GroupsShared/KNGroupLogicManagerBasic.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/base/SequenceChecker.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KCBaseRequest;
class KCError;

class KNGroupCreationManager : public KNGroupLogicManagerBasic {
public:
    using ResultCompletion = KNGroupManager::ResultCompletion;
    using Failed = KNGroupManager::Failed;
    using ItemsCompletion = std::function<void(std::vector<KNGroupSchoolDepartmentItem>)>;
    using ReplyCompletion = std::function<void(const base::Value& reply)>;
    using ErrorCallback = std::function<void(const KCError& error)>;

    static constexpr std::string_view kLocateFailedText = "定位失败";
    static constexpr std::string_view kMissingText = "参数缺失";
    static constexpr std::string_view kHeadMethod = "photos/uploadHead";

    static std::shared_ptr<KNGroupCreationManager> sharedInstance();

    void isQualifiedToCreateGroup(std::function<void(const KNGroupCreationGuideItem&)> completion, Failed failed,
                                  const base::Dictionary& params = {});
    // A university's departments ("user/searchInfo" type 8); below 1, the member's first university.
    void getDepartmentList(int32_t universityId, ItemsCompletion completion, Failed failed);
    // Not offered: fails at once.
    void getGroupTags(std::function<void(std::vector<KNGroupTagItem>)> completion, Failed failed);
    // The places around the member's last known position ("radius", 1000 by default); without a position the
    // failure at once.
    void getPoiList(const base::Value& params, ReplyCompletion completion, Failed failed);
    // A new group from the creation form's record (groupName, groupType, latitude, longitude,
    // groupDescription, poiId, groupVisibleState).
    void createGroupWithInfo(const base::Value& info, ResultCompletion completion, Failed failed);
    // A verification code to the phone number, and the code back.
    void getMobileVerificationCode(const std::string& phoneNumber, ResultCompletion completion, Failed failed);
    void verifyMobileVerificationCode(const std::string& code, ResultCompletion completion, Failed failed);
    // Schools by name as records with their id and name. One search at a time: a new one replaces the callbacks
    // of the one running and cancels it; an empty text sends nothing but still takes the running answer.
    void searchSchoolByKeywords(const std::string& keywords, ItemsCompletion completion, Failed failed);
    // A mainland mobile number of eleven digits.
    static bool isMobileNumberLegal(std::string_view number);
    // Not offered: fails at once.
    void completeUserInfo(ResultCompletion completion, Failed failed);
    // The new student's university and department; the enrolment year is the record's, else this year.
    void completeFreshmanUniversityInfo(const KNGroupUpdateUserInfoItem& info, ResultCompletion completion,
                                        Failed failed);
    // The new member's name and school.
    void completeRegisterUserBaseInfo(const KNGroupUpdateUserInfoItem& info, ResultCompletion completion,
                                      Failed failed);
    void updateUserHeadPhoto(const gfx::ImagePtr& image, ResultCompletion completion, Failed failed);
    // Name, gender (1 a man), birthday and stage ("user/fillInfo"); the reply and the error as they come.
    void completeUserBaseInfo(const std::string& name, int32_t gender, int32_t birthYear, int32_t birthMonth,
                              int32_t birthDay, int32_t stage, ReplyCompletion completion, ErrorCallback failed);
    // Name and school ("user/simpleFillInfo"); the reply and the error as they come.
    void completeUserSchoolInfo(const std::string& name, int32_t schoolId, const std::string& schoolName,
                                ReplyCompletion completion, ErrorCallback failed);

    // The JSON texts of a university save and a school save.
    static std::string universityInfoText(const KNGroupUpdateUserInfoItem& info);

    const std::shared_ptr<KCBaseRequest>& searchSchoolRequest() const { return searchSchoolRequest_; }

private:
    std::shared_ptr<KCBaseRequest> searchSchoolRequest_;
    base::SequenceChecker sequence_;
};
