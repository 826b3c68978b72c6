/*
 * Checks that a change of network status updates the shared object at once and reaches observers
 * on the main loop. The tests set a status by hand, and the observer collects each notice as a
 * number in the order it came. A change made on the main thread is announced before setStatus()
 * returns, while one made elsewhere needs the loop to run.
 */
#include "platform/net/Reachability.h"

#include "platform/base/NotificationCenter.h"
#include "tests/support/RunLoopFixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class ReachabilityTest : public testsupport::RunLoopFixture {
protected:
    // The caller must hold the returned token while it expects notices. The status comes twice, as
    // typed argument and in the user info, and both must agree.
    base::ObserverToken observe() {
        return base::NotificationCenter::defaultCenter().addObserver(
            net::kReachabilityChangedNotification, base::DispatchQueue(),
            [this](const net::NetworkStatus& status, const base::Notification& notification) {
                EXPECT_TRUE(loop().isCurrentThread());
                EXPECT_EQ(notification.userInfo()["status"].asInt64(), static_cast<int64_t>(status));
                posted.push_back(static_cast<int>(status));
            });
    }

    std::vector<int> posted;
};

TEST_F(ReachabilityTest, StartsOnWiFiAndAnnouncesEachRealChange) {
    auto& reachability = net::Reachability::sharedInstance();
    EXPECT_EQ(reachability.reachabilityStatus(), 2);
    EXPECT_TRUE(reachability.isReachableViaWiFi());
    auto token = observe();

    reachability.setStatus(net::NetworkStatus::ReachableViaWWAN);
    reachability.setStatus(net::NetworkStatus::ReachableViaWWAN); // no change, no notice
    EXPECT_TRUE(reachability.isReachableViaWWAN());
    EXPECT_TRUE(reachability.isReachable());
    reachability.setStatus(net::NetworkStatus::NotReachable);
    EXPECT_FALSE(reachability.isReachable());
    EXPECT_EQ(reachability.reachabilityStatus(), 0);

    // Three calls give two notices: 1 for WWAN, nothing for the repeat, 0 for not reachable.
    EXPECT_EQ(posted, (std::vector<int>{1, 0}));
}

TEST_F(ReachabilityTest, ChangeFromAnotherThreadIsAnnouncedOnTheMainLoop) {
    auto token = observe();
    // Joining first ensures the status is set before the checks below.
    std::thread([] { net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWWAN); }).join();
    // The kind is visible at once; the notice waits for the main loop.
    EXPECT_EQ(net::Reachability::sharedInstance().reachabilityStatus(), 1);
    EXPECT_TRUE(posted.empty());
    ASSERT_TRUE(runUntil([&] { return !posted.empty(); }));
    EXPECT_EQ(posted, (std::vector<int>{1}));
}

} // namespace
