// The conversation's top hint bar: which tip a conversation gets (location-group tips once per group, the
// group head until acted on, the busy-group tip above 40 unread), the bar's texts and icons by tip, the same
// tip set twice, and taps on the bar and its close button.

#include "KNClasses/Chat/Dialogue/KSChatMucDialogueTopHintView.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "core/Skin/KCResManager.h"
#include "platform/base/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

// Keeps the calls in one list, so a test can check their order and also that no extra call came.
struct KSTopHintRecorder : KSChatMucDialogueTopHintViewDelegate {
    std::vector<std::string> heard;
    void topHintViewCloseButtonTouchUp(KSChatMucDialogueTopHintView&) override { heard.push_back("close"); }
    void topHintViewTapped(KSChatMucDialogueTopHintView&) override { heard.push_back("tap"); }
};

class KSChatMucDialogueTopHintViewTest : public testsupport::ScreensTest {
protected:
    // Asking for a tip in these tests leaves a mark in the user defaults, which outlive the test.
    // Without this removal the next run would find the tip already offered and its first
    // expectation would fail. A new room id used with small-group tips belongs in this list too.
    ~KSChatMucDialogueTopHintViewTest() override {
        auto& defaults = base::UserDefaults::standardUserDefaults();
        for (const char* room : {"7001", "7002"}) {
            defaults.removeObjectForKey(std::string(KNSettingManager::kInviteMemberKeyPrefix) + room);
            defaults.removeObjectForKey(std::string(KNSettingManager::kShareQRCodeKeyPrefix) + room);
        }
    }
    // Builds a group with push on, leaving the unread count and the head-image flag at their
    // defaults, so a test adds just the condition it is about.
    static KSChatMucDialogueTopHintView::Situation locationGroup(std::string room, size_t members, bool admin) {
        KSChatMucDialogueTopHintView::Situation s;
        s.hasGroupItem = true;
        s.roomType = 100;
        s.isAdministrator = admin;
        s.memberCount = members;
        s.roomId = std::move(room);
        s.isGroupChat = true;
        s.hasSession = true;
        s.pushOn = true;
        return s;
    }
};

TEST_F(KSChatMucDialogueTopHintViewTest, SmallGroupTipsAreOfferedOncePerGroup) {
    using View = KSChatMucDialogueTopHintView;
    // A member who is no administrator: the QR tip once, then nothing.
    EXPECT_EQ(View::messageTipType(locationGroup("7001", 3, false)), View::kTipShareQRCode);
    // The question has a side effect: the call above marked the tip as offered for this room, so
    // an identical situation now gets none.
    EXPECT_EQ(View::messageTipType(locationGroup("7001", 3, false)), View::kTipNone);
    // An administrator: the invite tip, then the QR tip, then nothing.
    EXPECT_EQ(View::messageTipType(locationGroup("7002", 4, true)), View::kTipInvite);
    // An administrator has two tips to use up, one per call, and each is marked separately. The
    // other room id keeps the marks of 7001 out of this sequence.
    EXPECT_EQ(View::messageTipType(locationGroup("7002", 4, true)), View::kTipShareQRCode);
    EXPECT_EQ(View::messageTipType(locationGroup("7002", 4, true)), View::kTipNone);
}

TEST_F(KSChatMucDialogueTopHintViewTest, GroupHeadAndBusyGroupTips) {
    using View = KSChatMucDialogueTopHintView;
    // With 30 members the small-group tips stay out of the way and the head tip can show.
    auto admin = locationGroup("7001", 30, true);
    admin.isDefaultGroupHeadImage = View::isDefaultGroupHeadImage("http://img.kelvor.test/lbsgroup/a.png", false);
    EXPECT_EQ(View::messageTipType(admin), View::kTipGroupHead);
    // Asked twice on purpose: unlike the small-group tips, this one is not used up by being
    // offered.
    EXPECT_EQ(View::messageTipType(admin), View::kTipGroupHead);
    // The same address stops counting as a default picture once the second argument is true.
    EXPECT_FALSE(View::isDefaultGroupHeadImage("http://img.kelvor.test/lbsgroup/a.png", true));
    EXPECT_TRUE(View::isDefaultGroupHeadImage(std::string(View::kDefaultGroupHeadUrl), false));
    EXPECT_FALSE(View::isDefaultGroupHeadImage("http://img.kelvor.test/head/9.png", false));

    View::Situation discussion;
    discussion.isGroupChat = true;
    discussion.hasSession = true;
    discussion.pushOn = true;
    struct Case {
        int64_t unread;
        bool pushOn;
        bool group;
        int tip;
    };
    // The limit is exclusive, so 41 unread messages bring the tip and 40 do not. With 41 unread,
    // push being off or the chat not being a group is each enough to suppress it.
    for (const Case& c : {Case{41, true, true, View::kTipPushOff}, Case{40, true, true, View::kTipNone},
                          Case{41, false, true, View::kTipNone}, Case{41, true, false, View::kTipNone}}) {
        // One situation is reused, so each pass sets all three varying fields and nothing carries
        // over from the case before.
        discussion.unreadCount = c.unread;
        discussion.pushOn = c.pushOn;
        discussion.isGroupChat = c.group;
        EXPECT_EQ(View::messageTipType(discussion), c.tip) << c.unread;
    }
}

TEST_F(KSChatMucDialogueTopHintViewTest, BarShowsEachTipAndReportsTaps) {
    const auto bar = KSChatMucDialogueTopHintView::create({{0, 64}, {320, KSChatMucDialogueTopHintView::kHeight}});
    const auto recorder = std::make_shared<KSTopHintRecorder>();
    bar->setDelegate(recorder);
    // The taps below go through the window's input, so the bar has to be in the window to receive
    // them.
    window->addSubview(bar);
    struct Case {
        int tip;
        std::string text;
        std::string icon;
    };
    // The tips are written as plain numbers, which ties the texts and icons to the values
    // themselves and not to the constants' names.
    for (const Case& c : {Case{1, "消息过多，可以关闭消息通知避免打扰", "chat_hint_alert_off"},
                          Case{2, "上传你的群头像，吸引更多帅哥美女", "chat_hint_alert_lbs"},
                          Case{4, "群成员太少，快分享群二维码给好友吧", "chat_hint_alert_lbs"}}) {
        bar->setMessageTip(c.tip);
        EXPECT_FALSE(bar->isHidden());
        EXPECT_EQ(bar->textLabel()->text(), c.text);
        EXPECT_EQ(bar->iconView()->image(), skin()->imageForKey(c.icon));
    }
    writePicture(*bar, "chat_top_hint_bar");
    EXPECT_DOUBLE_EQ(bar->iconView()->frame().origin.x, 16);
    // The right edge lies 5 short of the bar's width of 320.
    EXPECT_DOUBLE_EQ(bar->closeButton()->frame().maxX(), 315);
    EXPECT_DOUBLE_EQ(bar->textLabel()->frame().origin.x, bar->iconView()->frame().maxX() + 6);

    // Converts the button's bounds out of the bar's coordinates, as taps are given in those of the
    // window, where the bar starts at y = 64.
    const gfx::Rect close = bar->closeButton()->convertRectTo(bar->closeButton()->bounds(), nullptr);
    input().tap({close.origin.x + close.size.width / 2, close.origin.y + close.size.height / 2});
    // A point away from the close button, 22 below the bar's top: y = 86.
    input().tap({150, 64 + 22});
    // Exactly two entries: the tap on the close button must not be reported as a tap on the bar as
    // well.
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"close", "tap"}));

    // Tip 0 hides the bar; the same tip again does not show a bar hidden by other means.
    bar->setMessageTip(0);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->hintText(), "");
    // Going from 0 to 3 is a change of tip. The bar is then hidden by hand, so that the second 3
    // would show it again if an unchanged tip were applied afresh.
    bar->setMessageTip(3);
    bar->setHidden(true);
    bar->setMessageTip(3);
    EXPECT_TRUE(bar->isHidden());
}

} // namespace
