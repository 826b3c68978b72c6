/*
 * Checks the public account profile screen and the rows that list accounts, against a local
 * server. SetUp signs a member in and waits for the shared manager to hold the accounts, so the
 * tests can read them without loading anything themselves. The profile is opened by class name
 * through the controller factory, while the rows are built directly and tapped through the
 * window's input. Both tests then wait for the head pictures to arrive and write a picture of the
 * result.
 */
#include "KNClasses/Chat/PublicAccount/KNPublicPlatformViewController.h"
#include "KNClasses/Chat/PublicAccount/KNAccountCells.h"

#include "tests/KCCommon/SocketCenter/MemberChatServices.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerInitInfo.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"
#include "server/StandInServer.h"

#include <gtest/gtest.h>

namespace {

class KNPublicPlatformViewControllerTest : public testsupport::ScreensTest {
protected:
    // This work sits in SetUp and not in a constructor because the ASSERT macros need a function
    // returning void, and a fatal failure here keeps the test body from running.
    void SetUp() override {
        testsupport::provideChatEngine();
        ASSERT_TRUE(server.start());
        auto config = std::make_shared<KCConfig>();
        config->setApiURL(server.apiUrl());
        KCConfig::setGlobalConfig(config);
        const auto session = server.signIn(200000001);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(200000001);
        // Both keys come from the server's own sign-in for the same user id, and they are set
        // before the accounts are requested.
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
        auto manager = KSChatPublicAccountManager::sharedInstance();
        manager->loadAllPublicAccounts();
        // The accounts arrive asynchronously. Each poll drains the manager's queue and then looks
        // for one known account as the sign that the list is there.
        ASSERT_TRUE(runUntil([&] {
            manager->queue().drain();
            return manager->getPublicAccountWithId("630000010").has_value();
        }));
    }
    // The stack is let go while the configuration and the server still exist; the server member is
    // destroyed only after this body has run.
    ~KNPublicPlatformViewControllerTest() override {
        navigation.reset();
        KCConfig::setGlobalConfig(nullptr);
    }

    server::StandInServer server;
    std::shared_ptr<KNNavigationController> navigation;
};

TEST_F(KNPublicPlatformViewControllerTest, TheProfileShowsTheAccountOpenedByName) {
    KNPublicPlatformViewController::registerClass();
    const std::string name(KNPublicPlatformViewController::kClassName);
    // The class name doubles as the URL, so the factory can find the controller from the same
    // string that is passed in the init info below.
    ASSERT_TRUE(KNControllerFactory::registerControllerWithURL(name, name));
    // The init info names an initializer and gives it one argument, a dictionary with the account
    // id as a string. The cast gives null when the factory made nothing or a screen of another
    // class, which the next check catches.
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
    // The account's head picture arrives from the image host; a quick answer may already be in by now, so the
    // wait is for "not the skin's placeholder", not for a change from what the head shows at this point.
    const auto placeholder = KCResManager::sharedInstance()->imageForKey("chat_main_head_profile");
    ASSERT_TRUE(placeholder);
    // A missing image does not count as arrived: the head must show some picture, and it must not
    // be the placeholder object.
    EXPECT_TRUE(runUntil([&] {
        const auto shown = screen->headView()->image();
        return shown && shown != placeholder;
    }));
    writePicture(*window, "public_account_profile");
}

// Keeps the account ids of chat taps and head taps in separate lists, so a tap reported through
// the wrong callback shows up in the other list.
class RecordingDelegate : public KNAccountListCellDelegate {
public:
    void accountChatButtonAction(const KNAccountItem& item) override { chats.push_back(item.uid); }
    void accountHeadImageButtonAction(const KNAccountItem& item) override { heads.push_back(item.uid); }
    std::vector<int64_t> chats;
    std::vector<int64_t> heads;
};

TEST_F(KNPublicPlatformViewControllerTest, AccountRowsShowTheAccountAndReportTheirTaps) {
    const auto accounts = KSChatPublicAccountManager::sharedInstance()->accounts();
    // The code below relies on both the count and the order: accounts[0] is 凯沃墙 and accounts[1] is
    // 630000010.
    ASSERT_EQ(accounts.size(), 2u);
    auto page = ui::View::create(gfx::Rect(0, 20, 320, 200));
    page->setBackgroundColor(gfx::Color::white(1));
    window->addSubview(page);

    auto chatRow = KNChatAccountItemCell::create("chat");
    chatRow->setFrame(gfx::Rect(0, 0, 320, KNChatAccountItemCell::kRowHeight));
    chatRow->setItem(accounts[0]);
    page->addSubview(chatRow);
    EXPECT_EQ(chatRow->nameLabel()->text(), "凯沃墙");
    EXPECT_EQ(chatRow->headView()->frame().x(), 43);
    auto searchRow = KNChatAccountItemCell::create("chat");
    searchRow->setFrame(gfx::Rect(0, KNChatAccountItemCell::kRowHeight, 320, KNChatAccountItemCell::kRowHeight));
    // The second argument selects the layout without the left inset: the head starts at x 10 here
    // and at x 43 in the row above.
    searchRow->setItem(accounts[1], true);
    page->addSubview(searchRow);
    EXPECT_EQ(searchRow->headView()->frame().x(), 10);

    auto listRow = KNAccountListCell::create("list");
    listRow->setFrame(gfx::Rect(0, 2 * KNChatAccountItemCell::kRowHeight, 320, KNAccountListCell::kRowHeight));
    // The test keeps its own reference, so the delegate outlives the taps however the row holds
    // it.
    auto delegate = std::make_shared<RecordingDelegate>();
    listRow->setDelegate(delegate);
    listRow->setObject(std::make_shared<KNAccountTableItem>(accounts[1]));
    page->addSubview(listRow);
    window->layoutIfNeeded();
    EXPECT_EQ(listRow->chatButton()->frame().x(), 220);

    // Taps are given in window coordinates. The page starts at y 20 and the rows are stacked
    // inside it, so a view's own centre has to be converted first.
    const auto center = [](const ui::View& view) {
        return view.convertPointTo({view.bounds().width() / 2, view.bounds().height() / 2}, nullptr);
    };
    input().tap(center(*listRow->chatButton()));
    input().tap(center(*listRow->headView()));
    advanceBy(0.5);
    // One entry in each list means that each tap was reported once and to one callback only.
    EXPECT_EQ(delegate->chats, std::vector<int64_t>{630000010});
    EXPECT_EQ(delegate->heads, std::vector<int64_t>{630000010});
    const auto placeholder = KCResManager::sharedInstance()->imageForKey("chat_main_head_profile");
    EXPECT_TRUE(runUntil([&] {
        return listRow->headView()->image() != placeholder && chatRow->headView()->image() != placeholder &&
               searchRow->headView()->image() != placeholder;
    }));
    writePicture(*page, "public_account_rows");
}

} // namespace
