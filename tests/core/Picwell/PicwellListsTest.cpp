/*
 * Sends lists of pictures through the batch manager and the prefetcher and checks how each counts
 * its way to the end. The batch works on the fixture's cache and pairs each URL with an asker,
 * while its delegate hears about the list as a whole. The prefetcher is given no manager, so its
 * pictures are looked for in the fixture's shared one. Faults are set on the image host before the
 * requests that are to meet them go out.
 */
#include "tests/core/Picwell/PicwellFixture.h"

#include "core/Picwell/KVBatchImageManager.h"
#include "core/Picwell/PicwellPrefetcher.h"

#include <gtest/gtest.h>

namespace picwelltest {
namespace {

class BatchDelegate : public KVBatchImageManagerDelegate {
public:
    int calls = 0;
    // Taken at the moment of the call, so a delegate told too early shows a number below 3 instead
    // of passing once the late answers are in.
    size_t answersAtCall = 0;
    std::function<size_t()> answers;
    void loadAllImage() override {
        ++calls;
        answersAtCall = answers ? answers() : 0;
    }
};

using PicwellListsTest = PicwellFixture;

TEST_F(PicwellListsTest, ABatchWithOneFailureTellsItsDelegateOnceAfterTheLastAnswer) {
    auto batch = KVBatchImageManager::create(cache);
    auto delegate = std::make_shared<BatchDelegate>();
    batch->setBatchDelegate(delegate);
    std::vector<std::shared_ptr<RecordingAsker>> askers;
    for (int i = 0; i < 3; ++i) {
        askers.push_back(std::make_shared<RecordingAsker>());
    }
    delegate->answers = [&] { return askers[0]->answers() + askers[1]->answers() + askers[2]->answers(); };
    host().failNext("/b/two.jpg", server::ImageFault::NotFound);
    // The first is already in memory: a hit answers inside the request.
    manager->downloadWithURL(url("/b/one.jpg"), std::make_shared<RecordingAsker>());
    ASSERT_TRUE(runUntil([&] { return manager->imageWithURL(url("/b/one.jpg")) != nullptr; }));

    batch->downloadWithURLs({url("/b/one.jpg"), url("/b/two.jpg"), url("/b/three.jpg")},
                            {askers[0], askers[1], askers[2]});
    EXPECT_EQ(askers[0]->finished.size(), 1u);
    ASSERT_TRUE(runUntil([&] { return delegate->calls > 0; }));
    // Gives a second delegate call the chance to turn up; without this the count of 1 would be
    // read too soon to mean anything.
    runUntilIdle();
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_EQ(delegate->answersAtCall, 3u);
    EXPECT_EQ(batch->totalNum(), 0);
    ASSERT_EQ(askers[1]->failed.size(), 1u);
    EXPECT_EQ(askers[1]->failed[0]->code(), 404) << "the batch hands on the error as received";
    EXPECT_EQ(askers[2]->finished.size(), 1u);
    EXPECT_TRUE(askers[2]->finishedURLs.empty()) << "the batch calls only the two- and three-argument operations";
    cache->drainQueues();
    EXPECT_TRUE(cache->fileExists(url("/b/three.jpg")));
}

TEST_F(PicwellListsTest, ABatchWhoseListsDifferDoesNothing) {
    auto batch = KVBatchImageManager::create(cache);
    auto delegate = std::make_shared<BatchDelegate>();
    batch->setBatchDelegate(delegate);
    // Two URLs against one asker, then two empty lists: neither calls the delegate, so even an
    // empty batch is not reported as done.
    batch->downloadWithURLs({url("/b/a.jpg"), url("/b/b.jpg")}, {std::make_shared<RecordingAsker>()});
    batch->downloadWithURLs({}, {});
    runUntilIdle();
    EXPECT_EQ(batch->cacheRequestCount(), 0u);
    EXPECT_EQ(delegate->calls, 0);
    EXPECT_EQ(requests("/b/a.jpg"), 0u);
}

TEST_F(PicwellListsTest, PrefetcherLoadsAFewAtATimeUntilTheListIsDone) {
    auto prefetcher = std::make_shared<PicwellPrefetcher>();
    std::vector<std::string> list;
    for (int i = 0; i < 5; ++i) {
        list.push_back(url("/pre/" + std::to_string(i) + ".jpg"));
    }
    host().failNext("/pre/3.jpg", server::ImageFault::NotFound);
    for (int i = 0; i < 5; ++i) {
        host().failNext("/pre/" + std::to_string(i) + ".jpg", server::ImageFault::SlowBody);
    }
    prefetcher->prefetchURLs(list);
    // The held bodies keep the first three from finishing, so the count stays at 3 of 5 until the
    // chunks are released. After that it climbs to 5, with the NotFound picture counted as both
    // finished and skipped.
    EXPECT_EQ(prefetcher->requestedCount(), 3u);
    ASSERT_TRUE(runUntil([&] { return manager->downloadRequestCount() == 3; }));
    host().releaseAllChunks();
    ASSERT_TRUE(runUntil([&] { return prefetcher->finishedCount() == 5; }));
    EXPECT_EQ(prefetcher->requestedCount(), 5u);
    EXPECT_EQ(prefetcher->skippedCount(), 1u);
    for (int i : {0, 1, 2, 4}) {
        EXPECT_TRUE(manager->imageWithURL(list[size_t(i)])) << i;
    }

    // With a limit of zero the list is accepted but nothing is requested from it; cancelling then
    // empties the list and the finished count.
    prefetcher->setMaxConcurrentDownloads(0);
    prefetcher->prefetchURLs({url("/pre/none.jpg")});
    EXPECT_EQ(prefetcher->requestedCount(), 0u);
    prefetcher->cancelPrefetching();
    EXPECT_TRUE(prefetcher->prefetchURLs().empty());
    EXPECT_EQ(prefetcher->finishedCount(), 0u);
}

} // namespace
} // namespace picwelltest
