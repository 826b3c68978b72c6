/*
 * Runs the two requests of a school step side by side and joins their answers on the main thread.
 * Each success sets its own flag and then looks at the other's, so whichever answer comes second
 * calls bothAnswered, which drops the wait view and moves on. A derived screen calls
 * beginSubmission first, then fillUserInfo, then getRecommend, and supplies the wait view and the
 * failure display.
 */
#include "KNClasses/Accounts/KNSchoolStepViewController.h"

#include "KNClasses/Accounts/KNRegisterGuideManager.h"

#include "KCCommon/KCGetGuideRecommendRequest.h"
#include "KCCommon/KCUserFullSimpleInfoRequest.h"

#include <charconv>
#include <cstdint>

namespace {

// Reads leading digits only: "123" gives 123 and "12a" gives 12. Empty, non-numeric or
// out-of-range text leaves the initial 0, since from_chars does not touch the number on failure.
int32_t schoolIdNumber(const std::string& id) {
    int32_t number = 0;
    std::from_chars(id.data(), id.data() + id.size(), number);
    return number;
}

} // namespace

void KNSchoolStepViewController::readStepParams(const base::Value& params) {
    phoneNumber_ = textParam(params, "phoneNumber");
    realName_ = textParam(params, "realName");
    lat_ = textParam(params, "lat");
    lon_ = textParam(params, "lon");
}

// Both flags must be down before either request starts, or the first answer would find the other
// flag still set and move on too early.
void KNSchoolStepViewController::beginSubmission() {
    isFillInfoOk_ = false;
    isGetRecommendFriendsOk_ = false;
    friendList_ = base::Value();
}

void KNSchoolStepViewController::fillUserInfo(const std::optional<std::string>& name, const KCSchoolBaseInfo& school) {
    auto request = KCUserFullSimpleInfoRequest::create();
    showWaitView();
    // Without a name no request is sent and bothAnswered is not called from here. The
    // recommendation answer finds the flag already set and moves on alone, which is why
    // fillUserInfo has to run before getRecommend.
    if (!name) {
        isFillInfoOk_ = true;
        return;
    }
    const auto weak = weakSelf<KNSchoolStepViewController>();
    const auto stored = [weak] {
        withSelf<KNSchoolStepViewController>(weak, [](auto& self) {
            KNRegisterGuideManager::sharedInstance().finishRegGuide();
            self.isFillInfoOk_ = true;
            if (self.isGetRecommendFriendsOk_) {
                self.bothAnswered();
            }
        });
    };
    request->setOnCompletion([stored](const base::Value&) { stored(); });
    // The "already filled" code counts as success. When an earlier attempt stored the name but its
    // recommendation request failed, a second attempt gets this code and can still finish.
    request->setOnError([weak, stored](const KCError& error) {
        if (error.code() == KCUserFullSimpleInfoRequest::kInfoAlreadyFilledCode) {
            stored();
            return;
        }
        withSelf<KNSchoolStepViewController>(weak, [&](auto& self) { self.submitFailed(error.titleForError()); });
    });
    request->fullUserSimpleInfo(*name, school);
}

void KNSchoolStepViewController::getRecommend(const KCSchoolBaseInfo& school) {
    if (!phoneNumber_ || phoneNumber_->empty()) {
        KNRegisterGuideManager::sharedInstance().enterMainViewController();
        return;
    }
    auto request = KCGetGuideRecommendRequest::create();
    const auto weak = weakSelf<KNSchoolStepViewController>();
    request->setOnCompletion([weak](const base::Value& reply) {
        withSelf<KNSchoolStepViewController>(weak, [&](auto& self) {
            // The list is kept before the flag is checked, because bothAnswered reads it at once
            // to choose the next screen.
            self.friendList_ = reply["friends"];
            self.isGetRecommendFriendsOk_ = true;
            if (self.isFillInfoOk_) {
                self.bothAnswered();
            }
        });
    });
    request->setOnError([weak](const KCError& error) {
        withSelf<KNSchoolStepViewController>(weak, [&](auto& self) { self.submitFailed(error.titleForError()); });
    });
    request->getFriendsRecommendInfo(*phoneNumber_, school.name(), schoolIdNumber(school.id()), lat_, lon_);
}

void KNSchoolStepViewController::bothAnswered() {
    cancelWaitView();
    goNextStep();
}

void KNSchoolStepViewController::goNextStep() {
    // A missing or non-array "friends" reply is treated like an empty list and ends the guide.
    if (!friendList_.asArray().empty()) {
        continueGuide(5, base::Value(base::Dictionary{{"phoneNumber", base::Value(phoneNumber_.value_or(""))},
                                                      {"friends", friendList_}}));
    } else {
        KNRegisterGuideManager::sharedInstance().enterMainViewController();
    }
}
