// The host's pieces in the test process: options, the window's input as the application gets it, and that
// input driving the demo screen on the manual clock.
#include "app/HostOptions.h"
#include "app/InputMapper.h"
#include "platform/device/PushService.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "tests/app/DemoFixture.h"

#include <gtest/gtest.h>

namespace {

using Kind = HostInput::Kind;

TEST(HostOptionsTest, ReadsEveryOption) {
    const auto options = HostOptions::parse({"--data-dir", "d", "--headless", "--scale", "0.5", "--quit-after", "2.5",
                                             "--snapshot", "s.png", "--screenshot", "w.png", "--clean-stand-in",
                                             "--open-url", "kelvoriphone://authorize?api_key=K&app_id=7", "--push",
                                             "p.json"});
    ASSERT_TRUE(options) << options.error();
    EXPECT_EQ(options->dataDir, std::filesystem::path("d"));
    EXPECT_TRUE(options->headless);
    EXPECT_DOUBLE_EQ(options->scale, 0.5);
    EXPECT_EQ(options->quitAfter, 2.5);
    EXPECT_EQ(options->snapshot, std::filesystem::path("s.png"));
    EXPECT_EQ(options->screenshot, std::filesystem::path("w.png"));
    EXPECT_TRUE(options->cleanStandIn);
    EXPECT_EQ(options->openUrl, "kelvoriphone://authorize?api_key=K&app_id=7");
    EXPECT_EQ(options->push, std::filesystem::path("p.json"));
    EXPECT_FALSE(HostOptions::parse({})->cleanStandIn);
    EXPECT_FALSE(HostOptions::parse({"--open-url"})) << "a URL is needed";

    // A picture without a time quits after the default delay; nothing asked: runs on.
    EXPECT_EQ(HostOptions::parse({"--snapshot", "s.png"})->effectiveQuitAfter(), HostOptions::kDefaultPictureDelay);
    EXPECT_EQ(HostOptions::parse({})->effectiveQuitAfter(), std::nullopt);

    for (const auto& bad : std::vector<std::vector<std::string>>{
             {"--scale", "0.1"}, {"--scale", "2x"}, {"--quit-after", "-1"}, {"--data-dir"}, {"--push"}, {"-x"}}) {
        const auto parsed = HostOptions::parse(bad);
        ASSERT_FALSE(parsed) << bad.front();
        EXPECT_FALSE(parsed.error().message().empty());
    }
}

SDL_Event mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

SDL_Event key(SDL_Keycode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code;
    return e;
}

TEST(InputMapperTest, TheLeftButtonIsOneFingerInPoints) {
    InputMapper mapper(2);                                          // two window pixels a point
    EXPECT_FALSE(mapper.translate(mouse(SDL_MOUSEMOTION, 10, 10))); // hovering is no touch
    EXPECT_FALSE(mapper.translate(mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT)));

    auto down = mapper.translate(mouse(SDL_MOUSEBUTTONDOWN, 100, 50));
    ASSERT_TRUE(down);
    EXPECT_EQ(down->kind, Kind::Touch);
    EXPECT_EQ(down->touch.phase, ui::TouchPhase::Began);
    EXPECT_EQ(down->touch.location, gfx::Point(50, 25));
    auto moved = mapper.translate(mouse(SDL_MOUSEMOTION, 120, 50));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->touch.phase, ui::TouchPhase::Moved);
    EXPECT_EQ(moved->touch.location, gfx::Point(60, 25));
    EXPECT_FALSE(mapper.translate(mouse(SDL_MOUSEMOTION, 120, 50))); // the same place again
    auto up = mapper.translate(mouse(SDL_MOUSEBUTTONUP, 121, 51));
    ASSERT_TRUE(up);
    EXPECT_EQ(up->touch.phase, ui::TouchPhase::Ended);
    EXPECT_EQ(up->touch.location, gfx::Point(60.5, 25.5));
    EXPECT_FALSE(mapper.translate(mouse(SDL_MOUSEBUTTONUP, 121, 51)));

    // Losing the focus mid-drag cancels the finger.
    mapper.translate(mouse(SDL_MOUSEBUTTONDOWN, 10, 10));
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    auto cancelled = mapper.translate(lost);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->touch.phase, ui::TouchPhase::Cancelled);
    EXPECT_FALSE(mapper.translate(lost));
}

TEST(InputMapperTest, KeysAndText) {
    InputMapper mapper(1);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "你好");
    auto typed = mapper.translate(text);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->kind, Kind::Text);
    EXPECT_EQ(typed->text, "你好");
    EXPECT_EQ(mapper.translate(key(SDLK_RETURN))->kind, Kind::Return);
    EXPECT_EQ(mapper.translate(key(SDLK_KP_ENTER))->kind, Kind::Return);
    EXPECT_EQ(mapper.translate(key(SDLK_BACKSPACE))->kind, Kind::Backspace);
    EXPECT_EQ(mapper.translate(key(InputMapper::kStatusBarTapKey))->kind, Kind::StatusBarTap);
    EXPECT_EQ(mapper.translate(key(InputMapper::kShakeKey))->kind, Kind::Shake);
    EXPECT_EQ(mapper.translate(key(InputMapper::kHomeKey))->kind, Kind::Home);
    EXPECT_EQ(mapper.translate(key(InputMapper::kOpenPushKey))->kind, Kind::OpenPush);
    EXPECT_FALSE(mapper.translate(key(SDLK_a))); // letters come as text
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(mapper.translate(quit)->kind, Kind::Quit);
    // Closing the window quits even where SDL sends no SDL_QUIT for it.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_EQ(mapper.translate(close)->kind, Kind::Quit);
    // Minimising and restoring the window.
    for (const auto& [event, kind] :
         {std::pair{SDL_WINDOWEVENT_MINIMIZED, Kind::Minimised}, std::pair{SDL_WINDOWEVENT_RESTORED, Kind::Restored}}) {
        SDL_Event window{};
        window.type = SDL_WINDOWEVENT;
        window.window.event = static_cast<Uint8>(event);
        EXPECT_EQ(mapper.translate(window)->kind, kind);
    }
}

using DemoDrivenTest = apptest::DemoTest;

TEST_F(DemoDrivenTest, ClicksTypingAndReturnReachTheScreen) {
    const auto screen = demo->screen();
    tap(centreOf(*screen->picture()));
    EXPECT_EQ(screen->pictureTaps(), 1);
    EXPECT_EQ(screen->status()->text(), "图片被点了 1 次");

    tap(centreOf(*screen->field()));
    EXPECT_TRUE(screen->field()->isFirstResponder());
    EXPECT_TRUE(ui::Keyboard::sharedInstance().isVisible());
    key(Kind::Text, "你");
    key(Kind::Text, "好吗"); // an input method's choice at once
    key(Kind::Backspace);
    EXPECT_EQ(screen->field()->text(), "你好");
    key(Kind::Return);
    EXPECT_EQ(screen->status()->text(), "写了：你好");
    EXPECT_FALSE(ui::Keyboard::sharedInstance().isVisible());
}

TEST_F(DemoDrivenTest, TheButtonPushesAndASwipeGoesBack) {
    const auto nav = demo->navigation();
    const auto& root = nav->view();
    // "下一页" is the screen's last subview.
    const auto button = demo->screen()->view()->subviews().back();
    tap(centreOf(*button));
    advanceBy(ui::NavigationController::kTransitionDuration + 0.1);
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(nav->topViewController()->title(), "第二页");

    const gfx::Point from = root->convertPointTo({40, 300}, nullptr);
    touch(ui::TouchPhase::Began, from);
    for (int i = 1; i <= 5; ++i) {
        advanceBy(0.03);
        touch(ui::TouchPhase::Moved, {from.x + 30 * i, from.y});
    }
    touch(ui::TouchPhase::Ended, {from.x + 150, from.y});
    advanceBy(ui::NavigationController::kTransitionDuration + 0.1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// The home button sends the application to the background and back; a push delivered meanwhile waits in the
// notification centre until the open-push key opens it.
TEST_F(DemoDrivenTest, TheHomeButtonAndAPushOpenedFromTheCentre) {
    auto& app = ui::Application::sharedInstance();
    app.registerForRemoteNotificationTypes(7);
    runUntilIdle();
    key(Kind::Home);
    EXPECT_EQ(app.applicationState(), base::ApplicationState::Background);
    EXPECT_TRUE(device::PushService::deliver(base::Value(base::Dictionary{{"type", base::Value("006")}})));
    runUntilIdle();
    ASSERT_EQ(device::PushService::shown().size(), 1u);
    key(Kind::OpenPush);
    EXPECT_EQ(app.applicationState(), base::ApplicationState::Active);
    EXPECT_TRUE(device::PushService::shown().empty());
    key(Kind::OpenPush); // nothing left to open
    key(Kind::Home);
    key(Kind::Home);
    EXPECT_EQ(app.applicationState(), base::ApplicationState::Active);
}

// Minimising the window is the home button: the application goes to the background, and comes back with the
// window; the open-push key restores a minimised window as it opens the push, as activating a push does.
TEST_F(DemoDrivenTest, AMinimisedWindowIsTheBackgroundAndOpeningAPushRestoresIt) {
    auto& app = ui::Application::sharedInstance();
    app.registerForRemoteNotificationTypes(7);
    runUntilIdle();
    key(Kind::Minimised);
    EXPECT_TRUE(host.isMinimised());
    EXPECT_EQ(app.applicationState(), base::ApplicationState::Background);
    key(Kind::Restored);
    EXPECT_FALSE(host.isMinimised());
    EXPECT_EQ(app.applicationState(), base::ApplicationState::Active);

    key(Kind::Minimised);
    EXPECT_TRUE(device::PushService::deliver(base::Value(base::Dictionary{{"type", base::Value("006")}})));
    runUntilIdle();
    ASSERT_EQ(device::PushService::shown().size(), 1u);
    key(Kind::OpenPush);
    EXPECT_FALSE(host.isMinimised());
    EXPECT_EQ(app.applicationState(), base::ApplicationState::Active);
    EXPECT_TRUE(device::PushService::shown().empty());
}

TEST_F(DemoDrivenTest, QuitEndsTheRun) {
    key(Kind::Quit);
    EXPECT_EQ(host.run(), 0); // returns at once: the quit came first
}

// Without a window the first frame never comes: the work waiting for it runs on the loop's first pass, once.
TEST_F(DemoDrivenTest, WorkWaitingForTheFirstFrameRunsOnceWithoutAWindow) {
    int ran = 0;
    host.afterFirstFrame([&] {
        ++ran;
        host.quit();
    });
    EXPECT_EQ(ran, 0) << "not before the loop runs";
    EXPECT_EQ(host.run(), 0);
    EXPECT_EQ(ran, 1);
}

} // namespace
