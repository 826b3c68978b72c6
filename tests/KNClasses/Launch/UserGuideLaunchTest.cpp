// A member the server still keeps in the new-user guide signs in on a fresh device: the guide's first batch
// runs and its first step, the member's pending friend requests, becomes the only screen; accepting every
// request holds the answers and goes on to the address-book step, whose match of the phone's contacts leads to
// the recommended friends.

#include "KNClasses/Accounts/KNGuideSteps.h"
#include "KNClasses/Accounts/KNUserGuideMgr.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "KCCommon/KCMainUser.h"

#include "platform/device/AddressBook.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

namespace {

using UserGuideLaunchTest = launchtest::SignedInLaunchTest;

TEST_F(UserGuideLaunchTest, ANewMemberInTheGuideAcceptsTheRequestsAndMatchesTheAddressBook) {
    constexpr int64_t kNewcomer = 200000005;
    ASSERT_TRUE(launchtest::bookOfLinaAndAStranger(dir / "people.json"));
    ASSERT_NO_FATAL_FAILURE(submitLogin("chenjing@kelvor.test", "chenjing"));

    std::shared_ptr<KNFriendsRequestForGuideController> requests;
    ASSERT_TRUE(within(30, [&] {
        requests = std::dynamic_pointer_cast<KNFriendsRequestForGuideController>(top());
        return requests != nullptr;
    })) << "the guide's first step did not come";
    EXPECT_EQ(KCMainUser::sharedInstance()->userId(), kNewcomer);
    const auto root = KNNavigation::appRootNavController();
    EXPECT_EQ(root->viewControllers().size(), 1u) << "the step replaces the login screens";
    EXPECT_EQ(root->presentedViewController(), nullptr) << "no new-features pages for a member in the guide";
    EXPECT_EQ(KNNavigation::mainViewController(), nullptr);

    const auto batch = server.log().forMethod("batch/run");
    ASSERT_EQ(batch.size(), 1u);
    ASSERT_EQ(batch[0].innerCalls.size(), 2u);
    EXPECT_EQ(batch[0].innerCalls[0].method, "friends.getRequests");
    EXPECT_EQ(batch[0].innerCalls[1].method, "contact.whoUploadMe");
    ASSERT_EQ(requests->friendItems().size(), 2u);
    EXPECT_EQ(requests->friendItems()[0].userName, "王小明");
    EXPECT_EQ(requests->friendItems()[1].userName, "张伟");
    within(2, [] { return false; });
    look("guide_first_step");

    ASSERT_NE(requests->agreeBtn(), nullptr);
    tapOn(*requests->agreeBtn());
    std::shared_ptr<KNMatchForGuideController> match;
    ASSERT_TRUE(within(10, [&] { return (match = std::dynamic_pointer_cast<KNMatchForGuideController>(top())) != nullptr; }))
        << "accepting every request leads to the address book";
    EXPECT_EQ(KNUserGuideMgr::sharedInstance().held().acceptRequests, (std::vector<int64_t>{200000001, 200000003}));
    EXPECT_TRUE(server.log().forMethod("friends/accept").empty()) << "answers wait for the profile step";

    // A fresh device: the declaration waits for the member, with "跳过" and no way back.
    within(1, [] { return false; });
    ASSERT_TRUE(match->declareView()->superview());
    EXPECT_TRUE(match->navBar()->backButton()->isHidden());
    EXPECT_FALSE(match->navBar()->rightButton()->isHidden());
    EXPECT_EQ(KNUserGuideMgr::sharedInstance().state(), 1);
    look("guide_match_declaration");
    tapOn(*match->declareView()->bottomView()->searchBtn());
    // Under way: the bar running and "跳过" away until the match ends.
    EXPECT_EQ(match->navBar()->rightButton()->alpha(), 0.0);
    EXPECT_FALSE(match->progressView()->progressLabel()->text().empty());
    std::shared_ptr<KNRmdFriendsForGuideController> found;
    ASSERT_TRUE(within(30, [&] { return (found = std::dynamic_pointer_cast<KNRmdFriendsForGuideController>(top())) != nullptr; }))
        << "the match runs through to the recommended friends";
    ASSERT_EQ(server.log().forMethod("contact/getUpdatedList").size(), 1u);
    ASSERT_EQ(found->friendItems().size(), 1u) << "only 李娜 is a member";
    EXPECT_EQ(found->friendItems()[0].userName, "李娜");
    within(1, [] { return false; });
    look("guide_match_found");
    device::AddressBook::reset();
}

} // namespace
