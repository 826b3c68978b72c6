// The registration guide manager: which screen each stored step opens, the restart above the login guide,
// the end of the guide and what it leaves for the next launch.
#include "KNClasses/Accounts/KNRegisterGuideManager.h"
#include "KNClasses/Accounts/KNAccountsShell.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "KCCommon/KCMainUser.h"

#include "tests/KNClasses/Accounts/RegisterFixture.h"

#include <gtest/gtest.h>

namespace {

using registertest::RegisterTest;

using registertest::kNewMember;

// Drives the shared guide manager and checks what it opens. A test sets the sign-in state and the
// stored step, calls the manager, then reads the fixture's `opened` entries for the route, the
// parameters and the animation flag. The manager is a shared instance, so the guiding flag is set
// or caused inside a test before it is checked.
class KNRegisterGuideManagerTest : public RegisterTest {
protected:
    KNRegisterGuideManager& manager() { return KNRegisterGuideManager::sharedInstance(); }
    // Keeps just the route names, in opening order, so that a whole sequence of screens compares
    // in one expression.
    std::vector<std::string> routes() const {
        std::vector<std::string> names;
        for (const auto& entry : opened) {
            names.push_back(entry.route);
        }
        return names;
    }
};

TEST_F(KNRegisterGuideManagerTest, EachStepNamesItsScreen) {
    struct Case {
        int64_t step;
        const char* signedIn;
        const char* visitor;
    };
    // A null `signedIn` means that a signed-in member gets no screen for that step. A visitor gets
    // a screen in every row: step 1 opens the confirm screen, and the rest, 8 and -1 included,
    // fall back to the first register screen.
    const Case cases[] = {
        {0, nullptr, "KNRegisterViewController"},
        {1, nullptr, "KNCofirmRegisterViewController"},
        {2, "KNInputRealNameRegisterViewController", "KNRegisterViewController"},
        {3, "KNSelectSchoolRegisterViewController", "KNRegisterViewController"},
        {4, "KNSelectSchoolByManualRegisterViewController", "KNRegisterViewController"},
        {5, "KNSelectFriendsRecommendViewController", "KNRegisterViewController"},
        {6, "KNFreshManSelectSchoolViewController", "KNRegisterViewController"},
        {7, "KNJoinFreshmanGroupViewController", "KNRegisterViewController"},
        {8, nullptr, "KNRegisterViewController"},
        {-1, nullptr, "KNRegisterViewController"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const auto signedIn = KNRegisterGuideManager::routeForStep(c.step, true);
        EXPECT_EQ(signedIn.has_value(), c.signedIn != nullptr);
        if (c.signedIn) {
            EXPECT_EQ(*signedIn, c.signedIn);
        }
        EXPECT_EQ(KNRegisterGuideManager::routeForStep(c.step, false), c.visitor);
    }
}

TEST_F(KNRegisterGuideManagerTest, ContinuingOpensTheStoredStepAnimatedWithTheParameters) {
    showRoot();
    const base::Value params(base::Dictionary{{"phoneNumber", base::Value("13900001111")},
                                              {"areaCode", base::Value("+86")},
                                              {"isUploadAddreebook", base::Value(true)}});
    // Nobody is signed in yet, so step 1 takes the visitor's route, the confirm screen.
    KNSettingManager::setUserRegisterStep(1);
    manager().continueRegGuideWithParams(params);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].route, "KNCofirmRegisterViewController");
    EXPECT_EQ(opened[0].params, params);
    EXPECT_TRUE(opened[0].animated);
    EXPECT_TRUE(manager().isGuiding());
    EXPECT_NE(std::dynamic_pointer_cast<KNRegisterStepViewController>(topScreen()), nullptr);

    // Signed in, a step without a screen opens nothing and the guide still runs.
    signIn(kNewMember);
    KNSettingManager::setUserRegisterStep(1);
    manager().continueRegGuideWithParams(params);
    // `opened` was not cleared, so a count still at 1 shows that the second call added nothing.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(manager().isGuiding());
}

TEST_F(KNRegisterGuideManagerTest, RestartIgnoresTheStoredStepAndOpensAboveTheLoginGuide) {
    KNAccountsShell::install();
    signIn(kNewMember);
    // Step 5 would open the friends screen for a signed-in member. The name screen, which is step
    // 2's, therefore shows that the stored step was passed over.
    KNSettingManager::setUserRegisterStep(5);
    KSShellAccounts::get()->continueRegGuide();
    EXPECT_EQ(routes(), (std::vector<std::string>{"loginGuide", "KNInputRealNameRegisterViewController"}));
    EXPECT_FALSE(opened[0].animated);
    EXPECT_FALSE(opened[1].animated);
    EXPECT_TRUE(opened[1].params.isNull());
    EXPECT_TRUE(KSShellAccounts::get()->isRegGuiding());

    // Without the clear, the list would still begin with the first restart's two routes. After the
    // logout the restart opens the visitor's first screen instead.
    opened.clear();
    KCMainUser::sharedInstance()->logout();
    manager().continueRegGuide();
    EXPECT_EQ(routes(), (std::vector<std::string>{"loginGuide", "KNRegisterViewController"}));
}

TEST_F(KNRegisterGuideManagerTest, EnteringTheMainScreenEndsTheGuideOnlyForASignedInMember) {
    manager().setIsGuiding(true);
    manager().enterMainViewController();
    EXPECT_EQ(startups, 0);
    EXPECT_EQ(mainEntered, 0);
    EXPECT_TRUE(manager().isGuiding());

    signIn(kNewMember);
    auto user = KCMainUser::sharedInstance();
    // Set to true first, so that the false read from disk below can come just from entering the
    // main screen, and shows that the change was saved.
    user->setCheckIsNewUser(true);
    manager().enterMainViewController();
    EXPECT_EQ(startups, 1);
    EXPECT_EQ(mainEntered, 1);
    EXPECT_FALSE(manager().isGuiding());
    // The next launch reads the member from disk and does not enter the guide again.
    const auto stored = KCMainUser::readFromDisk(kNewMember);
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->checkIsNewUser());
}

} // namespace
