// The login guide: the bar's buttons, the slide show on the manual clock (cross-fades, the pan, the wrap to
// the first slide, the restart after the screen comes back) and where each button leads.
#include "KNClasses/Accounts/KNLoginGuideViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "core/Skin/KCResManager.h"

#include "tests/KNClasses/Accounts/RegisterFixture.h"
#include "tests/support/ClientReset.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

using registertest::RegisterTest;

class LoginGuideTest : public RegisterTest {
protected:
    LoginGuideTest() {
        // Note where the guide leads without opening anything over it.
        navigation->onPush = [this](const std::string& route, const base::Value& params, bool animated) {
            opened.push_back({route, params, animated});
        };
    }
    void SetUp() override {
        RegisterTest::SetUp();
        KNActionLogManager::sharedInstance()->setActionLogDic({});
        guide = std::make_shared<KNLoginGuideViewController>();
        // Shown without letting the clock run, so the slide show's times count from here.
        root = ui::NavigationController::create(guide);
        root->setNavigationBarHidden(true, false);
        window->setRootViewController(root);
        runUntilIdle();
    }
    static double shownAlpha(const ui::ViewPtr& view) { return view->layer()->presentation().opacity; }
    static gfx::Rect shownFrame(const ui::ViewPtr& view) { return view->layer()->presentation().frame(); }
    static void expectFrame(const gfx::Rect& actual, const gfx::Rect& expected) {
        EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
        EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
        EXPECT_NEAR(actual.width(), expected.width(), 1e-6);
        EXPECT_NEAR(actual.height(), expected.height(), 1e-6);
    }
    size_t indexInView(const ui::ViewPtr& view) const {
        const auto& views = guide->view()->subviews();
        return size_t(std::find(views.begin(), views.end(), view) - views.begin());
    }
    int64_t actionCount(const char* code) const {
        const base::Dictionary counts = KNActionLogManager::sharedInstance()->actionLogDic();
        return counts.find(code).asInt64().value_or(0);
    }

    std::shared_ptr<KNLoginGuideViewController> guide;
};

TEST_F(LoginGuideTest, BarButtonsStandOnTheBarWithPictureAboveTitle) {
    const gfx::Size screen = gfx::Screen::size();
    const gfx::Rect bar = guide->guideBarView()->frame();
    ASSERT_GT(bar.height(), 0);
    const gfx::Rect onScreen = guide->guideBarView()->convertRectTo(guide->guideBarView()->bounds(), nullptr);
    EXPECT_EQ(onScreen, (gfx::Rect{0, screen.height - bar.height(), screen.width, bar.height()}));
    // Every bar button lies inside the screen.
    for (const auto& button : {guide->registBtn(), guide->justLookBtn(), guide->loginBtn()}) {
        EXPECT_LE(button->convertRectTo(button->bounds(), nullptr).maxY(), screen.height - 14 + 1e-9);
    }
    EXPECT_TRUE(app().isStatusBarHidden());

    const gfx::Rect regist = guide->registBtn()->frame();
    EXPECT_DOUBLE_EQ(regist.x(), 35);
    EXPECT_DOUBLE_EQ(regist.maxY(), bar.height() - 14);
    EXPECT_DOUBLE_EQ(guide->justLookBtn()->frame().midX(), bar.width() / 2);
    EXPECT_DOUBLE_EQ(guide->justLookBtn()->frame().maxY(), bar.height() - 14);
    EXPECT_DOUBLE_EQ(guide->loginBtn()->frame().maxX(), bar.width() - 34);
    EXPECT_DOUBLE_EQ(guide->freshManRegistBtn()->frame().midX(), bar.width() / 2);
    EXPECT_DOUBLE_EQ(guide->freshManRegistBtn()->frame().maxY(), bar.height() - 127);

    // The title sits under the picture: the button is as high as both plus the gap, and the title's label is
    // laid out below the picture's height.
    const auto& button = guide->loginBtn();
    const gfx::ImagePtr image = button->imageForState(ui::ControlStateNormal);
    ASSERT_TRUE(image);
    const double imageHeight = image->size().height;
    button->layoutIfNeeded();
    EXPECT_GE(button->titleLabel()->frame().y(), imageHeight);
    EXPECT_LE(button->titleLabel()->frame().maxY(), button->bounds().height() + 0.5);
    EXPECT_EQ(button->titleLabel()->text(), "登录");
    writePicture(*window, "login_guide");
}

TEST_F(LoginGuideTest, EveryBarButtonHasItsPicturesInBothSkins) {
    const std::pair<std::function<ui::ButtonPtr()>, const char*> buttons[] = {
        {[&] { return guide->registBtn(); }, "guide_regist_btn_bg"},
        {[&] { return guide->justLookBtn(); }, "guide_look_btn_bg"},
        {[&] { return guide->loginBtn(); }, "guide_login_btn_bg"},
        {[&] { return guide->freshManRegistBtn(); }, "guide_new_stu_btn"},
    };
    for (const int type : {KCResManager::kSkinTypeLight, KCResManager::kSkinTypeNight}) {
        changeSkin(type);
        for (const auto& [button, key] : buttons) {
            SCOPED_TRACE(std::string(key) + (type == KCResManager::kSkinTypeNight ? " (night)" : " (light)"));
            EXPECT_TRUE(skin()->imageForKey(key));
            EXPECT_TRUE(skin()->imageForKey(std::string(key) + "_hl"));
        }
    }
    // The guide built in the light skin shows both states of each button.
    for (const auto& [button, key] : buttons) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(button()->imageForState(ui::ControlStateNormal));
        EXPECT_TRUE(button()->imageForState(ui::ControlStateHighlighted));
    }
}

// A launch reads the guide's pictures ahead: each one the guide reads as it loads, and nothing else.
TEST_F(LoginGuideTest, ThePicturesReadAheadAreTheOnesTheGuideReadsAsItLoads) {
    testsupport::restart<KCResManager>();
    KNLoginGuideViewController::readAheadPictures();
    const size_t readAhead = KCResManager::readAheadPending();
    KCResManager::setNotesRequestedImageKeys(true);
    const auto fresh = std::make_shared<KNLoginGuideViewController>();
    fresh->view();
    EXPECT_EQ(KCResManager::readAheadPending(), 0u) << "a picture read ahead that the guide did not read";
    EXPECT_EQ(KCResManager::requestedImageKeys().size(), readAhead);
    KCResManager::setNotesRequestedImageKeys(false);
}

TEST_F(LoginGuideTest, SlidesCoverTheScreenOnceSettled) {
    // Wherever the container put the view (below a status bar that was on show), the settled slide and the
    // bar cover the whole screen: no band of the black background shows.
    advanceBy(5.0);
    const gfx::Size screen = gfx::Screen::size();
    const auto& slide = guide->imageArray()[0];
    EXPECT_EQ(slide->convertRectTo(slide->bounds(), nullptr), (gfx::Rect{0, 0, screen.width, screen.height}));
    const gfx::ImagePtr picture = slide->image();
    ASSERT_TRUE(picture);
    // A full-screen picture, not a small one stretched.
    EXPECT_EQ(picture->size(), screen);
    writePicture(*window, "login_guide_settled");
}

TEST_F(LoginGuideTest, SlidesCrossFadeMoveAndWrapAround) {
    const auto& slides = guide->imageArray();
    ASSERT_EQ(slides.size(), 3u);
    // The first slide shows at once, below the bar, and zooms from 120 % to the screen in 5 s.
    EXPECT_EQ(guide->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(shownAlpha(slides[0]), 1);
    EXPECT_DOUBLE_EQ(shownAlpha(guide->tipArray()[0]), 1);
    EXPECT_EQ(indexInView(slides[0]) + 1, indexInView(guide->guideBarView()));
    expectFrame(shownFrame(slides[0]), guide->slideBeginFrameForIndex(0));
    // Only the slide on show has its picture read; the next one is read when its turn comes.
    EXPECT_TRUE(slides[0]->image());
    EXPECT_FALSE(slides[1]->image());
    advanceBy(5.0);
    expectFrame(shownFrame(slides[0]), guide->slideEndFrameForIndex(0));

    // 5.5 s after the first: slide 1 comes in at 0.2 under slide 0, which fades out over 4 s.
    advanceBy(0.5);
    EXPECT_EQ(guide->currentIndex(), 1);
    ASSERT_TRUE(slides[1]->image());
    EXPECT_EQ(slides[1]->image()->size(), slides[0]->image()->size());
    EXPECT_FALSE(slides[2]->image());
    EXPECT_NEAR(shownAlpha(slides[1]), 0.2, 1e-9);
    EXPECT_EQ(indexInView(slides[1]) + 1, indexInView(slides[0]));
    const gfx::Size screen = gfx::Screen::size();
    expectFrame(shownFrame(slides[1]), {-60, 0, screen.width + 60, (screen.width + 60) * screen.height / screen.width});
    advanceBy(0.5);
    EXPECT_NEAR(shownAlpha(slides[1]), 0.2, 1e-9) << "the fade-in waits 0.5 s";
    EXPECT_GT(shownAlpha(slides[0]), 0.5);
    advanceBy(1.0);
    EXPECT_DOUBLE_EQ(shownAlpha(slides[1]), 1);
    advanceBy(3.0);
    EXPECT_DOUBLE_EQ(shownAlpha(slides[0]), 0);
    // When slide 1 has finished its pan, slide 0 goes to the back, opaque again.
    advanceBy(0.5);
    EXPECT_EQ(indexInView(slides[0]), 0u);
    EXPECT_DOUBLE_EQ(shownAlpha(slides[0]), 1);

    advanceBy(0.5);
    EXPECT_EQ(guide->currentIndex(), 2);
    advanceBy(5.5);
    EXPECT_EQ(guide->currentIndex(), 0);
}

TEST_F(LoginGuideTest, LeavingStopsTheShowAndComingBackRestartsAtTheFirstSlide) {
    advanceBy(5.5 * 2);
    ASSERT_EQ(guide->currentIndex(), 2);
    push(KNBaseViewController::make<KNBaseViewController>());
    EXPECT_FALSE(guide->isSwitching());
    EXPECT_FALSE(app().isStatusBarHidden());
    for (size_t i = 0; i < guide->imageArray().size(); ++i) {
        EXPECT_DOUBLE_EQ(shownAlpha(guide->imageArray()[i]), i == 0 ? 1 : 0) << i;
    }
    const int32_t index = guide->currentIndex();
    advanceBy(20);
    EXPECT_EQ(guide->currentIndex(), index) << "no slide changes while the guide is away";

    root->popViewControllerAnimated(false);
    runUntilIdle();
    EXPECT_TRUE(guide->isSwitching());
    EXPECT_EQ(guide->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(shownAlpha(guide->imageArray()[0]), 1);
    EXPECT_TRUE(app().isStatusBarHidden());
}

TEST_F(LoginGuideTest, ButtonsOpenTheirScreensAndRecordTheActions) {
    struct Case {
        std::function<ui::ButtonPtr()> button;
        const char* route;
        std::optional<bool> freshman;
    };
    KNSettingManager::setUserRegisterIsFreshman(true);
    const Case cases[] = {
        {[&] { return guide->registBtn(); }, "KNRegisterViewController", false},
        {[&] { return guide->freshManRegistBtn(); }, "KNRegisterViewController", true},
        {[&] { return guide->registBtn(); }, "KNRegisterViewController", false},
        {[&] { return guide->justLookBtn(); }, "MatchForUnReg", std::nullopt},
        {[&] { return guide->loginBtn(); }, "login", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        opened.clear();
        // The freshman button stands above the bar, outside its bounds when the bar picture is short.
        c.button()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        runUntilIdle();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].route, c.route);
        EXPECT_TRUE(opened[0].animated);
        if (c.freshman) {
            EXPECT_EQ(KNSettingManager::userRegisterIsFreshman(), *c.freshman);
        }
    }
    EXPECT_EQ(actionCount("10403"), 3);
    EXPECT_EQ(actionCount("10360"), 1);
    EXPECT_FALSE(app().isStatusBarHidden()) << "the address-book match shows the status bar";
}

} // namespace
