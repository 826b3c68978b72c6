// The settings screen: its sections, the rows that open pages, the follow and update checks, the quiet hours (switch,
// hour picker, done button) as they reach the stand-in, and the cleared amount of the caches.

#include "KNClasses/Floors/Settings/Screens/KNSettingViewController.h"

#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Settings/Screens/KNSettingPages.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "tests/KCCommon/SocketCenter/MemberChatServices.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "core/KCConfig.h"
#include "server/StandInServer.h"
#include "tests/KCCommon/NetworkSettle.h"

#include "platform/base/NotificationCenter.h"
#include "platform/device/AddressBook.h"
#include "platform/device/UrlOpener.h"
#include "platform/net/Reachability.h"
#include "platform/ui/HUD.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

namespace {

constexpr uint64_t kXiaoming = 200000001;

TEST(KNSettingViewControllerUsageTest, TheClearedAmountIsWordedBySize) {
    struct Case {
        uint32_t bytes;
        std::string text;
    };
    // The unit changes at twice 1024, not at 1024: 2047 is still in bytes and 2048 becomes 2K.
    // Megabytes start at 1048576, and fractions are cut, so 1572864, which is 1.5 times that,
    // still reads 1M.
    for (const Case& c :
         {Case{0, "清除本地缓存0Bytes"}, Case{2047, "清除本地缓存2047Bytes"}, Case{2048, "清除本地缓存2K"},
          Case{1048576, "清除本地缓存1M"}, Case{1572864, "清除本地缓存1M"}}) {
        EXPECT_EQ(KNSettingViewController::clearedUsageText(c.bytes), c.text) << c.bytes;
    }
}

class SettingScreenTest : public testsupport::ScreensTest {
protected:
    SettingScreenTest() {
        testsupport::provideChatEngine();
        device::UrlOpener::reset();
        KNSettingViewController::registerClass();
    }
    // The order matters: requests are cancelled and the server stopped first, then the workers are
    // waited for, and only then are the config and the host variables removed, so no worker is
    // still running while they go.
    ~SettingScreenTest() override {
        navigation.reset();
        device::UrlOpener::reset();
        NetvaneEngine::cancelAllRequest();
        server.stop();
        EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        KNSettingManager::setAntiDisturbValue(false);
        KCConfig::setGlobalConfig(nullptr);
        unsetenv("KELVOR_API_HOST");
        unsetenv("KELVOR_FAILOVER_HOST");
        unsetenv("KELVOR_MOBILE_WEB_HOST");
    }
    // This is SetUp() and not the constructor because a fatal assertion returns from its function,
    // which a constructor does not allow. The server has to start first, as its ports go into the
    // variables below.
    void SetUp() override {
        ASSERT_TRUE(server.start());
        // A newer release is out, which the settings' update check marks.
        server.setUpdateOffer(server::UpdateOffer::Newer);
        setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Api))).c_str(), 1);
        setenv("KELVOR_FAILOVER_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Failover))).c_str(),
               1);
        setenv("KELVOR_MOBILE_WEB_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Web))).c_str(),
               1);
        // Made after the host variables are set, so neither the config nor the screen can pick up
        // hosts from before.
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
        const auto session = server.signIn(kXiaoming);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(static_cast<int64_t>(kXiaoming));
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
        // Stored before the screen is made: section 4 starts with one row only while the quiet
        // hours are off.
        KNSettingManager::setAntiDisturbValue(false);
        // The ticket comes back as the sid at the end of the feedback address.
        user->setTicket(std::string("ticket-1"));
        screen = KNBaseViewController::make<KNSettingViewController>();
        navigation = KNNavigationController::create(screen);
        window->setRootViewController(navigation);
        settle();
    }
    // Lets the network finish, then the queued work, then half a second for timed work, and drains
    // the queue again because that half second may have queued more. The layout comes last so that
    // cells and pictures show the final state.
    void settle() {
        EXPECT_TRUE(netvanetest::settleNetwork());
        runUntilIdle();
        advanceBy(0.5);
        runUntilIdle();
        window->layoutIfNeeded();
    }
    // Counts the recorded requests whose method matches exactly, over the whole test: after
    // switching on and then off, the count is 2. Tests check it before they dereference
    // lastRequest(), which is empty when no such call came.
    size_t callsOf(std::string_view method) const {
        size_t count = 0;
        for (const auto& request : server.requests()) {
            count += request.method == method ? 1 : 0;
        }
        return count;
    }

    // Declared before the screen and the navigation controller, so it is destroyed after them.
    server::StandInServer server;
    std::shared_ptr<KNSettingViewController> screen;
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(SettingScreenTest, NineSectionsAndTheQuietHoursRowFollowsItsSwitch) {
    const auto& table = *screen->settingTableView();
    ASSERT_EQ(table.numberOfSections(), 9);
    EXPECT_EQ(table.numberOfRowsInSection(4), 1);
    EXPECT_EQ(table.numberOfRowsInSection(6), 4);
    EXPECT_EQ(screen->settingList()[6][0], "修改密码");
    writePicture(*window, "settings_screen");

    ASSERT_TRUE(screen->antiDisturbSwitch());
    screen->antiDisturbSwitch()->setOn(true);
    // Setting the switch only changes its state here; the handler is called by hand, as a tap
    // would do, and reads the new state.
    screen->setAntiDisturb();
    settle();
    EXPECT_TRUE(KNSettingManager::antiDisturbValue());
    ASSERT_EQ(table.numberOfRowsInSection(4), 2);
    // The cell is asked for its effect and the result is dropped: the hours label is read right
    // after it.
    table.cellForRowAtIndexPath(ui::IndexPath::forRow(1, 4));
    EXPECT_EQ(screen->valueLabel()->text(), "23:00-09:00");
    ASSERT_TRUE(runUntil([&] { return callsOf("push/setUndisturbed") == 1; }));
    // A start time means the quiet hours are on. Switching them off uses the same call with an
    // empty start time, as the last line of this test checks.
    EXPECT_FALSE(server.lastRequest("push/setUndisturbed")->params.value("start_time").empty());

    screen->antiDisturbSwitch()->setOn(false);
    screen->setAntiDisturb();
    settle();
    EXPECT_EQ(table.numberOfRowsInSection(4), 1);
    ASSERT_TRUE(runUntil([&] { return callsOf("push/setUndisturbed") == 2; }));
    EXPECT_EQ(server.lastRequest("push/setUndisturbed")->params.value("start_time"), "");
}

TEST_F(SettingScreenTest, TheFollowAndUpdateChecksMarkTheirRows) {
    // The test does nothing itself: both checks were sent while SetUp() loaded the screen, and
    // exactly one call each shows that loading does not repeat them.
    ASSERT_EQ(callsOf("page/isFans"), 1u);
    EXPECT_EQ(server.lastRequest("page/isFans")->params.value("page_id"),
              std::to_string(KNSettingViewController::kOfficialPageId));
    EXPECT_FALSE(screen->isFan());
    EXPECT_EQ(screen->focusView()->textLabel()->text(), "未关注");
    // The test client has no version: the stand-in offers its newer release.
    ASSERT_EQ(callsOf("phoneclient/getUpdateInfo"), 1u);
    EXPECT_FALSE(screen->newPub()->isHidden());
    EXPECT_NE(screen->updateUrl().find("/download/kelvor"), std::string::npos);
    // An absent tag and an empty one both end as "" and fail here, so the update check must have
    // stored a real one.
    EXPECT_FALSE(KNSettingManager::lastTagForUpdate().asString().value_or("").empty());
    const auto about = screen->cellForRowAtIndexPath(*screen->settingTableView(), ui::IndexPath::forRow(4, 7));
    ASSERT_TRUE(about);
    // The mark for a new release sits in the cell's content view and leaves the accessory place
    // empty.
    EXPECT_EQ(about->accessoryView(), nullptr);
    EXPECT_EQ(screen->newPub()->superview(), about->contentView());
    screen->settingTableView()->setContentOffset({0, 400});
    window->layoutIfNeeded();
    writePicture(*window, "settings_screen_information");
}

TEST_F(SettingScreenTest, InformationRowsOpenTheirPages) {
    auto& table = *screen->settingTableView();
    screen->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(2, 7));
    settle();
    const auto feedback = std::dynamic_pointer_cast<KNFeedBackViewController>(navigation->topViewController());
    ASSERT_TRUE(feedback);
    const std::string url = KNFeedBackViewController::feedbackUrl();
    // rfind with position 0 matches only at the start, so this is a prefix test. The value after
    // "mode=" is left open, which is why the address is checked by its two ends.
    EXPECT_EQ(url.rfind(KCConfig::globalConfig()->helpURL() + "stage=client&device=iphone&mode=", 0), 0u) << url;
    EXPECT_TRUE(url.ends_with("&sid=ticket-1")) << url;
    // The page's request is optional and may be set after the push, so it is waited for before it
    // is dereferenced.
    ASSERT_TRUE(runUntil([&] { return feedback->webView()->request().has_value(); }));
    EXPECT_EQ(feedback->webView()->request()->url, url);
    writePicture(*window, "settings_feedback");
    // Back to the settings first, so that the next look at the top controller can only find a page
    // opened by the next tap.
    navigation->popViewControllerAnimated(false);

    screen->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(4, 7));
    settle();
    const auto about = std::dynamic_pointer_cast<KNAboutKelVorViewController>(navigation->topViewController());
    ASSERT_TRUE(about);
    ASSERT_TRUE(about->updateBtn());
    EXPECT_FALSE(about->updateBtn()->isHidden());
    writePicture(*window, "settings_about");
    about->download();
    // The last opened address is compared, which is the one download() has just handed over.
    EXPECT_EQ(device::UrlOpener::opened().back(), screen->updateUrl());
    navigation->popViewControllerAnimated(false);

    // The review page is the store's web page, which the desktop's browser opens.
    setenv("KELVOR_STORE_HOST", "store.example.test", 1);
    std::vector<std::string> browsed;
    device::UrlOpener::setSystemOpener([&browsed](const std::string& url) { browsed.push_back(url); });
    screen->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(3, 7));
    unsetenv("KELVOR_STORE_HOST");
    // The opener holds a reference to the local vector, so it is taken out before the vector goes
    // out of scope.
    device::UrlOpener::setSystemOpener({});
    EXPECT_EQ(browsed, std::vector<std::string>{"http://store.example.test/app/" +
                                                KCConfig::globalConfig()->appStoreId() + "/review"});
}

TEST(KNAboutKelVorViewControllerTest, NoLinkNoButtonAndTheEditionLine) {
    // A missing link and an empty one must both hide the button.
    for (const std::optional<std::string>& link : {std::optional<std::string>(), std::optional<std::string>("")}) {
        auto about = KNBaseViewController::make<KNAboutKelVorViewController>(link);
        // Asking for the view builds it; the button is looked at only after that.
        about->view();
        EXPECT_TRUE(about->updateBtn()->isHidden());
    }
    EXPECT_EQ(KNAboutKelVorViewController::editionText("5.1", ""), "5.1");
    // Both parts are joined by a space. Without a second part the space goes too, so "5.1" stays
    // "5.1".
    EXPECT_EQ(KNAboutKelVorViewController::editionText("5.1", "1203"), "5.1 1203");
}

TEST_F(SettingScreenTest, TheHourPickerKeepsStartAndEndApartAndDoneStoresThem) {
    auto& picker = *screen->timeSettingPicker();
    struct Case {
        int start, end, component;
        std::string begin, finish;
    };
    // Start 5 while the end is 5 moves the end to 6; the end 5 while the start is 5 moves the start to 4.
    for (const Case& c :
         {Case{5, 4, 0, "05:00", "06:00"}, Case{5, 4, 1, "04:00", "05:00"}, Case{2, 7, 0, "02:00", "08:00"}}) {
        picker.selectRow(c.start, 0, false);
        picker.selectRow(c.end, 1, false);
        // The rows are set first and the handler is called by hand with the column that counts as
        // touched, since that decides which hour moves.
        screen->didSelectRow(picker, c.component == 0 ? c.start : c.end, c.component);
        EXPECT_EQ(screen->antiDisturbBeginHour(), c.begin) << c.start << " " << c.end << " " << c.component;
        EXPECT_EQ(screen->antiDisturbEndHour(), c.finish) << c.start << " " << c.end << " " << c.component;
    }
    screen->choiceDone();
    settle();
    // What is stored are the hours of the last case in the loop, so adding a case at the end
    // changes this expectation.
    EXPECT_EQ(KNSettingManager::antiDisturbTimeValue(), (std::vector<std::string>{"02:00", "08:00"}));
    // One call after three picks: the picker itself sends nothing, and only the done button does.
    ASSERT_TRUE(runUntil([&] { return callsOf("push/setUndisturbed") == 1; }));
}

TEST_F(SettingScreenTest, ClearingTheCachesAlwaysEndsWithTheAmount) {
    screen->removeCaches();
    settle();
    bool amount = false;
    // One matching overlay is enough, and only the beginning of its text is compared, so the
    // amount itself is left open.
    for (const auto& hud : ui::HUD::allHUDsForView(*screen->view())) {
        amount |= hud->labelText().rfind("清除本地缓存", 0) == 0;
    }
    EXPECT_TRUE(amount);
}

TEST_F(SettingScreenTest, ClearingTheCachesFollowsTheFilesAndShowsTheSizeTakenBefore) {
    // Four files of 2 MiB in all; the clearing holds after its second file until the test lets it go on.
    struct Pages final : KSShellPages {
        // Four files make the second report 2/4, a progress of exactly 0.5. The size is five bytes
        // over 2 MiB, and the final text drops the rest and says 2M.
        uint64_t deletableCacheFileCount() override { return 4; }
        uint64_t deletableCacheBytes() override { return 2 * 1048576 + 5; }
        void clearPageAndVoiceCaches(const std::function<void(uint64_t handled)>& handled) override {
            handled(1);
            handled(2);
            // Blocks the thread that clears until the test sets the promise. The test goes on
            // polling meanwhile, which works only because the clearing runs on another thread.
            goOn.get_future().wait();
            handled(3);
            handled(4);
        }
        // A promise gives out its future once, so one Pages object serves a single clearing.
        std::promise<void> goOn;
    };
    const auto pages = std::make_shared<Pages>();
    KSShellPages::install(pages);
    screen->removeCaches();
    const auto overlayAt = [&](double progress) {
        for (const auto& hud : ui::HUD::allHUDsForView(*screen->view()))
            if (hud->labelText() == "正在清除缓存" && hud->progress() == progress)
                return true;
        return false;
    };
    // An expectation and not an assertion: if it fails, the test must still reach set_value(), or
    // the clearing would wait for good.
    EXPECT_TRUE(runUntil([&] { return overlayAt(0.5); }));
    pages->goOn.set_value();
    settle();
    std::vector<std::string> texts;
    for (const auto& hud : ui::HUD::allHUDsForView(*screen->view()))
        texts.push_back(hud->labelText());
    // The whole list is compared, so the progress overlay must be gone and only the amount may be
    // left.
    EXPECT_EQ(texts, (std::vector<std::string>{"清除本地缓存2M"}));
}

TEST_F(SettingScreenTest, TheReadingModePageKeepsTheModeAndTellsTheFeedsOnLeaving) {
    auto user = KCMainUser::sharedInstance();
    // The mode belongs to the shared member object, so the test starts from a known value and puts
    // it back at the end.
    user->setIsFeedTextMode(false);
    int told = 0;
    const auto token = base::NotificationCenter::defaultCenter().addObserver(
        KNReadModelSetViewController::kStyleChanged, [&](const base::Notification&) { ++told; });
    screen->didSelectRowAtIndexPath(*screen->settingTableView(), ui::IndexPath::forRow(1, 0));
    settle();
    const auto page = std::dynamic_pointer_cast<KNReadModelSetViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    auto& table = *page->tableView();
    // Asks the table for the cell on every call, so it sees the check mark as it is after the tap.
    // Row 0 is the text mode, row 1 the other.
    const auto checked = [&](int row) {
        return table.cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0))->accessoryType() ==
               ui::TableViewCellAccessoryType::Checkmark;
    };
    EXPECT_FALSE(checked(0));
    EXPECT_TRUE(checked(1));
    page->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(0, 0));
    EXPECT_TRUE(user->isFeedTextMode());
    EXPECT_TRUE(checked(0));
    EXPECT_FALSE(checked(1));
    writePicture(*window, "settings_reading_mode");
    // Choosing a mode stores it at once but sends no notice yet; that comes with the back button.
    EXPECT_EQ(told, 0);
    // Leaving by the bar's back button tells the feeds even when the mode stayed.
    page->navBar()->backButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    settle();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(navigation->topViewController(), screen);
    user->setIsFeedTextMode(false);
}

TEST_F(SettingScreenTest, AddressBookMatchingNeedsAccessToTheBook) {
    struct Watch : KSShellContacts {
        void registerForAddressBookChanges() override { ++registered; }
        void deregisterForAddressBookChanges() override { ++deregistered; }
        int registered = 0;
        int deregistered = 0;
    };
    const auto watch = std::make_shared<Watch>();
    KSShellContacts::install(watch);
    using Access = device::AddressBookAuthorization;
    struct Case {
        Access access;
        bool stored;
        int registered;
    };
    // The order of the cases matters, as the counter is never reset: the refused case must leave
    // it at 0, and the undecided one then brings it to 1. Swapped, the refused case would see 1.
    for (const Case& c : {Case{Access::Denied, false, 0}, Case{Access::NotDetermined, true, 1}}) {
        device::AddressBook::setAuthorizationStatus(c.access);
        screen->cellForRowAtIndexPath(*screen->settingTableView(), ui::IndexPath::forRow(0, 5));
        const auto toggle = std::dynamic_pointer_cast<ui::Switch>(
            screen->cellForRowAtIndexPath(*screen->settingTableView(), ui::IndexPath::forRow(0, 5))->accessoryView());
        ASSERT_TRUE(toggle);
        // Stored value and switch both go back to off before each round, so a true afterwards can
        // only come from the handler.
        KNSettingManager::setWatchAddressBookValue(false);
        toggle->setOn(false);
        toggle->setOn(true);
        screen->setWatchAddressBook();
        // When access is denied the handler turns the switch back off, so it never shows a setting
        // that was not stored.
        EXPECT_EQ(toggle->isOn(), c.stored) << static_cast<int>(c.access);
        EXPECT_EQ(KNSettingManager::watchAddressBookValue(), c.stored) << static_cast<int>(c.access);
        EXPECT_EQ(watch->registered, c.registered) << static_cast<int>(c.access);
    }
    // The hooks and the access status are shared by the process; the counting hooks and the last
    // status would otherwise reach later tests.
    KSShellContacts::install(nullptr);
    device::AddressBook::setAuthorizationStatus(Access::NotDetermined);
}

} // namespace
