// The advert watermarks of the watermark editor: asked for once a calendar day, written with their pictures
// only after every picture answered, offered while valid (through their last day), and a reply whose entries
// name no picture ending the refresh with nothing instead of blocking the next one.

#include "KNClasses/Floors/ImageEditing/KNAdWatermarkManager.h"

#include "platform/base/Clock.h"
#include "platform/base/Date.h"
#include "platform/base/FileManager.h"

#include "tests/KCCommon/ApiFixture.h"
#include "tests/support/ClientReset.h"

#include <gtest/gtest.h>

namespace {

class AdWatermarkManagerTest : public apitest::ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        (void)base::FileManager::remove(KNAdWatermarkManager::cacheFile());
    }
    void TearDown() override {
        settle();
        ApiFixture::TearDown();
    }
    // Starts a refresh and waits until it has ended.
    void refresh() {
        const auto manager = KNAdWatermarkManager::sharedManager();
        manager->fetchAdWatermarkItems();
        settle();
        ASSERT_TRUE(within(30, [&] { return !manager->networking(); }));
    }
    size_t asked() { return server.log().forMethod("ads/getWatermark").size(); }
};

} // namespace

TEST_F(AdWatermarkManagerTest, AskedOnceADayAndOfferedWhileValid) {
    const auto manager = KNAdWatermarkManager::sharedManager();
    EXPECT_EQ(manager->getCachedAdWatermarkItems(), std::nullopt) << "first opening: no cache";
    EXPECT_TRUE(manager->isFetchAdWatermarkItemsNeeded());
    refresh();
    ASSERT_EQ(asked(), 1u);
    EXPECT_EQ(server.log().forMethod("ads/getWatermark").front().params.value("adzone_id"), "100000000113");

    const auto cached = manager->getCachedAdWatermarkItems();
    ASSERT_TRUE(cached);
    // The seal of page 2 and the layout of page 5, with their pictures; the one past its last day is not offered.
    ASSERT_EQ(cached->size(), 2u);
    EXPECT_EQ(cached->at(0)->index, 1u);
    EXPECT_EQ(cached->at(0)->type, KNAdWatermarkItem::kTypeSeal);
    EXPECT_EQ(cached->at(1)->index, 4u);
    EXPECT_EQ(cached->at(1)->type, KNAdWatermarkItem::kTypeLayout);
    for (const auto& item : *cached) {
        EXPECT_TRUE(item->watermarkImage) << item->imageUrl;
        EXPECT_EQ(item->pageName, "凯沃美食");
    }

    // The same day asks no more; the next day does.
    EXPECT_FALSE(manager->isFetchAdWatermarkItemsNeeded());
    refresh();
    EXPECT_EQ(asked(), 1u);
    clock().setNow(base::Clock::currentNow() + 86400);
    EXPECT_TRUE(manager->isFetchAdWatermarkItemsNeeded());
}

TEST_F(AdWatermarkManagerTest, AnItemIsValidThroughItsLastDay) {
    const auto today = base::Date::parse(base::Date::now().format("yyyyMMdd"), "yyyyMMdd");
    ASSERT_TRUE(today);
    const double startOfToday = today->timeIntervalSince1970();
    auto item = std::make_shared<KNAdWatermarkItem>();
    item->validDate = startOfToday;
    const struct {
        double at;
        bool valid;
    } cases[] = {{startOfToday + 10, true}, {startOfToday + 86399, true}, {startOfToday + 86401, false}};
    for (const auto& c : cases) {
        clock().setNow(c.at);
        EXPECT_EQ(KNAdWatermarkManager::filterValidWatermarkItems({item}).size(), c.valid ? 1u : 0u) << c.at;
    }
}

TEST_F(AdWatermarkManagerTest, EntriesWithoutAPictureAreLeftOutAndTheRefreshEnds) {
    const auto manager = KNAdWatermarkManager::sharedManager();
    server.failNext("ads/getWatermark",
                    server::Fault::body(R"({"count":2,"watermark_list":[{"location_key":1,"watermark_type":1},)"
                                        R"({"location_key":2,"watermark_type":2,"pic_url":"not a link"},7]})"));
    refresh();
    ASSERT_EQ(asked(), 1u);
    EXPECT_FALSE(manager->networking());
    const auto cached = manager->getCachedAdWatermarkItems();
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached->empty());
    EXPECT_FALSE(manager->isFetchAdWatermarkItemsNeeded()) << "an empty answer counts as today's";

    // A failed request leaves the file and tries again at the next opening.
    testsupport::restart<KNAdWatermarkManager>();
    (void)base::FileManager::remove(KNAdWatermarkManager::cacheFile());
    server.failNext("ads/getWatermark", server::Fault(server::Fault::ServerError));
    refresh();
    EXPECT_EQ(KNAdWatermarkManager::sharedManager()->getCachedAdWatermarkItems(), std::nullopt);
    EXPECT_TRUE(KNAdWatermarkManager::sharedManager()->isFetchAdWatermarkItemsNeeded());

    // A count of 0 writes an empty list whatever the list holds.
    server.failNext("ads/getWatermark", server::Fault::body(R"({"count":0,"watermark_list":[{"location_key":1,)"
                                                            R"("watermark_type":1,"pic_url":"http://x/a.png"}]})"));
    refresh();
    ASSERT_TRUE(KNAdWatermarkManager::sharedManager()->getCachedAdWatermarkItems());
    EXPECT_TRUE(KNAdWatermarkManager::sharedManager()->getCachedAdWatermarkItems()->empty());
}
