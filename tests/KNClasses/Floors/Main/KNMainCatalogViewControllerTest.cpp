// The main menu: count badges kept in step with the posts, selection following the content, footer popups,
// the cover from the store, the visitor's menu, and the action-log codes of chosen rows.

#include "tests/KNClasses/Floors/Main/MainFixture.h"

#include "KNClasses/Floors/Main/KNMainCatalogViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"

#include "KCCommon/KCUserInfo.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KLBaseLibs/KVKeyChain.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"
#include "server/StandInServer.h"

#include "platform/base/Date.h"
#include "platform/base/Keychain.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Screen.h"
#include "platform/net/Reachability.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace maintest {
namespace {

// Runs the main menu screen inside a navigation controller and checks how it answers posts, chosen
// rows, taps and stored data. Notifications change the stored counts, the badges and the selected
// row; a chosen row goes out through the menu, which also writes the action log. Signing in must
// come before the menu is built, because a visitor gets other buttons. Later fixtures put the menu
// into a launched app or point it at a local server, to cover opening screens and fetching the
// profile.
class VoiceKinds : public RecordingKinds {
public:
    void stopAllVoices() override { log.push_back("stopVoices"); }
};

class KNMainCatalogTest : public MainTest {
protected:
    // The voices member has its initialiser, so it exists before this body runs although it is
    // declared further down. The action log is a shared object; emptying it lets the tests expect
    // exact counts.
    KNMainCatalogTest() {
        KNMainScreenKinds::install(voices);
        KNActionLogManager::sharedInstance()->setActionLogDic({});
    }

    // Laying out and running until idle lets the work started by the menu's loading finish, so the
    // tests begin from a settled screen.
    std::shared_ptr<KNMainCatalogViewController> showMenu() {
        auto menu =
            KNBaseViewController::make<KNMainCatalogViewController>(KNCatalogDataSource::mainCatalogDataSource());
        navigation = KNCatalogNavViewController::create(menu);
        window->addSubview(navigation->view());
        navigation->view()->layoutIfNeeded();
        runUntilIdle();
        return menu;
    }
    // The row travels as the notification's object, an index path in section 0, and the count in
    // its info. With no third argument the info is null, which a clear post treats differently
    // from an empty dictionary.
    static void postTip(std::string_view name, int row, base::Value info = base::Value()) {
        base::NotificationCenter::defaultCenter().post(base::Notification(
            std::string(name), std::make_shared<ui::IndexPath>(ui::IndexPath::forRow(row, 0)), std::move(info)));
    }
    static base::Value tipNum(int64_t n) { return base::Value(base::Dictionary{{"tipNum", base::Value(n)}}); }
    std::shared_ptr<KNCatalogCell> cell(const std::shared_ptr<KNMainCatalogViewController>& menu, int row) {
        return std::dynamic_pointer_cast<KNCatalogCell>(
            menu->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
    }

    std::shared_ptr<VoiceKinds> voices = std::make_shared<VoiceKinds>();
    std::shared_ptr<KNCatalogNavViewController> navigation;
};

TEST_F(KNMainCatalogTest, TipPostsAddSetOrClearTheStoredCounts) {
    signIn();
    const auto menu = showMenu();
    struct Step {
        std::string_view name;
        int row;
        base::Value info;
        int64_t stored;
    };
    const std::string_view tip = kMainCatalogTipNumNotification;
    const std::string_view clear = kMainCatalogClearTipNumNotification;
    // The steps build on one another, so their order matters. On row 6, 2 and 2 add up to 4, a
    // clear with an empty dictionary takes off one and leaves 3, and a clear of 7 stops at 0
    // instead of going negative. A count that is not a number adds 1. Row 100 is set and not added
    // to, so a second 2 leaves it at 2, while row 300 adds up to 4.
    const Step steps[] = {
        {tip, 6, tipNum(2), 2},
        {tip, 6, tipNum(2), 4},
        {clear, 6, base::Value(base::Dictionary{}), 3},
        {clear, 6, tipNum(7), 0},
        {tip, 6, base::Value(base::Dictionary{{"tipNum", base::Value("x")}}), 1},
        {clear, 6, base::Value(), 0},
        {tip, 100, tipNum(2), 2},
        {tip, 100, tipNum(2), 2},
        {tip, 300, tipNum(2), 2},
        {tip, 300, tipNum(2), 4},
        {tip, 3, tipNum(5), 5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.name << " row " << step.row);
        // The handler has run by the time the post returns, so the stored count can be read
        // straight away.
        postTip(step.name, step.row, step.info);
        EXPECT_EQ(KNCatalogViewController::storedTipNum(step.row), step.stored);
    }
    // Rows without counts of their own are ignored.
    postTip(tip, 0, tipNum(3));
    postTip(tip, 2, tipNum(3));
    EXPECT_EQ(KNCatalogViewController::storedTipNum(0), 0);
    EXPECT_EQ(KNCatalogViewController::storedTipNum(2), 0);
}

TEST_F(KNMainCatalogTest, ACountArrivingWhileShownWidensTheBadgeInLargerSteps) {
    signIn();
    const auto menu = showMenu();
    const auto apps = cell(menu, 6);
    ASSERT_NE(apps, nullptr);
    EXPECT_TRUE(apps->lblTip()->isHidden());
    // The cell is already on the screen, so the post itself has to update it. The badge is 45.2
    // wide here, against 44 for a two-digit count found in the store, and it keeps its centre:
    // 217.4 + 22.6 = 240.
    postTip(kMainCatalogTipNumNotification, 6, tipNum(12));
    EXPECT_FALSE(apps->lblTip()->isHidden());
    EXPECT_EQ(apps->lblTip()->text(), "12");
    EXPECT_DOUBLE_EQ(apps->lblTip()->frame().width(), 45.2);
    EXPECT_DOUBLE_EQ(apps->lblTip()->frame().x(), 217.4);
    // A clear without info drops the whole count of 12 and not just one, so both parts of the
    // badge disappear.
    postTip(kMainCatalogClearTipNumNotification, 6);
    EXPECT_TRUE(apps->lblTip()->isHidden());
    EXPECT_TRUE(apps->imageViewTip()->isHidden());
}

TEST_F(KNMainCatalogTest, TheSelectionFollowsTheContentsRoute) {
    signIn();
    const auto menu = showMenu();
    const auto& table = menu->tableView();
    EXPECT_EQ(table->indexPathForSelectedRow(), ui::IndexPath::forRow(0, 0));
    // These routes must leave the selection on row 0 and not clear it.
    for (const char* route : {"notify", "friendPhoto", "unknown"}) {
        base::NotificationCenter::defaultCenter().post(
            base::Notification(std::string(kSetSelCellNotification), std::make_shared<std::string>(route)));
        EXPECT_EQ(table->indexPathForSelectedRow(), ui::IndexPath::forRow(0, 0)) << route;
    }
    // The route is the notification's object, a shared string. The change to row 5 shows that the
    // posts above did reach the menu and were passed over.
    base::NotificationCenter::defaultCenter().post(
        base::Notification(std::string(kSetSelCellNotification), std::make_shared<std::string>("hotshare")));
    EXPECT_EQ(table->indexPathForSelectedRow(), ui::IndexPath::forRow(5, 0));
}

TEST_F(KNMainCatalogTest, ChosenRowsStopVoicesExceptTheFeedAndAreLogged) {
    signIn();
    const auto menu = showMenu();
    // Row 0 is the feed, so the voices may go on.
    menu->didSelectRowAtIndexPath(*menu->tableView(), ui::IndexPath::forRow(0, 0));
    EXPECT_TRUE(voices->log.empty());
    // A choice switches the menu's touches off until the enabling post arrives, so a second tap
    // can't choose another row while the content changes.
    EXPECT_FALSE(menu->view()->isUserInteractionEnabled());
    base::NotificationCenter::defaultCenter().post(base::Notification(std::string(kLeftNavCellEnableNotification)));
    EXPECT_TRUE(menu->view()->isUserInteractionEnabled());
    menu->didSelectRowAtIndexPath(*menu->tableView(), ui::IndexPath::forRow(5, 0));
    EXPECT_EQ(voices->log, std::vector<std::string>{"stopVoices"});
    const base::Dictionary counts = KNActionLogManager::sharedInstance()->actionLogDic();
    // The two choices are logged under separate codes, once for each. The exact 1 relies on the
    // fixture having emptied the log.
    EXPECT_EQ(counts.find("10117").asInt64(), 1);
    EXPECT_EQ(counts.find("10364").asInt64(), 1);
}

TEST_F(KNMainCatalogTest, FooterPopupsOpenOverTheShieldAndCloseFromIt) {
    signIn();
    const auto menu = showMenu();
    // A member gets the footer buttons and no back button; for a visitor it is the other way
    // round.
    EXPECT_FALSE(menu->modalButton()->isHidden());
    EXPECT_EQ(menu->backButton(), nullptr);
    menu->modalButtonPressed();
    EXPECT_FALSE(menu->styleSelectView()->isHidden());
    EXPECT_EQ(menu->touchView()->touchViewMaskType(), KNCatalogTouchView::kMaskStylePopup);
    writePicture(*window, "main_menu_style_popup");
    // Opening the settings popup closes the style popup, so the two are not open together. The
    // shield's mask type changes along with it.
    menu->settingButtonPressed();
    EXPECT_TRUE(menu->styleSelectView()->isHidden());
    EXPECT_FALSE(menu->miniSetView()->isHidden());
    EXPECT_EQ(menu->touchView()->touchViewMaskType(), KNCatalogTouchView::kMaskSettingsPopup);
    // A tap far from the popup's band closes it.
    input().tap({30, 100});
    EXPECT_TRUE(menu->miniSetView()->isHidden());
    EXPECT_TRUE(menu->touchView()->isHidden());
}

// The luminance (0..1) of a picture's pixel at a point of the window.
double luminanceAt(const gfx::Image& picture, gfx::Point point) {
    // Points become pixels through the picture's scale: at scale 2 the point (10, 20) is read at
    // pixel (20, 40). The point must lie inside the picture.
    const double scale = picture.scale();
    const uint32_t pixel = picture.bitmap()->pixel(int(point.x * scale), int(point.y * scale));
    const auto channel = [&](int shift) { return ((pixel >> shift) & 0xff) / 255.0; };
    // Red is in bits 16 to 23, green in 8 to 15 and blue in the lowest 8. The weights add up to 1,
    // so white gives 1 and pure green 0.7152.
    return 0.2126 * channel(16) + 0.7152 * channel(8) + 0.0722 * channel(0);
}

TEST_F(KNMainCatalogTest, AMembersNameReadsWithoutACoverAndTheFooterButtonsShowWhole) {
    signIn();
    const auto menu = showMenu();
    const auto& strip = menu->headDetailView();
    strip->setUserName("王小明");
    // Enough app rows to run past the table's bottom, over the footer's place.
    base::Array list;
    for (int i = 0; i < 6; ++i) {
        list.push_back(
            base::Value(base::Dictionary{{"name", base::Value("app" + std::to_string(i))}, {"type", base::Value(2)}}));
    }
    menu->catalogDataSource()->updateExtensionSections(
        base::Value(base::Dictionary{
            {"multi_list", base::Value(base::Array{base::Value(base::Dictionary{{"list_name", base::Value("精品推荐")},
                                                                                {"list_type", base::Value(2)},
                                                                                {"list", base::Value(list)}})})}}),
        [](const std::string&) { return false; });
    // The data source was changed directly, without the table knowing, so the rows are reloaded
    // and laid out before the snapshot.
    menu->tableView()->reloadData();
    menu->view()->layoutIfNeeded();
    const gfx::ImagePtr picture = ui::Snapshot::view(*window);
    // The pictures are dereferenced below, so a failed snapshot has to end the test here.
    ASSERT_TRUE(picture);
    writePicture(*window, "main_member_menu");

    // White name on the strip: the ground beside the name (no cover picture behind it) is dark, in both skins.
    const auto& name = strip->userNameLabel();
    EXPECT_EQ(name->textColor(), gfx::Color::whiteColor());
    // Converting to a null view gives window coordinates, which match the snapshot of the window.
    // The rectangle is measured once and used for both skins.
    const gfx::Rect nameOnScreen = name->convertRectTo(name->bounds(), nullptr);
    const auto expectDarkBesideTheName = [&](const gfx::Image& shot) {
        // Two samples, 20 and 120 points to the right of the name, stay clear of its letters and
        // read the ground alone. Below 0.35, white text stands out.
        for (const double x : {nameOnScreen.maxX() + 20, nameOnScreen.maxX() + 120}) {
            EXPECT_LT(luminanceAt(shot, {x, nameOnScreen.midY()}), 0.35) << "at x " << x;
        }
    };
    expectDarkBesideTheName(*picture);
    changeSkin(KCResManager::kSkinTypeNight);
    menu->view()->layoutIfNeeded();
    const gfx::ImagePtr night = ui::Snapshot::view(*window);
    ASSERT_TRUE(night);
    expectDarkBesideTheName(*night);
    writePicture(*window, "main_member_menu_night");
    // The light skin must be back before the footer picture is loaded below, because it is
    // compared with the first snapshot, which was taken in the light skin.
    changeSkin(KCResManager::kSkinTypeLight);

    // Each footer button shows its picture, whole, on the screen, and no row covers the footer.
    const gfx::Size screen = gfx::Screen::size();
    const gfx::Rect footer = menu->footerView()->convertRectTo(menu->footerView()->bounds(), nullptr);
    const auto footerPicture = KCResManager::sharedInstance()->imageForKey("main_p_bottom_bg");
    ASSERT_TRUE(footerPicture);
    const double footerLuminance = luminanceAt(*footerPicture, {footerPicture->size().width / 2, 20});
    // The sample is taken near the top of the footer and off its centre. If a table row lay over
    // the footer, the colour there would differ from the picture's own by more than 0.02.
    EXPECT_NEAR(luminanceAt(*picture, {footer.midX() + 30, footer.minY() + 8}), footerLuminance, 0.02);
    for (const auto& button : {menu->metrixButton(), menu->modalButton(), menu->settingButton()}) {
        EXPECT_TRUE(button->currentBackgroundImage());
        const gfx::Rect onScreen = button->convertRectTo(button->bounds(), nullptr);
        // The button must end above the screen's bottom edge and, in the next check, within the
        // footer that holds it.
        EXPECT_LE(onScreen.maxY(), screen.height);
        EXPECT_LE(button->frame().maxY(), menu->footerView()->bounds().height());
    }
}

TEST_F(KNMainCatalogTest, TheCoverComesFromTheStoreWithinADay) {
    signIn();
    // The timestamp is now, so the stored cover still counts as fresh. The timestamp, the cover
    // and the school are saved before showMenu because the menu reads them while it loads.
    KCDataPersistenceAssistant::saveCoverLastUpdateTimestamp(base::Value(base::Date::now().timeIntervalSince1970()));
    KCDataPersistenceAssistant::saveCoverInfo(base::Value(base::Dictionary{
        {"photo_id", base::Value(0)}, {"img_xlarge", base::Value("")}, {"img_large", base::Value("http://x/c.jpg")}}));
    KCDataPersistenceAssistant::saveSchoolName(base::Value("北京大学"));
    const auto menu = showMenu();
    const auto& cover = menu->userCoverView()->uiCover();
    EXPECT_TRUE(cover->isFullSize());
    EXPECT_EQ(cover->coverstate(), 1);
    EXPECT_EQ(menu->headDetailView()->schoolName(), "北京大学");

    // The cover view takes its picture's height, at most 246.
    for (const auto& [shown, height] : {std::pair{300.0, 246.0}, std::pair{180.0, 180.0}}) {
        gfx::Rect frame = cover->imageView()->frame();
        frame.size.height = shown;
        cover->imageView()->setFrame(frame);
        menu->coverImageDidFinishLoad();
        EXPECT_EQ(menu->userCoverView()->frame().height(), height);
        EXPECT_EQ(menu->tableView()->stretchableMaskView()->frame().height(), height);
    }
}

TEST_F(KNMainCatalogTest, AVisitorGetsTheBackButtonAndASignInOfferFromTheHeader) {
    // There is no signIn before this, and that alone makes it the visitor's menu.
    const auto menu = showMenu();
    for (const auto& button : {menu->metrixButton(), menu->modalButton(), menu->settingButton()}) {
        EXPECT_TRUE(button->isHidden());
    }
    ASSERT_NE(menu->backButton(), nullptr);
    int offers = 0;
    auto token = base::NotificationCenter::defaultCenter().addObserver(kNotificationShowActionLogin,
                                                                       [&](const base::Notification&) { ++offers; });
    // For a visitor the tap on the header ends in the sign-in offer. No screen opens, so the
    // touches must stay on, and nothing is logged.
    menu->headViewDidTapAction();
    EXPECT_EQ(offers, 1);
    EXPECT_TRUE(menu->view()->isUserInteractionEnabled());
    EXPECT_TRUE(KNActionLogManager::sharedInstance()->actionLogDic().empty());
}

class KNMainCatalogLaunchedTest : public LaunchedTest {};

TEST_F(KNMainCatalogLaunchedTest, TheContainersMenuOpensSectionsAndTheOwnHome) {
    signIn();
    // A local class of its own lets the cast below tell this screen from other sections.
    class Home : public Section {};
    KNControllerFactory::registerControllerWithURL("userhome", KNControllerClass::of<Home>("Home"));
    // Starting at hotshare makes sure that the own home is not the content already.
    const auto container = openMain({"kelvor://internal.nav/hotshare"});
    container->bringMainCatlogViewToFront();
    const auto menu = std::dynamic_pointer_cast<KNMainCatalogViewController>(
        container->catalogNavViewController()->topViewController());
    ASSERT_NE(menu, nullptr);
    menu->view()->layoutIfNeeded();
    menu->headViewDidTapAction();
    // The slide has to end before the content, the touches and the selection are checked, since
    // the menu is switched off while it runs.
    advanceBy(1);
    EXPECT_EQ(container->controllerInitInfo().classURL(), "userhome");
    EXPECT_NE(std::dynamic_pointer_cast<Home>(container->activeContentViewController()->topViewController()), nullptr);
    EXPECT_EQ(KNActionLogManager::sharedInstance()->actionLogDic().find("10116").asInt64(), 1);
    // The slide's end gives the menu its touches back.
    EXPECT_TRUE(menu->view()->isUserInteractionEnabled());
    // The own home has no row: the chosen row is let go and none is marked.
    EXPECT_EQ(menu->tableView()->indexPathForSelectedRow(), std::nullopt);
}

} // namespace
} // namespace maintest

namespace maintest {
namespace {

// The menu against the stand-in server: a member signed in there, the configuration pointed at it.
class KNMainCatalogServerTest : public MainTest {
protected:
    static constexpr uint64_t kMember = 200000001;

    // The order matters. The server must be running before its port can be read, and the host
    // variable is set before the configuration is made, so that the menu's requests go to this
    // server. The keys come from the server's own sign-in and are copied to the shared user, so
    // the requests go out as kMember. The keychain lies in the test's own directory and leaves the
    // real one alone. If the server fails to start, the assertion ends the setup and the test body
    // is not run, though TearDown still is.
    void SetUp() override {
        MainTest::SetUp();
        KVKeyChain::setKeychain(std::make_shared<base::Keychain>(dir.path() / "Keychain"));
        ASSERT_TRUE(server.start());
        setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Api))).c_str(), 1);
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        const auto session = server.signIn(kMember);
        const auto user = KCMainUser::sharedInstance();
        user->setUserId(static_cast<int64_t>(kMember));
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
    }
    // Requests are cancelled and the server stopped first, and then the workers are waited for.
    // The configuration and the keychain are dropped after that, so no worker can still be using
    // them. The base fixture goes last, since it was set up first.
    void TearDown() override {
        NetvaneEngine::cancelAllRequest();
        server.stop();
        EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        KCConfig::setGlobalConfig(nullptr);
        KVKeyChain::setKeychain(nullptr);
        unsetenv("KELVOR_API_HOST");
        MainTest::TearDown();
    }

    server::StandInServer server;
};

TEST_F(KNMainCatalogServerTest, TheSchoolComesFromTheProfileAndIsStored) {
    auto menu = KNBaseViewController::make<KNMainCatalogViewController>(KNCatalogDataSource::mainCatalogDataSource());
    window->addSubview(KNCatalogNavViewController::create(menu)->view());
    // The profile arrives from a worker later on, so the test runs the loop until the school is
    // there and does not read it at once.
    ASSERT_TRUE(runUntil([&] { return !menu->headDetailView()->schoolName().empty(); }));
    EXPECT_EQ(menu->headDetailView()->schoolName(), "北京大学");
    // The name must also reach the store, from which a later menu can show it without asking
    // again.
    EXPECT_EQ(KCDataPersistenceAssistant::getSchoolName().asString(), std::optional<std::string_view>("北京大学"));
}

} // namespace
} // namespace maintest

namespace maintest {
namespace {

TEST_F(KNMainCatalogServerTest, AfterANewMembersProfileTheHeadIsFetchedOnce) {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    // The flag says that a new member has just filled in the profile. It and the blank user info
    // are set before the menu is made, so a head address found later can only have been fetched.
    defaults.setObject(base::Value("1"), KNMainCatalogViewController::kNewUserFromFillInfoKey);
    KCMainUser::sharedInstance()->setUserInfo(std::make_shared<KCUserInfo>());
    auto menu = KNBaseViewController::make<KNMainCatalogViewController>(KNCatalogDataSource::mainCatalogDataSource());
    const auto navigation = KNCatalogNavViewController::create(menu);
    // The window isn't driving the appearance here, so the test calls it in the order a container
    // would: begin, add the view, end. The menu acts on the flag during these calls.
    navigation->beginAppearanceTransition(true, false);
    window->addSubview(navigation->view());
    navigation->endAppearanceTransition();
    // The flag is already "0" before the answer has come, so showing the menu again would not
    // start a second fetch.
    EXPECT_EQ(defaults.stringForKey(KNMainCatalogViewController::kNewUserFromFillInfoKey), "0");
    const auto& info = KCMainUser::sharedInstance()->userInfo();
    ASSERT_TRUE(runUntil([&] { return info->headURL().has_value(); }));
    EXPECT_FALSE(info->headURL()->empty());
}

} // namespace
} // namespace maintest
