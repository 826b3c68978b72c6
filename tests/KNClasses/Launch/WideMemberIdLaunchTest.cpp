// A member whose id needs more than 32 bits (赵敏, 4294967397) is added to two groups while she is signed out, on
// one device from a fresh start, as three sign-ins of people: she signs in (with her verification code) and asks
// to join 北大校友群, then signs out; 王小明 signs in, agrees to her request in the group notices and writes in the
// group, makes a discussion group with 李娜 and her and writes in it, and signs out; twenty minutes later she signs
// in again and finds both groups among her conversations, each with its message.

#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Accounts/KNLoginGuideViewController.h"
#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Chat/Dialogue/KSChatMucDialogueViewController.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Settings/Intro/KNFeaturesViewController.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Groups/KNLBSGroupMessageListViewController.h"
#include "KNClasses/Launch/KSAppLaunch.h"
#include "KNClasses/Notifications/KCMessageListRequest.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatSession.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"

#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int64_t kZhaoMin = 4294967397;
constexpr uint32_t kAlumniGroup = 7001;
constexpr std::string_view kGroupWelcome = "欢迎赵敏加入校友群";
constexpr std::string_view kRoomPlan = "周末一起聚餐吧";

class WideMemberIdLaunchTest : public launchtest::ChatLaunchTest {
protected:
    // On the login screen (reached from the guide): the account and password typed into cleared fields, then,
    // for 赵敏, the code the picture shows, until the main container comes (after the new-features pages of a
    // first sign-in on the device).
    void logIn(const std::string& account, const std::string& password, bool needsCode) {
        const uint64_t fetched = KCMessageListRequest::fetchesEnded();
        std::shared_ptr<KNLoginController> login;
        ASSERT_TRUE(
            within(30, [&] { return (login = std::dynamic_pointer_cast<KNLoginController>(top())) != nullptr; }));
        advanceBy(1);
        const auto type = [&](const std::shared_ptr<ui::TextField>& field, const std::string& text) {
            tapOn(*field);
            field->setText("");
            ui::Keyboard::sharedInstance().typeText(text);
        };
        type(login->emailField(), account);
        type(login->passwordField(), password);
        runUntilIdle();
        tapOn(*login->loginBtn());
        if (needsCode) {
            // The stand-in asks for the code: its picture shows once the alert is answered.
            ASSERT_TRUE(within(30, [&] { return login->isNeedVerifyCode(); }));
            answerAlerts();
            ASSERT_FALSE(login->verifyCodeView()->isHidden());
            ASSERT_NE(login->verifyCodeUrl().value_or("").find("/captcha/4294967397"), std::string::npos);
            ASSERT_TRUE(within(10, [&] { return login->verifyCodeView()->image() != nullptr; })) << "its picture";
            look("wide_id_verify_code");
            type(login->passwordField(), password);
            type(login->verifyCodeField(), "7K3M");
            runUntilIdle();
            tapOn(*login->loginBtn());
        }
        const auto signedIn = [] {
            const auto main = KNNavigation::mainViewController();
            return main && top() == main && !KNNavigation::appRootNavController()->presentedViewController();
        };
        const auto pages = [] {
            return std::dynamic_pointer_cast<KNFeaturesViewController>(
                KNNavigation::appRootNavController()->presentedViewController());
        };
        ASSERT_TRUE(within(30, [&] { return signedIn() || pages(); }));
        if (const auto shown = pages()) {
            advanceBy(1);
            for (int page = 1; page < KNFeaturesViewController::kPageCount; ++page) {
                input.drag({280, 300}, {40, 300}, 0.2);
                advanceBy(1);
            }
            tapOn(*shown->startButton());
            ASSERT_TRUE(within(30, signedIn));
        }
        ASSERT_NO_FATAL_FAILURE(passStartupChain());
        // The notices fetched at start-up slide the notice bar over the bottom of the screen: closed.
        ASSERT_TRUE(within(30, [&] { return KCMessageListRequest::fetchesEnded() > fetched; }));
        runUntilIdle();
        if (launchtest::closeNoticeBar()) {
            advanceBy(0.4);
        }
        // The start-up chain's chat step, which the sign-in's chain leaves to the next start.
        if (!KSShellChat::get()->isSocketConnected()) {
            KSShellChat::get()->forceRestartSession();
        }
        ASSERT_TRUE(withinChat(30, [] { return KSShellChat::get()->isSocketConnected(); }));
    }
    void fromTheGuideToLogin() {
        std::shared_ptr<KNLoginGuideViewController> guide;
        ASSERT_TRUE(within(
            30, [&] { return (guide = std::dynamic_pointer_cast<KNLoginGuideViewController>(top())) != nullptr; }));
        advanceBy(1);
        tapOn(*guide->loginBtn());
    }
    // The group's conversation, opened over the content, which is slid back in front first (a first sign-in
    // leaves the chat side uncovered).
    std::shared_ptr<KSChatMucDialogueViewController> openGroup(const std::string& roomId, const std::string& name) {
        const auto main = KNNavigation::mainViewController();
        if (main->contentLeft() < 0) {
            input.tap(gfx::Point(15, 300));
            advanceBy(1);
        }
        ChatRoutes::kDialogue.pushOn(content(), {roomId, name, "YES", ChatRoutes::Dialogue::talkDomain()});
        std::shared_ptr<KSChatMucDialogueViewController> screen;
        EXPECT_TRUE(within(30, [&] {
            screen = std::dynamic_pointer_cast<KSChatMucDialogueViewController>(content()->topViewController());
            return screen && screen->isViewLoaded();
        })) << roomId;
        advanceBy(1);
        return screen;
    }
    // Opens the group's conversation and writes the text from its input bar, until the host acknowledged it.
    void writeInGroup(const std::string& roomId, const std::string& name, std::string_view text) {
        const auto screen = openGroup(roomId, name);
        ASSERT_TRUE(screen);
        ASSERT_NO_FATAL_FAILURE(sendFromInputBar(*screen, text));
        screen->navigationController()->popViewControllerAnimated(false);
        advanceBy(1);
    }
    // Her session of the group, once it holds the message.
    static KSChatSessionPtr sessionWith(const std::string& target, std::string_view message) {
        const auto sessions = KCUserSession::serviceForTesting<KSChatSessionService>();
        const auto session = sessions ? sessions->getSessionByTargetUserId(target) : nullptr;
        return session && session->isTargetGroup() && session->messageContent.find(message) != std::string::npos
                   ? session
                   : nullptr;
    }
};

TEST_F(WideMemberIdLaunchTest, AMemberAbove32BitsAddedToTwoGroupsWhileAwaySeesThemAndTheirMessages) {
    // 赵敏 asks to join 北大校友群, which wants a reason, and leaves.
    const auto delegate = KSAppLaunch::prepare({});
    ASSERT_TRUE(delegate) << delegate.error();
    ui::Application::sharedInstance().launch(*delegate);
    ASSERT_NO_FATAL_FAILURE(fromTheGuideToLogin());
    ASSERT_NO_FATAL_FAILURE(logIn("zhaomin@kelvor.test", "zhaomin2013", true));
    ASSERT_EQ(KCMainUser::sharedInstance()->userId(), kZhaoMin);
    bool asked = false;
    KNGroupManager::sharedInstance()->apply2JoinGroup(
        base::Value(base::Dictionary{{"groupid", base::Value(int64_t{kAlumniGroup})}}), "我也是北大的",
        [&](const KNGroupReply::Answer&) { asked = true; }, nullptr);
    ASSERT_TRUE(within(10, [&] { return asked; }));
    ASSERT_NO_FATAL_FAILURE(signOutFromTheMenu());
    ASSERT_NO_FATAL_FAILURE(fromTheGuideToLogin());

    // 王小明 agrees to her request, writes in the group, and makes a discussion group with her and 李娜.
    ASSERT_NO_FATAL_FAILURE(logIn("xiaoming@kelvor.test", "xiaoming123", false));
    KNNavigation::pushFromNavWithPath(std::string(KNLBSGroupMessageListViewController::kClassName), base::Value());
    std::shared_ptr<KNLBSGroupMessageListViewController> notices;
    std::optional<base::Value> request;
    ASSERT_TRUE(within(30, [&] {
        notices = std::dynamic_pointer_cast<KNLBSGroupMessageListViewController>(content()->topViewController());
        for (const auto& row : notices ? notices->messageList() : std::vector<base::Value>{}) {
            if (row["user_id"].asArray().size() == 1 && row["user_id"][size_t{0}].asInt64() == kZhaoMin) {
                request = row;
            }
        }
        return request.has_value();
    })) << "her request among the group notices";
    look("wide_id_group_notices");
    notices->agreeButtonClicked(*request);
    ASSERT_TRUE(within(10, [&] { return !server.log().forMethod("lbsgroup/handleJoinGroupRequest").empty(); }));
    EXPECT_EQ(server.lastRequest("lbsgroup/handleJoinGroupRequest")->params.value("applied_user_id"),
              std::to_string(kZhaoMin));
    content()->popViewControllerAnimated(false);
    advanceBy(1);
    ASSERT_NO_FATAL_FAILURE(writeInGroup(std::to_string(kAlumniGroup), "北大校友群", kGroupWelcome));

    const auto rooms = KCUserSession::serviceForTesting<KNChatMucService>();
    ASSERT_TRUE(rooms);
    ASSERT_NE(rooms->createRoom({200000002, kZhaoMin}, std::string()), 0u);
    ASSERT_TRUE(runUntil([&] { return server.chatHost().mucRooms().rooms().size() == 1; }));
    const auto room = server.chatHost().mucRooms().rooms()[0];
    EXPECT_NE(std::find(room.members.begin(), room.members.end(), static_cast<uint64_t>(kZhaoMin)), room.members.end());
    ASSERT_TRUE(runUntil([&] { return rooms->loadMucRoom(room.id, false) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(writeInGroup(room.id, room.name, kRoomPlan));
    ASSERT_NO_FATAL_FAILURE(signOutFromTheMenu());
    ASSERT_NO_FATAL_FAILURE(fromTheGuideToLogin());
    // She comes back twenty minutes later.
    advanceBy(20 * 60);

    // 赵敏 again: both groups are among her conversations with their messages, and each opens on its message.
    ASSERT_NO_FATAL_FAILURE(logIn("zhaomin@kelvor.test", "zhaomin2013", true));
    ASSERT_TRUE(withinChat(
        60,
        [&] { return sessionWith(std::to_string(kAlumniGroup), kGroupWelcome) && sessionWith(room.id, kRoomPlan); }))
        << "both groups reach her sessions" << [&] {
               std::string all;
               if (const auto sessions = KCUserSession::serviceForTesting<KSChatSessionService>()) {
                   for (const auto& session : sessions->sessions()) {
                       all += "\n  " + session->targetUserId + " group " + std::to_string(session->isTargetGroup()) +
                              " [" + session->messageContent + "]";
                   }
               }
               return all;
           }();
    for (const auto& [target, message] :
         {std::pair{std::to_string(kAlumniGroup), kGroupWelcome}, std::pair{room.id, kRoomPlan}}) {
        const auto screen = openGroup(target, sessionWith(target, message)->targetUserName);
        ASSERT_TRUE(screen);
        EXPECT_TRUE(within(10,
                           [&] {
                               const auto all = launchtest::dialogueTexts(*screen);
                               return std::find(all.begin(), all.end(), message) != all.end();
                           }))
            << target << ": " << ::testing::PrintToString(launchtest::dialogueTexts(*screen));
        look("wide_id_group_" + target);
        screen->navigationController()->popViewControllerAnimated(false);
        advanceBy(1);
    }
}

} // namespace
