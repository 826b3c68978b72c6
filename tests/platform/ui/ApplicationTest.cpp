/*
 * Drives one application object through launch, state changes, notifications, background tasks,
 * URLs and animations, and checks what reaches its delegate and the device services. A recorder
 * stands as the delegate and also listens to the notification centre, so both streams land in one
 * list whose order the tests compare with an expected sequence. Tests often clear that list after
 * the launch, so that only the step under test is left in it. Time passes through advanceBy and
 * queued work through runUntilIdle, so an answer that comes later has to be waited for with one of
 * them before it is checked. The device services are reached through static calls, and several
 * tests read their logs as a second witness beside the delegate.
 */
#include "platform/base/NotificationCenter.h"
#include "platform/device/LocalNotificationCenter.h"
#include "platform/device/PushService.h"
#include "platform/device/SystemIndicators.h"
#include "platform/device/UrlOpener.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/HalvedCopies.h"
#include "platform/gfx/Image.h"
#include "platform/ui/BasicAnimation.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/ClientReset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using testing::ElementsAre;

namespace {

// Records every delegate call and every state notice in one list, so their interleaving is visible.
class DelegateRecorder : public ui::ApplicationDelegate {
public:
    // Delegate callbacks and notice observers both append here. Tests clear it to begin a new
    // stretch.
    std::vector<std::string> calls;
    // Returned from didFinishLaunching; false plays a delegate that turns the launch down.
    bool acceptLaunch = true;
    // Three answers are possible: true, false, or nullopt for a delegate that does not have the
    // call at all.
    std::optional<bool> urlAnswer = true;

    // Observing starts at construction, before the launch, so the notices of the launch itself are
    // caught too. The observers capture this, so a copied recorder would not receive them: they
    // would go on writing to the first one.
    DelegateRecorder() {
        for (auto name :
             {base::kApplicationDidBecomeActiveNotification, base::kApplicationWillResignActiveNotification,
              base::kApplicationDidEnterBackgroundNotification, base::kApplicationWillEnterForegroundNotification,
              base::kApplicationWillTerminateNotification, base::kApplicationDidReceiveMemoryWarningNotification}) {
            tokens_.push_back(base::NotificationCenter::defaultCenter().addObserver(
                name, [this](const base::Notification& n) { calls.push_back("notice " + n.name()); }));
        }
    }

    bool didFinishLaunching(ui::Application& app, const ui::LaunchOptions& options) override {
        // The URL is written only when the launch has one, so a plain launch gives "launch state
        // 1". The state is put down as a number here, not through state().
        calls.push_back("launch" + (options.url ? " " + *options.url : std::string()) + " state " +
                        std::to_string(int(app.applicationState())));
        return acceptLaunch;
    }
    // This call and the next three write the state read during the callback, which shows whether
    // the call comes before or after the change: "resign (active)" means that the application
    // still counts as active while it is told.
    void willResignActive(ui::Application& app) override { calls.push_back("resign " + state(app)); }
    void didBecomeActive(ui::Application& app) override { calls.push_back("active " + state(app)); }
    void didEnterBackground(ui::Application& app) override { calls.push_back("background " + state(app)); }
    void willEnterForeground(ui::Application& app) override { calls.push_back("foreground " + state(app)); }
    void willTerminate(ui::Application&) override { calls.push_back("terminate"); }
    void didReceiveMemoryWarning(ui::Application&) override { calls.push_back("memory"); }
    std::optional<bool> openURL(ui::Application&, const std::string& url, const std::string& source) override {
        calls.push_back("open " + url + " from " + source);
        return urlAnswer;
    }
    void didRegisterForRemoteNotifications(ui::Application&, const base::Bytes& token) override {
        calls.push_back("token " + std::to_string(token.size()));
    }
    void didFailToRegisterForRemoteNotifications(ui::Application&, const std::string& error) override {
        calls.push_back("token failed " + error);
    }
    void didReceiveRemoteNotification(ui::Application& app, const base::Value& payload) override {
        // A payload whose type is absent or not an integer is written as -1, so it still leaves an
        // entry.
        calls.push_back("push " + std::to_string(payload["type"].asInt64().value_or(-1)) + " " + state(app));
    }
    void didReceiveLocalNotification(ui::Application&, const device::LocalNotification& n) override {
        calls.push_back("local " + n.alertBody);
    }

private:
    static std::string state(ui::Application& app) {
        switch (app.applicationState()) {
        case base::ApplicationState::Active:
            return "(active)";
        case base::ApplicationState::Inactive:
            return "(inactive)";
        case base::ApplicationState::Background:
            return "(background)";
        }
        // Reached only by a value outside the three states; the switch has no default.
        return "?";
    }
    // Declared after calls, so the tokens are destroyed before the list that their observers write
    // to.
    std::vector<base::ObserverToken> tokens_;
};

// Each test gets a new recorder but launches by itself, because some need launch options, another
// delegate, or a look at the application before it has one.
class ApplicationTest : public testsupport::UiTest {
protected:
    std::shared_ptr<DelegateRecorder> delegate = std::make_shared<DelegateRecorder>();
};

// A memory warning lets go of the pixels kept only to be quicker: spare stores of frames gone, halved copies of
// pictures drawn small, cut parts of stretchable ones. Drawing again makes them anew.
TEST_F(ApplicationTest, AMemoryWarningDropsThePixelsKeptForSpeed) {
    ASSERT_TRUE(app().launch(delegate));
    // Drawn below at 60 from 480 pixels, an eighth of its width, which is small enough for halved
    // copies to be made.
    auto picture = gfx::Image::create(gfx::Bitmap::create(480, 480, true), 1, gfx::ImageOrientation::Up);
    // Insets of 10 on a 40 by 40 picture leave a middle of 20 by 20 to stretch. Drawn at 200 by
    // 80, it has to be cut into parts.
    auto stretchable = gfx::Image::create(gfx::Bitmap::create(40, 40, false), 1, gfx::ImageOrientation::Up)
                           ->resizable(gfx::EdgeInsets{10, 10, 10, 10}, gfx::ResizingMode::Stretch);
    const auto draw = [&] {
        auto screen = gfx::Context::createImage(gfx::Size{320, 320}, true, 1);
        screen->drawImage(*picture, gfx::Rect{{0, 0}, gfx::Size{60, 60}});
        screen->drawImage(*stretchable, gfx::Rect{{100, 100}, gfx::Size{200, 80}});
    };
    draw();
    gfx::Bitmap::create(640, 1136, true).reset(); // a frame's store, given back to the spares
    // Both stores must hold something first, or the zeros after the warning would prove nothing.
    ASSERT_GT(gfx::keptCopyBytes(), 0u);
    ASSERT_GT(gfx::Bitmap::spareStoreBytes(), 0u);

    app().receiveMemoryWarning();
    EXPECT_EQ(gfx::keptCopyBytes(), 0u);
    EXPECT_EQ(gfx::Bitmap::spareStoreBytes(), 0u);

    // This counts copies made, not copies held. Read after the warning, it must rise with the next
    // drawing, which shows that the copies were built again and not found somewhere.
    const uint64_t made = gfx::halvedCopiesMade();
    draw();
    EXPECT_GT(gfx::halvedCopiesMade(), made);
    EXPECT_GT(gfx::keptCopyBytes(), 0u);
}

TEST_F(ApplicationTest, LifeCycleReachesTheDelegateAndTheNoticesInOrder) {
    ASSERT_TRUE(app().launch(delegate));
    // The refused launch also leaves no trace in the list, which holds a single launch entry at
    // the end.
    EXPECT_FALSE(app().launch(delegate)) << "one launch per process";
    app().enterBackground(); // from active: resigns first
    app().becomeActive();    // from background: comes to the foreground first
    app().receiveMemoryWarning();
    app().terminate();
    // The second call is silent: the expected list ends with one terminate and its notice.
    app().terminate();

    // The order within a pair differs. On becoming active and on entering the background the
    // notice comes before the delegate call; on resigning, coming to the foreground, a memory
    // warning and termination the delegate is first. The states in brackets show that resign and
    // foreground are told before the state changes, active and background after it.
    EXPECT_THAT(delegate->calls,
                ElementsAre("launch state 1", "notice ApplicationDidBecomeActiveNotification", "active (active)",
                            "resign (active)", "notice ApplicationWillResignActiveNotification",
                            "notice ApplicationDidEnterBackgroundNotification", "background (background)",
                            "foreground (background)", "notice ApplicationWillEnterForegroundNotification",
                            "notice ApplicationDidBecomeActiveNotification", "active (active)", "memory",
                            "notice ApplicationDidReceiveMemoryWarningNotification", "terminate",
                            "notice ApplicationWillTerminateNotification"));
    EXPECT_FALSE(app().becomeActive()) << "nothing changes after termination";
}

TEST_F(ApplicationTest, IllegalStepsDoNothing) {
    app().launch(delegate);
    delegate->calls.clear();
    // The launch has left the application active, so there is nothing to activate or bring
    // forward. Resigning works once; the second time it is already inactive. The refused steps
    // must add no entries.
    EXPECT_FALSE(app().becomeActive());
    EXPECT_FALSE(app().enterForeground());
    EXPECT_TRUE(app().resignActive());
    EXPECT_FALSE(app().resignActive());
    EXPECT_THAT(delegate->calls, ElementsAre("resign (active)", "notice ApplicationWillResignActiveNotification"));
}

TEST_F(ApplicationTest, LaunchUrlIsOpenedOnlyWhenTheLaunchIsAccepted) {
    ui::LaunchOptions options;
    options.url = "kelvor://profile?id=5";
    options.sourceApplication = "com.example.other";
    app().launch(delegate, options);
    // Entry 0 is the launch, so the URL is opened straight after it, ahead of the notice that the
    // application became active.
    EXPECT_EQ(delegate->calls.at(1), "open kelvor://profile?id=5 from com.example.other");

    // An application launches once, so the second half needs a new one, together with a new life
    // cycle state.
    testsupport::restart<ui::Application, base::Lifecycle>();
    auto refusing = std::make_shared<DelegateRecorder>();
    refusing->acceptLaunch = false;
    app().launch(refusing, options);
    EXPECT_THAT(refusing->calls, testing::Not(testing::Contains(testing::StartsWith("open"))));
}

TEST_F(ApplicationTest, OpenUrlFromAnotherApplicationNeedsTheDelegate) {
    EXPECT_FALSE(app().receiveOpenURL("kelvor://group", "x")) << "no delegate";
    app().launch(delegate);
    EXPECT_TRUE(app().receiveOpenURL("kelvor://group", "x"));
    delegate->urlAnswer = std::nullopt; // a delegate without the call refuses
    EXPECT_FALSE(app().receiveOpenURL("kelvor://group", "x"));
}

TEST_F(ApplicationTest, BackgroundTasksExpireOnceAfterTheBackgroundTime) {
    app().launch(delegate);
    int expired = 0, endedExpired = 0;
    // Two tasks tell the cases apart: this one is left open and must expire, the other is ended in
    // time and its handler must stay unused.
    const auto kept = app().beginBackgroundTask([&] { ++expired; });
    const auto ended = app().beginBackgroundTask([&] { ++endedExpired; });
    EXPECT_NE(kept, ended);
    // The time left is infinite until the application enters the background; the countdown starts
    // there, not when the task begins.
    EXPECT_TRUE(std::isinf(app().backgroundTimeRemaining()));
    app().enterBackground();
    app().endBackgroundTask(ended);
    // One second before the limit nothing has expired. The two seconds after that pass the limit
    // by one.
    advanceBy(ui::Application::kBackgroundTaskTime - 1);
    EXPECT_DOUBLE_EQ(app().backgroundTimeRemaining(), 1);
    EXPECT_EQ(expired, 0);
    advanceBy(2);
    EXPECT_EQ(expired, 1);
    EXPECT_EQ(endedExpired, 0);
    // Another full period goes by to show that an expired task is not expired again.
    advanceBy(ui::Application::kBackgroundTaskTime);
    EXPECT_EQ(expired, 1);
}

TEST_F(ApplicationTest, ReturningToTheForegroundStopsTheExpiry) {
    app().launch(delegate);
    int expired = 0;
    app().beginBackgroundTask([&] { ++expired; });
    app().enterBackground();
    // This must stay shorter than kBackgroundTaskTime, or the handler would run before the return
    // to the foreground. The full period that follows shows that the expiry is called off, not
    // just put back.
    advanceBy(100);
    app().becomeActive();
    advanceBy(ui::Application::kBackgroundTaskTime);
    EXPECT_EQ(expired, 0);
}

TEST_F(ApplicationTest, PushRegistrationAnswersFromTheRunLoop) {
    app().launch(delegate);
    delegate->calls.clear();
    app().registerForRemoteNotificationTypes(device::RemoteNotificationTypeAlert | device::RemoteNotificationTypeBadge);
    // Registering returns before the delegate has its answer, so callers cannot count on a token
    // at this point.
    EXPECT_TRUE(delegate->calls.empty());
    runUntilIdle();
    EXPECT_THAT(delegate->calls, ElementsAre("token 32"));
    EXPECT_EQ(app().enabledRemoteNotificationTypes(),
              unsigned(device::RemoteNotificationTypeAlert | device::RemoteNotificationTypeBadge));
    // The log has the types as one number: alert is 4 and badge is 1, so both together are 5.
    EXPECT_TRUE(device::PushService::log().contains("register 5"));

    // With a string as the result, the next registration fails and passes that text on. The types
    // asked for are then not enabled: 7 goes in, 0 is read back.
    device::PushService::setRegistrationResult(std::string("no valid aps-environment"));
    app().unregisterForRemoteNotifications();
    app().registerForRemoteNotificationTypes(7);
    runUntilIdle();
    EXPECT_EQ(delegate->calls.back(), "token failed no valid aps-environment");
    EXPECT_EQ(app().enabledRemoteNotificationTypes(), 0u);
}

TEST_F(ApplicationTest, PushesAndLocalNotificationsReachTheDelegate) {
    app().launch(delegate);
    delegate->calls.clear();
    app().receiveRemoteNotification(base::Dictionary{{"type", 3}});
    device::LocalNotification reminder;
    reminder.alertBody = "生日";
    app().presentLocalNotificationNow(reminder);
    app().resignActive();
    app().presentLocalNotificationNow(reminder); // not active: shown, not delivered
    EXPECT_THAT(delegate->calls, ElementsAre("push 3 (active)", "local 生日", "resign (active)",
                                             "notice ApplicationWillResignActiveNotification"));
    // The service logs both presentations, while the delegate list above has one: showing a
    // notification and handing it to the delegate are separate things.
    EXPECT_EQ(device::LocalNotificationCenter::log().entries(),
              (std::vector<std::string>{"present 生日", "present 生日"}));
}

// The push service delivers from its own threads: an active application receives the push at once; in the
// background it waits in the notification centre until the member opens it, which brings the application
// forward inactive for the push and then active. Clearing the badge clears the centre.
TEST_F(ApplicationTest, DeliveredPushesReachAnActiveApplicationAndWaitInTheCentreOtherwise) {
    // The join ends the thread before delivered is read, so the answer is complete. What the
    // delegate hears is checked after runUntilIdle.
    const auto deliver = [](int64_t type) {
        bool delivered = false;
        std::thread([&] { delivered = device::PushService::deliver(base::Dictionary{{"type", type}}); }).join();
        return delivered;
    };
    // Returns the delegate calls without the notices and empties the list, so each check sees just
    // what came since the one before. It is also called for the emptying alone.
    const auto calls = [&] {
        std::vector<std::string> kept;
        for (const auto& call : delegate->calls) {
            if (!call.starts_with("notice")) {
                kept.push_back(call);
            }
        }
        delegate->calls.clear();
        return kept;
    };
    app().launch(delegate);
    EXPECT_FALSE(deliver(1)) << "an unregistered phone gets no pushes";
    app().registerForRemoteNotificationTypes(device::RemoteNotificationTypeAlert);
    runUntilIdle();
    delegate->calls.clear();

    EXPECT_TRUE(deliver(2));
    runUntilIdle();
    EXPECT_THAT(calls(), ElementsAre("push 2 (active)"));

    app().enterBackground();
    calls();
    EXPECT_TRUE(deliver(3));
    EXPECT_TRUE(deliver(4));
    runUntilIdle();
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(device::PushService::shown().size(), 2u);
    // The newest push is opened first: 4 now, and 3 with the next call.
    EXPECT_TRUE(app().openShownRemoteNotification());
    EXPECT_THAT(calls(), ElementsAre("foreground (background)", "push 4 (inactive)", "active (active)"));
    EXPECT_EQ(device::PushService::shown().size(), 1u);

    // Opened from the centre pulled down over the running application.
    EXPECT_TRUE(app().openShownRemoteNotification());
    // An active application resigns first, so the push finds it inactive here as well, just as
    // when it comes from the background.
    EXPECT_THAT(calls(), ElementsAre("resign (active)", "push 3 (inactive)", "active (active)"));
    EXPECT_FALSE(app().openShownRemoteNotification());

    app().enterBackground();
    EXPECT_TRUE(deliver(5));
    runUntilIdle();
    app().setApplicationIconBadgeNumber(0);
    EXPECT_TRUE(device::PushService::shown().empty());
    EXPECT_FALSE(app().openShownRemoteNotification());
    // The dropped push is logged too, and "register 4" is the alert type alone. Opening pushes and
    // clearing the centre leave no entries.
    EXPECT_EQ(device::PushService::log().entries(), (std::vector<std::string>{"dropped 1", "register 4", "deliver 2",
                                                                              "deliver 3", "deliver 4", "deliver 5"}));
}

// While the application is not in front, the newest shown push lies over the screen as a banner under the
// host's title; a tap on it opens that push (the fingers on it never reach the windows), and none shows in front
// or once a host shows pushes elsewhere.
TEST_F(ApplicationTest, TheNewestShownPushIsABannerThatATapOpens) {
    ASSERT_TRUE(app().launch(delegate));
    app().registerForRemoteNotificationTypes(device::RemoteNotificationTypeAlert);
    app().setPushBannerTitle("凯沃网");
    runUntilIdle();
    app().enterBackground();
    // Being in the background is not enough: a banner needs a shown push, and none has been
    // delivered yet.
    EXPECT_FALSE(app().pushBanner());
    // The banner takes its text from alert inside aps, while type at the top level tells the
    // pushes apart in the recorder's list.
    const auto push = [](int64_t type, const char* alert) {
        return base::Value(base::Dictionary{{"type", base::Value(type)},
                                            {"aps", base::Value(base::Dictionary{{"alert", base::Value(alert)}})}});
    };
    EXPECT_TRUE(device::PushService::deliver(push(6, "张伟发来一条消息")));
    EXPECT_TRUE(device::PushService::deliver(push(12, "李娜发来一条消息")));
    runUntilIdle();
    const auto banner = app().pushBanner();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->title, "凯沃网");
    EXPECT_EQ(banner->text, "李娜发来一条消息");
    delegate->calls.clear();

    // A tap is a touch that begins and ends under the same identifier, here 1, at the middle of
    // the banner. The frame comes from the banner fetched above, so both points are the same.
    app().injectTouches({{1, ui::TouchPhase::Began, banner->frame.center()}});
    app().injectTouches({{1, ui::TouchPhase::Ended, banner->frame.center()}});
    std::vector<std::string> calls;
    for (const auto& call : delegate->calls) {
        if (!call.starts_with("notice")) {
            calls.push_back(call);
        }
    }
    EXPECT_THAT(calls, ElementsAre("foreground (background)", "push 12 (inactive)", "active (active)"));
    EXPECT_FALSE(app().pushBanner()) << "in front";
    EXPECT_EQ(device::PushService::shown().size(), 1u) << "the older one waits";

    app().enterBackground();
    // The older push was not opened by the tap, so it becomes the banner once the application is
    // behind again.
    EXPECT_TRUE(app().pushBanner());
    app().setShowsPushBanner(false);
    EXPECT_FALSE(app().pushBanner());
}

TEST_F(ApplicationTest, LocalNotificationsAreKeptCancelledAndComeDueWithRepeats) {
    device::LocalNotification once, daily;
    once.alertBody = "once";
    // These dates are small because takeDue is given the time to compare with, so the test clock
    // plays no part.
    once.fireDate = 1000;
    daily.alertBody = "daily";
    daily.fireDate = 500;
    daily.repeatInterval = device::RepeatInterval::Day;
    app().scheduleLocalNotification(once);
    app().scheduleLocalNotification(daily);
    EXPECT_EQ(app().scheduledLocalNotifications().size(), 2u);

    EXPECT_TRUE(device::LocalNotificationCenter::takeDue(400).empty());
    const auto due = device::LocalNotificationCenter::takeDue(2000);
    ASSERT_EQ(due.size(), 2u);
    // Due notifications come out by fire date, not in the order they were scheduled: 500 before
    // 1000.
    EXPECT_EQ(due[0].alertBody, "daily");
    EXPECT_EQ(due[1].alertBody, "once");
    const auto left = app().scheduledLocalNotifications();
    ASSERT_EQ(left.size(), 1u);
    // Taking a repeating notification schedules it again one interval on, 500 + 86400 = 86900. The
    // one without a repeat is gone.
    EXPECT_EQ(left[0].fireDate, 500 + 86400.0);

    // The entry is cancelled as read back from the schedule, since its fire date is no longer the
    // one in daily.
    app().cancelLocalNotification(left[0]);
    EXPECT_TRUE(app().scheduledLocalNotifications().empty());
}

TEST_F(ApplicationTest, DueLocalNotificationsReachAnActiveApplicationAndOnlyShowOtherwise) {
    app().launch(delegate);
    delegate->calls.clear();
    device::LocalNotification soon, later;
    soon.alertBody = "soon";
    // Counted from now, soon is due at 60 and later at 120 and every minute after. At 59 nothing
    // has come; at 60 the active application gets soon; at 120 it is in the background, so later
    // is only shown; at 180 it is active again and gets the repeat.
    soon.fireDate = clock().now() + 60;
    later.alertBody = "later";
    later.fireDate = clock().now() + 120;
    later.repeatInterval = device::RepeatInterval::Minute;
    app().scheduleLocalNotification(later);
    app().scheduleLocalNotification(soon);
    advanceBy(59);
    EXPECT_TRUE(delegate->calls.empty());
    advanceBy(1);
    EXPECT_THAT(delegate->calls, ElementsAre("local soon"));
    app().enterBackground();
    delegate->calls.clear();
    advanceBy(60);
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_TRUE(device::LocalNotificationCenter::log().contains("show later"));
    app().becomeActive();
    advanceBy(60);
    EXPECT_EQ(delegate->calls.back(), "local later") << "it repeats every minute";
    app().cancelAllLocalNotifications();
    delegate->calls.clear();
    // Ten repeats would fall due in this time if the cancelled notification were still scheduled.
    advanceBy(600);
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(ApplicationTest, MonthlyRepeatKeepsTheDayOrFallsToTheMonthsEnd) {
    device::LocalNotification monthly;
    monthly.fireDate = 1391126400 + 3600; // 2014-01-31 01:00 UTC
    monthly.repeatInterval = device::RepeatInterval::Month;
    device::LocalNotificationCenter::schedule(monthly);
    device::LocalNotificationCenter::takeDue(1391126400 + 7200);
    // February 2014 has no 31st, so the date falls to the 28th, 28 days on, and the hour past
    // midnight is kept.
    EXPECT_EQ(device::LocalNotificationCenter::scheduled().at(0).fireDate, 1393545600 + 3600.0); // 2014-02-28
}

TEST_F(ApplicationTest, BadgeIndicatorAndUrlsGoToTheLoggingStandIns) {
    app().setApplicationIconBadgeNumber(3);
    app().setNetworkActivityIndicatorVisible(true);
    app().setNetworkActivityIndicatorVisible(false);
    EXPECT_EQ(app().applicationIconBadgeNumber(), 3);
    EXPECT_EQ(device::SystemIndicators::log().entries(),
              (std::vector<std::string>{"badge 3", "network on", "network off"}));

    EXPECT_TRUE(app().canOpenURL("https://example.com"));
    EXPECT_FALSE(app().canOpenURL("weixin://app"));
    // Schemes match whatever their case: this one is registered in mixed case and opened in lower
    // case below.
    device::UrlOpener::registerScheme("WeiXin");
    EXPECT_TRUE(app().openURL("weixin://app/auth"));
    EXPECT_FALSE(app().openURL("no scheme"));
    EXPECT_THAT(device::UrlOpener::opened(), ElementsAre("weixin://app/auth"));
    // A refused URL is still logged, but it does not appear among the opened ones.
    EXPECT_TRUE(device::UrlOpener::log().contains("open no scheme"));
}

TEST_F(ApplicationTest, OnlyWebLinksReachTheDesktopsBrowser) {
    std::vector<std::string> browser;
    // The opener refers to the local browser list, so it must not be called once this test is
    // over; setting it to null below takes it out.
    device::UrlOpener::setSystemOpener([&](const std::string& url) { browser.push_back(url); });
    device::UrlOpener::registerScheme("weixin");
    device::UrlOpener::registerScheme("tes");
    // Three kinds are mixed. Web links, in either case, count as opened and also go to the system
    // opener; registered schemes count as opened only; the last three have neither a web scheme
    // nor a registered one and reach neither list.
    for (const char* url : {"https://example.com/a?b=1", "HTTP://example.com/", "weixin://app/auth", "tes://flush",
                            "mailto:a@example.com", "javascript:alert(1)", "file:///etc/passwd"}) {
        app().openURL(url);
    }
    EXPECT_THAT(browser, ElementsAre("https://example.com/a?b=1", "HTTP://example.com/"));
    EXPECT_THAT(device::UrlOpener::opened(),
                ElementsAre("https://example.com/a?b=1", "HTTP://example.com/", "weixin://app/auth", "tes://flush"));

    device::UrlOpener::setSystemOpener(nullptr);
    app().openURL("https://example.com/later");
    EXPECT_EQ(browser.size(), 2u);
}

// A host draws frames while an animation can show: one in a window counts, one off every window or under a
// hidden view does not, or a spinner left turning would keep a still client drawing.
TEST_F(ApplicationTest, OnlyAnimationsThatCanShowKeepTheHostDrawing) {
    const auto window = showKeyWindow();
    const auto holder = ui::View::create({0, 0, 40, 40});
    const auto turning = ui::View::create({0, 0, 20, 20});
    // The animation sits on the inner view while the holder is what gets added, hidden and
    // removed, so the answer has to take the views above into account.
    holder->addSubview(turning);
    auto spin = ui::BasicAnimation::create("transform.rotation.z");
    spin->setToValue(6.28);
    spin->setDuration(1);
    // Without an end of its own, the animation can stop counting only because it cannot be seen.
    spin->setRepeatCount(ui::kRepeatForever);
    turning->layer()->addAnimation(spin, "spin");
    EXPECT_FALSE(app().hasRunningAnimations()) << "off every window";
    // The animation was added while off the window and is not added again: it begins to count as
    // soon as its view arrives.
    window->addSubview(holder);
    EXPECT_TRUE(app().hasRunningAnimations());
    holder->setHidden(true);
    EXPECT_FALSE(app().hasRunningAnimations()) << "under a hidden view";
    holder->setHidden(false);
    EXPECT_TRUE(app().hasRunningAnimations());
    holder->removeFromSuperview();
    EXPECT_FALSE(app().hasRunningAnimations()) << "taken off the window";
}

// A slow drift asks for fewer frames than the display shows; the host draws as often as the most demanding
// animation on screen asks, at the full rate while one asks for it, and again at the slow rate once it ends.
TEST_F(ApplicationTest, TheHostDrawsAsOftenAsTheAnimationsOnScreenAsk) {
    const auto window = showKeyWindow();
    const auto slide = ui::View::create({0, 0, 320, 568});
    const auto button = ui::View::create({0, 0, 40, 40});
    window->addSubview(slide);
    window->addSubview(button);
    // Three kinds of answer: no value when nothing is animating, a number when a lower rate is
    // enough, and 0 for the display's full rate.
    EXPECT_EQ(app().runningAnimationFramesPerSecond(), std::nullopt);

    ui::View::animate(5, 0, ui::AnimationOptionPreferredFramesPerSecond30, [&] { slide->setAlpha(0.2); });
    EXPECT_EQ(app().runningAnimationFramesPerSecond(), 30);

    ui::View::animate(0.3, 0, ui::AnimationOptionNone, [&] { button->setFrame({10, 0, 40, 40}); });
    // The full rate wins although 0 is the smaller number, so the answer is not simply the highest
    // figure.
    EXPECT_EQ(app().runningAnimationFramesPerSecond(), 0) << "a quick move needs every frame";
    button->setHidden(true);
    EXPECT_EQ(app().runningAnimationFramesPerSecond(), 30) << "the quick one does not show";
    button->setHidden(false);
    // One second is past the 0.3 of the button's move but well within the 5 of the fade. The next
    // step makes 6 in all, past both.
    advanceBy(1);
    EXPECT_EQ(app().runningAnimationFramesPerSecond(), 30) << "the quick one ended";
    advanceBy(5);
    EXPECT_EQ(app().runningAnimationFramesPerSecond(), std::nullopt);
}

} // namespace
