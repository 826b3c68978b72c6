// The grids' list models against the stand-in: albums by pages of six and visitors by one page of 50, the
// wire keys of their entries with the fallbacks, and replies that arrive after sign-out left unheard.

#include "KNClasses/Home/UserHome/KNNUserAlbumDataSource.h"
#include "KNClasses/Home/UserHome/KNNVisitorDataSource.h"
#include "tests/KNClasses/Home/HomeScreenFixture.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/Json.h"
#include "platform/gfx/Screen.h"

#include <gtest/gtest.h>

namespace {

using hometest::HomeScreenTest;
using hometest::kLina;
using hometest::kXiaoming;

// Counts the three callbacks separately, so a test can tell a reply that was dropped (no counter
// moves) from one that was reported as a failure.
class GridListener : public KNModelDelegate {
public:
    void modelDidStartLoad(KNModel&) override { ++started; }
    void modelDidFinishLoad(KNModel&) override { ++finished; }
    void modelDidFailLoadWithError(KNModel&, const KCError&) override { ++failed; }
    int started = 0;
    int finished = 0;
    int failed = 0;
};

class KNGridDataSourceTest : public HomeScreenTest {
protected:
    std::shared_ptr<GridListener> listener = std::make_shared<GridListener>();
};

// The flag of loadWithUid picks the mode: true asks for the page after the last one and appends,
// false goes back to page 1 and replaces the list.
TEST_F(KNGridDataSourceTest, AlbumsPageBySixAndARefreshStartsAgain) {
    const auto albums = KNNUserAlbumDataSource::create();
    albums->addDelegate(listener);
    albums->loadWithUid(kLina, false);
    answered();
    EXPECT_EQ(sent("photos/getAlbums", "page"), "1");
    EXPECT_EQ(sent("photos/getAlbums", "page_size"), "6");
    EXPECT_EQ(sent("photos/getAlbums", "uid"), std::to_string(kLina));
    ASSERT_EQ(albums->resultAry().size(), 6u);
    // The total comes from the reply, not from the list: six entries are loaded out of seven,
    // which leaves one for page 2.
    EXPECT_EQ(albums->total(), 7);
    const auto first = albums->itemAtIndex(0);
    EXPECT_EQ(first->name, "校园的四季");
    EXPECT_EQ(first->photosCount, "24");
    EXPECT_NE(first->coverUrl.find("_cover.jpg"), std::string::npos);
    EXPECT_TRUE(first->background && first->albumIcon && first->infoLabel) << "the skin's album pictures";

    albums->loadWithUid(kLina, true);
    answered();
    EXPECT_EQ(sent("photos/getAlbums", "page"), "2");
    EXPECT_EQ(albums->resultAry().size(), 7u) << "a next page adds";
    albums->loadWithUid(kLina, false);
    answered();
    EXPECT_EQ(sent("photos/getAlbums", "page"), "1");
    EXPECT_EQ(albums->resultAry().size(), 6u) << "a refresh replaces";
    // Three loads, each with one start and one finish, whether it appended or replaced.
    EXPECT_EQ(listener->started, 3);
    EXPECT_EQ(listener->finished, 3);
}

TEST_F(KNGridDataSourceTest, EntriesTakeTheirKeysWithFallbacks) {
    const auto albums = KNNUserAlbumDataSource::create();
    // The reply is handed straight to the model, which allows shapes the server would not give.
    // The first entry has both pictures and numeric fields, the second swaps the types and has
    // only img, and the third has no keys.
    albums->didFinishLoad(base::Json::read(R"({"count":3,"album_list":[
        {"id":1,"title":"甲","main_img":"m.jpg","img":"i.jpg","size":12,"has_password":true},
        {"id":"2","title":3,"img":"i.jpg","size":"0","has_password":"1"},
        {}]})")
                              .value_or(base::Value()));
    ASSERT_EQ(albums->resultAry().size(), 3u) << "an entry missing its fields is still added";
    struct Expect {
        int64_t id;
        const char* name;
        const char* cover;
        const char* count;
        bool locked;
    };
    // main_img wins over img, hence m.jpg for the first album and i.jpg for the second. The id "2"
    // becomes a number and the title 3 a text, while missing keys end as 0, empty texts and
    // unlocked.
    const Expect expected[] = {{1, "甲", "m.jpg", "12", true}, {2, "3", "i.jpg", "0", true}, {0, "", "", "", false}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto album = albums->itemAtIndex(i);
        EXPECT_EQ(album->albumId, expected[i].id);
        EXPECT_EQ(album->name, expected[i].name);
        EXPECT_EQ(album->coverUrl, expected[i].cover);
        EXPECT_EQ(album->photosCount, expected[i].count);
        EXPECT_EQ(album->hasPassword, expected[i].locked);
    }

    const auto visitors = KNNVisitorDataSource::create();
    visitors->didFinishLoad(base::Json::read(R"({"visitor_list":[
        {"user_id":5,"user_name":"甲","user_urls":{"head_url":"h.jpg","tiny_url":"t.jpg"},"user_head":"u.jpg","time":1500},
        {"user_id":"6","user_urls":{"tiny_url":"t.jpg"},"user_head":"u.jpg","time":1355196000123},
        {"user_head":"u.jpg"}]})")
                                .value_or(base::Value()));
    ASSERT_EQ(visitors->resultAry().size(), 3u);
    // Each entry lacks one more picture than the one before, which shows the order: head_url, then
    // tiny_url, then the entry's own user_head.
    EXPECT_EQ(visitors->itemAtIndex(0)->headUrl, "h.jpg");
    EXPECT_EQ(visitors->itemAtIndex(1)->headUrl, "t.jpg");
    EXPECT_EQ(visitors->itemAtIndex(2)->headUrl, "u.jpg");
    EXPECT_EQ(visitors->itemAtIndex(1)->userId, 6);
    // Times arrive in milliseconds: 1500 is 1.5 seconds, and the last three digits of
    // 1355196000123 remain as .123. A visitor without a time has no date, not the start of 1970.
    EXPECT_DOUBLE_EQ(visitors->itemAtIndex(0)->time->timeIntervalSince1970(), 1.5);
    EXPECT_DOUBLE_EQ(visitors->itemAtIndex(1)->time->timeIntervalSince1970(), 1355196000.123);
    EXPECT_FALSE(visitors->itemAtIndex(2)->time);
}

TEST_F(KNGridDataSourceTest, VisitorsComeAsOnePageWithTheScreensHeadSize) {
    const auto visitors = KNNVisitorDataSource::create();
    visitors->addDelegate(listener);
    visitors->loadWithUid(kXiaoming);
    answered();
    EXPECT_EQ(sent("user/getVisitors", "page_size"), "50");
    EXPECT_EQ(sent("user/getVisitors", "page"), std::nullopt);
    EXPECT_EQ(sent("user/getVisitors", "head_url_switch"),
              gfx::Screen::scale() == 2.0 ? std::optional<std::string>("2") : std::optional<std::string>("1"));
    ASSERT_FALSE(visitors->resultAry().empty());
    const auto visitor = visitors->itemAtIndex(0);
    EXPECT_EQ(visitor->userId, kLina);
    EXPECT_EQ(visitor->name, "李娜");
    EXPECT_NE(visitor->headUrl.find("200000002_head"), std::string::npos);
    // Loading the same member twice would double the count if replies were appended.
    const size_t count = visitors->resultAry().size();
    visitors->loadWithUid(kXiaoming);
    answered();
    EXPECT_EQ(visitors->resultAry().size(), count) << "every reply replaces the list";

    const gfx::Size size = gfx::Screen::size();
    const double scale = gfx::Screen::scale();
    // The screen is global, so its scale is raised for this one load and put back before the
    // checks.
    gfx::Screen::setMain(size, 3.0);
    const auto fresh = KNNVisitorDataSource::create();
    fresh->load();
    answered();
    gfx::Screen::setMain(size, scale);
    // Scale 3 sends no switch, and load() without a member sends no uid. The earlier requests
    // carried both keys, so their absence also shows that a newer request was made.
    EXPECT_EQ(sent("user/getVisitors", "head_url_switch"), std::nullopt);
    EXPECT_EQ(sent("user/getVisitors", "uid"), std::nullopt);
}

TEST_F(KNGridDataSourceTest, RepliesAfterSignOutAreDropped) {
    const auto albums = KNNUserAlbumDataSource::create();
    albums->addDelegate(listener);
    albums->loadWithUid(kLina, false);
    answered();
    // Proves that the listener is attached and counting; otherwise the unchanged counters below
    // would mean nothing.
    ASSERT_EQ(listener->finished, 1);
    const size_t shown = albums->resultAry().size();
    KCMainUser::sharedInstance()->logout();
    // Both callbacks are called by hand, as a late reply would call them. Had the list been taken,
    // it would hold the single entry 9 and the finish count would be 2.
    albums->didFinishLoad(base::Json::read(R"({"album_list":[{"id":9}]})").value_or(base::Value()));
    albums->didFailLoadWithError(KCError());
    EXPECT_EQ(listener->finished, 1);
    EXPECT_EQ(listener->failed, 0);
    EXPECT_EQ(albums->resultAry().size(), shown);
}

} // namespace
