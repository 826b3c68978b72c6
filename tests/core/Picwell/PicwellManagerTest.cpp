/*
 * Runs the manager end to end against the local image host and pins what askers hear, what the
 * cache keeps and when a request really goes out. A test sets up its faults, asks, turns the loop
 * until the answers are in, and then looks at the asker, the cache or the host's request count. A
 * slow body is held by the host until its chunks are released, which lets a test stop a download
 * midway and act on it. Files are written on the cache's queues, so these are drained before a
 * file is looked at, and timeouts run on the fixture's manual clock.
 */
#include "tests/core/Picwell/PicwellFixture.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLTelemetry.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

namespace picwelltest {
namespace {

class PicwellManagerTest : public PicwellFixture {
protected:
    std::shared_ptr<RecordingAsker> asker = std::make_shared<RecordingAsker>();
};

TEST_F(PicwellManagerTest, TwoAskersShareOneConnectionAndBothGetThePicture) {
    auto other = std::make_shared<RecordingAsker>();
    const std::string target = "/head/200000001_head.jpg";
    manager->downloadWithURL(url(target), asker);
    manager->downloadWithURL(url(target), other);
    ASSERT_TRUE(waitForAnswers(*asker) && waitForAnswers(*other));
    EXPECT_EQ(requests(target), 1u);
    ASSERT_EQ(asker->finished.size(), 1u);
    ASSERT_EQ(other->finished.size(), 1u);
    // Compares pointers, not pixels: both askers are handed the very same image object.
    EXPECT_EQ(asker->finished[0], other->finished[0]);
    EXPECT_EQ(asker->finished[0]->pixelWidth(), 160);
    EXPECT_EQ(asker->finishedURLs, std::vector<std::string>{url(target)});
    EXPECT_TRUE(asker->finishedUserInfo[0].isNull());
    // Once the answers are out the manager has let go of both the downloader and the waiting
    // askers, so a later request for this URL starts afresh or comes from the cache.
    EXPECT_EQ(manager->downloaderForURL(url(target)), nullptr);
    EXPECT_EQ(manager->downloadRequestCount(), 0u);
}

TEST_F(PicwellManagerTest, CancellingOneAskerLeavesTheSharedDownloadToTheOther) {
    auto other = std::make_shared<RecordingAsker>();
    host().failNext("/slow.jpg", server::ImageFault::SlowBody);
    manager->downloadWithURL(url("/slow.jpg"), asker);
    manager->downloadWithURL(url("/slow.jpg"), other);
    // The count is of waiting askers, not of connections: two requests for one URL make it 2
    // although they share a downloader. Waiting for it makes sure that both have got past the
    // cache lookup before one is cancelled.
    ASSERT_TRUE(runUntil([&] { return manager->downloadRequestCount() == 2; }));
    auto downloader = manager->downloaderForURL(url("/slow.jpg"));
    ASSERT_TRUE(downloader);
    manager->cancelForDelegate(asker);
    EXPECT_TRUE(downloader->connection()) << "still wanted by the other asker";
    host().releaseAllChunks();
    ASSERT_TRUE(waitForAnswers(*other));
    EXPECT_EQ(other->finished.size(), 1u);
    // Lets anything still queued for the cancelled asker come through, so that its zero answers
    // are a real silence and not just an early look.
    runUntilIdle();
    EXPECT_EQ(asker->answers(), 0u);

    // The last asker going cancels the connection itself.
    host().failNext("/slow2.jpg", server::ImageFault::SlowBody);
    manager->downloadWithURL(url("/slow2.jpg"), asker);
    ASSERT_TRUE(runUntil([&] { return manager->downloaderForURL(url("/slow2.jpg")) != nullptr; }));
    // Kept in a local so that the connection can still be inspected after the cancel, when the
    // manager no longer finds a downloader for the URL.
    auto lone = manager->downloaderForURL(url("/slow2.jpg"));
    manager->cancelForDelegate(asker);
    EXPECT_FALSE(lone->connection());
    EXPECT_EQ(manager->downloaderForURL(url("/slow2.jpg")), nullptr);
}

TEST_F(PicwellManagerTest, FileLandsUnderTheMd5OfTheUrlAndIsNotRewritten) {
    const std::string address = url("/photo/cover_101.jpg");
    manager->downloadWithURL(address, asker);
    ASSERT_TRUE(waitForAnswers(*asker));
    cache->drainQueues();
    // The hash is taken over the whole address, host part included, not over the target alone. A
    // picture asked for under another address would therefore get another file.
    const auto file = cache->diskCachePath() / NSStringEx::md5(address).value();
    const auto stored = base::AtomicFile::read(file);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, host().picture("/photo/cover_101.jpg").value()) << "the bytes as downloaded";

    // Later askers are answered from memory inside the request, with progress 1.
    std::vector<double> progress;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        kPicwellManagerProgressDidUpdateNotification,
        [&](const base::Notification& note) { progress.push_back(note.userInfo()["progress"].asDouble().value()); });
    auto again = std::make_shared<RecordingAsker>();
    manager->downloadWithURL(address, again);
    // The loop has not run since the request, so a single answer here can only have come from
    // inside the call.
    EXPECT_EQ(again->finished.size(), 1u);
    EXPECT_EQ(progress, std::vector<double>{1.0});

    // After a restart of the memory part, the picture comes from the file: no second request, no rewrite.
    cache->clearMemory();
    // Read before the request that loads from disk and compared after the queues are drained, so a
    // rewrite still waiting in a queue would have changed the time by then.
    const auto written = std::filesystem::last_write_time(file);
    auto fromDisk = std::make_shared<RecordingAsker>();
    manager->downloadWithURL(address, fromDisk);
    ASSERT_TRUE(waitForAnswers(*fromDisk));
    EXPECT_EQ(requests("/photo/cover_101.jpg"), 1u);
    cache->drainQueues();
    EXPECT_EQ(std::filesystem::last_write_time(file), written);
}

TEST_F(PicwellManagerTest, MemoryOnlyPicturesLeaveNoFile) {
    const std::string address = url("/mem.png");
    manager->downloadWithURL(address, asker, PicwellCacheMemoryOnly);
    ASSERT_TRUE(waitForAnswers(*asker));
    cache->drainQueues();
    // The memory part still has the picture, so the missing file below is due to the option and
    // not to a store that failed altogether.
    EXPECT_TRUE(manager->imageWithURL(address));
    EXPECT_FALSE(cache->fileExists(address));
}

TEST_F(PicwellManagerTest, MemoryOverTwelveMegabytesIsFlushedAtTheNextStore) {
    // 1024 x 1024 pictures are 4 MiB each: three fill the budget exactly, a fourth passes it, and the fifth
    // store finds more than the budget and starts over.
    std::vector<std::string> addresses;
    for (int i = 0; i < 5; ++i) {
        addresses.push_back(url("/big" + std::to_string(i) + ".png?w=1024&h=1024"));
        // Each picture is waited for before the next is asked for, so the stores happen in list
        // order and number 4 is sure to be the one that is left.
        auto one = std::make_shared<RecordingAsker>();
        manager->downloadWithURL(addresses.back(), one);
        ASSERT_TRUE(waitForAnswers(*one));
        ASSERT_EQ(one->finished.size(), 1u);
    }
    EXPECT_EQ(cache->getMemoryCount(), 1u);
    // 4 << 20 is 4194304, which is 1024 x 1024 pixels at 4 bytes each: the fifth picture alone,
    // with nothing left over from the 16 MiB held before it.
    EXPECT_EQ(cache->cacheMemSize(), 4 << 20);
    // With false as the second argument the lookup stays in memory: picture 0 is not found this
    // way, yet the manager finds it on disk a few lines down.
    EXPECT_TRUE(cache->imageFromKey(addresses[4], false));
    EXPECT_FALSE(cache->imageFromKey(addresses[0], false));
    cache->drainQueues();
    EXPECT_TRUE(manager->imageWithURL(addresses[0])) << "still on disk";
}

TEST_F(PicwellManagerTest, WebPIsKeptAsJpegAndEveryLayoutDecodes) {
    for (const std::string target : {"/w/lossy.webp", "/w/lossless.webp", "/w/alpha.webp", "/w/animated.webp"}) {
        auto one = std::make_shared<RecordingAsker>();
        manager->downloadWithURL(url(target), one);
        ASSERT_TRUE(waitForAnswers(*one)) << target;
        ASSERT_EQ(one->finished.size(), 1u) << target;
        EXPECT_EQ(one->finished[0]->pixelWidth(), 160) << target;
        EXPECT_FALSE(manager->isFailedURL(url(target))) << target;
        cache->drainQueues();
        const auto file = base::AtomicFile::read(cache->cachePathForKey(url(target)));
        ASSERT_TRUE(file.has_value()) << target;
        // 0xFF 0xD8 is the marker that opens every JPEG, whereas a WebP file begins with the
        // letters RIFF. The two bytes thus show that the file holds a converted picture and not
        // the download.
        EXPECT_EQ((*file)[0], 0xFF) << target;
        EXPECT_EQ((*file)[1], 0xD8) << target;
    }
}

TEST_F(PicwellManagerTest, TwoXNamesGiveScaleTwo) {
    struct Case {
        std::string target;
        double scale;
    };
    for (const Case& test : {Case{"/i/icon@2x.png?w=64&h=64", 1}, Case{"/i/icon@2x.png", 2},
                             Case{"/i/photo@2x.jpeg", 2}, Case{"/i/pic@2x.webp", 2}, Case{"/i/icon.png", 1}}) {
        auto one = std::make_shared<RecordingAsker>();
        manager->downloadWithURL(url(test.target), one);
        ASSERT_TRUE(waitForAnswers(*one)) << test.target;
        ASSERT_EQ(one->finished.size(), 1u) << test.target;
        EXPECT_EQ(one->finished[0]->scale(), test.scale) << test.target;
    }
}

TEST_F(PicwellManagerTest, OnlyBytesThatDoNotDecodeJoinTheFailedList) {
    // No fault is set for this target: the transfer itself succeeds and the failure comes from
    // decoding what arrived.
    const std::string broken = url("/t/broken.jpg");
    manager->downloadWithURL(broken, asker);
    ASSERT_TRUE(waitForAnswers(*asker));
    ASSERT_EQ(asker->failed.size(), 1u);
    EXPECT_FALSE(asker->failed[0].has_value()) << "undecodable bytes fail without an error";
    EXPECT_TRUE(manager->isFailedURL(broken));

    // Later requests without the retry option get no callback at all, and no request goes out.
    bool blockCalled = false;
    auto later = std::make_shared<RecordingAsker>();
    manager->downloadWithURL(
        broken, later, 0, [&](const gfx::ImagePtr&) { blockCalled = true; },
        [&](const std::optional<net::Error>&) { blockCalled = true; });
    // Low priority is an option too, but only the retry option gets a URL on the failed list asked
    // for again.
    manager->downloadWithURL(broken, later, PicwellLowPriority);
    // Thirty seconds is twice the download timeout, so a request that had gone out after all would
    // have been answered or given up by now.
    advanceBy(30);
    runUntilIdle();
    EXPECT_EQ(later->answers(), 0u);
    EXPECT_FALSE(blockCalled);
    EXPECT_EQ(requests("/t/broken.jpg"), 1u);

    auto retry = std::make_shared<RecordingAsker>();
    // The asker may hear either outcome, since only an answer is waited for; what counts is that
    // the host sees a second request for a URL that is on the failed list.
    manager->downloadWithURL(broken, retry, PicwellRetryFailed);
    ASSERT_TRUE(waitForAnswers(*retry));
    EXPECT_EQ(requests("/t/broken.jpg"), 2u);
}

TEST_F(PicwellManagerTest, TransportAndStatusFailuresAreTriedAgainLater) {
    struct Case {
        std::string target;
        server::ImageFault fault;
        int64_t code;
    };
    // The HTTP status serves as the error code as it is, under the same domain as the connection
    // errors. A body cut short and a dropped connection both come out as NetworkConnectionLost, so
    // an asker can't tell them apart by code.
    const Case cases[] = {
        {"/f/missing.jpg", server::ImageFault::NotFound, 404},
        {"/f/truncated.jpg", server::ImageFault::TruncatedBody,
         static_cast<int64_t>(net::URLErrorCode::NetworkConnectionLost)},
        {"/f/dropped.jpg", server::ImageFault::DropConnection,
         static_cast<int64_t>(net::URLErrorCode::NetworkConnectionLost)},
    };
    for (const Case& test : cases) {
        host().failNext(test.target, test.fault, 2);
        auto one = std::make_shared<RecordingAsker>();
        manager->downloadWithURL(url(test.target), one);
        ASSERT_TRUE(waitForAnswers(*one)) << test.target;
        ASSERT_EQ(one->failed.size(), 1u) << test.target;
        ASSERT_TRUE(one->failed[0].has_value()) << test.target;
        EXPECT_EQ(one->failed[0]->domain(), net::kURLErrorDomain) << test.target;
        EXPECT_EQ(one->failed[0]->code(), test.code) << test.target;
        EXPECT_EQ(one->failed[0]->userInfo()["url"].asString(), url(test.target)) << test.target;
        // The length is in the error even where no connection came to a full answer, so code that
        // reads it finds an integer in all three cases.
        EXPECT_TRUE(one->failed[0]->userInfo()["total_length"].isInt64()) << test.target;
        // This is the difference from undecodable bytes: the URL stays off the failed list, and
        // the plain request below goes out without the retry option.
        EXPECT_FALSE(manager->isFailedURL(url(test.target))) << test.target;

        // A fault still set for this target would also meet the second request, which is meant to
        // succeed.
        host().clearFaults();
        auto again = std::make_shared<RecordingAsker>();
        manager->downloadWithURL(url(test.target), again);
        ASSERT_TRUE(waitForAnswers(*again)) << test.target;
        EXPECT_EQ(again->finished.size(), 1u) << test.target;
    }
}

TEST_F(PicwellManagerTest, AStalledDownloadTimesOutAfterFifteenSecondsOnTheClock) {
    host().failNext("/stall.jpg", server::ImageFault::SlowBody);
    manager->downloadWithURL(url("/stall.jpg"), asker);
    // The head has arrived (its length is known); then nothing more comes.
    ASSERT_TRUE(runUntil([&] {
        auto downloader = manager->downloaderForURL(url("/stall.jpg"));
        return downloader && downloader->expectedSize() > 0;
    }));
    // 14.5 seconds is just short of the limit, and one more makes 15.5, just past it, so the
    // timeout has to fall between the two steps. The failure is then read without another wait, as
    // it is delivered while the clock is moved.
    advanceBy(14.5);
    EXPECT_EQ(asker->answers(), 0u);
    advanceBy(1);
    ASSERT_EQ(asker->failed.size(), 1u);
    EXPECT_TRUE(asker->failed[0]->isURLError(net::URLErrorCode::TimedOut));
    EXPECT_FALSE(manager->isFailedURL(url("/stall.jpg")));
    // The manager has given up on the download, but the host is still holding the rest of the
    // body.
    host().releaseAllChunks();
}

TEST_F(PicwellManagerTest, AnAskerMayAskAgainFromItsOwnAnswer) {
    const std::string first = url("/r/first.jpg");
    const std::string second = url("/r/second.jpg");
    manager->downloadWithURL(first, asker);
    ASSERT_TRUE(waitForAnswers(*asker));
    // From a memory hit, answered inside the request: the manager must not hold its lock while calling out.
    auto chained = std::make_shared<RecordingAsker>();
    // The pointer is captured by reference because the callback is stored in the asker itself: a
    // captured copy would make the asker own itself, and it would never be freed.
    chained->onFinish = [&](const gfx::ImagePtr&) {
        // Only the outermost answer sees a count of 1. The nested hit raises it to 2 and asks for
        // nothing more; without this check each hit would ask again and the recursion would not
        // end.
        if (chained->finished.size() == 1) {
            manager->downloadWithURL(first, chained);  // a memory hit again, nested
            manager->downloadWithURL(second, chained); // and a download
        }
    };
    manager->downloadWithURL(first, chained);
    // One answer from the outer hit and one from the nested hit, both before the call returns. The
    // third needs the network, so it comes only once the loop runs.
    EXPECT_EQ(chained->finished.size(), 2u);
    ASSERT_TRUE(waitForAnswers(*chained, 3));
    EXPECT_EQ(chained->finishedURLs, (std::vector<std::string>{first, first, second}));
}

TEST_F(PicwellManagerTest, UserObjectsAndBlocksReachTheAsker) {
    base::Value tag;
    tag.set("type", base::Value("background"));
    gfx::ImagePtr fromBlock;
    manager->downloadWithURL(
        url("/u.png"), asker, 0, tag, [&](const gfx::ImagePtr& image) { fromBlock = image; }, nullptr);
    ASSERT_TRUE(waitForAnswers(*asker));
    // The block and the asker are both told, and they get the same image object.
    EXPECT_EQ(fromBlock, asker->finished[0]);
    EXPECT_EQ(asker->finishedUserInfo[0]["type"].asString(), "background");

    std::optional<net::Error> failure;
    bool failureCalled = false;
    host().failNext("/v.png", server::ImageFault::NotFound);
    auto other = std::make_shared<RecordingAsker>();
    manager->downloadWithURL(url("/v.png"), other, 0, nullptr,
                             [&](const std::optional<net::Error>&) { failureCalled = true; });
    ASSERT_TRUE(waitForAnswers(*other));
    EXPECT_FALSE(failureCalled) << "without a success block the failure block is dropped too";

    host().failNext("/w.png", server::ImageFault::NotFound);
    // The success block does nothing, but it has to be there for the failure block to be kept.
    manager->downloadWithURL(
        url("/w.png"), other, 0, [](const gfx::ImagePtr&) {},
        [&](const std::optional<net::Error>& error) { failure = error; });
    // This asker already has the failure of /v.png behind it, so a wait for one answer would
    // return at once, before the block has been called.
    ASSERT_TRUE(waitForAnswers(*other, 2));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code(), 404);

    // An empty URL and a null asker are turned away at the door: no cache lookup is registered for
    // either.
    manager->downloadWithURL("", asker);
    manager->downloadWithURL(url("/x.png"), nullptr);
    EXPECT_EQ(manager->cacheRequestCount(), 0u);
}

TEST_F(PicwellManagerTest, ProgressivePartialImagesAndProgressWhileTheBytesArrive) {
    const std::string target = "/p/progressive.png?w=300&h=200";
    std::vector<double> progress;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        kPicwellManagerProgressDidUpdateNotification, asker, [&](const base::Notification& note) {
            progress.push_back(note.userInfo()["progress"].asDouble().value());
            EXPECT_EQ(note.userInfo()["image_url"].asString(), url(target));
        });
    // The fault is set for the bare path, while the request carries a query: the host matches
    // faults without the query.
    host().failNext("/p/progressive.png", server::ImageFault::SlowBody);
    manager->downloadWithURL(url(target), asker, PicwellProgressiveDownload);
    ASSERT_TRUE(runUntil([&] { return manager->downloaderForURL(url(target)) != nullptr; }));
    // The order matters: a chunk has to be waiting at the host before one is released, so that
    // exactly one gets through and the picture stays incomplete.
    ASSERT_TRUE(host().waitForWaitingChunks(1));
    host().releaseChunks(1);
    ASSERT_TRUE(runUntil([&] { return !asker->partial.empty(); }));
    // The partial image already has the full 300 x 200 size although only some of the bytes are
    // in, so a view can be laid out from the first partial on.
    EXPECT_EQ(asker->partial[0]->pixelWidth(), 300);
    EXPECT_EQ(asker->partial[0]->pixelHeight(), 200);
    auto downloader = manager->downloaderForURL(url(target));
    ASSERT_TRUE(downloader);
    EXPECT_EQ(downloader->width(), 300u);
    EXPECT_EQ(downloader->height(), 200u);
    host().releaseAllChunks();
    ASSERT_TRUE(waitForAnswers(*asker));
    ASSERT_EQ(asker->finished.size(), 1u);
    // Stops the test here if there are fewer than two entries, since progress[1] is read below.
    // The expected run is 0 at the start, at least one value in between, and 1 at the end.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front(), 0.0);
    EXPECT_GT(progress[1], 0.0);
    EXPECT_LT(progress[1], 1.0);
    EXPECT_EQ(progress.back(), 1.0);
}

TEST_F(PicwellManagerTest, ALowPriorityDownloadWaitsForTheDragToEnd) {
    auto list = ui::ScrollView::create(gfx::Rect{0, 0, 320, 480});
    list->setContentSize(gfx::Size{320, 4000});
    list->beginTracking();
    list->beginDrag();
    list->dragTo(gfx::Point{0, -120});
    ASSERT_EQ(loop().mode(), base::RunLoopMode::Tracking) << "a dragged list puts the loop in tracking mode";

    auto normal = std::make_shared<RecordingAsker>();
    manager->downloadWithURL(url("/l/low.jpg"), asker, PicwellLowPriority);
    manager->downloadWithURL(url("/l/normal.jpg"), normal);
    ASSERT_TRUE(waitForAnswers(*normal)) << "a normal download keeps loading while dragging";
    // Waits until the transfer is over although no answer has come. Otherwise the silence checked
    // below could simply mean that the bytes were still on their way.
    ASSERT_TRUE(runUntil([&] {
        auto downloader = manager->downloaderForURL(url("/l/low.jpg"));
        return downloader && downloader->connection() && downloader->connection()->transferEnded();
    }));
    runUntilIdle();
    EXPECT_EQ(asker->answers(), 0u) << "the bytes are in, but wait for the drag to end";

    list->endDrag(gfx::Point{0, 0});
    advanceBy(1); // any motion after the release comes to rest
    // The low priority answer is let through once the loop is back in default mode, so that is
    // made sure of before waiting for it.
    ASSERT_EQ(loop().mode(), base::RunLoopMode::Default);
    ASSERT_TRUE(waitForAnswers(*asker));
    EXPECT_EQ(asker->finished.size(), 1u);
}

TEST_F(PicwellManagerTest, DownloadsAreAnnouncedAndTimed) {
    struct Record {
        std::string identifier;
        std::vector<std::string> extras;
        std::optional<bool> error; // empty for a begin
    };
    // Begin and end records go into one list, which keeps their order across the three downloads;
    // the error field tells the two kinds apart.
    std::vector<Record> records;
    KLTelemetry::setTimedRecordSink(
        {[&](std::string_view identifier, const std::vector<std::string>& extras) {
             records.push_back({std::string(identifier), extras, std::nullopt});
         },
         [&](std::string_view identifier, const std::vector<std::string>& extras, bool error) {
             records.push_back({std::string(identifier), extras, error});
         }});
    int starts = 0;
    int stops = 0;
    auto startToken = base::NotificationCenter::defaultCenter().addObserver(
        kPicwellDownloadStartNotification, [&](const base::Notification&) { ++starts; });
    auto stopToken = base::NotificationCenter::defaultCenter().addObserver(kPicwellDownloadStopNotification,
                                                                           [&](const base::Notification&) { ++stops; });

    manager->downloadWithURL(url("/s/ok.jpg"), asker);
    ASSERT_TRUE(waitForAnswers(*asker));
    host().failNext("/s/missing.jpg", server::ImageFault::NotFound);
    manager->downloadWithURL(url("/s/missing.jpg"), asker);
    ASSERT_TRUE(waitForAnswers(*asker, 2));
    host().failNext("/s/cut.jpg", server::ImageFault::TruncatedBody);
    manager->downloadWithURL(url("/s/cut.jpg"), asker);
    ASSERT_TRUE(waitForAnswers(*asker, 3));
    // The sink is global and its lambdas refer to the local records, so it is emptied before they
    // go out of scope.
    KLTelemetry::setTimedRecordSink({});

    EXPECT_EQ(starts, 3);
    EXPECT_EQ(stops, 3) << "one stop per download, the rejected status included";
    // The five are: begin and end of ok.jpg, begin of missing.jpg, begin and end of cut.jpg. The
    // 404 adds a begin only, which is why cut.jpg starts at index 3.
    ASSERT_EQ(records.size(), 5u) << "a rejected status leaves its record open";
    EXPECT_EQ(records[0].identifier, "loadImage");
    EXPECT_EQ(records[0].extras, std::vector<std::string>{url("/s/ok.jpg")});
    EXPECT_FALSE(records[0].error.has_value());
    EXPECT_EQ(records[1].error, false);
    EXPECT_EQ(records[2].extras, std::vector<std::string>{url("/s/missing.jpg")});
    EXPECT_EQ(records[3].extras, std::vector<std::string>{url("/s/cut.jpg")});
    EXPECT_EQ(records[4].error, true);
}

} // namespace
} // namespace picwelltest
