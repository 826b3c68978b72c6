// The chat photo browser over a conversation's photos: pages kept and recycled, the large picture of the page
// scrolling stops on, a phone-stored picture offline, the bar and its title, saving with each ending the photo
// library gives, and forwarding.

#include "KNClasses/Chat/Dialogue/KSChatMucPhotoViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KLBaseLibs/KLAlertPresenter.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"
#include "core/KCConfig.h"

#include "platform/base/AtomicFile.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/net/Reachability.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Snapshot.h"
#include "server/StandInServer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Drives the photo browser in a window against a local picture server, a URL cache and a photo
// library in temporary directories, then checks what the screen, the cache, the album and a
// recording delegate end up holding. The fixture's open() builds a browser, presents it modally
// and advances the time so that tests can act at once; they then call the browser's methods or
// fire its buttons and wait with runUntil for whatever loads. Network status, URL cache and photo
// library settings are shared by the whole process, so each test sets what it depends on and the
// changes are undone afterwards.
class ChatPhotoForwards final : public KSChatMucPhotoViewControllerDelegate {
public:
    void photoViewControllerForwardItem(KSChatMucPhotoViewController&,
                                        const std::shared_ptr<KSPhotoElement>& element) override {
        // Keeps the pointer itself, so a test can check that the very element it passed in came
        // back, not merely an equal one.
        forwarded.push_back(element);
    }
    std::vector<std::shared_ptr<KSPhotoElement>> forwarded;
};

class ChatPhotoBrowserTest : public testsupport::ScreensTest {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test builds addresses
        // from a server that did not start.
        ASSERT_TRUE(server.start());
        // Each test gets its own cache over its own directory; otherwise a picture fetched by one
        // test could make hasCacheForURLString true in another.
        TesselURLCache::setSharedURLCache(std::make_shared<TesselURLCache>(
            TesselURLCache::kDefaultMemoryCapacity, TesselURLCache::kDefaultDiskCapacity, cacheDir.path()));
        device::PhotoLibrary::setRoot(library.path());
        // A picture the member sent, kept on the phone.
        auto pixels = gfx::Bitmap::create(300, 200, true);
        // The end pointer is 300 * 200 = 60,000 pixels on, so it must follow the size given to
        // create and counts on rows without padding. The offline test expects the same 300 by 200
        // back.
        std::fill(pixels->pixels(), pixels->pixels() + 300 * 200, 0xff2878c8u);
        const gfx::ImagePtr picture = gfx::Image::create(pixels);
        storedFile = dir.path() / "sent.png";
        ASSERT_TRUE(base::AtomicFile::write(storedFile, *gfx::ImageEncoder::png(*picture)));
    }
    // Runs after TearDown but before the members are destroyed, so the shared cache is let go
    // while cacheDir still exists. Wi-Fi is set again because tests here switch to mobile data or
    // to no network, and that status outlives the fixture.
    ~ChatPhotoBrowserTest() override {
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
        TesselURLCache::setSharedURLCache(nullptr);
        server.stop();
    }

    // The string may be a web address or a plain file path; nullopt makes an element without any
    // large picture.
    std::shared_ptr<KSPhotoElement> element(std::optional<std::string> large) {
        auto photo = std::make_shared<KSPhotoElement>();
        photo->setLargeUrl(std::move(large));
        return photo;
    }
    // The size is part of the address: picture(2, 640, 360) ends in
    // "/photo/chat_2.jpg?w=640&h=360". The same number with another size is therefore a different
    // cache entry, which the prefetch tests rely on.
    std::string picture(int n, int w = 640, int h = 480) {
        return server.imageUrl() + "/photo/chat_" + std::to_string(n) + ".jpg?w=" + std::to_string(w) +
               "&h=" + std::to_string(h);
    }
    // The browser over the elements, presented on the window's root as the dialogue does.
    std::shared_ptr<KSChatMucPhotoViewController> open(std::vector<std::shared_ptr<KSPhotoElement>> elements,
                                                       size_t index) {
        auto browser = KNBaseViewController::make<KSChatMucPhotoViewController>();
        browser->initWithChatPhotoElements(std::move(elements), index);
        browser->setDelegate(forwards);
        browser->setNoWhisper("");
        // Every call puts a new root in the window, so a test that opens several browsers presents
        // each on a root with nothing on it. The root is kept in the fixture because tests dismiss
        // the browser through it or ask it whether the browser is still presented.
        root = KNNavigationController::create(KNBaseViewController::make<KNBaseViewController>());
        window->setRootViewController(root);
        auto navigation = KNNavigationController::create(browser);
        navigation->setNavigationBarHidden(true, false);
        root->presentModalViewController(navigation, false);
        advanceBy(0.5);
        return browser;
    }
    // Pages are told by their tag, so other subviews of the pager with a lower tag are not
    // counted.
    static size_t pagesIn(const KSChatMucPhotoViewController& browser) {
        size_t count = 0;
        for (const auto& view : browser.pager()->subviews()) {
            count += view->tag() >= KSChatMucPhotoViewController::kPageTagBase ? 1 : 0;
        }
        return count;
    }
    // Returns the first message that is not the progress text. An empty result therefore means no
    // HUD at all, one without text, or only the one saying that saving is under way.
    static std::string hudText(const ui::View& view) {
        for (const auto& hud : ui::HUD::allHUDsForView(view)) {
            if (!hud->labelText().empty() && hud->labelText() != KNPhotoPageViews::kSavingText) {
                return hud->labelText();
            }
        }
        return {};
    }

    server::StandInServer server;
    testsupport::TempDir cacheDir;
    testsupport::TempDir library;
    std::filesystem::path storedFile;
    std::shared_ptr<KNNavigationController> root;
    std::shared_ptr<ChatPhotoForwards> forwards = std::make_shared<ChatPhotoForwards>();
};

TEST_F(ChatPhotoBrowserTest, PagesAreKeptAroundTheShownOneAndTheLargePictureLoadsWhereScrollingStops) {
    std::vector<std::shared_ptr<KSPhotoElement>> photos;
    for (int i = 0; i < 8; ++i) {
        // Even pages are 360 high and odd ones 480, so the height of 360 checked on page 2 cannot
        // come from a picture meant for page 1 or 3.
        photos.push_back(element(picture(i, 640, i % 2 ? 480 : 360)));
    }
    const auto browser = open(photos, 2);
    EXPECT_EQ(browser->pageLabel()->text(), "3/8");
    EXPECT_TRUE(browser->barShown());
    EXPECT_FALSE(browser->saveButton()->isHidden());
    EXPECT_FALSE(browser->forwardButton()->isHidden());
    ASSERT_TRUE(browser->pageView(2));
    ASSERT_TRUE(runUntil([&] { return browser->pageView(2)->image() != nullptr; }));
    EXPECT_EQ(browser->pageView(2)->image()->size().height, 360);
    // The two pages on each side were fetched ahead into the page cache.
    ASSERT_TRUE(runUntil([&] {
        // Pages 0 and 4 are the outer ends of the range around page 2, so waiting for them covers
        // its full reach.
        const auto cache = TesselURLCache::sharedURLCache();
        return cache->hasCacheForURLString(picture(0, 640, 360)) && cache->hasCacheForURLString(picture(4, 640, 360));
    }));
    // Page 5 is three away from page 2, one beyond the range. It is checked only after pages 0 and
    // 4 have arrived, when the prefetch has had time to go too far.
    EXPECT_FALSE(TesselURLCache::sharedURLCache()->hasCacheForURLString(picture(5, 640, 480)));
    advanceBy(1);
    ui::Snapshot::writePng(ui::Snapshot::screen(), "chat_photo_browser.png");

    // Moves one page at a time without waiting for loads, so pages are recycled while their
    // pictures may still be on the way.
    for (size_t index = 3; index < 8; ++index) {
        browser->showPhotoAtIndex(index);
    }
    advanceBy(0.5);
    EXPECT_EQ(browser->pageLabel()->text(), "8/8");
    EXPECT_LE(pagesIn(*browser), 3u);
    EXPECT_TRUE(browser->pageView(7));
    // Page 5 is two away from the shown page 7: its data may be fetched ahead, but its view must
    // be gone. Page views are kept over a shorter distance than cached pictures.
    EXPECT_FALSE(browser->pageView(5));
    ASSERT_FALSE(browser->reusePageViews().empty());
    for (const auto& page : browser->reusePageViews()) {
        // A page waiting for reuse must have lost its tag and its picture, or it could be found as
        // its old page or show the old photo when it is used again.
        EXPECT_EQ(page->tag(), 0);
        EXPECT_FALSE(page->image());
    }
    ASSERT_TRUE(runUntil([&] { return browser->pageView(7)->image() != nullptr; }));

    // A tap hides the bar and the status bar; another brings them back.
    browser->touchOneCountBegin(*browser->pageView(7));
    advanceBy(0.5);
    EXPECT_FALSE(browser->barShown());
    EXPECT_EQ(browser->navBarView()->alpha(), 0);
    EXPECT_TRUE(app().isStatusBarHidden());
    browser->touchOneCountBegin(*browser->pageView(7));
    advanceBy(0.5);
    EXPECT_TRUE(browser->barShown());
    EXPECT_EQ(browser->navBarView()->alpha(), 1);
}

// Prefetching takes the large picture on Wi-Fi; on mobile data the main one only when the page cache holds it
// already, else the small one.
TEST_F(ChatPhotoBrowserTest, PrefetchTakesTheLargePictureOnWiFiAndOnMobileDataTheCachedMainElseTheSmall) {
    const KNPhotoItem photo(base::Value(base::Dictionary{
        {"img_large", base::Value(picture(40, 1280, 960))},
        {"img_main", base::Value(picture(40, 640, 480))},
        {"img_head", base::Value(picture(40, 160, 120))},
    }));
    const auto cache = TesselURLCache::sharedURLCache();
    struct Case {
        net::NetworkStatus network;
        bool mainCached;
        std::string expected;
    };
    const Case cases[] = {
        {net::NetworkStatus::ReachableViaWiFi, false, picture(40, 1280, 960)},
        {net::NetworkStatus::ReachableViaWiFi, true, picture(40, 1280, 960)},
        {net::NetworkStatus::ReachableViaWWAN, false, picture(40, 160, 120)},
        {net::NetworkStatus::ReachableViaWWAN, true, picture(40, 640, 480)},
    };
    // Each case stores or removes the main picture itself. Without the removal, the third case
    // would find the one the second case stored and the small address would not be chosen.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.network) << (c.mainCached ? " main cached" : ""));
        net::Reachability::sharedInstance().setStatus(c.network);
        if (c.mainCached) {
            // Three bytes that are no picture are enough, because the choice depends on whether an
            // entry exists and not on what it holds.
            ASSERT_TRUE(cache->saveData(base::Bytes{1, 2, 3}, picture(40, 640, 480)));
        } else {
            cache->removeCacheForURLString(picture(40, 640, 480));
        }
        EXPECT_EQ(KSChatMucPhotoViewController::suitableImageURL(photo), c.expected);
    }
}

TEST_F(ChatPhotoBrowserTest, OpenedPastTheEndItShowsTheFirstAndAPhoneStoredPictureShowsOffline) {
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    // Index 5 of two photos falls back to 0 and not to the last page. The network is switched off
    // before opening, so the first load already happens offline.
    const auto browser = open({element(storedFile.string()), element(std::nullopt)}, 5);
    EXPECT_EQ(browser->currentPhotoIndex(), 0u);
    EXPECT_EQ(browser->pageLabel()->text(), "1/2");
    // A bare path becomes a file address, and a missing address becomes an empty string instead of
    // being dropped, so that indexes into the strings still match the elements.
    EXPECT_EQ(browser->photoUrlStrings()[0], "file://" + storedFile.string());
    EXPECT_EQ(browser->photoUrlStrings()[1], "");
    ASSERT_TRUE(runUntil([&] { return browser->pageView(0)->image() != nullptr; }));
    EXPECT_EQ(browser->pageView(0)->image()->size(), gfx::Size(300, 200));
    EXPECT_EQ(hudText(*browser->view()), "") << "nothing to complain about offline";

    // The page without an address shows nothing and asks for nothing.
    browser->showPhotoAtIndex(1);
    advanceBy(0.5);
    EXPECT_EQ(browser->pageLabel()->text(), "2/2");
    EXPECT_FALSE(browser->pageView(1)->image());
    EXPECT_FALSE(browser->pageView(1)->photo());
}

TEST_F(ChatPhotoBrowserTest, SavingEndsWithTheLibrarysAnswerEveryWay) {
    struct Case {
        const char* name;
        bool stored;
        // Holds a key instead of an address, since the server's address is known only at run time.
        // It is not read when stored is true.
        std::optional<std::string> large;
        bool refused, diskFull;
        // Empty for refused access, where an alert is expected in place of a HUD message.
        std::string text;
    };
    const Case cases[] = {
        {"a stored file offline", true, std::nullopt, false, false, "成功保存到本地！"},
        {"a downloaded picture", false, "net", false, false, "成功保存到本地！"},
        {"a full disk", true, std::nullopt, false, true, "磁盘已满，请稍候重试。"},
        {"no address", false, std::nullopt, false, false, "保存失败，请稍候重试。"},
        {"a picture the host lacks", false, "missing", false, false, "保存失败，请稍候重试。"},
        {"access refused", true, std::nullopt, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored files are saved with no network, which shows that saving them needs no download.
        net::Reachability::sharedInstance().setStatus(c.stored ? net::NetworkStatus::NotReachable
                                                               : net::NetworkStatus::ReachableViaWiFi);
        device::PhotoLibrary::setAuthorized(!c.refused);
        device::PhotoLibrary::setDiskFull(c.diskFull);
        // A nullopt key equals neither "net" nor "missing", so the "no address" case falls through
        // to the last branch.
        const std::optional<std::string> large =
            c.stored                 ? std::optional<std::string>(storedFile.string())
            : c.large == "net"       ? std::optional<std::string>(picture(20))
            : c.large == "missing"   ? std::optional<std::string>(server.imageUrl() + "/nothing/here.txt")
                                     : std::nullopt;
        // The album keeps what earlier cases saved, so each case compares the count before and
        // after: it grows by one on success and stays the same on every failure.
        const size_t before = device::PhotoLibrary::assets(device::PhotoLibrary::kSavedPhotosAlbum).size();
        const auto browser = open({element(large)}, 0);
        browser->saveButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        // Saving has ended when the button is enabled again or, for refused access, when the alert
        // is up; waiting for the button alone would never finish in that last case.
        ASSERT_TRUE(runUntil([&] { return browser->saveButton()->isEnabled() || browser->saveAlert(); }));
        advanceBy(0.2);
        const size_t after = device::PhotoLibrary::assets(device::PhotoLibrary::kSavedPhotosAlbum).size();
        EXPECT_EQ(after, before + (c.text == "成功保存到本地！" ? 1 : 0));
        if (c.refused) {
            ASSERT_TRUE(browser->saveAlert());
            EXPECT_FALSE(browser->saveButton()->isEnabled()) << "until the alert is answered";
        } else {
            EXPECT_EQ(hudText(*browser->view()), c.text);
        }
        root->dismissModalViewControllerAnimated(false);
        advanceBy(2);
    }
    // The fixture's destructor does not reset these two switches, so the test puts them back
    // itself.
    device::PhotoLibrary::setAuthorized(true);
    device::PhotoLibrary::setDiskFull(false);
}

TEST_F(ChatPhotoBrowserTest, ForwardHandsTheShownElementOverAndCloses) {
    const auto first = element(picture(30));
    const auto second = element(picture(31));
    auto browser = open({first, second}, 1);
    browser->forwardButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(0.5);
    ASSERT_EQ(forwards->forwarded.size(), 1u);
    // Compares pointers: the element at the shown index 1 must be handed over, not the first one
    // or a copy.
    EXPECT_EQ(forwards->forwarded[0], second);
    EXPECT_FALSE(root->presentedViewController());

    // A browser over plain addresses has no element to hand over: it stays.
    browser = KNBaseViewController::make<KSChatMucPhotoViewController>();
    browser->initWithPhotoUrlStrings({picture(32)}, 0);
    browser->setDelegate(forwards);
    root->presentModalViewController(KNNavigationController::create(browser), false);
    advanceBy(0.5);
    // Called directly and not through the button. The recorder is the one used above, so a count
    // still at 1 means that nothing more was forwarded.
    browser->forwardPhoto();
    advanceBy(0.5);
    EXPECT_EQ(forwards->forwarded.size(), 1u);
    EXPECT_TRUE(root->presentedViewController());
}

} // namespace
