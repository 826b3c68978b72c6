// The send queue's notice window: one status at a time, hidden again after 5 s unless sending.

#include "KNClasses/Publishing/KNSendQueueNotifyWindow.h"

#include "tests/support/RunLoopFixture.h"

#include <gtest/gtest.h>

namespace {

using Status = KNSendQueueNotifyWindow::Status;

class KNSendQueueNotifyWindowTest : public testsupport::RunLoopFixture {
protected:
    KNSendQueueNotifyWindow window;
};

TEST_F(KNSendQueueNotifyWindowTest, SendingStaysAndOtherStatusesHideAfterFiveSeconds) {
    window.sendExcute(120);
    EXPECT_EQ(window.status(), Status::Sending);
    EXPECT_EQ(window.countText(), "99+");
    advanceBy(60);
    EXPECT_TRUE(window.isShown());

    window.sendSuccess();
    EXPECT_EQ(window.status(), Status::Sent);
    advanceBy(4.9);
    EXPECT_TRUE(window.isShown());
    advanceBy(0.1);
    EXPECT_FALSE(window.isShown());

    // A new status starts its own 5 s.
    window.sendError();
    advanceBy(3);
    window.sendQueueHasMore(2);
    EXPECT_EQ(window.status(), Status::HasMore);
    EXPECT_EQ(window.text(), KNSendQueueNotifyWindow::kHasMoreText);
    advanceBy(3);
    EXPECT_TRUE(window.isShown());
    advanceBy(2);
    EXPECT_FALSE(window.isShown());
}

TEST_F(KNSendQueueNotifyWindowTest, CountsStopAndForcedHiding) {
    window.sendExcute(99);
    EXPECT_EQ(window.countText(), "99");
    window.sendAuto(1);
    EXPECT_EQ(window.status(), Status::Auto);
    EXPECT_EQ(window.countText(), "");
    window.sendAuto(3);
    EXPECT_EQ(window.countText(), "3");

    window.setForceHidden(true);
    window.sendExcute(1);
    EXPECT_EQ(window.status(), Status::Sending);
    EXPECT_FALSE(window.isShown());
    window.setForceHidden(false);
    EXPECT_TRUE(window.isShown());

    window.sendStop();
    EXPECT_EQ(window.status(), Status::None);
    EXPECT_FALSE(window.isShown());
    EXPECT_EQ(window.calls().size(), 5u);
    EXPECT_EQ(window.calls()[2], (KNSendQueueNotifyWindow::Call{"sendAuto", 3}));
}

} // namespace
