// A notice over the chat connection in the assembled program: 王小明 is signed in, the server files a new reply
// for him and says so on the chat connection; the client fetches its notices again, the bar slides up with the
// reply, and a tap on it opens the reply's comments and reads it at the server.

#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Notifications/KNMessagePopupManager.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"
#include "core/KCConfig.h"
#include "server/ChatHost.h"
#include "server/api/NoticeApi.h"

#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr uint64_t kXiaoming = 200000001;

class NoticeBarLaunchTest : public launchtest::ChatLaunchTest {
protected:
    static std::shared_ptr<ui::ViewController> shownContent() {
        const auto main = KNNavigation::mainViewController();
        return main && main->activeContentViewController() ? main->activeContentViewController()->topViewController()
                                                           : nullptr;
    }
};

TEST_F(NoticeBarLaunchTest, ANoticeOverTheChatConnectionSlidesTheBarUpAndItsTapOpensTheNotice) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    server::NoticeApi::addNotice(kXiaoming, base::Value(base::Dictionary{
                                                {"id", base::Value(int64_t{109001})},
                                                {"type", base::Value(int64_t{16})},
                                                {"time", base::Value(int64_t{1765900000000})},
                                                {"user_id", base::Value(int64_t{200000002})},
                                                {"user_name", base::Value("李娜")},
                                                {"prefix", base::Value("回复了你的状态")},
                                                {"title", base::Value("我也想去")},
                                                {"source_id", base::Value(int64_t{3000000000101})},
                                                {"owner_id", base::Value(static_cast<int64_t>(kXiaoming))},
                                            }));
    // The chat has logged in once the host's counters brought 李娜's conversation.
    ASSERT_TRUE(withinChat(30, [] {
        const auto sessions = KCUserSession::serviceForTesting<KSChatSessionService>();
        return sessions && sessions->getSessionByTargetUserId("200000002");
    }));
    ASSERT_TRUE(server.chatHost().push(
        kXiaoming, "<message type='notify' from='1@talk.kelvor.com'><body>新通知</body></message>"));
    const auto& manager = KNMessagePopupManager::sharedInstance();
    // The notice and the list it fetches come over the chat's and the workers' threads: the clock stands still
    // until the bar starts up, then moves for its slide.
    ASSERT_TRUE(runUntil([&] { return manager->status() != KNMessagePopupManager::kHidden; }));
    ASSERT_TRUE(within(5, [&] { return manager->status() == KNMessagePopupManager::kShown; }));
    EXPECT_EQ(manager->popView()->messageText(), "李娜 回复了你的状态 我也想去");
    look("notice_bar_launch");

    tapOn(*manager->popView()->backgroundView());
    ASSERT_TRUE(within(5, [] {
        return KNControllerFactory::isKindOfClass(shownContent().get(), "KNNCommentListController");
    })) << "the reply's comments open";
    ASSERT_TRUE(soon([&] {
        const auto read = server.lastRequest("news/readNewsBySourceId");
        return read && read->params.value("source_id") == "3000000000101";
    }));
    advanceBy(1);
    EXPECT_EQ(manager->status(), KNMessagePopupManager::kHidden);
    look("notice_bar_launch_opened");
}

} // namespace
