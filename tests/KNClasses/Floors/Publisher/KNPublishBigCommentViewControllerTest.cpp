// The pure rules of the editors and the bottom bar: line-feed-only texts, whole-address links, the photo's
// place from its GPS metadata, the bar's button layout and check box.

#include "KNClasses/Floors/Publisher/KNPublishBigCommentViewController.h"
#include "KNClasses/Floors/Publisher/KNPublishStateViewController.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(KNPublishRules, ReturnOnlyAndUrlTests) {
    // One character other than a line feed, even a space, makes the answer false. An empty text is
    // false too, so a caller must test for emptiness separately.
    EXPECT_TRUE(KNPublishBigCommentViewController::checkReturnOnly("\n\n\n"));
    EXPECT_FALSE(KNPublishBigCommentViewController::checkReturnOnly("\n "));
    EXPECT_FALSE(KNPublishBigCommentViewController::checkReturnOnly(""));

    struct Case {
        const char* text;
        bool url;
    };
    // The whole text must be the address, so words before it refuse it. The scheme may be in
    // capitals but not ftp, and a host without a dot, such as localhost, does not count.
    for (const Case& c : {Case{"http://www.example.com", true}, Case{"HTTPS://a-b.example.cn/x/y.html?q=1&r=2", true},
                          Case{"http://localhost", false}, Case{"看看 http://www.example.com", false},
                          Case{"ftp://example.com", false}, Case{"", false}}) {
        EXPECT_EQ(KNPublishStateViewController::checkUrl(c.text), c.url) << c.text;
    }
    // Path, query and fragment keep their case because a server may tell capitals apart there;
    // scheme and host mean the same in either case.
    EXPECT_EQ(KNPublishStateViewController::lowercaseSchemeAndHost("HtTp://Www.EXAMPLE.com:8080/Path/A?B=C#D"),
              "http://www.example.com:8080/Path/A?B=C#D");
    EXPECT_EQ(KNPublishStateViewController::lowercaseSchemeAndHost("HTTP://HOST.CN"), "http://host.cn");
}

TEST(KNPublishRules, PhotoPlaceFromGPS) {
    struct Case {
        const char* name;
        base::Dictionary gps;
        // True turns down places near (0, 0); the same (3, 10) gives a place when it is false.
        bool refuse;
        std::optional<std::pair<int64_t, int64_t>> place;
    };
    // The degrees are passed without a sign, as GPS metadata stores them; the letters N, S, E and
    // W carry the direction.
    auto gps = [](double lat, double lon, const char* latRef = "N", const char* lonRef = "E") {
        return base::Dictionary{{"Latitude", base::Value(lat)},
                                {"Longitude", base::Value(lon)},
                                {"LatitudeRef", base::Value(latRef)},
                                {"LongitudeRef", base::Value(lonRef)}};
    };
    // Places are whole millionths of a degree, negative for S and W: 33.5 with "S" gives
    // -33500000. Latitude 61 is refused at a longitude that passes with 40, so the latitude alone
    // decides there. A missing longitude gives no place rather than one at zero.
    const Case cases[] = {
        {"beijing", gps(40, 116), true, std::pair{int64_t{40000000}, int64_t{116000000}}},
        {"west", gps(40, 116, "N", "W"), true, std::pair{int64_t{40000000}, int64_t{-116000000}}},
        {"south", gps(33.5, 151, "S", "E"), true, std::pair{int64_t{-33500000}, int64_t{151000000}}},
        {"near zero", gps(3, 10), true, std::nullopt},
        {"far north", gps(61, 116), true, std::nullopt},
        {"beyond 180", gps(40, 181), true, std::nullopt},
        {"near zero kept by the editor", gps(3, 10), false, std::pair{int64_t{3000000}, int64_t{10000000}}},
        {"no longitude", base::Dictionary{{"Latitude", base::Value(40.0)}}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto place = KNPublishBigCommentViewController::photoLocationFromGPS(base::Value(c.gps), c.refuse);
        // Must stop the test on a mismatch, as the lines below read both places.
        ASSERT_EQ(place.has_value(), c.place.has_value());
        if (place) {
            EXPECT_EQ(place->find("lat_gps").asInt64(), c.place->first);
            EXPECT_EQ(place->find("lon_gps").asInt64(), c.place->second);
        }
    }
}

class KNPublisherBottomBarTest : public testsupport::ScreensTest {};

TEST_F(KNPublisherBottomBarTest, ButtonsArePlacedFromTheRightAndHiddenOnesTakeNoRoom) {
    auto bar = KNPublisherBottomBar::create(gfx::Rect(0, 0, 320, 76));
    bar->setLocationButtonEnable(false);
    bar->setPhotoButtonEnable(false);
    // The switches take effect on the frames at layout, so it has to run before they are read.
    bar->layoutIfNeeded();
    const double side = bar->atButton()->currentImage()->size().width;
    // Each position is cut to whole points and the next one starts from the cut value. With a side
    // of 24, the first button stands at 320 - 5 - 24 = 291 and the next at 291 - 12.5 - 24 =
    // 254.5, cut to 254.
    EXPECT_EQ(bar->expressionButton()->frame().x(), std::trunc(320 - 5 - side));
    EXPECT_EQ(bar->atButton()->frame().x(), std::trunc(bar->expressionButton()->frame().x() - 12.5 - side));
    EXPECT_TRUE(bar->locationButton()->isHidden());
    EXPECT_TRUE(bar->photoButton()->isHidden());

    // Without the info row the bar shrinks from 76 to the height of its buttons.
    bar->setInfoBgviewEnable(false);
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->frame().height(), KNPublisherBottomBar::kButtonRowHeight);
}

TEST_F(KNPublisherBottomBarTest, AHiddenCheckBoxNeitherChangesNorTells) {
    struct Owner final : KNPublisherBottomBtnDelegate {
        void publisherBottomButtonClick(ui::Button&, int) override {}
        void onUpdateText(const std::string&, int) override {}
        void checkBoxClick(bool checked) override { told.push_back(checked); }
        std::vector<bool> told;
    };
    auto owner = std::make_shared<Owner>();
    auto bar = KNPublisherBottomBar::create(gfx::Rect(0, 0, 320, 76));
    bar->setBtnDelegate(owner);
    bar->layoutIfNeeded();
    // The box has not been shown yet, so the call leaves the state false and the delegate unheard.
    bar->setCheckState(true);
    EXPECT_FALSE(bar->getCheckState());
    EXPECT_TRUE(owner->told.empty());

    bar->setCheckBoxViewEnable(true);
    bar->enableCheckButton(true);
    bar->layoutIfNeeded();
    bar->setCheckState(true);
    EXPECT_TRUE(bar->getCheckState());
    // Exactly one report for one change.
    EXPECT_EQ(owner->told, std::vector<bool>{true});
    bar->resetAllState();
    EXPECT_FALSE(bar->getCheckState());
}

} // namespace
