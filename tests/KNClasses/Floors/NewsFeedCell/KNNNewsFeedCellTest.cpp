// The feed cell base: the factory over registered kind cells, the header's layout per cell kind, the more
// button of the operation mask, and the actions its taps report.

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"

#include "KCCommon/KCMainUser.h"
#include "tests/KNClasses/Floors/RichText/RichTextFixture.h"

#include <gtest/gtest.h>

namespace {

// Records what a feed cell reports to its screen and answers the cell's question about the current
// sub-page. The fixture owns one such recorder, builds feed items and makes cells through the
// factory, then binds an item with setObject, after which the tests read frames, superviews and
// recorded codes. A cell is bound again to stand for reuse in a table. The signed-in member and
// the registered cell classes live outside the fixture, so its constructor sets the one and its
// destructor removes the other.
class Screen : public NewsFeedTableCellDelegate {
public:
    void newsFeedTableCellAction(int32_t code, const KNNFeedItemPtr& data) override {
        codes.push_back(code);
        last = data;
    }
    bool newsFeedMoreOperation(int32_t mask, const KNNFeedItemPtr& data) override {
        masks.push_back(mask);
        last = data;
        return true;
    }
    std::optional<int32_t> currentHomePageSubPage() override { return page; }

    std::vector<int32_t> codes;
    std::vector<int32_t> masks;
    KNNFeedItemPtr last;
    // The tests set this before setObject, because the operation mask is read right after binding.
    std::optional<int32_t> page = 100;
};

// Adds nothing to the base; its separate type lets a dynamic cast show whether the registered
// factory made the cell.
class SimpleCell : public KNNNewsFeedCell {
public:
    using KNNNewsFeedCell::KNNNewsFeedCell;
};

class KNNNewsFeedCellTest : public testsupport::RichTextTest {
protected:
    // Items made by item() belong to 200000002 by default, so they count as another member's
    // unless a test passes 200000001.
    KNNNewsFeedCellTest() { KCMainUser::sharedInstance()->setUserId(int64_t{200000001}); }
    // The height function registered in the first test captures a local vector by reference, so it
    // must not stay registered after that test. Doing this in the destructor covers a test that
    // stops at a failed ASSERT too.
    ~KNNNewsFeedCellTest() override { KNNNewsFeedCell::unregisterCellClass("KNNSimpleNewsFeedCell"); }

    static KNNFeedItemPtr item(int32_t type, int64_t userId = 200000002, std::string name = "李娜") {
        auto made = std::make_shared<KNNNewsFeedItemBase>(type);
        made->setUserId(userId);
        made->setUserName(std::move(name));
        made->setHeadUrl("http://img/head/x.jpg");
        made->setTime(std::make_shared<KNNTimeData>());
        return made;
    }
    // The feed must not be null, since cellIdentifier gives no value for null and the result is
    // dereferenced here. Frame and delegate go in before setObject, so that the item is laid out
    // at width 320 with a delegate to ask.
    std::shared_ptr<KNNNewsFeedCell> cellFor(const KNNFeedItemPtr& feed, int32_t kind = 2) {
        auto cell = KNNNewsFeedCell::cellWithObject(feed, kind, *KNNNewsFeedCell::cellIdentifier(feed));
        cell->setFrame({0, 0, 320, 100});
        cell->setNewsFeedTableCellDelegate(screen);
        cell->setObject(feed);
        return cell;
    }
    // False for a missing child and for one that exists but has been taken out of its parent, so a
    // kept but detached view counts as not shown.
    static bool shows(const ui::View& parent, const ui::ViewPtr& child) {
        return child && child->superview() && child->superview().get() == &parent;
    }

    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
};

TEST_F(KNNNewsFeedCellTest, UnregisteredKindsUseTheBaseCellAndRegisteredOnesTheirOwn) {
    EXPECT_EQ(KNNNewsFeedCell::cellHeight(nullptr, item(503), 2), 44.0f);
    EXPECT_EQ(KNNNewsFeedCell::cellIdentifier(item(503)), "newsFeedCell");
    // A null item gives height 0, no identifier and no cell.
    EXPECT_EQ(KNNNewsFeedCell::cellHeight(nullptr, nullptr, 2), 0.0f);
    EXPECT_FALSE(KNNNewsFeedCell::cellIdentifier(nullptr));
    EXPECT_FALSE(KNNNewsFeedCell::cellWithObject(nullptr, 2, "newsFeedCell"));

    std::vector<int32_t> measuredKinds;
    // The key is the class name that the cell table gives for type 2108. The first function makes
    // the cell, the second measures it without one.
    KNNNewsFeedCell::registerCellClass("KNNSimpleNewsFeedCell",
                                       {[](const std::string& identifier) {
                                            auto cell = std::make_shared<SimpleCell>(identifier);
                                            // Runs after make_shared, when a shared pointer
                                            // already owns the cell.
                                            cell->setUp();
                                            return std::static_pointer_cast<KNNNewsFeedCell>(cell);
                                        },
                                        [&](ui::TableView*, const KNNFeedItemPtr&, int32_t kind) {
                                            measuredKinds.push_back(kind);
                                            return 120.0f;
                                        }});
    EXPECT_EQ(KNNNewsFeedCell::cellIdentifier(item(2108)), "simpleFeedCell");
    EXPECT_EQ(KNNNewsFeedCell::cellHeight(nullptr, item(2108), 3), 120.0f);
    // The kind passed to cellHeight reaches the registered function unchanged.
    EXPECT_EQ(measuredKinds, std::vector<int32_t>{3});
    const auto cell = KNNNewsFeedCell::cellWithObject(item(2108), 4, "simpleFeedCell");
    EXPECT_TRUE(std::dynamic_pointer_cast<SimpleCell>(cell));
    // The registered factory receives only the identifier, so the kind 4 is set on the cell by
    // cellWithObject.
    EXPECT_EQ(cell->newsFeedCellType(), 4);
    EXPECT_EQ(cell->reuseIdentifier(), "simpleFeedCell");
    // Unlisted types stay with the base cell.
    EXPECT_FALSE(std::dynamic_pointer_cast<SimpleCell>(KNNNewsFeedCell::cellWithObject(item(9000), 2, "x")));
}

TEST_F(KNNNewsFeedCellTest, HeaderLayoutPerCellKind) {
    const auto cell = cellFor(item(503));
    const auto& header = cell->cellTitleControl();
    ASSERT_TRUE(header);
    // The height 41 is the head's top of 6 plus its 35 points. The head ends at 5 + 35 = 40, and
    // the name starts 6 further on, at 46.
    EXPECT_EQ(header->frame(), gfx::Rect(0, 0, 320, 41));
    EXPECT_EQ(header->headView()->frame(), gfx::Rect(5, 6, 35, 35));
    EXPECT_EQ(header->titleCtl()->frame().origin, gfx::Point(46, 6));
    // Two Chinese characters of the bold 16-point name.
    EXPECT_EQ(header->titleCtl()->frame().width(), 2 * kWide);
    EXPECT_EQ(header->timeLabel()->frame().origin, gfx::Point(46, 28));
    EXPECT_EQ(header->timeLabel()->icon(), "news_status_time_img");
    EXPECT_TRUE(shows(*cell->contentView(), header));

    // A page-home cell has no head image; its name starts at 11.
    const auto page = cellFor(item(503), 0);
    EXPECT_FALSE(page->cellTitleControl()->headView());
    EXPECT_EQ(page->cellTitleControl()->titleCtl()->frame().origin, gfx::Point(11, 6));

    // A user-home item in a user-home cell shows only its time line, at (0, 6).
    auto home = item(503);
    // The item carries a cell kind of its own, apart from the one given to the cell; here both are
    // 1.
    home->setNewsFeedCellType(1);
    const auto homeCell = cellFor(home, 1);
    EXPECT_FALSE(shows(*homeCell->contentView(), homeCell->cellTitleControl()));
    // The time label sits directly in the content view here, so it shows although its header does
    // not.
    EXPECT_TRUE(shows(*homeCell->contentView(), homeCell->cellTitleControl()->timeLabel()));
    EXPECT_EQ(homeCell->cellTitleControl()->timeLabel()->frame().origin, gfx::Point(0, 6));
}

TEST_F(KNNNewsFeedCellTest, VipIconNarrowsTheNameAndSitsAfterIt) {
    auto vip = item(503, 200000002, std::string(30, 'a'));
    vip->setVip_icon_url("http://img/vip.png");
    const auto cell = cellFor(vip);
    const auto& header = cell->cellTitleControl();
    // The sum is 123.5, which leaves 196.5 points; the stored maximum is an integer, so 196 is
    // expected.
    const double maxWidth = 320 - (35 + 5 + 6 + 37.5 + 40);
    EXPECT_EQ(header->titleCtl()->titleMaxWidth(), static_cast<int32_t>(maxWidth));
    EXPECT_LE(header->titleCtl()->frame().width(), maxWidth);
    const gfx::Rect name = header->titleCtl()->frame();
    // The icon starts 4 points after the name's right edge, and its top works out at 8.
    EXPECT_EQ(header->vipIcon()->frame(), gfx::Rect(name.maxX() + 4, 6 + 16 - 13 - 1, 35, 13));

    // The next item without a VIP icon leaves the reused icon with no frame.
    cell->setObject(item(503));
    EXPECT_EQ(header->vipIcon()->frame(), gfx::Rect());
}

TEST_F(KNNNewsFeedCellTest, MoreButtonFollowsTheMaskOfEachItem) {
    const auto cell = cellFor(item(102));
    // 31 has the five lowest bits set. The member's own feed below gives 19, which is 16 + 2 + 1,
    // so the bits 4 and 8 are gone.
    EXPECT_EQ(cell->operationType(), 31);
    ASSERT_TRUE(cell->plusButton());
    // The button spans 277 to 317, 3 points short of the right edge.
    EXPECT_EQ(cell->plusButton()->frame(), gfx::Rect(320 - 43, 1, 40, 40));
    EXPECT_TRUE(shows(*cell->contentView(), cell->plusButton()));
    cell->plusButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(screen->masks, std::vector<int32_t>{31});

    // A status on the special-follow list offers nothing: the reused cell drops its button.
    screen->page = 101;
    // The same cell is bound again, so a button left from the previous item would show up here.
    cell->setObject(item(503));
    EXPECT_EQ(cell->operationType(), 0);
    EXPECT_FALSE(shows(*cell->contentView(), cell->plusButton()));

    // The signed-in member's own feed keeps send, collect and delete.
    screen->page = 100;
    cell->setObject(item(102, 200000001));
    EXPECT_EQ(cell->operationType(), 19);
}

TEST_F(KNNNewsFeedCellTest, TapsReportTheirActionCodes) {
    const auto feed = item(2109);
    const auto cell = cellFor(feed);
    cell->headClicked();
    cell->nameClicked(200000002);
    cell->nameClicked(200000003);
    cell->nameClicked(-99);
    cell->terminalClicked();
    cell->vipIconTap();
    cell->praiseButtonPraiseAction();
    cell->praiseButtonCancelPraiseAction();
    // A tap on the name of the item's own author gives 0, the same code as the head. Another
    // member's id gives 1 and the id -99 gives 35; the remaining calls give 3, 24, 22 and 23 in
    // order.
    EXPECT_EQ(screen->codes, (std::vector<int32_t>{0, 0, 1, 35, 3, 24, 22, 23}));
    EXPECT_EQ(screen->last, feed);

    // A mention the screen does not take leaves the row's own tap alone.
    cell->attributedLabelAtAction(std::make_shared<KCUser>(int64_t{200000003}));
    EXPECT_FALSE(cell->attributeElementClicked());
}

TEST_F(KNNNewsFeedCellTest, TimeIconsByType) {
    const std::pair<int32_t, std::string_view> cases[] = {
        {65530, "news_status_time_img"},
        {65531, "news_status_share_img"},
        {3803, "news_status_share_img"},
        {2015, "news_feed_type_update_head"},
        {580, "news_voice_status"},
        {2012, "news_feed_blog_image"},
        {65529, "news_feed_type_photo"},
        {1104, "news_status_location_img"},
        {2002, "news_feed_type_update_public"},
        {8003, "news_feed_advertisement"},
        {8201, "news_application_time_img"},
        {8905, "news_status_time_img"},
    };
    for (const auto& [type, icon] : cases) {
        // The icon depends on the type alone and is asked of the class, so no header or item is
        // built.
        EXPECT_EQ(KNNNewsFeedCellTitleControl::timeIconForType(type), icon) << type;
    }
}

} // namespace
