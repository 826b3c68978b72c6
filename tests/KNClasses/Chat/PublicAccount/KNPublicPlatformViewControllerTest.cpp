#include "KNClasses/Chat/PublicAccount/KNPublicPlatformViewController.h"

#include "tests/KNClasses/Shell/Screens/ScreensFixture.h"

#include "KNClasses/Components/Heads/KNUserHead.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Shell/Screens/KNControllerInitInfo.h"
#include "KNClasses/Shell/Screens/KNNavigationController.h"

#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"
#include "server/StandInServer.h"

#include <gtest/gtest.h>

namespace {

class KNPublicPlatformViewControllerTest : public testsupport::ScreensTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        auto config = std::make_shared<KCConfig>();
        config->setApiURL(server.apiUrl());
        KCConfig::setGlobalConfig(config);
        const auto session = server.signIn(200000001);
        auto user = KCMainUser::getInstance();
        user->setUserId(200000001);
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
        auto manager = KSChatPublicAccountManager::sharedInstance();
        manager->loadAllPublicAccounts();
        ASSERT_TRUE(runUntil([&] {
            manager->queue().drain();
            return manager->getPublicAccountWithId("630000010").has_value();
        }));
    }
    ~KNPublicPlatformViewControllerTest() override {
        navigation.reset();
        KNControllerFactory::resetForTesting();
        KSChatPublicAccountManager::resetForTesting();
        KCMainUser::resetForTesting();
        KCConfig::setGlobalConfig(nullptr);
    }

    server::StandInServer server;
    std::shared_ptr<KNNavigationController> navigation;
};

TEST_F(KNPublicPlatformViewControllerTest, TheProfileShowsTheAccountOpenedByName) {
    KNPublicPlatformViewController::registerClass();
    const std::string name(KNPublicPlatformViewController::kClassName);
    ASSERT_TRUE(KNControllerFactory::registerControllerWithURL(name, name));
    auto screen = std::dynamic_pointer_cast<KNPublicPlatformViewController>(
        KNControllerFactory::createControllerWithInfo(KNControllerInitInfo(
            name, std::string(KNControllerInitInfo::kInitWithParams),
            base::Array{base::Value(base::Dictionary{{"publicAccountId", base::Value("630000010")}})}, 0)));
    ASSERT_TRUE(screen);
    navigation = KNNavigationController::create(screen);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    runUntilIdle();
    ASSERT_TRUE(screen->account());
    EXPECT_EQ(screen->nameLabel()->text(), "凯沃校园");
    EXPECT_EQ(screen->descriptionView()->text(), "校园活动与新闻");
    EXPECT_EQ(screen->messageButton()->titleForState(ui::ControlStateNormal), "发消息");
    // The account's head picture arrives from the image host.
    const auto placeholder = screen->headView()->image();
    EXPECT_TRUE(runUntil([&] { return screen->headView()->image() != placeholder; }));
    writePicture(*window, "public_account_profile");
}

} // namespace
