// The menu's popups and the shield under them: the style switch, the settings entry, the confirmed sign-out
// and the band around an open popup where touches change nothing.

#include "tests/KNClasses/Floors/Main/MainFixture.h"

#include "KNClasses/Floors/Main/KNCatalogTouchView.h"
#include "KNClasses/Floors/Main/KNMiniSetView.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Main/KNStyleSelectView.h"

#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/ui/Button.h"

#include <gtest/gtest.h>

namespace maintest {
namespace {

// One recorder serves as delegate for all three views and writes to a single list, so a test can
// check both what was reported and in what order.
struct PopupLog : KNStyleSelectViewDelegate, KNMiniSetViewDelegate, KNCatalogTouchViewDelegate {
    void styleSelectView(KNStyleSelectView&, bool light) override { log.push_back(light ? "light" : "night"); }
    void enterSet(KNMiniSetView&) override { log.push_back("enterSet"); }
    void catalogTouchViewTouchEnd(KNCatalogTouchView&) override { log.push_back("close"); }
    std::vector<std::string> log;
};

// The buttons of the panel on the dimming window, by title.
std::map<std::string, std::shared_ptr<ui::Button>> panelButtons() {
    std::map<std::string, std::shared_ptr<ui::Button>> buttons;
    const auto background = BlockBackground::sharedInstance();
    // Guards the back() call below, which is undefined on an empty list; with no panel up the
    // caller gets an empty map.
    if (background->subviews().empty()) {
        return buttons;
    }
    // The last subview is the topmost panel, the one a user could press now. Buttons are keyed by
    // title, so two with the same title would leave a single entry.
    for (const auto& subview : background->subviews().back()->subviews()) {
        if (const auto button = std::dynamic_pointer_cast<ui::Button>(subview)) {
            buttons[button->titleForState(ui::ControlStateNormal).value_or("")] = button;
        }
    }
    return buttons;
}

class KNMenuPopupsTest : public MainTest {
protected:
    // The fixture holds the recorder for the whole test, so it outlives every popup and shield
    // that reports to it.
    std::shared_ptr<PopupLog> log = std::make_shared<PopupLog>();
};

TEST_F(KNMenuPopupsTest, TheStyleSwitchSavesTheModeAndChangesTheSkinOnlyWhenItDiffers) {
    signIn();
    int styleChanges = 0;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        kUIStyleChangedNotification, [&](const base::Notification&) { ++styleChanges; });
    const auto popup = KNStyleSelectView::create({60, 414, 1, 1});
    // Only the origin of the requested frame counts: 1 by 1 was asked for, and the popup takes its
    // own size of 157 by 102.
    EXPECT_EQ(popup->frame(), gfx::Rect(60, 414, 157, 102));
    popup->setDelegate(log);
    EXPECT_EQ(popup->rImageView()->frame().y(), KNStyleSelectView::kDayMarkY);

    press(popup->nightButton());
    EXPECT_TRUE(KCMainUser::sharedInstance()->isUINightMode());
    // Reads the stored copy back, so a mode changed only in memory would fail here.
    EXPECT_EQ(KCMainUser::readFromDisk(7)->isUINightMode(), true);
    EXPECT_EQ(popup->rImageView()->frame().y(), KNStyleSelectView::kNightMarkY);
    EXPECT_EQ(skin()->skinType(), KNStyleSelectView::kSkinNight);

    // The same mode again: told and saved, the skin stays.
    press(popup->nightButton());
    // Two presses, two notifications: the change is posted even when the chosen mode is already
    // active, and the delegate is told both times.
    EXPECT_EQ(styleChanges, 2);
    EXPECT_EQ(log->log, (std::vector<std::string>{"night", "night"}));
    EXPECT_EQ(skin()->skinType(), KNStyleSelectView::kSkinNight);

    press(popup->dayButton());
    EXPECT_FALSE(KCMainUser::sharedInstance()->isUINightMode());
    EXPECT_EQ(skin()->skinType(), KNStyleSelectView::kSkinLight);
    EXPECT_EQ(log->log.back(), "light");
}

TEST_F(KNMenuPopupsTest, TheShieldIgnoresTouchesInTheOpenPopupsBand) {
    auto menu = ui::View::create({0, 0, 320, 548});
    window->addSubview(menu);
    auto shield = KNView::make<KNCatalogTouchView>(gfx::Rect{0, 0, 320, 548});
    shield->setDelegate(log);
    menu->addSubview(shield);
    EXPECT_TRUE(shield->isHidden());
    // The shield starts hidden and must let this tap pass without reporting it; the same point
    // closes the style popup in the cases below, once the shield is up.
    input().tap({250, 448});
    EXPECT_TRUE(log->log.empty());

    struct Case {
        int32_t type;
        gfx::Point at;
        bool closes;
    };
    // The points are measured from the bottom of the shield: h - 100 is 448 and h - 134 is 414.
    // The point (250, 448) appears for both popups with opposite results, which shows that the
    // ignored band depends on the mask type.
    const double h = 548;
    const Case cases[] = {
        {KNCatalogTouchView::kMaskStylePopup, {50, h - 100}, false},
        {KNCatalogTouchView::kMaskStylePopup, {250, h - 100}, true},
        {KNCatalogTouchView::kMaskStylePopup, {30, h - 50}, true},
        {KNCatalogTouchView::kMaskSettingsPopup, {250, h - 100}, false},
        {KNCatalogTouchView::kMaskSettingsPopup, {100, h - 100}, true},
        {KNCatalogTouchView::kMaskSettingsPopup, {200, h - 134}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " at " << c.at.x << "," << c.at.y);
        // Cleared for each case, so the count below is 0 or 1 for that tap alone.
        log->log.clear();
        // Setting a mask type also brings the shield up, as the next check confirms; there is no
        // separate call to show it.
        shield->setTouchViewMaskType(c.type);
        EXPECT_FALSE(shield->isHidden());
        input().tap(c.at);
        EXPECT_EQ(log->log.size(), c.closes ? 1u : 0u);
    }
}

class KNMenuSignOutTest : public LaunchedTest {
protected:
    std::shared_ptr<PopupLog> log = std::make_shared<PopupLog>();
};

TEST_F(KNMenuSignOutTest, TheSettingsRowOpensSettingsAndSignOutWantsAConfirmation) {
    signIn();
    openMain({"kelvor://internal.nav/friends"});
    const auto popup = KNMiniSetView::create({130, 414, 0, 0});
    popup->setDelegate(log);
    popup->setButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(log->log, std::vector<std::string>{"enterSet"});

    // Pressing sign-out only raises the panel. Cancelling has to leave both the session and the
    // main container in place.
    popup->logoutButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(1);
    auto buttons = panelButtons();
    ASSERT_EQ(buttons.size(), 2u);
    press(buttons.at("取消"));
    EXPECT_TRUE(KCMainUser::sharedInstance()->checkLoginInfo());
    EXPECT_NE(KNNavigation::mainViewController(), nullptr);

    popup->logoutButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(1);
    // The buttons are looked up again because the earlier map belongs to the panel that was
    // cancelled; at() throws if the title is absent, so a panel that never opened cannot pass
    // unnoticed.
    press(panelButtons().at("确定"));
    EXPECT_FALSE(KCMainUser::sharedInstance()->checkLoginInfo());
    // Signing out replaces the stack instead of pushing onto it: the guide is the only screen
    // left, with no way back to the signed-in pages.
    ASSERT_EQ(root()->viewControllers().size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<Guide>(root()->topViewController()), nullptr);
}

TEST_F(KNMenuSignOutTest, AMemberWithoutAPasswordSetsOneInsteadOfSigningOut) {
    // Supplies a Login screen when a change-password screen is asked for, a type the test can
    // recognise on top of the stack.
    struct Kinds : RecordingKinds {
        std::shared_ptr<ui::ViewController> makeChangePasswordScreen() override {
            return KNBaseViewController::make<Login>();
        }
    };
    KNMainScreenKinds::install(std::make_shared<Kinds>());
    signIn();
    // This flag is what turns sign-out aside: with it set, logout opens the password screen and
    // shows no confirmation to answer.
    KNSettingManager::setLoginByVerifyCode(true);
    openMain({"kelvor://internal.nav/friends"});
    KNMiniSetView::logout();
    advanceBy(1);
    EXPECT_TRUE(KCMainUser::sharedInstance()->checkLoginInfo());
    // Two screens mean the password page was pushed over the main one, so the member stays signed
    // in and can go back.
    ASSERT_EQ(root()->viewControllers().size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<Login>(root()->topViewController()), nullptr);
}

} // namespace
} // namespace maintest
