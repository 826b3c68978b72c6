// The photo upload manager against the stand-in: photos one at a time across queues, then the closing feed
// call; what a transport failure, an error reply, a lost network, a missing file and a deleted queue do to a
// queue and to the strip; retries; one closing call per outcome.

#include "tests/KNClasses/Floors/Publisher/PublisherFixture.h"

#include "KNClasses/Floors/ImageEditing/KNImagePickerCachManager.h"
#include "KNClasses/Floors/PhotosShared/KNPhotosUploadManager.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPublishPost.h"
#include "KCCommon/KCSendQueueNotifyWindow.h"
#include "KCCommon/Netvane/NetvaneEngine.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/net/Reachability.h"
#include "tests/KCCommon/NetworkSettle.h"
#include "tests/support/ClientReset.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using publishtest::PublisherTest;

// What the manager told the strip, one word a call.
class RecordingStrip final : public KCSendQueueNotifyWindow {
public:
    void sendExcute(int count) override { calls.push_back("sending " + std::to_string(count)); }
    void sendSuccess() override { calls.push_back("published"); }
    void sendError() override { calls.push_back("failed, kept"); }
    void sendErrorWithoutShowSave() override { calls.push_back("failed"); }
    void sendQueueHasMore(int) override {}
    void sendAuto(int) override {}
    void sendStop() override { calls.push_back("stop"); }
    std::vector<std::string> calls;
};

class PhotosUploadManagerTest : public PublisherTest {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        KCSendQueueNotifyWindow::install(strip);
    }
    ~PhotosUploadManagerTest() override { KCSendQueueNotifyWindow::install(nullptr); }

    // The manager goes on once what it noted is on disk, which its own queue writes: the fixture's settle
    // waits for that too.
    void settle() {
        KNPhotosUploadManager::waitForSaves();
        PublisherTest::settle();
    }
    // Prepared photo files in the member's cache, as the publisher leaves them.
    std::vector<std::string> photos(int count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            auto context = gfx::Context::createBitmap(60, 40, true, gfx::Context::Origin::TopLeft);
            context->setFillColor(gfx::Color(0.1 * i, 0.5, 0.7, 1));
            context->fillRect({0, 0, 60, 40});
            names.push_back(*KNImagePickerCachManager::writeData(KNImagePickerCachManager::cacheFolder(),
                                                                 *gfx::ImageEncoder::jpeg(*context->image(), 0.9),
                                                                 "photo" + std::to_string(++made_) + ".jpg"));
        }
        return names;
    }
    int64_t upload(const std::vector<std::string>& names) {
        std::vector<base::Array> tags;
        for (size_t i = 0; i < names.size(); ++i) {
            tags.push_back(base::Array{base::Value("t" + std::to_string(i))});
        }
        return KNPhotosUploadManager::sharedInstance()->addPhotosToUpload(names, "五张", "3001", {}, {}, {}, tags);
    }
    // The first two uploads are held in turn so that the fault meets the third.
    int64_t uploadFailingTheThird(const std::vector<std::string>& names, const server::Fault& fault) {
        server.failNext("photos/uploadbin", server::Fault::Stall);
        const int64_t id = upload(names);
        EXPECT_TRUE(server.waitForStalled(1));
        server.failNext("photos/uploadbin", server::Fault::Stall);
        server.releaseStalled();
        EXPECT_TRUE(runUntil([&] { return server.faults().stalledCount() > 0; }));
        server.failNext("photos/uploadbin", fault);
        server.releaseStalled();
        return id;
    }
    KNPhotoQueueItemPtr queue(int64_t id) { return KNPhotosUploadManager::sharedInstance()->getQueueWithQueueId(id); }
    // Runs until the method arrived count times in all and every answer came back.
    void waitFor(const std::string& method, size_t count) {
        for (int round = 0; round < 60 && callsOf(method) < count; ++round) {
            ASSERT_TRUE(netvanetest::settleNetwork());
            settle();
        }
        ASSERT_GE(callsOf(method), count) << method;
        ASSERT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        settle();
        settle();
    }
    // The client stops while the server holds its request, which the server then carries out: the answer is
    // lost. The next start reads what the client kept.
    void restartLosingTheHeldAnswer(const std::string& method, size_t stored) {
        testsupport::restart<KCMainSendQueue, KNPhotosUploadManager>();
        server.releaseStalled();
        ASSERT_TRUE(runUntil([&] { return server.posts().posts(method).size() == stored; }));
        KCMainSendQueue::sharedMainQueue();
    }
    std::vector<std::string> photoIds() {
        std::vector<std::string> ids;
        for (const auto& call : server.log().forMethod("photos/uploadbin")) {
            ids.push_back(call.params.value("photo_id"));
        }
        return ids;
    }

    std::shared_ptr<RecordingStrip> strip = std::make_shared<RecordingStrip>();
    int made_ = 0;
};

using Ids = std::vector<std::string>;

TEST_F(PhotosUploadManagerTest, FivePhotosGoOneAtATimeThenOneClosingCallPublishesThem) {
    const int64_t id = upload(photos(5));
    ASSERT_GT(id, 0);
    waitFor("photos/sendFeed", 1);
    EXPECT_EQ(photoIds(), (Ids{"0", "1", "2", "3", "4"}));
    const auto uploads = server.log().forMethod("photos/uploadbin");
    EXPECT_EQ(uploads[0].params.value("caption"), "五张");
    EXPECT_EQ(uploads[1].params.value("caption"), " ") << "the caption goes with the first photo";
    EXPECT_EQ(uploads[1].params.value("place_data"), " ");
    EXPECT_EQ(uploads[4].params.value("tag_list"), R"(["t4"])");
    EXPECT_EQ(uploads[4].params.value("photo_total"), "5");
    EXPECT_EQ(uploads[4].params.value("qid"), std::to_string(id));
    EXPECT_EQ(sent("photos/sendFeed", "aid"), "3001");
    EXPECT_EQ(callsOf("photos/sendFeed"), 1u);
    EXPECT_FALSE(queue(id)) << "a published queue is forgotten";
    ASSERT_FALSE(strip->calls.empty());
    EXPECT_EQ(strip->calls.back(), "published");
    EXPECT_NE(std::find(strip->calls.begin(), strip->calls.end(), "sending 1"), strip->calls.end());
}

// Screens that show the member's photos (an album, the own home's newest) load them again when a queue is
// published, not only after each photo, which the server shows only once the queue is.
TEST_F(PhotosUploadManagerTest, APublishedQueueTellsOfItsAlbumOnceTheClosingCallIsAnswered) {
    std::vector<std::pair<size_t, base::Value>> heard; // closing calls made by then, and the album told
    const auto token = base::NotificationCenter::defaultCenter().addObserver(
        kUploadPhotoSuccessNotification, [&](const base::Notification& notice) {
            heard.emplace_back(callsOf("photos/sendFeed"), notice.userInfo().find("aid"));
        });
    upload(photos(2));
    waitFor("photos/sendFeed", 1);
    ASSERT_EQ(heard.size(), 3u) << "each photo, then the queue";
    EXPECT_EQ(heard.back().first, 1u);
    EXPECT_EQ(heard.back().second, base::Value("3001"));
}

TEST_F(PhotosUploadManagerTest, ATransportFailureFailsThatPhotoAloneAndARetrySendsItThenCloses) {
    const auto names = photos(5);
    // Only the third upload fails.
    const int64_t id = uploadFailingTheThird(names, server::Fault::ServerError);
    waitFor("photos/uploadbin", 5);
    EXPECT_EQ(photoIds(), (Ids{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(callsOf("photos/sendFeed"), 0u) << "the closing call needs every photo";
    ASSERT_TRUE(queue(id));
    EXPECT_EQ(queue(id)->queueSendState(), KNPhotoQueueItem::kStateInterrupted);
    EXPECT_EQ(queue(id)->sendSuccessCount(), 4);
    EXPECT_EQ(queue(id)->uploadPhotoItems[2]->sendStateDescription.substr(0, 2), "3:");

    KNPhotosUploadManager::sharedInstance()->retrySendQueue(id);
    waitFor("photos/sendFeed", 1);
    EXPECT_EQ(photoIds(), (Ids{"0", "1", "2", "3", "4", "2"}));
    EXPECT_FALSE(queue(id));
}

TEST_F(PhotosUploadManagerTest, AnErrorReplyFailsTheWholeQueueWithItsTitleAndARetrySendsEveryPhotoAgain) {
    const auto names = photos(5);
    const int64_t id = uploadFailingTheThird(names, server::Fault::error(20205, "相册已满"));
    waitFor("photos/uploadbin", 3);
    settle();
    EXPECT_EQ(callsOf("photos/uploadbin"), 3u);
    ASSERT_TRUE(queue(id));
    EXPECT_EQ(queue(id)->queueSendState(), KNPhotoQueueItem::kStateFailed);
    EXPECT_EQ(queue(id)->sendFailedCount(), 5) << "the sent ones too";
    EXPECT_FALSE(queue(id)->ServerReturnErrorMessage.empty());
    EXPECT_EQ(strip->calls.back(), "failed, kept");

    KNPhotosUploadManager::sharedInstance()->retrySendQueue(id);
    waitFor("photos/sendFeed", 1);
    EXPECT_EQ(photoIds(), (Ids{"0", "1", "2", "0", "1", "2", "3", "4"}));
}

// A reply that does not read as an answer is no proof the photo arrived: it stays queued, unsent, and nothing
// is published.
TEST_F(PhotosUploadManagerTest, ABrokenReplyToAnUploadLeavesThePhotoQueuedAndPublishesNothing) {
    const std::vector<server::Fault> faults{server::Fault::TruncatedBody, server::Fault::NonUtf8Body,
                                            server::Fault::EmptyBody, server::Fault::body("[1, 2]"),
                                            server::Fault::body("7")};
    for (const server::Fault& fault : faults) {
        SCOPED_TRACE(std::string(server::Fault::name(fault.kind)) + " " + fault.bodyText);
        const size_t before = callsOf("photos/uploadbin");
        server.failNext("photos/uploadbin", fault);
        const int64_t id = upload(photos(1));
        waitFor("photos/uploadbin", before + 1);
        settle();
        EXPECT_EQ(callsOf("photos/uploadbin"), before + 1);
        EXPECT_EQ(callsOf("photos/sendFeed"), 0u);
        ASSERT_TRUE(queue(id)) << "the queue is kept";
        EXPECT_EQ(queue(id)->sendSuccessCount(), 0);
        EXPECT_NE(queue(id)->queueSendState(), KNPhotoQueueItem::kStateAllSent);
        KNPhotosUploadManager::sharedInstance()->deleteQueueById(id);
        settle();
    }
}

TEST_F(PhotosUploadManagerTest, APhotoWhoseFileIsGoneFailsHereAndTheOthersGo) {
    const auto names = photos(3);
    std::filesystem::remove(KNImagePickerCachManager::cacheFolder() / names[1]);
    const int64_t id = upload(names);
    waitFor("photos/uploadbin", 2);
    settle();
    EXPECT_EQ(photoIds(), (Ids{"0", "2"})) << "nothing goes out empty";
    ASSERT_TRUE(queue(id));
    EXPECT_EQ(queue(id)->queueSendState(), KNPhotoQueueItem::kStateInterrupted);
    EXPECT_EQ(queue(id)->uploadPhotoItems[1]->state, KNUploadPhotoItem::kFailed);
    EXPECT_EQ(callsOf("photos/sendFeed"), 0u);
}

TEST_F(PhotosUploadManagerTest, OfflineTheClosingCallIsNotMadeAndTheRetryIsTheOnlyOne) {
    server.failNext("photos/uploadbin", server::Fault::Stall);
    const int64_t id = upload(photos(1));
    ASSERT_TRUE(server.waitForStalled(1));
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    server.releaseStalled();
    ASSERT_TRUE(runUntil([&] { return queue(id) && queue(id)->sendFeedState == KNPhotoQueueItem::kFeedFailed; }));
    EXPECT_EQ(queue(id)->queueSendState(), KNPhotoQueueItem::kStateInterrupted);
    EXPECT_EQ(strip->calls.back(), "failed, kept");
    advanceBy(KCMainSendQueue::kNotReachableDelay + 1);
    settle();

    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    KNPhotosUploadManager::sharedInstance()->retrySendQueue(id);
    KNPhotosUploadManager::sharedInstance()->retrySendQueue(id);
    waitFor("photos/sendFeed", 1);
    advanceBy(60);
    settle();
    EXPECT_EQ(callsOf("photos/sendFeed"), 1u) << "one call, one outcome";
    EXPECT_FALSE(queue(id));
    EXPECT_EQ(strip->calls.back(), "published");
}

TEST_F(PhotosUploadManagerTest, AClosingCallTheSendQueueCannotStartForWantOfANetworkInterruptsTheQueue) {
    // The closing call waits behind another post; the network drops after the manager looked at it.
    server.failNext("photos/uploadbin", server::Fault::Stall);
    const int64_t id = upload(photos(1));
    ASSERT_TRUE(server.waitForStalled(1));
    server.failNext("status/set", server::Fault::Stall);
    auto other = std::make_shared<KCPublishPost>();
    other->postState()->setItemType(KCPostState::kItemHidden);
    other->publishPostWith(nullptr, base::Dictionary{{"status", base::Value("在路上")}}, "status/set");
    server.releaseStalled();
    ASSERT_TRUE(runUntil(
        [&] { return server.faults().stalledCount() > 0 && queue(id) && queue(id)->sendSuccessCount() == 1; }));
    settle();
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    server.releaseStalled();
    waitFor("status/set", 1);
    advanceBy(KCMainSendQueue::kNotReachableDelay + 1);
    settle();
    EXPECT_EQ(callsOf("photos/sendFeed"), 0u);
    ASSERT_TRUE(queue(id));
    EXPECT_EQ(queue(id)->sendFeedState, KNPhotoQueueItem::kFeedFailed) << "the manager heard the call did not go";
    EXPECT_EQ(queue(id)->queueSendState(), KNPhotoQueueItem::kStateInterrupted);
    EXPECT_EQ(strip->calls.back(), "failed, kept");
    EXPECT_TRUE(KCMainSendQueue::sharedMainQueue()->frequentRequest().empty()) << "the retry is the manager's";

    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    KNPhotosUploadManager::sharedInstance()->retrySendQueue(id);
    waitFor("photos/sendFeed", 1);
    advanceBy(60);
    settle();
    EXPECT_EQ(callsOf("photos/sendFeed"), 1u);
    EXPECT_FALSE(queue(id));
    EXPECT_EQ(strip->calls.back(), "published");
}

TEST_F(PhotosUploadManagerTest, AClosingCallThatFailsInFlightIsSentOnceAfterARestart) {
    server.failNext("photos/sendFeed", server::Fault::TruncatedBody);
    const int64_t id = upload(photos(2));
    waitFor("photos/sendFeed", 1);
    advanceBy(5);
    settle();
    ASSERT_TRUE(queue(id));
    EXPECT_EQ(queue(id)->sendFeedState, KNPhotoQueueItem::kFeedFailed);
    const auto closingCalls = [] {
        size_t found = 0;
        for (const auto& post : KCMainSendQueue::sharedMainQueue()->frequentRequest()) {
            found += post->postState()->queueId() != 0 && !post->postState()->isMultiPhotosPost();
        }
        return found;
    };
    EXPECT_EQ(closingCalls(), 0u) << "the retry is the manager's alone";

    // The client starts again: the send queue and the manager read what they kept.
    testsupport::restart<KCMainSendQueue, KNPhotosUploadManager>();
    KCMainSendQueue::sharedMainQueue();
    advanceBy(60);
    settle();
    EXPECT_EQ(closingCalls(), 0u);
    EXPECT_EQ(callsOf("photos/sendFeed"), 1u) << "nothing went out by itself";
    ASSERT_TRUE(queue(id));

    KNPhotosUploadManager::sharedInstance()->retrySendQueue(id);
    waitFor("photos/sendFeed", 2);
    advanceBy(60);
    settle();
    EXPECT_EQ(callsOf("photos/sendFeed"), 2u);
    EXPECT_FALSE(queue(id));
}

// What the archive holds of a queue now.
KNPhotoQueueItemPtr archivedQueue(int64_t id) {
    const auto data =
        base::AtomicFile::read(KCMainUser::sharedInstance()->userDocumentPath() / KNPhotosUploadManager::kArchiveName);
    for (const auto& queue :
         KNPhotoQueueItem::unarchiveQueues(data.value_or(base::Bytes())).value_or(std::vector<KNPhotoQueueItemPtr>())) {
        if (queue->queueId == id) {
            return queue;
        }
    }
    return nullptr;
}

// A kill at any moment must not make the server store a photo twice: each arrival is on disk before the next
// photo goes, and a restart keeps what arrived, so a retry sends only the photos whose answer never came.
TEST_F(PhotosUploadManagerTest, EachArrivalIsOnDiskBeforeTheNextPhotoAndARestartResendsOnlyWhatWasNotAcknowledged) {
    server.failNext("photos/uploadbin", server::Fault::Stall);
    const int64_t id = upload(photos(3));
    ASSERT_TRUE(server.waitForStalled(1));
    server.failNext("photos/uploadbin", server::Fault::Stall);
    server.releaseStalled();
    ASSERT_TRUE(runUntil([&] { return server.faults().stalledCount() > 0; }));
    // The second photo is at the server: the first one's arrival is already on disk.
    const auto kept = archivedQueue(id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->uploadPhotoItems[0]->state, KNUploadPhotoItem::kSent);

    // The client stops here; the server stores the second photo, but its answer is lost.
    restartLosingTheHeldAnswer("photos/uploadbin", 2);
    ASSERT_TRUE(queue(id));
    EXPECT_EQ(queue(id)->queueSendState(), KNPhotoQueueItem::kStateInterrupted) << "one sent, the rest failed";
    EXPECT_EQ(queue(id)->sendSuccessCount(), 1);
    settle();
    EXPECT_EQ(callsOf("photos/uploadbin"), 2u) << "nothing goes out until the member says";

    KNPhotosUploadManager::sharedInstance()->retrySendQueue(id);
    waitFor("photos/sendFeed", 1);
    EXPECT_EQ(photoIds(), (Ids{"0", "1", "1", "2"}));
    EXPECT_EQ(server.posts().posts("photos/uploadbin").size(), 3u) << "the photo whose answer was lost, once";
    EXPECT_FALSE(queue(id));
}

// The closing call reached the server but its answer did not reach the client: after a restart the queue waits
// for a retry of the call, which the server answers once.
TEST_F(PhotosUploadManagerTest, AClosingCallWhoseAnswerARestartLostIsRetriedAndPublishesOnce) {
    server.failNext("photos/sendFeed", server::Fault::Stall);
    const int64_t id = upload(photos(2));
    ASSERT_TRUE(runUntil([&] { return server.faults().stalledCount() > 0; }));
    restartLosingTheHeldAnswer("photos/sendFeed", 1);
    ASSERT_TRUE(queue(id));
    EXPECT_EQ(queue(id)->sendSuccessCount(), 2) << "both photos arrived";
    EXPECT_EQ(queue(id)->sendFeedState, KNPhotoQueueItem::kFeedFailed);
    EXPECT_EQ(queue(id)->queueSendState(), KNPhotoQueueItem::kStateInterrupted);

    KNPhotosUploadManager::sharedInstance()->retrySendQueue(id);
    waitFor("photos/sendFeed", 2);
    EXPECT_EQ(callsOf("photos/uploadbin"), 2u);
    EXPECT_EQ(server.posts().posts("photos/sendFeed").size(), 1u);
    EXPECT_FALSE(queue(id));
    EXPECT_EQ(strip->calls.back(), "published");
}

// Ids are never taken twice, not even by queues made within one second after the earlier one was published.
TEST_F(PhotosUploadManagerTest, QueuesMadeInOneSecondGetIdsNoQueueHadBefore) {
    const int64_t first = upload(photos(1));
    waitFor("photos/sendFeed", 1);
    ASSERT_FALSE(queue(first));
    const int64_t second = upload(photos(1));
    EXPECT_GT(second, first);
    testsupport::restart<KNPhotosUploadManager>();
    EXPECT_GT(upload(photos(1)), second);
}

TEST_F(PhotosUploadManagerTest, AnAnswerForADeletedQueueSaysNothingOnSuccessAndFailedOnFailure) {
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "success" : "failure");
        const auto names = photos(2);
        server.failNext("photos/uploadbin", server::Fault::Stall);
        const int64_t id = upload(names);
        ASSERT_TRUE(server.waitForStalled(1));
        settle();
        KNPhotosUploadManager::sharedInstance()->deleteQueueById(id);
        settle();
        EXPECT_FALSE(std::filesystem::exists(KNImagePickerCachManager::cacheFolder() / names[0]));
        strip->calls.clear();
        const size_t before = callsOf("photos/uploadbin");
        if (succeeds) {
            server.releaseStalled();
            waitFor("photos/uploadbin", before);
        } else {
            // The connection of the upload in flight closes without an answer.
            server.refuseConnections();
            ASSERT_TRUE(runUntil([&] { return !strip->calls.empty(); }));
            ASSERT_TRUE(server.acceptConnections());
            server.releaseStalled();
        }
        settle();
        EXPECT_EQ(callsOf("photos/uploadbin"), before) << "nothing more of the deleted queue";
        EXPECT_EQ(strip->calls, succeeds ? std::vector<std::string>{} : std::vector<std::string>{"failed"});
    }
}

TEST_F(PhotosUploadManagerTest, QueuesAddedFromTwoThreadsAtOnceStillUploadOnePhotoAtATime) {
    const auto first = photos(2);
    const auto second = photos(2);
    server.failNext("photos/uploadbin", server::Fault::Stall);
    std::thread a([&] { upload(first); });
    std::thread b([&] { upload(second); });
    a.join();
    b.join();
    ASSERT_TRUE(runUntil([&] { return server.faults().stalledCount() > 0; }));
    settle();
    EXPECT_EQ(server.faults().stalledCount(), 1u);
    EXPECT_LE(callsOf("photos/uploadbin"), 1u) << "the second waits for the first";
    server.releaseStalled();
    waitFor("photos/sendFeed", 2);
    EXPECT_EQ(callsOf("photos/uploadbin"), 4u);
    EXPECT_TRUE(KNPhotosUploadManager::sharedInstance()->uploadPhotosQueues().empty());
}

TEST_F(PhotosUploadManagerTest, ClearAllEmptiesTheListAndTheCache) {
    server.failAlways("photos/uploadbin", server::Fault::Stall);
    const auto names = photos(2);
    upload(names);
    upload(photos(1));
    ASSERT_TRUE(server.waitForStalled(1));
    KNPhotosUploadManager::sharedInstance()->deleteAllQueues();
    EXPECT_TRUE(KNPhotosUploadManager::sharedInstance()->uploadPhotosQueues().empty());
    settle();
    EXPECT_FALSE(std::filesystem::exists(KNImagePickerCachManager::cacheFolder() / names[0]));
    testsupport::restart<KNPhotosUploadManager>();
    EXPECT_TRUE(KNPhotosUploadManager::sharedInstance()->uploadPhotosQueues().empty()) << "the archive is empty too";
    server.clearFaults();
    server.releaseStalled();
}

TEST_F(PhotosUploadManagerTest, NoPhotosMakeNoQueue) {
    EXPECT_EQ(KNPhotosUploadManager::sharedInstance()->addPhotosToUpload({}), 0);
    EXPECT_TRUE(KNPhotosUploadManager::sharedInstance()->uploadPhotosQueues().empty());
}

} // namespace
