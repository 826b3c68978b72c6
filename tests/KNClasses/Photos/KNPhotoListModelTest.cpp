// The photo records, the two-way paged list of an album's photos against the stand-in, and the stored replies
// that answer while offline.

#include "KNClasses/Photos/KNPhotoListModel.h"
#include "KNClasses/Floors/PhotosShared/KNAlbumItem.h"
#include "KNClasses/Photos/KNTempPhotoDataCahce.h"

#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "platform/base/Json.h"

#include "tests/KCCommon/ApiFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An album of 40 photos (three pages) of the second member of the stand-in's world.
constexpr int64_t kAlbum = 8200000000205;
constexpr int64_t kOwner = 200000002;

// Turns the callbacks into a list of words, so a test can check their order and number as well as
// their kind. A failure also keeps its code, and an answer from the store is told apart from one
// by the server.
class Recorder : public KNPhotoListModelDelegate {
public:
    void modelDidStartLoad(KNModel&) override { calls.push_back("start"); }
    void modelDidFinishLoad(KNModel&) override { calls.push_back("finish"); }
    void modelDidFailLoadWithError(KNModel&, const KCError& error) override {
        calls.push_back("fail " + std::to_string(error.code()));
    }
    void modelDidHitCache(KNModel&) override { calls.push_back("cache"); }
    std::vector<std::string> calls;
};

// Builds one page of an album: count is the album's total, while photos is how many entries this
// page holds, with ids running on from firstId. Without an index the key is left out altogether,
// which the model treats differently from a given position.
base::Value reply(int64_t count, std::optional<int64_t> index, int photos, int64_t firstId = 1) {
    base::Array list;
    for (int i = 0; i < photos; ++i) {
        list.push_back(base::Value(base::Dictionary{{"id", base::Value(firstId + i)}}));
    }
    base::Value value(base::Dictionary{{"count", base::Value(count)}, {"photo_list", base::Value(std::move(list))}});
    if (index) {
        value.set("index", *index);
    }
    return value;
}

// Each test starts with an empty reply store of its own and a model for the 40-photo album that
// reports to recorder.
class PhotoListModelTest : public apitest::ApiFixture {
protected:
    void SetUp() override {
        // The base fixture comes first because it provides the server and the session. The login
        // account is set after it, since it becomes part of the stored replies' keys.
        ApiFixture::SetUp();
        KCMainUser::sharedInstance()->setLoginAccount(std::string("demo@kelvor.test"));
        // A store in a fresh temporary folder keeps replies of one test from answering in another.
        TesselURLCache::setSharedURLCache(std::make_shared<TesselURLCache>(
            TesselURLCache::kDefaultMemoryCapacity, TesselURLCache::kDefaultDiskCapacity, cacheDir.path()));
        // Made once the member is signed in, as screens make theirs: the query takes the session then.
        model = KNPhotoListModel::createWithAid(kAlbum, kOwner);
        model->addDelegate(recorder);
    }
    // The shared store is let go while its folder still exists; the folder goes later, with the
    // fixture's members.
    void TearDown() override {
        TesselURLCache::setSharedURLCache(nullptr);
        ApiFixture::TearDown();
    }
    // Runs until the model has told `count` calls in all.
    void waitForCalls(size_t count) {
        // The number is a running total: a load that works adds two calls, start and finish, so
        // three loads in a row wait for 2, 4 and 6. Settling afterwards lets a surplus call
        // arrive, where an exact comparison will catch it.
        EXPECT_TRUE(runUntil([&] { return recorder->calls.size() >= count; })) << recorder->calls.size();
        settle();
    }
    std::vector<int64_t> ids() const {
        std::vector<int64_t> out;
        for (size_t i = 0; i < model->count(); ++i) {
            out.push_back(model->photoItemForIndex(i)->pid());
        }
        return out;
    }

    testsupport::TempDir cacheDir;
    std::shared_ptr<KNPhotoListModel> model;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

} // namespace

// Numbers come both as numbers and as strings, and a name comes as a number, because the record
// has to accept either form.
TEST(PhotoItem, ReadsEveryFieldAndKeepsTheOptionalOnesApart) {
    const base::Value photo = base::Json::read(R"({
        "id": 9007199254740993, "user_id": "200000002", "album_id": 7, "album_name": 12, "caption": null,
        "comment_count": "3", "img_large_width": 640, "img_large_height": "480", "time": 1700000000.5,
        "user_head_url": "h.jpg", "gif_url": null, "privacy": {"privacy_level": 99},
        "like": {"gid": "photo_1", "is_like": 1, "like_count": 4},
        "photo_tag_list": {"count": 2, "tag_list": [{"target_id": 5}]},
        "lbs_data": {"id": 3, "pname": "西湖", "longitude": 120155000, "latitude": "30274000"},
        "voice": {"voice_id": 8, "voice_url": "v.mp3"}
    })")
                                  .value_or(base::Value());
    const KNPhotoItem item(photo);
    // The id is 2^53 + 1, the first whole number a double cannot hold: read through a double it
    // would end in 992.
    EXPECT_EQ(item.pid(), 9007199254740993); // all 64 bits
    EXPECT_EQ(item.userId(), 200000002);
    EXPECT_EQ(item.albumName(), "12");
    EXPECT_EQ(item.commentCount(), 3);
    EXPECT_EQ(item.imgLargeHeight(), 480);
    EXPECT_DOUBLE_EQ(item.time(), 1700000000.5);
    EXPECT_EQ(item.head_url(), "h.jpg");
    EXPECT_TRUE(item.imgGif()); // a null under the key still makes the photo animated
    EXPECT_EQ(item.privacyLevel(), 99);
    EXPECT_EQ(item.likeInfoDic()["like_count"].asInt64(), 4);
    // The count is taken from its own field and not from the list, which holds a single tag here.
    EXPECT_EQ(item.tagListCount(), 2);
    EXPECT_EQ(item.tagList().asArray().size(), 1u);
    // The check has to stop the test, since the lines below use the item directly. The same holds
    // for the voice item.
    ASSERT_TRUE(item.lbsItem());
    EXPECT_EQ(item.lbsItem()->pname(), "西湖");
    EXPECT_EQ(item.lbsItem()->latitude(), 30274000);
    ASSERT_TRUE(item.voiceItem());
    EXPECT_EQ(item.voiceItem()->voiceUrl(), "v.mp3");

    // A place that is a string and not a dictionary gives no place item at all, and the missing
    // fields fall back to empty values.
    const KNPhotoItem bare(base::Value(base::Dictionary{{"lbs_data", base::Value("nowhere")}}));
    EXPECT_EQ(bare.caption(), "");
    EXPECT_FALSE(bare.imgGif());
    EXPECT_FALSE(bare.lbsItem());
    EXPECT_FALSE(bare.voiceItem());
    EXPECT_FALSE(bare.tagListCount());
    EXPECT_TRUE(bare.likeInfoDic().isNull());
}

TEST(PhotoListModel, AReplyPlacesItsPageByIndexUnlessTheAlbumIsOnePage) {
    struct Case {
        int64_t count;
        std::optional<int64_t> index;
        uint32_t minPage;
        uint32_t maxPage;
    };
    // With 15 photos to a page, an index counted from 1 lies on page (index - 1) / 15 + 1: 15
    // gives 1, 16 gives 2, 31 gives 3. An album of 10 fits on one page, so its index 16 is
    // overruled and gives 1. A count of 0 does not overrule it, and without an index the page is
    // 1.
    const Case cases[] = {
        {40, 16, 2, 2}, {40, 15, 1, 1}, {40, 31, 3, 3}, {10, 16, 1, 1}, {0, 16, 2, 2}, {40, std::nullopt, 1, 1},
    };
    for (const Case& c : cases) {
        auto model = KNPhotoListModel::create();
        model->dealResult(reply(c.count, c.index, c.count == 0 ? 0 : 15));
        EXPECT_EQ(model->minPageIndex(), c.minPage) << c.count << " at " << c.index.value_or(-1);
        EXPECT_EQ(model->maxPageIndex(), c.maxPage) << c.count << " at " << c.index.value_or(-1);
    }
    // A model without a reply must still answer: no photo for index 0, and equal page bounds.
    auto empty = KNPhotoListModel::create();
    EXPECT_FALSE(empty->photoItemForIndex(0));
    EXPECT_EQ(empty->maxPageIndex(), empty->minPageIndex());
    // Wrong types leave the list as it was.
    empty->dealResult(
        base::Json::read(R"({"count": "x", "photo_list": {"id": 1}, "album_name": [1]})").value_or(base::Value()));
    EXPECT_EQ(empty->count(), 0u);
    EXPECT_EQ(empty->totalPage(), 0);
}

// The two further pages are asked for one after the other, each once the previous load has
// finished.
TEST_F(PhotoListModelTest, PagesForwardToTheEndOfTheAlbum) {
    model->load(false);
    waitForCalls(2);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(model->count(), 15u);
    // 40 photos at 15 a page make two full pages and one of 10, hence three.
    EXPECT_EQ(model->totalPage(), 3);
    EXPECT_TRUE(model->hasNextMore());
    EXPECT_FALSE(model->hasPreviousMore());
    const auto first = server.lastRequest("photos/get")->params;
    EXPECT_EQ(first.value("aid"), std::to_string(kAlbum));
    EXPECT_EQ(first.value("uid"), std::to_string(kOwner));
    EXPECT_EQ(first.value("page_size"), "15");
    EXPECT_EQ(first.value("with_photo_tags"), "1");

    model->loadMoreWithDir(KNPhotoListModel::kNext);
    waitForCalls(4);
    model->loadMoreWithDir(KNPhotoListModel::kNext);
    waitForCalls(6);
    EXPECT_EQ(server.lastRequest("photos/get")->params.value("page"), "3");
    // 15 + 15 + 10: the last, shorter page is appended like the others, and reaching page 3 of 3
    // ends the paging.
    EXPECT_EQ(model->count(), 40u);
    EXPECT_EQ(model->maxPageIndex(), 3u);
    EXPECT_FALSE(model->hasNextMore());
    EXPECT_EQ(model->title(), "西湖");
    EXPECT_EQ(ids().front(), kAlbum * 100);
    EXPECT_EQ(ids().back(), kAlbum * 100 + 39);
}

// The list starts in the middle of the album: page 2 is handed in directly, without a request, and
// begins at the album's 16th photo.
TEST_F(PhotoListModelTest, APreviousPageGoesInFrontAndTheAlbumDropsThePhotoId) {
    base::Value page2 = reply(40, 16, 15, kAlbum * 100 + 15);
    model->dealResult(page2);
    ASSERT_EQ(model->minPageIndex(), 2u);
    // The query now looks as if the list had been opened around one photo. Paging by number must
    // leave this id out, which the check on the sent parameters shows.
    model->query().set("pid", kAlbum * 100 + 15);

    model->loadMoreWithDir(KNPhotoListModel::kPrevious);
    // Two calls are enough because dealResult() on its own told the recorder nothing.
    waitForCalls(2);
    const auto sent = server.lastRequest("photos/get")->params;
    EXPECT_EQ(sent.value("page"), "1");
    EXPECT_FALSE(sent.has("pid"));
    EXPECT_EQ(model->minPageIndex(), 1u);
    // This holds just the page that came in last, while count() covers both pages.
    EXPECT_EQ(model->currentLoadPhotoItems().size(), 15u);
    EXPECT_EQ(model->count(), 30u);
    EXPECT_EQ(ids().front(), kAlbum * 100);
    // The first photo of the old page now stands at position 15, right behind the 15 new ones, so
    // the order within the album is kept.
    EXPECT_EQ(ids()[15], kAlbum * 100 + 15);
    EXPECT_FALSE(model->hasPreviousMore());
}

TEST_F(PhotoListModelTest, AFailedLoadLeavesTheListAndTellsTheError) {
    model->dealResult(reply(40, std::nullopt, 15, 1));
    // The recorder listens to both models, but only this one loads, so the calls below belong to
    // it.
    auto missing = KNPhotoListModel::createWithAid(404, kOwner);
    missing->addDelegate(recorder);
    missing->load(false);
    waitForCalls(2);
    EXPECT_EQ(recorder->calls[0], "start");
    // Only the start of the text is compared, which leaves the error's code open.
    EXPECT_EQ(recorder->calls[1].rfind("fail", 0), 0u) << recorder->calls[1];
    EXPECT_EQ(missing->count(), 0u);
    // The loading mark has to be cleared after a failure too, or the model would go on looking
    // busy.
    EXPECT_FALSE(missing->isLoadding());
}

TEST_F(PhotoListModelTest, OfflineAStoredPageAnswersAndOnlineTheServerAlwaysDoes) {
    // This online load is what puts the page into the store.
    model->load(false);
    waitForCalls(2);
    const size_t asked = server.requests().size();

    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    // A new model holds no photos yet, so what it shows must come from the store. It finds the
    // page because the same album and owner give the same query.
    auto again = KNPhotoListModel::createWithAid(kAlbum, kOwner);
    auto offline = std::make_shared<Recorder>();
    again->addDelegate(offline);
    again->load(false);
    // There is no waiting here: offline, the stored answer is given within load() itself, and it
    // is told as "cache" instead of "finish".
    EXPECT_EQ(offline->calls, (std::vector<std::string>{"start", "cache"}));
    EXPECT_EQ(again->count(), 15u);
    EXPECT_FALSE(again->isLoadding());
    EXPECT_EQ(server.requests().size(), asked);

    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    // The page is still stored, yet once online the same model asks the server. Its start and
    // finish bring the total to 4.
    again->load(false);
    EXPECT_TRUE(runUntil([&] { return offline->calls.size() >= 4; }));
    EXPECT_EQ(offline->calls.back(), "finish");
    EXPECT_GT(server.requests().size(), asked);
}

TEST_F(PhotoListModelTest, StoredReplyKeysAreStableAndTellPhotosApart) {
    // A full page query, used to show that equal queries give equal keys even when the dictionary
    // is another copy.
    const base::Dictionary page{{"aid", base::Value(int64_t{7})},
                                {"uid", base::Value(int64_t{9})},
                                {"page_size", base::Value(int64_t{15})},
                                {"with_lbs", base::Value(int64_t{1})},
                                {"page", base::Value(int64_t{2})}};
    const auto key = KNTempPhotoDataCahce::buildCacheUrlWithQuery(page, KNTempPhotoDataCahce::kPhotoPage);
    ASSERT_TRUE(key);
    EXPECT_EQ(key, KNTempPhotoDataCahce::buildCacheUrlWithQuery(base::Dictionary(page), 2));
    // The login account is part of the key, so two accounts on one device do not get each other's
    // replies.
    EXPECT_NE(key->find("demo@kelvor.test"), std::string::npos);
    // A kind the store does not know gives no key, so callers have to check the result before they
    // use it.
    EXPECT_FALSE(KNTempPhotoDataCahce::buildCacheUrlWithQuery(page, 3));

    // First pages around two photos of one owner are stored apart.
    base::Dictionary aroundA{{"uid", base::Value(int64_t{9})}, {"pid", base::Value(int64_t{100})}};
    base::Dictionary aroundB{{"uid", base::Value(int64_t{9})}, {"pid", base::Value(int64_t{101})}};
    // The two queries differ in nothing but the photo id. If the key left it out, the reply around
    // photo 100 would also answer for photo 101.
    KNTempPhotoDataCahce::saveCacheDataWithQuery(aroundA, 2, reply(30, 1, 15, 100));
    EXPECT_TRUE(KNTempPhotoDataCahce::hasCacheDataWithQuery(aroundA, 2));
    EXPECT_FALSE(KNTempPhotoDataCahce::hasCacheDataWithQuery(aroundB, 2));
    EXPECT_EQ(KNTempPhotoDataCahce::getCacheDataWithQuery(aroundA, 2)["photo_list"][0]["id"].asInt64(), 100);
    // A miss gives a null value and no error.
    EXPECT_TRUE(KNTempPhotoDataCahce::getCacheDataWithQuery(aroundB, 2).isNull());
}

TEST(AlbumItem, ReadsTypesPasswordsAndIdsAsTheServerSendsThem) {
    struct Case {
        const char* json;
        int32_t type;
        bool password;
        int64_t aid;
    };
    // A missing type and a null one differ: 0 against 4. A parent's id wins over the album's own,
    // 9 over 7. A password is noted for 1, but not for "2" or null.
    const Case cases[] = {
        {R"({"id": 7})", 0, false, 7},
        {R"({"album_type": null, "id": 7})", 4, false, 7},
        {R"({"album_type": "3", "has_password": 1, "id": 7})", 3, true, 7},
        {R"({"has_password": "2", "parent_id": 9, "id": 7})", 0, false, 9},
        {R"({"has_password": null})", 0, false, 0},
    };
    for (const Case& c : cases) {
        const KNAlbumItem album = KNAlbumItem::initWithDictionary(base::Json::read(c.json).value_or(base::Value()));
        EXPECT_EQ(album.albumType, c.type) << c.json;
        EXPECT_EQ(album.hasPassword, c.password) << c.json;
        EXPECT_EQ(album.aid, c.aid) << c.json;
    }
    // Counts and times may come as strings here as well, and the text fields are taken over as
    // they are.
    const KNAlbumItem full = KNAlbumItem::initWithDictionary(
        base::Json::read(
            R"({"id": 5, "comment_count": "4", "create_time": 1400000000, "description": "毕业", "main_img": "m.jpg",
            "large_img": "l.jpg", "location": "北京", "upload_time": "1400000100"})")
            .value_or(base::Value()));
    EXPECT_EQ(full.commentCount, 4);
    EXPECT_EQ(full.createTime, 1400000000);
    EXPECT_EQ(full.uploadTime, 1400000100);
    EXPECT_EQ(full.description, "毕业");
    EXPECT_EQ(full.mainImg, "m.jpg");
    EXPECT_EQ(full.largeImg, "l.jpg");
    EXPECT_EQ(full.location, "北京");
}
