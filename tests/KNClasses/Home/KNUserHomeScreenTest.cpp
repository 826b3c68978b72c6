// The older home over its hybrid page, against the stand-in: the profile summary of its own mask, the menu's
// second item as the first page, the bar and more sheet of another member and of the own page, relations that
// change only when the server says so, the page addresses it refuses, the head photo's touch, and the own
// page's photo and check-in entries through the picker and the place list.

#include "tests/KNClasses/Floors/ImageEditing/PickerDriver.h"
#include "tests/KNClasses/Home/HomeScreenFixture.h"

#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/PhotosShared/KNHeadPhotoViewing.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Shell/KCServerKVManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Home/UserHome/KNUserHomeParts.h"
#include "KNClasses/Home/UserHome/KNUserHomeViewController.h"
#include "KNClasses/Places/KNPlacePicker.h"
#include "KNClasses/Publishing/PublishingRoutes.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "server/api/HomeApi.h"
#include "server/api/PlaceApi.h"

#include "platform/device/ImagePicker.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageEncoder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The photos' head viewer as the homes reach it: what it was asked to show.
class HomeHeadViewing final : public KNHeadPhotoViewing {
public:
    // The viewer is stored and returned in one step, so a test can compare the screen on show with
    // this very object.
    std::shared_ptr<ui::ViewController> headViewerForUser(int64_t userId, gfx::ImagePtr defaultImage) override {
        users.push_back(userId);
        shown = std::move(defaultImage);
        return viewer = KNBaseViewController::make<KNBaseViewController>();
    }
    // A missing address is noted as an empty string, so each call leaves exactly one entry in
    // urls.
    std::shared_ptr<ui::ViewController> headViewerForURL(const std::optional<std::string>& url,
                                                         gfx::ImagePtr defaultImage) override {
        urls.push_back(url.value_or(""));
        shown = std::move(defaultImage);
        return viewer = KNBaseViewController::make<KNBaseViewController>();
    }
    std::vector<int64_t> users;
    std::vector<std::string> urls;
    // Both calls overwrite this, so it holds the picture of the latest call only.
    gfx::ImagePtr shown;
    std::shared_ptr<ui::ViewController> viewer;
};

using hometest::kLina;
using hometest::kXiaoming;
using Older = KNUserHomeViewController;

// The web host, picker, location cache and relation answer are shared by the whole process. The
// fixture notes the hosts before SetUp changes them and puts everything back in its destructor,
// which runs even when a test stops at a failed ASSERT.
class KNUserHomeScreenTest : public hometest::HomeScreenTest {
protected:
    KNUserHomeScreenTest() {
        savedDefaultHost_ = TesselSettings::shareInstance().defaultHost();
        savedHosts_ = TesselSettings::shareInstance().hostArray();
    }
    ~KNUserHomeScreenTest() override {
        device::ImagePicker::reset();
        KCLBSCacheManager::destory();
        // 1 is the answer that grants a relation change; a test that stopped while it was 0 would
        // make later ones see refusals.
        server::HomeApi::setRelationResult(1);
        TesselSettings::shareInstance().setDefaultHost(savedDefaultHost_);
        TesselSettings::shareInstance().setHostArray(savedHosts_);
    }
    void SetUp() override {
        HomeScreenTest::SetUp();
        const std::string web = "127.0.0.1:" + std::to_string(server.port(server::Endpoint::Web));
        // The pages are loaded from the local server's web endpoint: its address is added to the
        // known hosts and then made the default one.
        TesselSettings::shareInstance().addTestingHost(web);
        TesselSettings::shareInstance().setDefaultHost(web);
        // The publishing module's part: the publisher under its route.
        KNPublisherViewController::registerClass();
        // The route is tied to a class name rather than to a type, which is why the class itself
        // is registered first.
        KNControllerFactory::registerControllerWithURL(PublishingRoutes::kPublisher.path(),
                                                       KNPublisherViewController::kClassName);
    }
    // Without a uid this opens the member's own page, with an empty name. The page becomes the
    // root of the window before anything is awaited, and the requests are answered both before and
    // after the web page loads. The result of the wait is not checked here, so a page that never
    // loads shows up in the caller's expectations.
    std::shared_ptr<Older> showOlder(std::optional<int64_t> uid) {
        auto page = KNBaseViewController::make<Older>();
        page->initWithUserId(uid, uid ? "李娜" : "");
        root = ui::NavigationController::create(page);
        root->setNavigationBarHidden(true, false);
        KSAppDelegate::sharedInstance()->window()->setRootViewController(root);
        answered();
        runUntil(
            [&page] { return page->webView()->pageText().find("暂无") != std::string::npos || !page->isLoading(); });
        answered();
        return page;
    }
    // The titles keep the order of the sheet, so comparing them checks the order of the entries as
    // well.
    static std::vector<std::string> titles(const Older& page) {
        std::vector<std::string> out;
        for (const auto& [title, action] : page.moreList()) {
            out.push_back(title);
        }
        return out;
    }

    static std::vector<KSModalViewStack::ViewControllerPtr> modalScreens() {
        return KSAppDelegate::sharedInstance()->modalStack()->viewControllers();
    }
    // The screen on top of the modal stack, out of the navigation it is shown in.
    template <class T> static std::shared_ptr<T> modalTop() {
        const auto screens = modalScreens();
        if (screens.empty()) {
            return nullptr;
        }
        // Screens may be shown bare or inside a navigation; with a navigation it is its top screen
        // that is cast to T. An empty stack or a screen of another type gives null, which lets a
        // caller poll this until the screen it wants has come.
        if (const auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(screens.back())) {
            return std::dynamic_pointer_cast<T>(navigation->topViewController());
        }
        return std::dynamic_pointer_cast<T>(screens.back());
    }
    static gfx::ImagePtr picture(int width, int height) {
        auto context = gfx::Context::createBitmap(width, height, true, gfx::Context::Origin::TopLeft);
        context->setFillColor(gfx::Color(0.8, 0.4, 0.2, 1));
        context->fillRect({0, 0, double(width), double(height)});
        return context->image();
    }

private:
    std::optional<std::string> savedDefaultHost_;
    std::vector<std::string> savedHosts_;
};

TEST_F(KNUserHomeScreenTest, AnotherMembersPageShowsTheMenusSecondItemUnderItsHeader) {
    const auto page = showOlder(kLina);
    EXPECT_EQ(sent("profile/getInfo", "type"), "24640");
    EXPECT_EQ(sent("profile/getInfo", "uid"), std::to_string(kLina));
    EXPECT_EQ(page->extendItemsCode(), 60003);
    EXPECT_NE(page->urlString().find("/profile/200000002/feed"), std::string::npos);
    EXPECT_NE(page->webView()->pageText().find("论文终于交了"), std::string::npos);
    EXPECT_EQ(page->nameLabel()->text(), "李娜");
    // Chat and more on the bar; the friend's entries in the sheet.
    EXPECT_EQ(page->navBar()->extendButtons().size(), 2u);
    EXPECT_EQ(titles(*page), (std::vector<std::string>{"加为特别关注", "解除好友关系"}));
    writePicture(*KSAppDelegate::sharedInstance()->window(), "older_home_friend");

    // The web page sits under the cover; scrolling it collapses the header to its last 96 points.
    EXPECT_EQ(page->webView()->frame().y(), Older::kCoverHeight);
    // The content is made taller than the view so that there is room to scroll, however short the
    // loaded page is.
    page->webScrollView()->setContentSize(gfx::Size(320, 2000));
    page->webScrollView()->setContentOffset(gfx::Point(0, 6));
    // The collapse takes time, so the clock moves on by half a second before the offset of the
    // outer scroll view is read. An offset of 6 in the web page is enough to start it; pulling to
    // -3 then lets the outer view scroll again.
    advanceBy(0.5);
    runUntilIdle();
    EXPECT_EQ(page->backScrollView()->contentOffset().y, page->lockOffset());
    page->webScrollView()->setContentOffset(gfx::Point(0, -3));
    EXPECT_TRUE(page->backScrollView()->isScrollEnabled());

    // A page address of the page's own scripts is refused; others go on.
    net::UrlRequest scripted;
    scripted.url = "scrool=top";
    // False tells the web view not to load the address; the page's script uses it as a message,
    // not as a place to go.
    EXPECT_FALSE(page->shouldStartLoadWithRequest(*page->webView(), scripted, web::NavigationType::Other));
}

TEST_F(KNUserHomeScreenTest, RelationsChangeTheMenuOnlyWhenTheServerSaysSo) {
    const auto page = showOlder(kLina);
    server::HomeApi::setRelationResult(0);
    page->run(Older::Action::RemoveFriend);
    answered();
    // The one call proves that the request did go out, so the unchanged menu below comes from the
    // server's answer of 0 and not from a request that was never made.
    EXPECT_EQ(callsOf("friends/removeFriend"), 1u);
    EXPECT_EQ(titles(*page), (std::vector<std::string>{"加为特别关注", "解除好友关系"}));
    server::HomeApi::setRelationResult(1);
    struct Step {
        Older::Action action;
        const char* method;
        std::vector<std::string> after;
    };
    // The order matters, as each step starts from the menu the one before it left: the friend
    // becomes a special one, then a plain friend again, then no friend at all, which leaves a
    // single entry. The title after RemoveSpecial is worded differently from the one the page
    // opened with.
    const Step steps[] = {
        {Older::Action::AddSpecial, "friends/addFocusFriend", {"取消特别关注", "解除好友关系"}},
        {Older::Action::RemoveSpecial, "friends/delFocusFriend", {"加为特别好友", "解除好友关系"}},
        {Older::Action::RemoveFriend, "friends/removeFriend", {"加为好友"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.method);
        page->run(step.action);
        answered();
        EXPECT_EQ(sent(step.method, "uid"), std::to_string(kLina));
        EXPECT_EQ(titles(*page), step.after);
    }
}

TEST_F(KNUserHomeScreenTest, TheOwnPageOffersPublishingByItsChosenPage) {
    // No uid is given, so the page has to find the logged-in member by itself.
    const auto page = showOlder(std::nullopt);
    EXPECT_EQ(page->userId(), kXiaoming);
    EXPECT_EQ(page->extendItemsCode(), 60002);
    EXPECT_EQ(titles(*page), (std::vector<std::string>{"发状态", "传照片", "报到", "写日志"}));
    EXPECT_EQ(page->navBar()->extendButtons().size(), 1u);
    const int32_t statuses = page->extendItemIndexForID(205);
    // An ID missing from the menu would give a negative index, and the cast to unsigned below
    // would turn that into a huge one, so the test stops here first.
    ASSERT_GE(statuses, 0);
    page->navigationExtendViewControllerDidSelectIndex(*page->extendViewController(), static_cast<uint32_t>(statuses));
    answered();
    EXPECT_NE(page->urlString().find("/profile/200000001/statuses"), std::string::npos);
    // On the statuses page the entry for posting a status leaves the sheet, and the bar goes from
    // one button to two.
    EXPECT_EQ(titles(*page), (std::vector<std::string>{"传照片", "报到", "写日志"}));
    EXPECT_EQ(page->navBar()->extendButtons().size(), 2u);
    writePicture(*KSAppDelegate::sharedInstance()->window(), "older_home_own");
}

TEST_F(KNUserHomeScreenTest, TheOwnHeadOffersItsSheetAndAPickedPictureGoesUpAtOnce) {
    const auto page = showOlder(std::nullopt);
    tap(*page->headView());
    settle();
    ASSERT_NE(page->headSheet(), nullptr);
    std::string shown;
    // The texts of all windows are joined, so the check does not depend on which window the sheet
    // is shown in.
    for (const auto& window : app().windows()) {
        shown += textsOf(window);
    }
    EXPECT_NE(shown.find("修改头像"), std::string::npos);
    EXPECT_NE(shown.find("相册选择"), std::string::npos);

    auto context = gfx::Context::createBitmap(200, 200, true, gfx::Context::Origin::TopLeft);
    context->setFillColor(gfx::Color(0.8, 0.4, 0.2, 1));
    context->fillRect({0, 0, 200, 200});
    const gfx::ImagePtr picked = context->image();
    // The picker's callback is called directly, with an empty value for its details, so no picker
    // has to be opened. The head shows the same image object as soon as the call returns, before
    // the server has answered; the upload is awaited afterwards.
    page->pickPhotoFinished(picked, base::Value());
    EXPECT_EQ(page->headView()->image(), picked);
    EXPECT_TRUE(runUntil([&] { return callsOf("photos/uploadHead") > 0; }));
}

TEST_F(KNUserHomeScreenTest, TheHeadIsShadedWhilePressedAndOpensByWhoseHeadItIs) {
    const auto page = showOlder(kLina);
    // On the own page a tap on the head opens a sheet, on another member's page the viewer; the
    // tag tells the two touch views apart.
    auto& touch = *page->headTouchView();
    EXPECT_EQ(touch.tag(), KNUserHomeParts::kOtherHeadTouchTag);
    page->touchBeginWithHeaderView(touch);
    ASSERT_NE(touch.viewWithTag(KNUserHomeParts::kHeadShadeTag), nullptr);
    EXPECT_EQ(touch.viewWithTag(KNUserHomeParts::kHeadShadeTag)->frame(), touch.bounds());
    // A cancelled touch takes the shade away and opens nothing, unlike the lifted finger further
    // down.
    page->touchCancelWithHeaderView(touch);
    EXPECT_EQ(touch.viewWithTag(KNUserHomeParts::kHeadShadeTag), nullptr);
    EXPECT_TRUE(modalScreens().empty());

    // A finger lifted on another member's head opens it large through the photos' head viewer, with the head
    // shown until the large one comes; the shade goes with the finger.
    const auto viewing = std::make_shared<HomeHeadViewing>();
    // The recording viewer has to be in place before the tap, because the page asks for a viewer
    // while it handles the touch.
    KNHeadPhotoViewing::install(viewing);
    tap(*page->headView());
    settle();
    EXPECT_EQ(touch.viewWithTag(KNUserHomeParts::kHeadShadeTag), nullptr);
    EXPECT_EQ(viewing->users, std::vector<int64_t>{kLina});
    EXPECT_EQ(viewing->shown, page->headView()->image());
    EXPECT_EQ(modalTop<ui::ViewController>(), viewing->viewer);
    EXPECT_EQ(page->headSheet(), nullptr);
}

TEST_F(KNUserHomeScreenTest, ThePhotoEntryPicksAPictureForThePhotoPublisher) {
    const auto page = showOlder(std::nullopt);
    // Whether there is a camera decides what the sheet offers, so this is set before the entry is
    // run.
    device::ImagePicker::setSourceTypeAvailable(device::ImagePickerSource::Camera, false);
    page->run(Older::Action::Photo);
    settle();
    ASSERT_NE(page->photoSheet(), nullptr);
    std::vector<std::string> offered;
    for (const auto& entry : page->photoSheet()->blocks()) {
        offered.push_back(entry.title);
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"相册选择", "取消"})) << "no camera, no camera entry";

    const auto png = gfx::ImageEncoder::png(*picture(120, 90));
    ASSERT_TRUE(png);
    const auto file = dir.path() / "picked.png";
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when it is put in the library below.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    const auto name = pickertest::putInLibrary(dir.path() / "library", file);
    ASSERT_TRUE(name);
    // Buttons are counted from 1 while blocks() starts at 0: with no camera entry, button 1 is the
    // album, the first block.
    page->photoSheet()->buttonClicked(1);
    // Chosen in the client's picker.
    ASSERT_TRUE(pickertest::choose([&](const std::function<bool()>& done) { return runUntil(done); }, *name));
    std::shared_ptr<KNPublisherViewController> publisher;
    // The assignment inside the condition keeps the publisher once it is found. Until then
    // modalTop gives null, for an empty stack as well as for another screen on top, and the loop
    // runs on.
    ASSERT_TRUE(runUntil([&] { return (publisher = modalTop<KNPublisherViewController>()) != nullptr; }));
    EXPECT_EQ(publisher->publishType(), KNPublisherViewController::kPhoto);
    // The picked picture has to travel to the publisher as bytes under this key; an empty value
    // would mean that the screen opened without it.
    EXPECT_FALSE(publisher->currentPrgam().find("publisherimage").asBytes().empty());
    // The head photo stays as it was: the picture was for publishing.
    EXPECT_EQ(callsOf("photos/uploadHead"), 0u);
}

TEST_F(KNUserHomeScreenTest, TheCheckInEntryListsPlacesNearAndTheChosenOneOpensTheCheckIn) {
    // The place list is registered here and not in SetUp, as this is the one test that opens it.
    KNPlacePicker::registerClass();
    const auto page = showOlder(std::nullopt);
    // The phone was just located: the location cache holds the places around it.
    auto position = std::make_shared<KCLocationCache>();
    position->setLatitude(39990000);
    position->setLongitude(116310000);
    // The places are made for the same coordinates as the cached position, and the time stamp is
    // set to now so that the entry counts as fresh. It is saved before the check-in entry is run,
    // so the list has places to show without a new fix.
    position->setPoiListFirstPage(server::PlaceApi::placesNear(39990000, 116310000));
    position->setCacheTimeStamp(base::Date::now());
    KCLBSCacheManager::sharedInstance()->saveLocationCache(position);

    page->run(Older::Action::CheckIn);
    settle();
    ASSERT_EQ(modalScreens().size(), 1u);
    auto places = KNPlacePicker::screenOf(modalTop<ui::ViewController>());
    ASSERT_NE(places, nullptr);
    ASSERT_FALSE(places->poiItemsAll().empty());
    // Leaving the list leaves the home as it was.
    places->backButtonAction();
    settle();
    EXPECT_TRUE(modalScreens().empty());

    // The list is opened a second time, from a home that the first visit left unchanged, and the
    // screen is looked up again because the earlier one has been closed.
    page->run(Older::Action::CheckIn);
    settle();
    places = KNPlacePicker::screenOf(modalTop<ui::ViewController>());
    ASSERT_NE(places, nullptr);
    ASSERT_FALSE(places->poiItemsAll().empty());
    // The place's id is copied before the row is chosen, since the list gives way to the
    // publisher. Row 0 below is this first place.
    const base::Value nearest = places->poiItemsAll().front()["pid"];
    writePicture(*KSAppDelegate::sharedInstance()->window(), "older_home_places");

    places->didSelectRowAtIndexPath(*places->tableView(), ui::IndexPath::forRow(0, 0));
    settle();
    ASSERT_EQ(modalScreens().size(), 1u) << "the publisher takes the list's place";
    const auto publisher = modalTop<KNPublisherViewController>();
    ASSERT_NE(publisher, nullptr);
    EXPECT_EQ(publisher->publishType(), KNPublisherViewController::kCheckIn);
    EXPECT_EQ(publisher->currentPrgam().find("place_id"), nearest);
}

TEST_F(KNUserHomeScreenTest, AMenuOfOneItemShowsThatItem) {
    const auto keyValues = KCServerKVManager::shareManager();
    const auto saved = keyValues->kvDictionary();
    // The table may not be set at all, in which case an empty one is used. Only the menu of other
    // members' pages, 60003, is replaced; the rest stays as it was.
    base::Dictionary table = saved.value_or(base::Dictionary());
    table.set("60003", base::Value(R"({"count":1,"items":[{"id":205,"title":"状态",)"
                                   R"("actionURL":"http://%@/profile/%@/statuses"}]})"));
    keyValues->setKvDictionary(table);
    const auto page = showOlder(kLina);
    // The menu is read while the page opens, so the old table can go back right away, before any
    // check can end the test.
    keyValues->setKvDictionary(saved);
    // Pages normally open at the second item, index 1, which would lie past the end of a menu of
    // one. The address has its two placeholders filled with the host and the member's id, giving
    // /profile/200000002/statuses.
    EXPECT_EQ(page->currentExtendItemIndex(), 0u);
    EXPECT_NE(page->urlString().find("/profile/200000002/statuses"), std::string::npos) << page->urlString();
    EXPECT_NE(page->webView()->pageText().find("今天天气不错"), std::string::npos);
}

} // namespace
