// Place links in the assembled program, from a fresh device: a person signs in, taps the place line of a row in
// the news feed and lands on that place's page, which the stand-in serves with the place's name and check-ins.

#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPlace.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNFeedBodyCell.h"
#include "KNClasses/Places/KNLBSNearbyBaseViewController.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "platform/ui/NavigationController.h"
#include "platform/web/WebView.h"

#include <gtest/gtest.h>

namespace {

class PlaceLinksLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    PlaceLinksLaunchTest()
        : savedHosts_(pages().hostArray()), savedHost_(pages().defaultHost()), savedMap_(pages().urlMapSettings()) {}
    void SetUp() override {
        SignedInLaunchTest::SetUp();
        // As the program does with the stand-in's web host.
        pages().addTestingHost(hostOf(server::Endpoint::Web));
    }
    ~PlaceLinksLaunchTest() override {
        pages().setHostArray(savedHosts_);
        pages().setDefaultHost(savedHost_);
        pages().setUrlMapSettings(savedMap_);
    }
    static TesselSettings& pages() { return TesselSettings::shareInstance(); }

    static std::shared_ptr<ui::ViewController> shownContent() {
        const auto main = KNNavigation::mainViewController();
        return main && main->activeContentViewController() ? main->activeContentViewController()->topViewController()
                                                           : nullptr;
    }
    // A shown row whose place line shows, with the place's name.
    static std::shared_ptr<KNNFeedBodyCell> placedRow(KNNewsFeedNativeViewController& feed, std::string& name) {
        for (const auto& cell : feed.tableView()->visibleCells()) {
            auto row = std::dynamic_pointer_cast<KNNFeedBodyCell>(cell);
            const auto& button = row ? row->locationButton() : nullptr;
            if (!button || button->isHidden() || !button->superview() || !row->newsFeedItem()) {
                continue;
            }
            const auto* footer = dynamic_cast<const KNNNewsFeedFooterParts*>(row->newsFeedItem().get());
            if (footer && footer->place() && !footer->place()->pid().empty() && footer->place()->name()) {
                name = footer->place()->name()->richText();
                return row;
            }
        }
        return nullptr;
    }

    std::vector<std::string> savedHosts_;
    std::optional<std::string> savedHost_;
    base::Value savedMap_;
};

TEST_F(PlaceLinksLaunchTest, AFeedRowsPlaceLineOpensThePlacesPage) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    std::shared_ptr<KNNFeedBodyCell> row;
    std::string name;
    const auto rowShown = [&] {
        const auto feed = std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(shownContent());
        return feed && (row = placedRow(*feed, name));
    };
    ASSERT_TRUE(within(20, rowShown)) << "the feed shows a row with a place";
    ASSERT_FALSE(name.empty());
    // The first sign-in ends on the chat list; a drag on the feed's bar brings the feed back.
    answerAlerts();
    advanceBy(1);
    input.drag({15, 30}, {300, 30}, 0.3);
    advanceBy(1);
    const auto onScreen = [&] {
        if (!rowShown()) {
            return false;
        }
        const auto centre = row->locationButton()->convertPointTo(row->locationButton()->bounds().center(), nullptr);
        return centre.x > 0 && centre.x < 320 && centre.y > 64 && centre.y < 520;
    };
    ASSERT_TRUE(within(5, onScreen)) << (row ? row->locationButton()->convertPointTo({0, 0}, nullptr).x : -1) << " "
                                     << (row ? row->locationButton()->convertPointTo({0, 0}, nullptr).y : -1);
    tapOn(*row->locationButton());
    std::shared_ptr<KNPOIBaseViewController> place;
    ASSERT_TRUE(within(10, [&] {
        return (place = std::dynamic_pointer_cast<KNPOIBaseViewController>(shownContent())) != nullptr;
    })) << "the place line opens the place's own page";
    ASSERT_TRUE(soon([&] { return place->webView()->pageText().find(name) != std::string::npos; }))
        << place->webView()->pageText();
    EXPECT_NE(place->webView()->pageText().find("条签到"), std::string::npos);
    // Each check-in shows the member's head photo, and a photo check-in its picture.
    EXPECT_TRUE(soon([&] {
        return place->webView()->stringByEvaluatingJavaScriptFromString(
                   "(function () { var i = document.querySelectorAll('.kv-checkin img');"
                   " return i.length >= 2 && Array.prototype.every.call(i, function (e) {"
                   " return e.complete && e.naturalWidth > 0; }) ? 'drawn' : 'missing'; })()") == "drawn";
    }));
    EXPECT_TRUE(soon([&] { return place->webView()->pagePicture() != nullptr; }));
    advanceBy(1);
    look("place_page_from_feed");
}

} // namespace
