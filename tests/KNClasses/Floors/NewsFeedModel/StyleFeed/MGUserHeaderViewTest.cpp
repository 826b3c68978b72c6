// The style-driven feed's author header: its parts per cell type, taps reaching the delegate, a head URL
// fetched once for a record that never had one, and the time icon of each feed kind.

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGUserHeaderView.h"

#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"
#include "tests/KNClasses/Floors/NewsFeedModel/FeedListFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The header is built from a feed record, a cell type and a frame, and reports taps to a delegate;
// this one writes them down as words, so kind and order are checked together. The name tap also
// carries the user id. A header can be reset with another record, and building one may start a
// fetch that later fills the record itself, so tests run the loop before they look at the outcome.
class RecordingHeader : public MGUserHeaderViewDelegate {
public:
    void headClicked() override { heard.push_back("head"); }
    void nameClicked(int64_t userId) override { heard.push_back("name " + std::to_string(userId)); }
    void vipIconTap() override { heard.push_back("vip"); }
    void plusButtonClicked() override { heard.push_back("plus"); }
    std::vector<std::string> heard;
};

class MGUserHeaderViewTest : public testsupport::FeedListTest {
protected:
    // The parameter has a trailing underscore because plain json would hide the fixture's json()
    // called in the next line.
    std::shared_ptr<MNewsFeedItem> record(const char* json_) {
        auto item = std::make_shared<MNewsFeedItem>(json(json_));
        item->setFeedCellType(2);
        return item;
    }
    std::shared_ptr<RecordingHeader> delegate = std::make_shared<RecordingHeader>();
};

TEST_F(MGUserHeaderViewTest, PartsPerCellTypeAndTapsReachTheDelegate) {
    const auto window = showKeyWindow();
    const auto item = record(R"({"user_id": 200000002, "user_name": "李娜", "head_url": "", "type": 502,
                                 "time": 1355100000000, "vip_icon_url": "http://vip.png"})");
    for (int32_t cellType : {2, 3, 4}) {
        const auto header = MGUserHeaderView::create({0, 0, 320, 50}, item, cellType, 1);
        ASSERT_TRUE(header->headView()) << cellType;
        EXPECT_EQ(header->headView()->frame(), gfx::Rect(5, 6, 35, 35));
        EXPECT_EQ(header->titleCtl()->frame().x(), 46);
        // The time line starts at 28: 6 from the top, 16 for the name line and another 6 between
        // them.
        EXPECT_EQ(header->timeLabel()->frame().y(), 6 + 16 + 6);
        EXPECT_EQ(header->vipIcon()->frame().size, gfx::Size(35, 13));
        // A missing button and a hidden one count the same here; cell type 3 is the one of the
        // three without a visible plus.
        EXPECT_EQ(header->plusButton() && !header->plusButton()->isHidden(), cellType != 3) << cellType;
    }
    // Cell type 1 has no head picture, so the title moves left from 46 to 11.
    const auto plain = MGUserHeaderView::create({0, 0, 320, 50}, item, 1, 0);
    EXPECT_FALSE(plain->headView());
    EXPECT_EQ(plain->titleCtl()->frame().x(), 11);
    EXPECT_FALSE(plain->plusButton());

    const auto header = MGUserHeaderView::create({0, 100, 320, 50}, item, 2, 1);
    header->setDelegate(delegate);
    window->addSubview(header);
    ui::Snapshot::writePng(ui::Snapshot::window(*window), std::filesystem::current_path() / "style_feed_header.png");
    ui::EventInjector input;
    // (20, 20) lies within the head's frame of (5, 6, 35, 35). It is converted first because the
    // header sits 100 down in the window and the injector takes window points.
    input.tap(header->convertPointTo({20, 20}, nullptr));
    header->titleCtl()->nameBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    header->plusButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Lets the injected tap and any queued work finish before the list is compared.
    runUntilIdle();
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"head", "name 200000002", "plus"}));

    const auto noVip = record(R"({"user_id": 1, "user_name": "x", "head_url": "", "vip_icon_url": ""})");
    // The same header had a 35 x 13 badge before; an empty icon URL must shrink it to nothing, or
    // the last author's badge would stay in a reused cell.
    header->resetWithFrame({0, 100, 320, 50}, noVip, 2, 1);
    EXPECT_EQ(header->vipIcon()->frame(), gfx::Rect());
}

TEST_F(MGUserHeaderViewTest, AHeadUrlNeverFilledIsFetchedOnce) {
    // Built without JSON, so the head URL is unset and not empty, and this difference decides
    // about the fetch.
    auto item = std::make_shared<MNewsFeedItem>();
    item->setUserId(200000002);
    const auto header = MGUserHeaderView::create({0, 0, 320, 50}, item, 2, 1);
    // The answer comes later and is written into the record, so the loop has to run until the URL
    // is there.
    ASSERT_TRUE(runUntil([&] { return item->headUrl().has_value(); }));
    EXPECT_NE(item->headUrl()->find("200000002"), std::string::npos);
    EXPECT_EQ(server.log().forMethod("user/getInfo").size(), 1u);

    // This record has an empty head URL, which is a value. Waiting until idle gives a wrong
    // request time to appear, and the count stays at 1.
    MGUserHeaderView::create({0, 0, 320, 50}, record(R"({"user_id": 5, "head_url": ""})"), 2, 1);
    runUntilIdle();
    EXPECT_EQ(server.log().forMethod("user/getInfo").size(), 1u) << "an empty head URL is a filled one";
}

TEST_F(MGUserHeaderViewTest, TimeIconsByFeedKind) {
    const std::pair<int32_t, const char*> cases[] = {
        {65531, "news_status_share_img"},  {2005, "news_status_share_img"},      {3803, "news_status_share_img"},
        {710, "news_feed_type_photo"},     {2015, "news_feed_type_update_head"}, {2002, "news_feed_type_update_public"},
        {580, "news_voice_status"},        {2012, "news_feed_blog_image"},       {1104, "news_status_location_img"},
        {8003, "news_feed_advertisement"}, {503, "news_status_time_img"},        {2109, "news_status_time_img"},
    };
    for (const auto& [type, icon] : cases) {
        // Needs no view or record, as the icon name depends on the type number alone.
        EXPECT_EQ(MGUserHeaderView::timeIconForType(type), icon) << type;
    }
}

} // namespace
