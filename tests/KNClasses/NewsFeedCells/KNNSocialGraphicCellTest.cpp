// The recommendation card and the friend requests it sends: the people card pages with dots and keeps the
// item's page, a new card opens at its first page, and "加为好友" marks the person at once and queues the
// request that reaches the stand-in.

#include "KNClasses/NewsFeedCells/Kinds/KNNSocialGraphicCell.h"
#include "KCCommon/KNNAddFriendRequest.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNAppsRecommendView.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNCommendFriendView.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNForcusFriendView.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNHotNewsFeedView.h"
#include "KNClasses/NewsFeedCells/Module/NewsFeedCellsModule.h"
#include "tests/KNClasses/NewsFeed/FeedScreenFixture.h"
#include "tests/KNClasses/NewsFeedCells/FeedCellsFixture.h"

#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/Json.h"
#include "platform/device/UrlOpener.h"
#include "server/api/FeedApi.h"

#include "core/Picwell/PicwellManager.h"
#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

base::Value KNNSocialGraphicCellTestJson(const std::string& text) {
    auto result = base::Json::read(text);
    EXPECT_TRUE(result) << text;
    return std::move(result).value_or(base::Value());
}

class KNNAddFriendRequestTest : public testsupport::FeedCellsTest {};

TEST_F(KNNAddFriendRequestTest, TheCallCarriesOnlyWhatItNeeds) {
    KCMainUser::sharedInstance()->setSessionKey("mine");
    struct Case {
        const char* params;
        const char* method; // "" for no call
        const char* sent;   // the call's parameters as JSON
    };
    const Case cases[] = {
        {R"({"uid": 5, "phone_number": "138", "addfriendfrom": "x", "session_key": "theirs", "misc": 1})",
         "friends/request", R"({"addfriendfrom":"x","session_key":"mine","uid":"5"})"},
        {R"({"phone_number": "138", "addfriendfrom": "x"})", "contact/quasiFriendRequest",
         R"({"phone_number":"138","session_key":"mine"})"},
        {R"({"uid": "", "phone_number": "139"})", "contact/quasiFriendRequest",
         R"({"phone_number":"139","session_key":"mine"})"},
        {R"({"user_name": "a", "addfriendfrom": "x"})", "", ""},
        {R"(null)", "", ""},
    };
    for (const auto& c : cases) {
        const auto call = KNNAddFriendRequest::callFor(KNNSocialGraphicCellTestJson(c.params));
        if (!*c.method) {
            EXPECT_FALSE(call) << c.params;
            continue;
        }
        ASSERT_TRUE(call) << c.params;
        EXPECT_EQ(call->method, c.method) << c.params;
        EXPECT_EQ(base::Json::write(base::Value(call->params)), c.sent) << c.params;
    }
}

class KNNSocialGraphicCellTest : public feedtest::FeedScreenTest {
protected:
    KNNSocialGraphicCellTest() { NewsFeedCellsModule::registerCells(); }
    ~KNNSocialGraphicCellTest() override { testsupport::unregisterFeedKindCells(); }

    // `change` may rework the feed before the card is made of it.
    std::shared_ptr<KNNSocialGraphicFeedItem> worldCard(int64_t id,
                                                        const std::function<void(base::Value&)>& change = {}) {
        for (const base::Value& entry : server::FeedApi::feedWorld()["feeds"].asArray()) {
            if (entry["id"].asInt64() == id) {
                base::Value feed = entry;
                if (change) {
                    change(feed);
                }
                std::string text = base::Json::write(feed);
                const std::string mark = "{img}";
                for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
                    text.replace(at, mark.size(), server.imageUrl());
                }
                return KNNSocialGraphicFeedItem::getNewsFeedWithData(KNNSocialGraphicCellTestJson(text), 2);
            }
        }
        ADD_FAILURE() << id;
        return nullptr;
    }
    std::shared_ptr<KNNSocialGraphicCell> shownCard(const std::shared_ptr<KNNSocialGraphicFeedItem>& card) {
        auto cell = KNNSocialGraphicCell::create("socialgraphiccell");
        cell->setFrame({0, 0, 320, KNNSocialGraphicCell::cellHeight(nullptr, card, 2)});
        cell->setObject(card);
        window->addSubview(cell);
        window->layoutIfNeeded();
        return cell;
    }
    template <class Page> std::vector<std::shared_ptr<Page>> pages(const KNNSocialGraphicCell& cell) {
        std::vector<std::shared_ptr<Page>> found;
        for (const auto& view : cell.newsFeedView()->subviews()) {
            if (auto page = std::dynamic_pointer_cast<Page>(view)) {
                found.push_back(page);
            }
        }
        return found;
    }
};

TEST_F(KNNSocialGraphicCellTest, PeopleCardPagesWithDotsAndANewCardOpensAtItsFirstPage) {
    const auto card = worldCard(9100000000050); // seven people, six shown
    ASSERT_TRUE(card);
    auto cell = shownCard(card);
    EXPECT_EQ(cell->frame().height(), 126);
    const auto people = pages<KNNCommendFriendView>(*cell);
    ASSERT_EQ(people.size(), 7u) << "six people and the closing page";
    EXPECT_TRUE(people.back()->isEndView());
    EXPECT_EQ(people.back()->moreFriendLabel()->text(), "更多好友");
    EXPECT_EQ(people[1]->frame().x(), 284);
    EXPECT_EQ(cell->newsFeedView()->contentSize().width, 7 * 284);
    EXPECT_EQ(cell->pageCtl()->numberOfPages(), 7);
    EXPECT_EQ(people[0]->nameLabel()->text(), "陈静");
    EXPECT_EQ(people[0]->addfriendbtn()->titleForState(ui::ControlStateNormal), "加为好友");

    // The dots and the item follow the page: half a page turns it while scrolling, a quarter when resting.
    cell->newsFeedView()->setContentOffset({284 * 2 + 150, 0});
    EXPECT_EQ(cell->pageCtl()->currentPage(), 3);
    EXPECT_EQ(card->currentRecordIndex(), 3);
    cell->newsFeedView()->setContentOffset({284 + 71, 0});
    EXPECT_EQ(card->currentRecordIndex(), 1);
    cell->scrollViewDidEndDecelerating(*cell->newsFeedView());
    EXPECT_EQ(card->currentRecordIndex(), 2);
    EXPECT_EQ(cell->pageCtl()->dots()[2]->image(), cell->pageCtl()->activeImage());
    EXPECT_EQ(cell->pageCtl()->dots()[0]->image(), cell->pageCtl()->inactiveImage());

    // The same card again changes nothing; another card object opens at its first page.
    cell->setObject(card);
    EXPECT_EQ(cell->newsFeedView()->contentOffset().x, 284 + 71);
    const auto again = worldCard(9100000000050);
    again->setCurrentRecordIndex(4);
    cell->setObject(again);
    EXPECT_EQ(cell->newsFeedView()->contentOffset().x, 0);
    EXPECT_EQ(again->currentRecordIndex(), 0);
    EXPECT_EQ(cell->pageCtl()->currentPage(), 0);

    // After a skin change the dots take the general page pictures.
    changeSkin(KCResManager::kSkinTypeNight);
    EXPECT_EQ(cell->pageCtl()->dots()[0]->image(), skin()->imageForKey("active_page_image"));
    EXPECT_EQ(cell->pageCtl()->dots()[1]->image(), skin()->imageForKey("inactive_page_image"));
}

TEST_F(KNNSocialGraphicCellTest, AddFriendShowsSentAtOnceAndQueuesTheRequest) {
    const auto card = worldCard(9100000000050);
    auto cell = shownCard(card);
    const auto people = pages<KNNCommendFriendView>(*cell);
    const auto button = people[1]->addfriendbtn();
    int announced = 0;
    const auto observer = base::NotificationCenter::defaultCenter().addObserver(
        kKNNSendFriendRequestNotification, [&](const base::Notification&) { ++announced; });

    const size_t before = callsOf("friends/request");
    cell->newsFeedView()->setContentOffset({284, 0});
    input().tap(button->convertPointTo({32, 14}, nullptr));
    EXPECT_EQ(button->titleForState(ui::ControlStateNormal), "已发送") << "before any reply";
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE((*card->newsfeedrecords())[1]["already_add"].asBool().value_or(false));
    EXPECT_EQ(announced, 2) << "the button's own notice and the queued request's";
    waitForCall("friends/request", before);
    EXPECT_EQ(sent("friends/request", "uid"), "4294967397");
    EXPECT_EQ(sent("friends/request", "addfriendfrom"), "3G_iphone_NEWSFEED_addFriend_1");
    EXPECT_EQ(sent("friends/request", "user_name"), "");
    ASSERT_TRUE(runUntil([&] { return people[1]->friendview()->image() != nullptr; }));
    writePicture(*cell, "people_card");

    // A page rebuilt for the same card keeps "已发送"; a second tap sends nothing.
    cell->setObject(worldCard(9100000000050));
    cell->setObject(card);
    const auto rebuilt = pages<KNNCommendFriendView>(*cell)[1]->addfriendbtn();
    EXPECT_EQ(rebuilt->titleForState(ui::ControlStateNormal), "已发送");
    EXPECT_FALSE(rebuilt->isEnabled());
    rebuilt->addFriendButtonActionWithoutMessage();
    runUntilIdle();
    EXPECT_EQ(callsOf("friends/request"), before + 1);

    // The direct path announces only a reply with result 1.
    KNNAddFriendRequest direct;
    announced = 0;
    direct.sendFriendRequest(KNNSocialGraphicCellTestJson(R"({"uid": 200000006})"), false);
    waitForCall("friends/request", before + 1);
    ASSERT_TRUE(runUntil([&] { return announced == 1; }));
}

// The card's records in the other order and one fewer, the first of them without its picture, voice and
// lines: what a reused cell must not carry over from the card it showed.
void KNNSocialGraphicCellTestRework(base::Value& feed) {
    const char* list = feed.contains("appDataList") ? "appDataList" : "rec_list";
    base::Array records = feed[list].asArray().toArray();
    std::reverse(records.begin(), records.end());
    records.pop_back();
    for (const char* key : {"img_thumb", "voice", "main_url", "explain", "explanation"}) {
        records.front().erase(key);
    }
    feed.set(list, base::Value(std::move(records)));
}

bool KNNSocialGraphicCellTestPicturesIn() {
    const auto manager = PicwellManager::sharedManager();
    return manager->downloadRequestCount() == 0 && manager->cacheRequestCount() == 0;
}

bool KNNSocialGraphicCellTestSamePixels(const ui::View& a, const ui::View& b) {
    const auto one = ui::Snapshot::view(a, 1);
    const auto other = ui::Snapshot::view(b, 1);
    if (!one || !other) {
        return false;
    }
    const gfx::Bitmap& x = *one->bitmap();
    const gfx::Bitmap& y = *other->bitmap();
    return x.width() == y.width() && x.height() == y.height() &&
           std::memcmp(x.pixels(), y.pixels(), x.bytesPerRow() * size_t(x.height())) == 0;
}

// A cell that showed a card, then a card of another kind, then a reworked card of the first kind draws that
// card as a new cell does, with the pages it made for the first card made over.
TEST_F(KNNSocialGraphicCellTest, AReusedCellDrawsTheNextCardAsANewCellDoes) {
    device::UrlOpener::reset();
    struct Case {
        int64_t card;
        int64_t between; // a card of another kind
    };
    const Case cases[] = {
        {9100000000050, 9100000000049}, {9100000000049, 9100000000050}, {9100000000048, 9100000000046},
        {9100000000047, 9100000000045}, {9100000000046, 9100000000047}, {9100000000045, 9100000000048},
    };
    for (const auto& c : cases) {
        auto reused = shownCard(worldCard(c.card));
        ASSERT_TRUE(runUntil(KNNSocialGraphicCellTestPicturesIn)) << c.card;
        const auto firstPage = reused->newsFeedView()->subviews().front();
        reused->setObject(worldCard(c.between));
        const auto next = worldCard(c.card, KNNSocialGraphicCellTestRework);
        reused->setObject(next);
        auto fresh = shownCard(worldCard(c.card, KNNSocialGraphicCellTestRework));
        window->layoutIfNeeded();
        ASSERT_TRUE(runUntil(KNNSocialGraphicCellTestPicturesIn)) << c.card;
        runUntilIdle();

        ASSERT_EQ(reused->newsFeedView()->subviews().size(), fresh->newsFeedView()->subviews().size()) << c.card;
        EXPECT_EQ(reused->newsFeedView()->subviews().front(), firstPage) << c.card << ": made over, not rebuilt";
        EXPECT_EQ(reused->pageCtl()->numberOfPages(), fresh->pageCtl()->numberOfPages()) << c.card;
        EXPECT_EQ(reused->pageCtl()->isHidden(), fresh->pageCtl()->isHidden()) << c.card;
        // Page by page, scrolled into view in both.
        for (size_t page = 0; page < fresh->newsFeedView()->subviews().size(); ++page) {
            const double x = fresh->newsFeedView()->subviews()[page]->frame().x();
            reused->newsFeedView()->setContentOffset({x, 0});
            fresh->newsFeedView()->setContentOffset({x, 0});
            EXPECT_TRUE(KNNSocialGraphicCellTestSamePixels(*reused, *fresh)) << c.card << " page " << page;
        }
        reused->removeFromSuperview();
        fresh->removeFromSuperview();
    }
}

} // namespace

namespace {

TEST_F(KNNSocialGraphicCellTest, HotFeedCardShowsEveryRecordAndOpensOneByItsCode) {
    const auto card = worldCard(9100000000046); // four hot feeds, two to show
    ASSERT_TRUE(card);
    auto cell = KNNSocialGraphicCell::create("socialgraphiccell");
    auto screen = std::make_shared<testsupport::FeedCellsScreen>();
    cell->setNewsFeedTableCellDelegate(screen);
    cell->setFrame({0, 0, 320, KNNSocialGraphicCell::cellHeight(nullptr, card, 2)});
    cell->setObject(card);
    window->addSubview(cell);
    window->layoutIfNeeded();
    EXPECT_EQ(cell->frame().height(), 158);
    const auto hot = pages<KNNHotNewsFeedView>(*cell);
    ASSERT_EQ(hot.size(), 4u) << "every record, whatever the card shows of other kinds";
    EXPECT_EQ(cell->pageCtl()->numberOfPages(), 4);
    EXPECT_EQ(hot[1]->frame(), gfx::Rect(288, 0, 280, 110));
    EXPECT_FALSE(KNNHotNewsFeedView::create(card, 4)) << "no page past the records";

    // With a thumbnail the text column starts right of it; without one at 10. The badge marks the kind.
    EXPECT_EQ(hot[0]->title()->frame().x(), 120);
    EXPECT_EQ(hot[2]->title()->frame().x(), 10);
    EXPECT_FALSE(hot[2]->imageView());
    EXPECT_EQ(hot[0]->icon()->imageIcon(), KNNHotNewsFeedView::getIconImage(1));
    EXPECT_FALSE(hot[3]->icon()->imageIcon()) << "a kind without a badge picture";
    EXPECT_LE(hot[3]->title()->frame().width(), 150) << "a long title keeps to one line";
    EXPECT_EQ(hot[0]->content()->frame().y(), 8 + hot[0]->title()->frame().height() + 4);
    EXPECT_EQ(hot[0]->nameLabel()->frame().maxX(), 270);

    input().tap(hot[0]->convertPointTo({200, 60}, nullptr));
    runUntilIdle();
    ASSERT_EQ(screen->codes, (std::vector<int32_t>{26}));
    const auto opened = std::dynamic_pointer_cast<KNNSocialGraphicFeedItem>(screen->last);
    ASSERT_TRUE(opened && opened->newsfeedrecords());
    ASSERT_EQ(opened->newsfeedrecords()->size(), 1u);
    EXPECT_EQ((*opened->newsfeedrecords())[0]["title"].asString(),
              std::optional<std::string_view>("毕业季：写给四年后的自己"));
    ASSERT_TRUE(runUntil([&] { return hot[0]->imageView()->image() != nullptr; }));
    writePicture(*cell, "hot_feed_card");
}

} // namespace

namespace {

TEST_F(KNNSocialGraphicCellTest, SpecialFocusAsksOnceAndShowsTheAnswer) {
    const auto card = worldCard(9100000000048);
    ASSERT_TRUE(card);
    auto cell = shownCard(card);
    EXPECT_EQ(cell->frame().height(), 126);
    const auto focus = pages<KNNForcusFriendView>(*cell);
    ASSERT_EQ(focus.size(), 3u) << "no closing page";
    EXPECT_EQ(cell->pageCtl()->numberOfPages(), 3);
    EXPECT_EQ(focus[0]->nameLabel()->frame().y(), 34);
    const auto button = focus[0]->forcusBtn();
    EXPECT_EQ(button->titleForState(ui::ControlStateNormal), "加为关注");

    const size_t before = callsOf("friends/addFocusFriend");
    input().tap(button->convertPointTo({32, 14}, nullptr));
    EXPECT_FALSE(button->isEnabled()) << "waits for the answer";
    focus[0]->addForcusFriend(); // a second tap meanwhile
    waitForCall("friends/addFocusFriend", before);
    EXPECT_EQ(sent("friends/addFocusFriend", "uid"), "200000002");
    ASSERT_TRUE(runUntil([&] { return button->titleForState(ui::ControlStateNormal) == "已关注"; }));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(callsOf("friends/addFocusFriend"), before + 1);

    // A record without a person sends nothing.
    focus[2]->addForcusFriend();
    runUntilIdle();
    EXPECT_EQ(callsOf("friends/addFocusFriend"), before + 1);
    EXPECT_TRUE(focus[2]->forcusBtn()->isEnabled());

    // Pages that asked are not made over for the next card, so an answer still on its way reaches no button of it.
    cell->newsFeedView()->setContentOffset({284, 0});
    input().tap(focus[1]->forcusBtn()->convertPointTo({32, 14}, nullptr));
    ASSERT_FALSE(focus[1]->forcusBtn()->isEnabled());
    cell->setObject(worldCard(9100000000048, KNNSocialGraphicCellTestRework));
    waitForCall("friends/addFocusFriend", before + 1);
    // The answer, whichever it is, has come back to the page that asked.
    ASSERT_TRUE(runUntil([&] {
        const auto& asked = focus[1]->forcusBtn();
        return asked->isEnabled() || asked->titleForState(ui::ControlStateNormal) == "已关注";
    }));
    const auto next = pages<KNNForcusFriendView>(*cell);
    ASSERT_EQ(next.size(), 2u);
    for (const auto& page : next) {
        EXPECT_NE(page, focus[0]);
        EXPECT_NE(page, focus[1]);
        EXPECT_EQ(page->forcusBtn()->titleForState(ui::ControlStateNormal), "加为关注");
        EXPECT_TRUE(page->forcusBtn()->isEnabled());
    }
}

} // namespace

namespace {

TEST_F(KNNSocialGraphicCellTest, AppsCardShowsTheAppsNotInstalledAndReportsWhichOne) {
    device::UrlOpener::reset();
    const auto card = worldCard(9100000000045); // two apps, neither installed
    ASSERT_TRUE(card);
    auto cell = KNNSocialGraphicCell::create("socialgraphiccell");
    auto screen = std::make_shared<testsupport::FeedCellsScreen>();
    cell->setNewsFeedTableCellDelegate(screen);
    cell->setFrame({0, 0, 320, KNNSocialGraphicCell::cellHeight(nullptr, card, 2)});
    cell->setObject(card);
    window->addSubview(cell);
    window->layoutIfNeeded();
    EXPECT_EQ(cell->frame().height(), 126);
    const auto apps = pages<KNNAppsRecommendView>(*cell);
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_FALSE(cell->pageCtl()->isHidden());
    // In their display order, each on its own page.
    EXPECT_EQ(apps[0]->nameLabel()->text(), "凯沃地图");
    EXPECT_EQ(apps[1]->frame(), gfx::Rect(284, 0, 284, 84));
    EXPECT_EQ(apps[0]->nameLabel()->frame().origin, gfx::Point(72, 16.5));
    EXPECT_EQ(apps[0]->reasonLabel()->frame().y(), apps[0]->nameLabel()->frame().maxY() + 4.5);
    EXPECT_EQ(apps[0]->downloadCountLabel()->text(), "900人已经下载");
    EXPECT_EQ(apps[0]->downloadCountLabel()->frame().y(), apps[0]->reasonLabel()->frame().maxY() + 3);
    EXPECT_EQ(apps[0]->downloadButton()->titleForState(ui::ControlStateNormal), "下载");

    // The button of the page in view and a tap on the page report the card, which knows the page.
    cell->newsFeedView()->setContentOffset({284, 0});
    cell->scrollViewDidEndDecelerating(*cell->newsFeedView());
    input().tap(apps[1]->downloadButton()->convertPointTo({32, 14}, nullptr));
    input().tap(apps[1]->convertPointTo({120, 70}, nullptr));
    runUntilIdle();
    EXPECT_EQ(screen->codes, (std::vector<int32_t>{33, 32}));
    EXPECT_EQ(screen->last, card);
    EXPECT_EQ(card->currentRecordIndex(), 1);
    ASSERT_TRUE(runUntil([&] { return apps[0]->appIconView()->image() && apps[1]->appIconView()->image(); }));
    cell->newsFeedView()->setContentOffset({0, 0});
    writePicture(*cell, "apps_card");

    // After a skin change the reason takes the names' colour of the skin.
    changeSkin(KCResManager::kSkinTypeNight);
    EXPECT_EQ(apps[0]->reasonLabel()->textColor(), skin()->colorForKey("_hotRecNewsFeedUserName"));

    // An installed app has no page; a lone page has no dots. Without its own words the button asks to try.
    device::UrlOpener::registerScheme("kelvormap");
    cell->setObject(worldCard(9100000000045));
    ASSERT_EQ(pages<KNNAppsRecommendView>(*cell).size(), 1u);
    EXPECT_EQ(pages<KNNAppsRecommendView>(*cell)[0]->nameLabel()->text(), "凯沃音乐");
    EXPECT_TRUE(cell->pageCtl()->isHidden());
    const auto bare = KNNAppsRecommendView::create(std::make_shared<KNNAppsRecomendItem>(), 2, false, card);
    EXPECT_EQ(bare->frame().x(), 568);
    EXPECT_EQ(bare->downloadButton()->titleForState(ui::ControlStateNormal), "我要试玩");
    EXPECT_EQ(bare->downloadCountLabel()->text(), "0人已经下载");
    device::UrlOpener::reset();
}

} // namespace
