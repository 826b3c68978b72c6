#pragma once
// What the guide's two school steps share once a school is chosen: the name and school are stored on the
// server ("user/simpleFillInfo") while, at the same time, friends recommended for the school are asked for
// ("friends/guideRecommend"); when both have answered the guide goes on to the friend step, or ends when
// nobody was recommended. A failure of either is reported through submitFailed.
//
// Every attempt starts afresh (beginSubmission): an answer of an earlier attempt in which the other request
// failed does not count, so a failed attempt never moves on with a stale recommendation.
//
// Main thread only.

#include "KNClasses/Accounts/KNRegisterStepViewController.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCSchoolBaseInfo.h"

#include <optional>
#include <string>

class KNSchoolStepViewController : public KNRegisterStepViewController {
public:
    bool isFillInfoOk() const { return isFillInfoOk_; }
    bool isGetRecommendFriendsOk() const { return isGetRecommendFriendsOk_; }
    const base::Value& friendList() const { return friendList_; }
    const std::optional<std::string>& phoneNumber() const { return phoneNumber_; }
    const std::optional<std::string>& realName() const { return realName_; }

    virtual void showWaitView() = 0;
    virtual void cancelWaitView() = 0;

protected:
    // Reads "phoneNumber", "realName", "lat" and "lon".
    void readStepParams(const base::Value& params);

    // Forgets the answers of an earlier attempt.
    void beginSubmission();
    // Stores the name with the school; nothing to store without a name (the step counts as stored).
    void fillUserInfo(const std::optional<std::string>& name, const KCSchoolBaseInfo& school);
    // Without a phone number the guide ends at once.
    void getRecommend(const KCSchoolBaseInfo& school);
    void goNextStep();
    // A request failed with the error's display text.
    virtual void submitFailed(const std::string& text) = 0;

    std::optional<std::string> phoneNumber_;
    std::optional<std::string> realName_;
    std::optional<std::string> lat_;
    std::optional<std::string> lon_;

private:
    void bothAnswered();

    bool isFillInfoOk_ = false;
    bool isGetRecommendFriendsOk_ = false;
    base::Value friendList_;
};
