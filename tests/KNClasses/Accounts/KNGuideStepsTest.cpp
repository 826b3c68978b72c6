// The guide's friend-request and address-book steps: answers held by the guide manager, the grid emptied and
// the next step.

#include "KNClasses/Accounts/KNGuideSteps.h"

#include "KNClasses/Accounts/KNCompleteInfoController.h"
#include "KNClasses/Accounts/KNUserGuideMgr.h"
#include "KNClasses/Settings/KNActionLogManager.h"
#include "tests/KNClasses/Shell/Screens/ScreensFixture.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/Json.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

namespace guidestepstest {

class GuideStepsTest : public testsupport::ScreensTest {
protected:
    GuideStepsTest() {
        KCMainUser::resetForTesting();
        KCMainUser::getInstance()->setUserId(200000002);
        KNUserGuideMgr::resetForTesting();
        std::filesystem::remove(KNUserGuideMgr::filePath());
        KNUserGuideMgr::getInstance().reload();
        KNActionLogManager::getInstance()->setActionLogDic({});
    }
    ~GuideStepsTest() override {
        window->setRootViewController(nullptr);
        std::filesystem::remove(KNUserGuideMgr::filePath());
        KNUserGuideMgr::resetForTesting();
        KNActionLogManager::getInstance()->setActionLogDic({});
        KCMainUser::resetForTesting();
    }
    std::shared_ptr<KNFriendsRequestForGuideController> openRequests() {
        std::vector<base::Value> requests;
        for (const char* entry :
             {R"({"user_id":200000001,"user_name":"王小明"})", R"({"user_id":200000003,"user_name":"赵敏"})",
              R"({"user_id":200000004,"user_name":"张伟"})"}) {
            requests.push_back(base::Json::read(entry).value);
        }
        auto screen = KNFriendsRequestForGuideController::create(std::move(requests));
        stack = ui::NavigationController::create(screen);
        stack->setNavigationBarHidden(true, false);
        window->setRootViewController(stack);
        runUntilIdle();
        return screen;
    }
    std::shared_ptr<ui::NavigationController> stack;
};

TEST_F(GuideStepsTest, AnswersAreHeldAndTheGridEmptiesIntoTheNextStep) {
    const auto screen = openRequests();
    EXPECT_EQ(KNUserGuideMgr::getInstance().state(), 2);
    writePicture(*window, "guide_friend_requests");

    screen->denyAction(); // every tile starts marked
    EXPECT_EQ(KNUserGuideMgr::getInstance().held().denyRequests,
              (std::vector<int64_t>{200000001, 200000003, 200000004}));
    EXPECT_TRUE(screen->friendItems().empty());
    EXPECT_TRUE(screen->bottomView()->isHidden());
    ASSERT_EQ(stack->viewControllers().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<KNMatchForGuideController>(stack->topViewController()));
    EXPECT_EQ(KNActionLogManager::getInstance()->actionLogDic().find("10541"), base::Value(1));
}

TEST_F(GuideStepsTest, NothingMarkedRecordsNothing) {
    const auto screen = openRequests();
    for (const auto& cell : screen->contentView()->cells()) {
        cell->toggleMark(); // as a tap on each tile
    }
    EXPECT_FALSE(screen->agreeBtn()->isEnabled());
    screen->agreeAction();
    EXPECT_TRUE(KNUserGuideMgr::getInstance().held().empty());
    EXPECT_EQ(screen->friendItems().size(), 3u);
    EXPECT_EQ(stack->viewControllers().size(), 1u);
}

TEST_F(GuideStepsTest, TheAddressBookStepIsRememberedAndSkipsToTheProfile) {
    auto screen = KNMatchForGuideController::create();
    stack = ui::NavigationController::create(screen);
    window->setRootViewController(stack);
    runUntilIdle();
    KNUserGuideMgr::getInstance().reload();
    EXPECT_EQ(KNUserGuideMgr::getInstance().state(), 1) << "written to the guide's file";
    screen->navBarRightBtnAction();
    EXPECT_TRUE(std::dynamic_pointer_cast<KNCompleteInfoController>(stack->topViewController()));
}

} // namespace guidestepstest
