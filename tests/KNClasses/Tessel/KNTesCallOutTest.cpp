// The page plug-in's commands, each run from a page of the product host through the bridge, and the page's
// answers read back from the page.

#include "KNClasses/Tessel/KNTesCallOut.h"

#include "tests/KNClasses/Tessel/TesselPageFixture.h"

#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/TesselPage/KNTesPageKinds.h"
#include "KNClasses/Floors/TesselPage/KNTesViewController.h"

#include "KCCommon/KCBasePost.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/Date.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/media/SystemSound.h"
#include "platform/net/Reachability.h"
#include "tests/KCCommon/NetworkSettle.h"

#include <gtest/gtest.h>

namespace {

class KNTesCallOutTest : public testsupport::TesselPageTest {
protected:
    KNTesCallOutTest() {
        host.setPage("/bridge", R"(<html><head><title>桥</title><script>
            var answers = [];
            function call(service, command, args, options) {
                Tessel.exec(function (m) { answers.push(JSON.stringify(m)); }, null, service, command, args, options);
            }</script></head><body>)" +
                                    std::string(60, ' ') + paragraphs() + "</body></html>");
        page = KNBaseViewController::make<KNTesViewController>(host.url("/bridge"));
        show(page);
        // Both conditions are needed: a page that has not begun to load is not loading either, and
        // the title can be read while the body is still arriving. It is an EXPECT because gtest's
        // ASSERT macros cannot be used in a constructor.
        EXPECT_TRUE(runUntil([&] { return eval("document.title") == "桥" && !page->webView()->isLoading(); }));
    }
    // Sixty paragraphs make the page taller than the screen, so the scrolling tests have somewhere
    // to go; the comment bar test checks this before it relies on it.
    static std::string paragraphs() {
        std::string text;
        for (int i = 0; i < 60; ++i) {
            text += "<p>第" + std::to_string(i) + "段</p>";
        }
        return text;
    }
    // The result is text whatever the script yields, so a count is compared as "0" or "1", not as
    // a number.
    std::string eval(const std::string& script) {
        return page->webView()->stringByEvaluatingJavaScriptFromString(script);
    }
    // Runs the command through the bridge; the answers the page has so far, joined by "|".
    std::string run(const std::string& command, const std::string& args = "[]", const std::string& options = "{}",
                    const std::string& service = "com.tessel.tes") {
        // Only a change in the count shows that an answer came, since its text may equal an
        // earlier one.
        const std::string before = eval("answers.length");
        // Service and command are put between single quotes, but args and options are pasted in as
        // JavaScript literals, so callers must pass valid script such as "['c1']" or "{index: 1}".
        eval("call('" + service + "', '" + command + "', " + args + ", " + options + ")");
        // An answer may come from a worker or a transfer; a command that answers nothing is done once they are.
        if (!runUntil([&] { return eval("answers.length") != before; }, 0)) {
            EXPECT_TRUE(netvanetest::settleNetwork());
        }
        runUntilIdle();
        // This is every answer since the array was last emptied, not just this command's: two runs
        // answering 1 and 0 give "1|0".
        return eval("answers.join('|')");
    }
    // Runs a command that answers nothing.
    void send(const std::string& command, const std::string& args = "[]", const std::string& options = "{}",
              const std::string& service = "com.tessel.tes") {
        eval("call('" + service + "', '" + command + "', " + args + ", " + options + ")");
        runUntilIdle();
    }
    // Looks the plug-in up on the current page each time, because a test may put another page in
    // its place. The result is null if the instance is of another class, and callers use it
    // unchecked.
    std::shared_ptr<KNTesCallOut> plugin() {
        return std::dynamic_pointer_cast<KNTesCallOut>(page->getPluginInstance("com.tessel.tes"));
    }

    // The helpers work on whichever page is held here, so a test that shows another page must
    // assign it before using them.
    std::shared_ptr<KNTesViewController> page;
};

// A page of every kind the plug-in serves beyond the product page, recording what it was asked.
class KNTesCallOutKindsPage : public KNTesViewController,
                              public KNTesFullScreenPage,
                              public KNTesFeedPage,
                              public KNTesSplashPage,
                              public KNTesNearbyPage {
public:
    using KNTesViewController::KNTesViewController;
    void enterFullScreen() override { asked.push_back("fullScreen"); }
    void hideNewsFeedNotificationBar() override { asked.push_back("hideBar"); }
    int32_t splashId() const override { return 9000; }
    // The flag is recorded as YES or NO, so the expected list shows which value arrived and not
    // just that a call was made.
    void addSelfToBlackList(bool add) override { asked.push_back(add ? "blackList YES" : "blackList NO"); }
    // Writes one entry from the arguments: a missing title becomes "-", then come the two item
    // counts run together, then the two selected indexes. Two left items, one right item and a
    // right selection of 1 give "21 01".
    void showTopTitleBar(int64_t show, const std::optional<std::string>& title, const base::Value& left,
                         const base::Value& right, int64_t leftSelected, int64_t rightSelected) override {
        asked.push_back("filter " + std::to_string(show) + " " + title.value_or("-") + " " +
                        std::to_string(left.asArray().size()) + std::to_string(right.asArray().size()) + " " +
                        std::to_string(leftSelected) + std::to_string(rightSelected));
    }
    // Calls in the order they came, so one comparison checks their order and number as well as
    // their arguments.
    std::vector<std::string> asked;
};

class KNTesCallOutSignedInTest : public KNTesCallOutTest {
protected:
    // The base constructor has already loaded the page, so the member is set only afterwards. He
    // lives in the shared KCMainUser, where code outside the fixture finds him too.
    KNTesCallOutSignedInTest() {
        const auto user = KCMainUser::sharedInstance();
        user->setUserId(7001);
        user->setUserName("小明");
        user->setSessionKey("session");
        user->setUserSecretKey("secret");
    }
    ~KNTesCallOutSignedInTest() override {}
    // Registers a stand-in screen class whose initialiser records its arguments.
    void registerScreen(const std::string& className, const std::string& selector) {
        KNControllerClass screenClass = KNControllerClass::of<KNBaseViewController>(className);
        // The closure writes to the fixture's own list through this, so the registered class may
        // be instantiated only while the fixture is alive.
        screenClass.initialisers[selector] = [this, className](const base::Array& arguments) {
            made.emplace_back(className, arguments);
            auto screen = KNBaseViewController::make<KNBaseViewController>();
            // The class name as title lets a test tell from the navigation's top screen which
            // class was opened.
            screen->setTitle(className);
            return screen;
        };
        KNControllerFactory::registerClass(std::move(screenClass));
    }
    std::vector<std::pair<std::string, base::Array>> made;
};

TEST_F(KNTesCallOutTest, NetworkStateCounterAndOpenableUrls) {
    EXPECT_EQ(run("getNetworkStatInfo"), R"({"mobileOperator":"0","netStat":"1"})");
    // The array is not emptied in between, so the next expectation holds the first answer with
    // netStat 1 followed by the new one with 2.
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWWAN);
    EXPECT_EQ(run("getNetworkStatInfo"),
              R"({"mobileOperator":"0","netStat":"1"}|{"mobileOperator":"0","netStat":"2"})");
    eval("answers = []");

    // The counter belongs to the shared context, so it is put at a known start. Each command
    // answers the value before raising it: from 0, three calls give 0, 1 and 2.
    KSAppContext::shareAppContext()->setWebCounterSinceApplicationLoaded(0);
    run("getCounterSinceApplicationLoaded");
    run("getCounterSinceApplicationLoaded");
    EXPECT_EQ(run("getCounterSinceApplicationLoaded"), "0|1|2");
    eval("answers = []");

    run("canOpenURL", R"(["http://www.kelvor.com/"])");
    EXPECT_EQ(run("canOpenURL", R"(["nosuchapp://open"])"), "1|0");
}

TEST_F(KNTesCallOutTest, StoredCallbackIdsKeepTheLatestAndRefuseInvalid) {
    // Even with null for both callbacks the call must leave a callback id with the plug-in; that
    // id is the one the second half expects to survive.
    eval("Tessel.exec(null, null, 'com.tessel.tes', 'sendCallback', [], {})");
    runUntilIdle();
    const std::string first(plugin()->storedArguments().find(KNTesCallOut::kSendCallbackKey).asString().value_or(""));
    EXPECT_FALSE(first.empty());
    // Replaces the queue reader for a single read: it puts the real one back, then returns one
    // hand-made command whose callback id is INVALID. The command is turned into JSON twice
    // because the queue is an array of JSON strings. Changing the address makes the native side
    // come and read it.
    eval(R"(Tessel.getAndClearQueuedCommands = (function (read) { return function () {
        Tessel.getAndClearQueuedCommands = read;
        return JSON.stringify([JSON.stringify({className: 'com.tessel.tes', methodName: 'sendCallback',
                                               arguments: ['INVALID'], options: {}})]); }; })(Tessel.getAndClearQueuedCommands);
        location.href = 'tes://flush';)");
    runUntilIdle();
    EXPECT_EQ(plugin()->storedArguments().find(KNTesCallOut::kSendCallbackKey).asString(), first);
}

TEST_F(KNTesCallOutTest, RightButtonHidesShowsAndKeepsOneAction) {
    send("addRightNavButton", "[]", "{buttonType: 0}");
    EXPECT_FALSE(page->navBar()->rightButtonEnable());
    // Type 5 comes without a label: the button shows the placeholder title and must carry no
    // action, so that a tap does nothing.
    send("addRightNavButton", "[]", "{buttonType: 5}");
    const auto& button = page->navBar()->rightButton();
    EXPECT_TRUE(page->navBar()->rightButtonEnable());
    EXPECT_EQ(button->titleForState(ui::ControlStateNormal), "~~~");
    EXPECT_EQ(button->frame().size, gfx::Size(50, 44));
    EXPECT_TRUE(button->actionsForTarget(plugin().get(), ui::ControlEventTouchUpInside).empty());
    // Two labelled buttons in a row: the second must take away the action of the first before
    // adding its own, otherwise one tap would run both. The count of 1 below checks that.
    send("addRightNavButton", "[]", "{buttonType: 3, buttonLabel: '发布'}");
    send("addRightNavButton", "[]", "{buttonType: 1, buttonLabel: '地图'}");
    EXPECT_EQ(button->titleForState(ui::ControlStateNormal), "地图");
    EXPECT_EQ(button->actionsForTarget(plugin().get(), ui::ControlEventTouchUpInside).size(), 1u);
    writePicture(*window, "tes_right_button");
}

// Uses the plain fixture, which sets up no member. The talkTo options are complete, so it is the
// missing sign-in that stops the command and not a missing option; each of the three commands
// posts one request.
TEST_F(KNTesCallOutTest, SignedInCommandsAskForASignInFirst) {
    int asked = 0;
    const auto token = base::NotificationCenter::defaultCenter().addObserver(
        kNotificationShowActionLogin, [&](const base::Notification&) { ++asked; });
    send("talkTo", "[]", "{user_id: 1, user_name: 'Li', head_url: 'h'}");
    send("openURL", R"(["http://www.kelvor.com/"])");
    send("collectNewsFeed", "[]", "{id: 1}");
    EXPECT_EQ(asked, 3);
}

TEST_F(KNTesCallOutTest, PlacesScrollingAndTheVibration) {
    // The 5 between the two places is no dictionary and is dropped, so three elements leave two
    // items.
    send("modifyNearByMapItems", "[]", "{locateInfos: [{name: 'a'}, 5, {name: 'b'}]}");
    EXPECT_EQ(page->nearByMapItems().size(), 2u);
    send("modifyNearByMapItems", "[]", "{clearAll: 1, locateInfos: []}");
    EXPECT_TRUE(page->nearByMapItems().empty());

    const double before = page->webScrollView()->contentOffset().y;
    send("scrollTo", "[]", "{offsetX: 0, offsetY: 30}");
    EXPECT_EQ(page->webScrollView()->contentOffset().y, before) << "without all three options nothing moves";
    // An animated of 0 still counts as given, so the page moves, and moves at once: the offset is
    // read without advancing the clock.
    send("scrollTo", "[]", "{offsetX: 0, offsetY: 30, animated: 0}");
    EXPECT_EQ(page->webScrollView()->contentOffset().y, 30);

    // A place page sets the current-location place at the saved position, which counts as fresh again.
    const auto places = KCLBSCacheManager::sharedInstance();
    auto saved = std::make_shared<KCLocationCache>();
    saved->setLatitude(39915000);
    saved->setLongitude(116404000);
    // An hour old, so the later comparison with the present can hold only if the command renewed
    // the stamp.
    saved->setCacheTimeStamp(base::Date::now().addingTimeInterval(-3600));
    places->saveLocationCache(saved);
    // Kept to compare the object itself: after the empty command the cache must still return this
    // same one.
    const auto unchanged = places->curLocPOICache();
    send("setPOICache", "[]", "{}");
    EXPECT_EQ(places->curLocPOICache(), unchanged) << "an empty place changes nothing";
    send("setPOICache", "[]", "{pid: 70010001, poi_name: '三里屯太古里', address: '朝阳区三里屯路19号'}");
    const auto place = places->curLocPOICache();
    ASSERT_NE(place, nullptr);
    // The page gave pid as a number; the place holds it as text.
    EXPECT_EQ(place->pid(), "70010001");
    EXPECT_EQ(place->poiName(), "三里屯太古里");
    EXPECT_EQ(place->poiAddress(), "朝阳区三里屯路19号");
    EXPECT_EQ(place->latitude(), 39915000);
    EXPECT_EQ(place->longitude(), 116404000);
    EXPECT_EQ(places->locCache()->cacheTimeStamp(), base::Date::now());
    // Dropping the shared instance makes the next call build a new one, so the name it returns
    // must come from storage and not from memory.
    KCLBSCacheManager::destory();
    EXPECT_EQ(KCLBSCacheManager::sharedInstance()->curLocPOICache()->poiName(), "三里屯太古里") << "saved";

    // The log is shared, so it is emptied first and the single entry can come only from this
    // command.
    media::SystemSound::reset();
    send("vibrate", "[]", "{}", "com.tessel.notification");
    EXPECT_EQ(media::SystemSound::log().entries(), std::vector<std::string>{"vibrate"});
}

TEST_F(KNTesCallOutSignedInTest, CommentBarOpensOverThePageAndScrollsTheItemAboveIt) {
    // The part of the page left to the item above the bar. On a screen 480 high it is 480 - 155 -
    // 216 + 4 = 113.
    const double visible = UIDeviceIdentifierAddition::mainScreenHeight() - 155 - 216 + 4;
    EXPECT_EQ(KNTesCallOut::visibleHeight(), visible);
    page->webView()->layoutIfNeeded();
    const double content = page->webScrollView()->contentSize().height;
    ASSERT_GT(content, 400 + visible) << "the bridge page is long enough to scroll";

    // The item's bottom edge at 400 has to end up at the lower end of the visible part, so the
    // offset becomes 400 - visible, or 287 when 113 are visible. The top edge of 100 plays no part
    // in that result.
    send("public", "['c1']", "{publishertype: 9, comment_type: 1, uid: 42, offset_top: 100, offset_bottom: 400}");
    const auto bar = plugin()->miniPublisher();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->superview(), page->view());
    // A member's status comment from the page becomes a comment of kind 13.
    EXPECT_EQ(bar->commentType(), 13);
    EXPECT_EQ(plugin()->transparentView()->superview(), page->view());
    // The scroll is animated, so the offset is final only after time has been advanced.
    advanceBy(0.5);
    EXPECT_DOUBLE_EQ(page->webScrollView()->contentOffset().y, 400 - visible);

    // A bottom edge above the visible height is raised to it: the page goes to its top.
    send("public", "['c2']", "{publishertype: 9, comment_type: 1, uid: 42, offset_bottom: 10}");
    advanceBy(0.5);
    EXPECT_DOUBLE_EQ(page->webScrollView()->contentOffset().y, 0);
    EXPECT_EQ(plugin()->miniPublisher(), bar) << "the same kind reuses the bar";
    writePicture(*window, "tes_comment_bar");

    // Another kind replaces it; collapsing takes the transparent view away and gives the page its gestures.
    send("public", "['c3']", "{publishertype: 9, comment_type: 2}");
    EXPECT_NE(plugin()->miniPublisher(), bar);
    // The bar's callbacks are called directly, without a gesture. While the bar is up the page
    // must not take gestures itself, and the way down has to undo that.
    plugin()->pullUpFinished();
    EXPECT_TRUE(plugin()->miniPublisherStatus());
    EXPECT_TRUE(page->donotReceiveGesture());
    plugin()->pullDownFinished();
    advanceBy(0.5);
    EXPECT_FALSE(plugin()->miniPublisherStatus());
    EXPECT_FALSE(page->donotReceiveGesture());
    // After collapsing, the plug-in still holds both views, so the test asks for their superview
    // to see that they have left the page.
    EXPECT_FALSE(plugin()->transparentView()->superview());
    EXPECT_FALSE(plugin()->miniPublisher()->superview());
}

TEST_F(KNTesCallOutSignedInTest, ANonFriendsItemOfKindEightIsRefused) {
    // The plug-in asks the page's own script whether the member is a friend, and the answer is
    // text. Only this answer differs between the two halves, so it alone decides whether a bar is
    // made. The kind is given as text too.
    eval("TES = {isFriend: function () { return '0'; }}");
    send("public", "['c1']", "{publishertype: 9, comment_type: '8'}");
    EXPECT_FALSE(plugin()->miniPublisher());
    eval("TES = {isFriend: function () { return '1'; }}");
    send("public", "['c1']", "{publishertype: 9, comment_type: '8'}");
    EXPECT_TRUE(plugin()->miniPublisher());
}

TEST_F(KNTesCallOutSignedInTest, TheLatestCallerGetsTheMembersDetailsThenTheServersReply) {
    // Both calls are queued before the loop runs, and each callback marks its answers with its own
    // word. The later call replaces the stored callback, so "first" must not appear in the
    // answers.
    eval("answers = []; TES = {isFriend: function () { return '1'; }};"
         "Tessel.exec(function (m) { answers.push('first ' + JSON.stringify(m)); }, null, 'com.tessel.tes', "
         "'public', [], {publishertype: 9, comment_type: 2});"
         "Tessel.exec(function (m) { answers.push('second ' + JSON.stringify(m)); }, null, 'com.tessel.tes', "
         "'public', [], {publishertype: 9, comment_type: 2});");
    runUntilIdle();
    const auto callOut = plugin();
    // Stands for the bar handing over what was typed. The page gets the content with the member's
    // id and name added, but neither call_id nor publisher_type; the call id stays in the map to
    // await the server's reply.
    callOut->publishRequestData(base::Dictionary{{"call_id", base::Value("77")},
                                                 {"publisher_type", base::Value(int64_t{1})},
                                                 {"is_comment", base::Value(int64_t{1})},
                                                 {"content", base::Value("好")}});
    runUntilIdle();
    EXPECT_EQ(eval("answers.join('|')"), R"(second {"content":"好","is_comment":1,"user_id":7001,"user_name":"小明"})");
    EXPECT_FALSE(callOut->callIdMaps().find("77").isNull());

    // The reply of another post is not the page's; its own reply answers the same callback again.
    auto& center = base::NotificationCenter::defaultCenter();
    // No callback is stored under 78, so this reply must add nothing. That the next reply is found
    // at answers[1] shows it did not.
    center.post(
        kPostTypeWebViewNotification,
        base::Value(base::Dictionary{{"call_id", base::Value("78")}, {"result", base::Value(base::Dictionary{})}}));
    center.post(kPostTypeWebViewNotification,
                base::Value(base::Dictionary{{"call_id", base::Value("77")},
                                             {"is_comment", base::Value(int64_t{1})},
                                             {"result", base::Value(base::Dictionary{{"id", base::Value(5)}})}}));
    runUntilIdle();
    EXPECT_EQ(eval("answers[1]"), R"(second {"id":5,"is_comment":1})");
    // The reply uses up the entry, so a second one with the same id would find no callback.
    EXPECT_TRUE(callOut->callIdMaps().empty());
}

TEST_F(KNTesCallOutSignedInTest, ScreensOfOtherFeaturesOpenByClassName) {
    registerScreen("KNMapViewController", "initWithAnnotation:");
    registerScreen("KNPhotoViewController", "initWithPhotoUrlStrings:initialPageIndex:");
    send("openMap", "[]", "{lat: 39.9, lon: 116.4, title: '天安门'}");
    EXPECT_TRUE(made.empty()) << "a missing subtitle opens nothing";
    send("openMap", "[]", "{lat: 39.9, lon: 116.4, title: '天安门', subtitle: '北京'}");
    ASSERT_EQ(made.size(), 1u);
    const base::Value& annotation = made[0].second.at(0);
    // Compared in single precision, because 39.9 may be rounded on its way into the annotation.
    EXPECT_FLOAT_EQ(static_cast<float>(annotation["latitude"].asDouble().value_or(0)), 39.9f);
    EXPECT_EQ(annotation["subtitle"].asString(), "北京");
    // Gives the push time to finish before the top screen is read.
    advanceBy(1);
    EXPECT_EQ(navigation->topViewController()->title(), "KNMapViewController");

    send("openPhotos", "[]", "{photoUrls: ['http://p/1.jpg', 'http://p/2.jpg'], index: 1}");
    ASSERT_EQ(made.size(), 2u);
    // The arguments come in the order of the selector's parts: the addresses first, then the
    // starting index.
    EXPECT_EQ(made[1].second.at(0).asArray().size(), 2u);
    EXPECT_EQ(made[1].second.at(1).asInt64(), 1);
}

TEST_F(KNTesCallOutSignedInTest, TalkToTakesTheMemberGivenAsTextOrNumber) {
    const base::Value name("李娜");
    const base::Value head("h");
    struct Case {
        base::Value uid;
        bool withHead;
        // Holds the member id the dialogue should open with; nullopt means that the options must
        // be refused.
        std::optional<std::string> opened;
    };
    // Text, an integer and a floating-point number must all give "7002", with no trailing ".0"
    // from the last. The fourth case has a good id but no head_url, and so no dialogue.
    for (const Case& c :
         {Case{base::Value("7002"), true, "7002"}, Case{base::Value(int64_t{7002}), true, "7002"},
          Case{base::Value(7002.0), true, "7002"}, Case{base::Value(int64_t{7002}), false, std::nullopt}}) {
        SCOPED_TRACE(base::Json::write(c.uid));
        base::Dictionary options{{"user_id", c.uid}, {"user_name", name}};
        if (c.withHead) {
            options.set("head_url", head);
        }
        const auto dialogue = KNTesCallOut::talkToDialogue(options);
        // Stops here on a mismatch, because the lines below dereference the expected id as soon as
        // there is a dialogue.
        ASSERT_EQ(dialogue.has_value(), c.opened.has_value());
        if (dialogue) {
            EXPECT_EQ(dialogue->uid, *c.opened);
            EXPECT_EQ(dialogue->name, "李娜");
        }
    }
}

TEST_F(KNTesCallOutSignedInTest, PageKindCommandsReachOnlyPagesOfTheirKind) {
    // The fixture's page is none of the special kinds, so these commands have nothing to call; the
    // test only needs to get through them unharmed.
    send("enterFullScreen");
    send("updateFeedLoaded");
    send("addArgsToBlackList", "[]", "{isAddToBlackList: 'YES'}");

    auto kinds = KNBaseViewController::make<KNTesCallOutKindsPage>(host.url("/bridge"));
    // Assigned before the wait, since eval and send would otherwise still speak to the old page.
    page = kinds;
    show(kinds);
    kinds->loadFromServerShouldBeCached(false);
    ASSERT_TRUE(runUntil([&] { return eval("document.title") == "桥" && !kinds->webView()->isLoading(); }));
    send("enterFullScreen");
    send("updateFeedLoaded");
    // Three commands leave two entries: YES for the text 'YES', and a single NO from the number
    // and the empty options together.
    send("addArgsToBlackList", "[]", "{isAddToBlackList: 'YES'}");
    send("addArgsToBlackList", "[]", "{isAddToBlackList: 1}");
    send("addArgsToBlackList", "[]", "{}");
    send("addFilterToolbar", "[]",
         "{show: 1, title: '附近', leftItems: ['a', 'b'], rightItems: ['c'], rightSelected: 1}");
    // What is left out gets a default: no title gives "-", no right items count 0. The selection
    // of 3 is passed on as given although there is only one item, which makes "10 30".
    send("addFilterToolbar", "[]", "{show: 2, leftItems: ['a'], leftSelected: 3}");
    EXPECT_EQ(kinds->asked, (std::vector<std::string>{"fullScreen", "hideBar", "blackList YES", "blackList NO",
                                                      "filter 1 附近 21 01", "filter 2 - 10 30"}));
}

} // namespace
