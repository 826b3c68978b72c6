// Base screens: the state overlay, page views, skin following, memory warnings, the text heads-up display,
// the base view and the empty tip.

#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNEmptyTipView.h"
#include "KNClasses/Floors/Shell/Screens/KNMemoryWarningNavController.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"
#include "tests/support/ClientReset.h"

#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KLPropertyList.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileManager.h"
#include "platform/base/NotificationCenter.h"
#include "platform/device/Device.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <algorithm>

// Named, so that the class names that page ids are made of are plain.
namespace screens_test {

// Checks the base screens and views by loading them, changing state, skin or memory conditions,
// and reading back what is shown. Probe classes count the calls they receive, which is how the
// tests see that a screen was unloaded, told to appear again or restyled. Screens start outside
// the fixture's window; a test adds a view to it where that matters, above all for memory
// warnings. Animated changes are read twice, from the view's own value, which jumps at once, and
// from the presentation layer, which follows over time.
class ProbeScreen : public KNBaseViewController {
public:
    // Both overrides pass the call on after counting, so that the base behaviour under test still
    // runs.
    void kelvorViewDidUnload() override {
        ++unloads;
        KNBaseViewController::kelvorViewDidUnload();
    }
    void viewWillAppear(bool animated) override {
        ++appearances;
        KNBaseViewController::viewWillAppear(animated);
    }
    int unloads = 0;
    int appearances = 0;
};

} // namespace screens_test

namespace {

using Status = KNOverlayView::Status;
using screens_test::ProbeScreen;

class BaseScreensTest : public testsupport::ScreensTest {
protected:
    std::shared_ptr<ProbeScreen> loadedScreen() {
        auto screen = KNBaseViewController::make<ProbeScreen>();
        // Asking for the view loads it, and the overlay comes into being with it.
        screen->view();
        return screen;
    }
    void sendMemoryWarning() {
        app().receiveMemoryWarning();
        // Run until idle, so that the checks see the finished effect of the warning.
        runUntilIdle();
    }
};

TEST_F(BaseScreensTest, OverlayStartsHiddenInTheMiddleWithTheDefaultTexts) {
    const auto screen = loadedScreen();
    const auto& overlay = screen->overlayView();
    ASSERT_TRUE(overlay);
    const gfx::Rect bounds = screen->view()->bounds();
    // Full width, centred by height: in a view 482 high the overlay would start at (482 - 182) / 2
    // = 150. The 182 are the picture's 125 and the label's 57.
    EXPECT_EQ(overlay->frame(), gfx::Rect(0, (bounds.height() - 182) / 2, bounds.width(), 182));
    EXPECT_EQ(overlay->superview(), screen->view());
    EXPECT_FALSE(overlay->isUserInteractionEnabled());
    EXPECT_EQ(overlay->status(), Status::kStatusNone);
    EXPECT_EQ(overlay->alpha(), 0);
    EXPECT_TRUE(overlay->supportSkin());
    EXPECT_TRUE(overlay->animate());
    EXPECT_EQ(overlay->loadingText(), "努力加载中...");
    EXPECT_EQ(overlay->emptyText(), "暂无内容");
    EXPECT_EQ(overlay->errorText(), "网络不给力，请稍后再试");
    EXPECT_EQ(overlay->forbitText(), "对方只公开了一部分信息，加为好友可以了解更多信息");
}

TEST_F(BaseScreensTest, EachStateShowsItsSpinnerPictureAndText) {
    const auto screen = loadedScreen();
    const auto& overlay = screen->overlayView();
    // Set before the state is chosen; the table below expects this text for the empty state and
    // the defaults for the others.
    overlay->setEmptyText("这里什么都没有");
    struct Case {
        int32_t status;
        bool spinning;
        const char* picture;
        std::string text;
    };
    // All cases run on one overlay in this order, so each state also has to clear what the one
    // before it left. The last must remove the forbidden state's picture and text.
    const Case cases[] = {
        {Status::kStatusLoading, true, nullptr, "努力加载中..."},
        {Status::kStatusEmpty, false, "overlay_empty", "这里什么都没有"},
        {Status::kStatusError, false, "overlay_error", "网络不给力，请稍后再试"},
        {Status::kStatusForbidden, false, "overlay_forbit", "对方只公开了一部分信息，加为好友可以了解更多信息"},
        {Status::kStatusNone, false, nullptr, ""},
    };
    for (const Case& c : cases) {
        screen->setOverlayStatus(c.status);
        EXPECT_EQ(overlay->status(), c.status);
        EXPECT_EQ(overlay->indicatorView()->isAnimating(), c.spinning) << c.status;
        EXPECT_EQ(overlay->label()->text(), c.text) << c.status;
        const gfx::ImagePtr expected = c.picture ? skin()->imageForKey(c.picture) : nullptr;
        // Without this check a key missing from the skin would give null on both sides, and the
        // case would pass with no picture at all.
        if (c.picture) {
            ASSERT_TRUE(expected) << c.picture;
        }
        // Large skin pictures are read afresh at each ask: the same picture, not the same object.
        const gfx::ImagePtr shown = overlay->imgView()->image();
        // Both must be there or both missing before the bitmaps below are dereferenced.
        ASSERT_EQ(shown != nullptr, expected != nullptr) << c.status;
        if (expected) {
            const auto& a = *shown->bitmap();
            const auto& b = *expected->bitmap();
            // Sizes first: the comparison that follows takes its length from one bitmap and would
            // read past the end of a smaller second one.
            ASSERT_EQ(std::pair(a.width(), a.height()), std::pair(b.width(), b.height())) << c.status;
            EXPECT_TRUE(std::equal(a.pixels(), a.pixels() + size_t(a.width()) * a.height(), b.pixels())) << c.status;
        }
    }
    // For a width of 320 the label is 270 wide, starting at x 25 right under the picture, and the
    // spinner sits at x 145. The spinner covers y 95 to 125, so it ends level with the picture's
    // lower edge.
    const double width = overlay->bounds().width();
    EXPECT_EQ(overlay->imgView()->frame(), gfx::Rect(0, 0, width, 125));
    EXPECT_EQ(overlay->label()->frame(), gfx::Rect(25, 125, width - 50, 57));
    EXPECT_EQ(overlay->indicatorView()->frame(), gfx::Rect((width - 30) / 2, 95, 30, 30));
    EXPECT_EQ(overlay->indicatorView()->style(), ui::ActivityIndicator::Style::Gray);
}

TEST_F(BaseScreensTest, StatesFadeTheOverlayOverAThirdOfASecondAndComeToTheFront) {
    const auto screen = loadedScreen();
    window->addSubview(screen->view());
    const auto& overlay = screen->overlayView();
    // Added after the overlay and so lying above it, until a state change brings the overlay to
    // the front.
    screen->view()->addSubview(ui::View::create({0, 0, 10, 10}));

    screen->setOverlayStatus(Status::kStatusError);
    EXPECT_EQ(screen->view()->subviews().back(), overlay);
    // The view's alpha has its final value at once. Only the presentation layer shows the fade,
    // about halfway at 0.15 s and complete at 0.35 s.
    EXPECT_EQ(overlay->alpha(), 1);
    advanceBy(0.15);
    const double halfway = overlay->layer()->presentation().opacity;
    EXPECT_GT(halfway, 0.05);
    EXPECT_LT(halfway, 0.95);
    advanceBy(0.2);
    EXPECT_EQ(overlay->layer()->presentation().opacity, 1);

    screen->setOverlayStatus(Status::kStatusNone);
    EXPECT_EQ(overlay->alpha(), 0);
    // Text and picture go when the fade out starts, not when it ends.
    EXPECT_TRUE(overlay->label()->text().empty());
    EXPECT_EQ(overlay->imgView()->image(), nullptr);
    advanceBy(0.35);
    EXPECT_EQ(overlay->layer()->presentation().opacity, 0);

    // With animation off, the presentation layer is at full opacity without any time passing.
    overlay->setAnimate(false);
    screen->setOverlayStatus(Status::kStatusEmpty);
    EXPECT_EQ(overlay->layer()->presentation().opacity, 1);
}

TEST_F(BaseScreensTest, UnknownStateStopsTheSpinnerKeepsTheContentAndShows) {
    const auto screen = loadedScreen();
    const auto& overlay = screen->overlayView();
    screen->setOverlayStatus(Status::kStatusEmpty);
    const gfx::ImagePtr picture = overlay->imgView()->image();
    screen->setOverlayStatus(Status::kStatusLoading);
    // Loading has removed the picture, so it is put back by hand. The overlay then holds both a
    // text and a picture that the unknown state could wrongly clear.
    overlay->imgView()->setImage(picture);
    screen->setOverlayStatus(9);
    // The unknown number is stored as it is, not turned into one of the named states.
    EXPECT_EQ(overlay->status(), 9);
    EXPECT_FALSE(overlay->indicatorView()->isAnimating());
    EXPECT_EQ(overlay->label()->text(), "努力加载中...");
    EXPECT_EQ(overlay->imgView()->image(), picture);
    EXPECT_EQ(overlay->alpha(), 1);
}

TEST_F(BaseScreensTest, EveryAppearanceRecordsThePageView) {
    const auto screen = loadedScreen();
    screen->viewWillAppear(true);
    screen->viewWillAppear(false);
    // Two equal entries, one for each appearance, animated or not. The class name includes its
    // namespace.
    const std::vector<std::string> expected(2, "screens_test::ProbeScreen");
    EXPECT_EQ(recordedPages(), expected);
}

TEST_F(BaseScreensTest, PageIdComesFromTheStatisticsTableElseTheClassName) {
    const auto bundle = dir.path() / "bundle";
    // A table with one screen, whose identity is the integer 1207; the lookup gives it back as the
    // text "1207".
    const base::Value table(
        base::Dictionary{{"KNFeedScreen", base::Value(base::Dictionary{{"identity", base::Value(int64_t(1207))}})}});
    ASSERT_TRUE(base::FileManager::createDirectories(bundle));
    ASSERT_TRUE(base::AtomicFile::write(bundle / "statistician.plist", *KLPropertyList::write(table)));
    KLBundle::setResourcePath(bundle);
    // Restarted only after the table is written and the resource path set, so that the lookup
    // works from this bundle.
    testsupport::restart<KNPageIdentity>();

    EXPECT_EQ(KNPageIdentity::pageIDWithSource("KNFeedScreen"), "1207");
    EXPECT_EQ(KNPageIdentity::pageIDWithSource("KNOtherScreen"), "KNOtherScreen");
    // With 2 as second argument the class name comes back although the table has an entry for it.
    // A missing name with -1 gives "0".
    EXPECT_EQ(KNPageIdentity::pageIDWithSource(std::optional<std::string>("KNFeedScreen"), 2), "KNFeedScreen");
    EXPECT_EQ(KNPageIdentity::pageIDWithSource(std::optional<std::string>(), -1), "0");
    // A view stands for the screen that contains it; without one there is no page.
    const auto screen = loadedScreen();
    const auto button = ui::View::create();
    screen->view()->addSubview(button);
    EXPECT_EQ(KNPageIdentity::pageIDWithSource(*button), "screens_test::ProbeScreen");
    EXPECT_EQ(KNPageIdentity::pageIDWithSource(*ui::View::create()), "0");
}

TEST_F(BaseScreensTest, SkinChangeRestylesOnlyAVisibleSkinnedOverlay) {
    // Three overlays for comparison: one in no state, one visible but without skin support, and
    // one visible that follows the skin.
    const auto hidden = loadedScreen();
    const auto plain = loadedScreen();
    plain->setOverlayStatus(Status::kStatusEmpty);
    plain->overlayView()->setSupportSkin(false);
    const auto shown = loadedScreen();
    shown->setOverlayStatus(Status::kStatusLoading);
    const auto before = [](const ProbeScreen& s) { return s.overlayView()->label()->textColor(); };
    // Taken before the change, to be compared with the colour afterwards.
    const gfx::Color plainColor = before(*plain);
    plain->overlayView()->indicatorView();

    changeSkin(KCResManager::kSkinTypeNight);

    // The manager follows every base screen up with one appearance; a visible skinned overlay adds its own.
    EXPECT_EQ(hidden->appearances, 1);
    EXPECT_EQ(plain->appearances, 1);
    EXPECT_EQ(shown->appearances, 2);
    // Without skin support the label colour and the grey spinner survive the night skin, while the
    // third overlay gets the skin's label colour and a white spinner.
    EXPECT_EQ(plain->overlayView()->label()->textColor(), plainColor);
    EXPECT_EQ(plain->overlayView()->indicatorView()->style(), ui::ActivityIndicator::Style::Gray);
    EXPECT_EQ(shown->overlayView()->indicatorView()->style(), ui::ActivityIndicator::Style::White);
    EXPECT_EQ(shown->overlayView()->label()->textColor(), *skin()->colorForKey("73ListEmptyLabel"));
}

TEST_F(BaseScreensTest, MemoryWarningDropsOnlyViewsOutsideWindows) {
    const auto away = loadedScreen();
    const auto onScreen = loadedScreen();
    window->addSubview(onScreen->view());
    // This pointer keeps the first overlay alive after the unload, so a new one cannot land at the
    // same address and the comparison at the end means something.
    const auto firstOverlay = away->overlayView();

    sendMemoryWarning();

    EXPECT_FALSE(away->isViewLoaded());
    EXPECT_EQ(away->unloads, 1);
    // The screen lets go of its overlay together with the view; code that keeps a screen must
    // expect null here until the view is loaded again.
    EXPECT_EQ(away->overlayView(), nullptr);
    EXPECT_TRUE(onScreen->isViewLoaded());
    // Being in a window is what protects this screen: its view is not dropped and the hook is not
    // called.
    EXPECT_EQ(onScreen->unloads, 0);
    // The next use builds the view and a new overlay.
    away->view();
    ASSERT_TRUE(away->overlayView());
    EXPECT_NE(away->overlayView(), firstOverlay);
    EXPECT_EQ(away->overlayView()->superview(), away->view());
}

TEST_F(BaseScreensTest, OlderPlatformUnloadsThroughViewDidUnloadWithTheSameHook) {
    // The device reports system 5.1 before the screen is made and the warning is sent. The outcome
    // must be the same: view gone, hook called once.
    device::DeviceProfile profile = device::Device::profile();
    profile.systemVersion = "5.1";
    device::Device::setProfile(profile);
    const auto away = loadedScreen();
    sendMemoryWarning();
    EXPECT_FALSE(away->isViewLoaded());
    EXPECT_EQ(away->unloads, 1);
}

TEST_F(BaseScreensTest, NavigationRootDropsItsViewOutsideWindows) {
    class ProbeNav : public KNMemoryWarningNavController {
    public:
        void kelvorViewDidUnload() override { ++unloads; }
        int unloads = 0;
    };
    const auto navigation = std::make_shared<ProbeNav>();
    // The view has to be loaded first, or the warning would find nothing to drop.
    navigation->view();
    sendMemoryWarning();
    EXPECT_FALSE(navigation->isViewLoaded());
    EXPECT_EQ(navigation->unloads, 1);
}

TEST_F(BaseScreensTest, SimpleHUDShowsTheTextAndLeavesAfterItsDelay) {
    const auto screen = loadedScreen();
    window->addSubview(screen->view());
    screen->showSimpleHUD("已保存");
    // The display is looked up through the screen's view, which hosts it.
    const auto hud = ui::HUD::HUDForView(*screen->view());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->mode(), ui::HUD::Mode::Text);
    EXPECT_EQ(hud->labelText(), "已保存");
    EXPECT_EQ(hud->margin(), 10);
    // At 1.2 s the text is still up. The next step adds 0.1 s to pass the delay, then the length
    // of the leaving animation and 0.05 s to spare, after which it has left its superview.
    advanceBy(1.2);
    EXPECT_EQ(hud->superview(), screen->view());
    advanceBy(0.1 + ui::HUD::kAnimationDuration + 0.05);
    EXPECT_EQ(hud->superview(), nullptr);
}

TEST_F(BaseScreensTest, BaseViewFollowsSkinChangesFromCreationToDestruction) {
    class Probe : public KNView {
    public:
        using KNView::KNView;
        // Neither override calls the base: the probe just counts, so its figures show what the
        // base class triggers.
        void changeSkinAction(KCResManager&) override { ++changes; }
        void layoutSubviews() override { ++layouts; }
        int changes = 0;
        int layouts = 0;
    };
    const auto made = KNView::make<Probe>(gfx::Rect{0, 0, 10, 10});
    EXPECT_TRUE(made->isRegisteredForSkinChanges());
    // Made without the factory, it registers when it joins a superview.
    const auto joined = std::make_shared<Probe>(gfx::Rect{0, 0, 10, 10});
    EXPECT_FALSE(joined->isRegisteredForSkinChanges());
    window->addSubview(joined);
    EXPECT_TRUE(joined->isRegisteredForSkinChanges());
    auto gone = KNView::make<Probe>();
    // Counted while the third view is still alive, so its destruction must lower the number by
    // exactly one.
    const size_t registered = skin()->changeSkinObjectCount();
    gone.reset();
    EXPECT_EQ(skin()->changeSkinObjectCount(), registered - 1);

    // Finishes the layout still due from creation, so that the one extra layout counted below
    // comes from the skin change.
    made->layoutIfNeeded();
    const int layoutsBefore = made->layouts;
    changeSkin(KCResManager::kSkinTypeNight);
    EXPECT_EQ(made->changes, 1);
    EXPECT_EQ(joined->changes, 1);
    EXPECT_EQ(made->layouts, layoutsBefore + 1);
}

TEST_F(BaseScreensTest, EmptyTipShowsItsPictureAndAnOptionalText) {
    const auto withText = KNEmptyTipView::create({0, 0, 320, 200}, KNEmptyTipView::kTypeError, "加载失败");
    EXPECT_EQ(withText->imgName(), "overlay_error");
    ASSERT_EQ(withText->subviews().size(), 2u);
    EXPECT_EQ(withText->subviews()[0]->frame(), gfx::Rect(0, 0, 320, 125));
    // Centred with 72 on either side, 72 + 176 + 72 = 320, and reaching the bottom of the view at
    // 143 + 57 = 200.
    EXPECT_EQ(withText->subviews()[1]->frame(), gfx::Rect(72, 143, 176, 57));
    EXPECT_EQ(std::dynamic_pointer_cast<ui::Label>(withText->subviews()[1])->text(), "加载失败");

    // A missing text and an empty one are treated alike: the picture is the only subview. The type
    // 7 falls back to the picture of the empty state.
    for (const std::optional<std::string>& none : {std::optional<std::string>(), std::optional<std::string>("")}) {
        const auto bare = KNEmptyTipView::create({0, 0, 320, 200}, 7, none);
        EXPECT_EQ(bare->imgName(), "overlay_empty");
        EXPECT_EQ(bare->subviews().size(), 1u);
    }
    EXPECT_EQ(KNEmptyTipView::create({}, KNEmptyTipView::kTypeForbidden, {})->imgName(), "overlay_forbit");

    // Reuse needs the same type and the same text. A difference in either, or no text where the
    // tip has one, means making a new tip.
    EXPECT_TRUE(withText->canReused(KNEmptyTipView::kTypeError, "加载失败"));
    EXPECT_FALSE(withText->canReused(KNEmptyTipView::kTypeForbidden, "加载失败"));
    EXPECT_FALSE(withText->canReused(KNEmptyTipView::kTypeError, "别的"));
    EXPECT_FALSE(withText->canReused(KNEmptyTipView::kTypeError, std::nullopt));
    // Equal arguments are not enough here: a tip of type 3 made without a text is not reused even
    // for the same type and no text.
    EXPECT_FALSE(KNEmptyTipView::create({}, 3, std::nullopt)->canReused(3, std::nullopt));
}

} // namespace
