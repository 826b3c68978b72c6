#pragma once
// The registration guide: the fixed series of screens a new member walks through (phone number, code, name,
// school, friends, or for freshmen a school and a group). Each step screen stores the next step number
// (KNSettingManager::setUserRegisterStep) and asks the manager to open it; the manager maps the number to the
// step's registered screen name and opens it through KNAccountsNavigation. It also ends the guide and tells the
// application delegate whether one runs (KNAccountsShell).
//
// Not for: deciding the next step (each screen does that) or keeping the step (the settings store does).
//
// Main thread only.

#include "platform/base/NoDestructor.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string_view>

class KNRegisterGuideManager {
public:
    static constexpr std::string_view kLoginGuide = "loginGuide";
    static constexpr std::string_view kPhoneStep = "KNRegisterViewController";
    static constexpr std::string_view kCodeStep = "KNCofirmRegisterViewController";
    static constexpr std::string_view kNameStep = "KNInputRealNameRegisterViewController";
    static constexpr std::string_view kSchoolPickStep = "KNSelectSchoolRegisterViewController";
    static constexpr std::string_view kSchoolSearchStep = "KNSelectSchoolByManualRegisterViewController";
    static constexpr std::string_view kFriendStep = "KNSelectFriendsRecommendViewController";
    static constexpr std::string_view kFreshmanSchoolStep = "KNFreshManSelectSchoolViewController";
    static constexpr std::string_view kFreshmanGroupStep = "KNJoinFreshmanGroupViewController";

    // Lives until the process ends.
    static KNRegisterGuideManager& sharedInstance();

    // Restarts the guide above the login guide: the name step when signed in, else the phone-number step,
    // whatever step is stored.
    void continueRegGuide();
    // Opens the screen of the stored step with the dictionary; a step without a screen opens nothing.
    void continueRegGuideWithParams(const base::Value& params);
    // Signed in only: the after-sign-in start-up chain, finishRegGuide, then the main container.
    void enterMainViewController();
    // The member is no longer new (archived at once); the guide no longer runs.
    void finishRegGuide();

    bool isGuiding() const { return isGuiding_; }
    void setIsGuiding(bool guiding) { isGuiding_ = guiding; }

    // The registered screen name of a step; nothing for a step without a screen.
    static std::optional<std::string_view> routeForStep(int64_t step, bool signedIn);

    // Test fixtures: not guiding.
    void resetForTesting() { isGuiding_ = false; }

private:
    friend class base::NoDestructor<KNRegisterGuideManager>;
    KNRegisterGuideManager() = default;
    KNRegisterGuideManager(const KNRegisterGuideManager&) = delete;
    KNRegisterGuideManager& operator=(const KNRegisterGuideManager&) = delete;

    bool isGuiding_ = false;
    base::SequenceChecker sequence_;
};
