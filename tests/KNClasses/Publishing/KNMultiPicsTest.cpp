// Several photos from one publisher: the panel under the editor (its strip, album and quality, kept per
// member), the pipeline that renders each photo into the picker cache within the quality limits, and the
// uploads that carry them to the stand-in one by one before the closing feed call.

#include "tests/KNClasses/Floors/Publisher/PublisherFixture.h"

#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"
#include "KNClasses/Floors/ImageEditing/KNAssetsController.h"
#include "KNClasses/Floors/ImageEditing/KNFilterEffectRecord.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditViewController.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerCachManager.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"
#include "KNClasses/Floors/PhotosShared/KNPhotosUploadManager.h"
#include "KNClasses/Floors/Publisher/KNPublishBigCommentViewController.h"
#include "KNClasses/Floors/Publisher/KNPublisherBottomBar.h"
#include "KNClasses/Floors/Publisher/KNPublisherMultiPicsContainerView.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Photos/KNCreateAlbumViewController.h"
#include "KNClasses/Photos/KNNetworkAlbumCell.h"
#include "KNClasses/Photos/KNNetworkAlbumViewController.h"

#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "core/KCConfig.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/ImagePicker.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewCell.h"
#include "tests/KCCommon/NetworkSettle.h"
#include "tests/support/ClientReset.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using publishtest::PublisherTest;

// A plain picture; its pixels vary with the seed so that two photos are two files.
base::Bytes jpegOf(int width, int height, int seed = 0, const base::Value& properties = base::Value()) {
    // The origin is the top left, so the second fill below covers the upper half. The seed shifts
    // both colours: seed 0 fills with (0.2, 0.5, 0.7) and seed 8, the highest the tests use, with
    // (1.0, 0.5, 0.3). A seed of 9 would push the red component past 1, so larger selections need
    // another way to tell their photos apart.
    auto context = gfx::Context::createBitmap(width, height, true, gfx::Context::Origin::TopLeft);
    context->setFillColor(gfx::Color(0.2 + 0.1 * seed, 0.5, 0.7 - 0.05 * seed, 1));
    context->fillRect({0, 0, static_cast<double>(width), static_cast<double>(height)});
    context->setFillColor(gfx::Color(0.9, 0.8 - 0.05 * seed, 0.3, 1));
    context->fillRect({0, 0, static_cast<double>(width), static_cast<double>(height) / 2});
    // The properties are written into the file itself, so the metadata tests read them back out of
    // real JPEG bytes. The default null value stands for a photo without any. Both the image and
    // the encoded result are dereferenced unchecked, so the sizes given here must be ones a bitmap
    // can be made for.
    return *gfx::ImageEncoder::jpeg(*context->image(), 0.9, properties);
}

// Metadata in the encoder's own dictionary layout: one dictionary for GPS, one for Exif, each
// under its property key. The coordinates are positive numbers with a separate N or E letter, as
// Exif keeps them. Tests rely on 39.9 and 116.4 turning up again, also as 39900000 and 116400000
// millionths of a degree in the place request.
base::Value gpsProperties() {
    base::Value gps;
    gps.set("Latitude", 39.9);
    gps.set("LatitudeRef", "N");
    gps.set("Longitude", 116.4);
    gps.set("LongitudeRef", "E");
    base::Value exif;
    exif.set("DateTimeOriginal", "2026:12:01 10:00:00");
    base::Value properties;
    properties.set(std::string(gfx::prop::kGPSDictionary), std::move(gps));
    properties.set(std::string(gfx::prop::kExifDictionary), std::move(exif));
    return properties;
}

// Builds the dictionary the pipeline takes in place of a picker's answer: the assets in sending
// order, the quality flag and the caption. Tests that need filter records, a place or an album id
// add those keys to the returned value. The caption is the same for every caller, and several
// tests compare the sent or restored caption with it.
base::Value mediaOf(const std::vector<base::Value>& assets, bool highQuality) {
    base::Value media;
    media.set(std::string(kKNImagePickerControllerALAssets), base::Value(base::Array(assets.begin(), assets.end())));
    media.set(std::string(kKNMultiPicsImageQuality), highQuality);
    media.set(std::string(kKNMultiPicsCaption), "周末的海边");
    return media;
}

// Adds to the publisher fixture what the tests of the sending pipeline share: starting a send and
// getting its queue id, waiting until the uploads have arrived, and measuring a rendered photo in
// the cache. The panel tests further down build on it too.
class MultiPicsTest : public PublisherTest {
protected:
    // The job limit, the write failure and the picker's state are static and outlive a test, so
    // they are put back here. A destructor does that even when a failed ASSERT has left the test
    // body early; otherwise a failing write set in one test would spoil the next.
    ~MultiPicsTest() override {
        KNPublisherMultiPicsContainerView::setJobLimitForTesting(0);
        KNImagePickerCachManager::setWriteFailureForTesting(nullptr);
        device::ImagePicker::reset();
    }

    // Runs the pipeline and waits for its hand-over; the new queue's id.
    int64_t sendPhotos(const base::Value& media) {
        // Decoding and scaling are real work on the worker threads: on a loaded machine with the sanitizers
        // they take their time, and an answer after the wait must not reach a finished test.
        auto queueId = std::make_shared<std::optional<int64_t>>();
        // The callback owns a share of the holder instead of referring to a local variable. If it
        // fires after the wait has given up, it writes into memory it keeps alive itself and not
        // into a stack frame that is gone.
        KNPublisherMultiPicsContainerView::sendSelectImagesWithMediaInfo(media,
                                                                         [queueId](int64_t id) { *queueId = id; });
        EXPECT_TRUE(runUntil([&] { return queueId->has_value(); }, 60.0));
        // Three outcomes can be told apart: a positive id is a queue, 0 is the pipeline's own
        // answer that nothing could be queued, and -1 means that no answer came within 60 seconds,
        // which the check above has already reported.
        return queueId->value_or(-1);
    }
    // Lets the uploads of every queue reach the stand-in until the method arrived count times.
    void waitForCalls(const std::string& method, size_t count) {
        for (int round = 0; round < 40; ++round) {
            ASSERT_TRUE(netvanetest::settleNetwork());
            if (callsOf(method) >= count) {
                break;
            }
            settle();
        }
        // A fatal failure in here ends this helper and not the test that called it, so the caller
        // goes on to its next line. That is why the tests check sizes again before they index into
        // the logged requests.
        ASSERT_GE(callsOf(method), count) << method;
        // A logged request says that it arrived, not that the client has dealt with the answer.
        // Waiting for the workers and settling once more lets the answer take effect, such as a
        // finished queue leaving the manager, before the test looks at it.
        ASSERT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        settle();
    }
    // Measures the file the pipeline wrote to the picker cache, not the photo it was given. An
    // empty size comes back when the queue is gone, the index is past its end or the file cannot
    // be read, so the comparison in the test fails instead of crashing. Callers hold the first
    // upload back to keep the queue in the manager.
    gfx::Size uploadedSize(int64_t queueId, size_t photo) {
        const auto queue = KNPhotosUploadManager::sharedInstance()->getQueueWithQueueId(queueId);
        if (!queue || photo >= queue->uploadPhotoItems.size()) {
            return {};
        }
        const auto data =
            KNImagePickerCachManager::readData(queue->cacheFolder, queue->uploadPhotoItems[photo]->photoName);
        return data ? KNImageEditViewController::sizeOfImageWithData(*data) : gfx::Size();
    }
};

TEST_F(MultiPicsTest, EachPhotoIsRenderedWithinItsQualityLimit) {
    struct Case {
        int width, height;
        bool highQuality;
        gfx::Size expected;
        // Whether the cached file must equal the given JPEG byte for byte. Equal dimensions alone
        // would not show it: a photo encoded again at 800x600 still measures 800x600.
        bool storedBytes;
    };
    // The sizes follow from scaling the long side to the limit and cutting the other to whole
    // pixels. 1025x768 at high quality is scaled by 1024/1025, and 768 becomes 767.25, so 767.
    // 4000x1000 is scaled by 1600/4000 to 1600x400. 1000x900 at normal quality is scaled by
    // 900/1000 to 900x810.
    const Case cases[] = {
        {1024, 768, true, {1024, 768}, true},   // unedited within the limit: the stored file as it is
        {1025, 768, true, {1024, 767}, false},  // one pixel over: scaled to 1024
        {4000, 1000, true, {1600, 400}, false}, // very long: 1600 in both qualities
        {4000, 1000, false, {1600, 400}, false},
        {800, 600, false, {800, 600}, false}, // normal quality re-encodes even a small photo
        {1000, 900, false, {900, 810}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.highQuality ? " high" : " normal"));
        const base::Bytes stored = jpegOf(c.width, c.height);
        // The upload waits while the queue is looked at: a sent queue leaves the manager.
        server.failNext("photos/uploadbin", server::Fault::Stall);
        const int64_t queueId = sendPhotos(mediaOf({ALAssetImage::assetWithData(stored)}, c.highQuality));
        ASSERT_GT(queueId, 0);
        EXPECT_EQ(uploadedSize(queueId, 0), c.expected);
        const auto queue = KNPhotosUploadManager::sharedInstance()->getQueueWithQueueId(queueId);
        // Besides guarding the dereference below, this shows that the stalled upload did keep the
        // queue in the manager; a sent one would be missing here.
        ASSERT_NE(queue, nullptr);
        const auto data = KNImagePickerCachManager::readData(queue->cacheFolder, queue->uploadPhotoItems[0]->photoName);
        ASSERT_TRUE(data);
        EXPECT_EQ(*data == stored, c.storedBytes);
        // The queue keeps quality as a string, "1" for high and "2" for normal, so a test for an
        // empty or zero value would not tell the two apart. The length compared next is that of
        // the rendered file, which is what travels, not that of the photo picked.
        EXPECT_EQ(queue->isHighQuality, c.highQuality ? "1" : "2");
        EXPECT_EQ(queue->allImageLengthArray.front(),
                  KNPublisherMultiPicsContainerView::formateDataLength(data->size()));
        // Waits until the upload is really being held before letting it go, so the release has a
        // request to act on and no stall is left over for the next case.
        ASSERT_TRUE(runUntil([&] { return server.faults().stalledCount() > 0; }));
        server.releaseStalled();
        // The log runs on through all cases of the loop, so the target is the calls so far plus
        // one. Waiting for a fixed 1 would return at once from the second case on, with the
        // previous case's feed call.
        waitForCalls("photos/sendFeed", callsOf("photos/sendFeed") + 1);
    }
    // 1572864 bytes divided by 1048576 is 1.5, printed with two decimals and an M.
    EXPECT_EQ(KNPublisherMultiPicsContainerView::formateDataLength(1572864), "1.50M");
}

// Three photos are chosen and the second cannot be written to the cache. The other two must go out
// numbered without a gap, each with its own watermark and tags, while the caption and the place
// travel with the first of them alone.
TEST_F(MultiPicsTest, APhotoThatCannotBeWrittenIsLeftOutAndThePlaceGoesWithTheFirstSent) {
    std::vector<base::Value> assets;
    base::Value records{base::Dictionary()};
    for (int i = 0; i < 3; ++i) {
        assets.push_back(ALAssetImage::assetWithData(jpegOf(300, 200, i)));
        KNFilterEffectRecord record;
        record.waterMarkWords = "水印" + std::to_string(i + 1);
        record.waterMarkState = true;
        record.waterMarkTypeStringForLog = "log" + std::to_string(i + 1);
        record.tagList = base::Array{base::Value("tag" + std::to_string(i + 1))};
        // Records are looked up by a key made from the asset, not by position. So the third photo
        // keeps its own watermark and tags although it is the second to be sent.
        records.set(KNImageEditViewController::keyForFilterEffectRecordWithAsset(assets.back()), record.toValue());
    }
    // The cache name of a photo starts with the asset's file name, so the failure is set by
    // prefix: rfind from position 0 matches at the very start or not at all. The three photos have
    // different seeds, which keeps this prefix from being shared by identical pictures.
    const std::string second = ALAssetImage::fileName(assets[1]);
    KNImagePickerCachManager::setWriteFailureForTesting(
        [second](const std::string& name) { return name.rfind(second, 0) == 0; });
    base::Value media = mediaOf(assets, false);
    media.set(std::string(kKNImagePickerControllerFilterEffectDic), records);
    // The place is handed over as JSON text and must reach the server unchanged, character for
    // character, as the expected table below shows.
    media.set("place_data", R"({"place_id":"p1","place_name":"海滨公园"})");
    media.set(std::string(kKNMultiPicsAlbumId), "3001");

    const int64_t queueId = sendPhotos(media);
    ASSERT_GT(queueId, 0);
    waitForCalls("photos/sendFeed", 1);

    const auto photos = server.log().forMethod("photos/uploadbin");
    // Three chosen less one unwritten makes two. This has to be fatal, since the loop below
    // indexes both entries.
    ASSERT_EQ(photos.size(), 2u);
    // The second row is the third photo chosen: its photo_id is 1, but its words and tags carry
    // the number 3. Its caption and place are a single space and not an empty string, so a check
    // for emptiness would not match what is sent.
    const struct {
        const char* photoId;
        const char* caption;
        const char* words;
        const char* tags;
        const char* place;
    } expected[] = {{"0", "周末的海边", "水印1", R"(["tag1"])", R"({"place_id":"p1","place_name":"海滨公园"})"},
                    {"1", " ", "水印3", R"(["tag3"])", " "}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& params = photos[i].params;
        EXPECT_EQ(params.get("photo_id"), expected[i].photoId);
        EXPECT_EQ(params.get("photo_total"), "2");
        EXPECT_EQ(params.get("qid"), std::to_string(queueId));
        EXPECT_EQ(params.get("aid"), "3001");
        EXPECT_EQ(params.get("caption"), expected[i].caption);
        EXPECT_EQ(params.get("watermarkinfo"), expected[i].words);
        EXPECT_EQ(params.get("tag_list"), expected[i].tags);
        EXPECT_EQ(params.get("has_tag"), "1");
        EXPECT_EQ(params.get("place_data"), expected[i].place);
        // The log text is searched instead of compared whole, because the watermark's name is just
        // one part of it. The numbers looked for are 1 and 3, again skipping the photo left out.
        EXPECT_NE(params.get("log_info").value_or("").find("log" + std::to_string(i == 0 ? 1 : 3)), std::string::npos);
        ASSERT_EQ(photos[i].files.size(), 1u);
        EXPECT_EQ(photos[i].files[0].name, "data");
    }
    EXPECT_EQ(sent("photos/sendFeed", "qid"), std::to_string(queueId));
    EXPECT_EQ(sent("photos/sendFeed", "send_feed"), "1");
    // The finished queue is gone from the send-queue screen's list.
    EXPECT_EQ(KNPhotosUploadManager::sharedInstance()->getQueueWithQueueId(queueId), nullptr);
}

// Photos picked for a new photo publish keep their metadata: the first with any gives the post its Exif, TIFF and
// GPS, and the bar offers the place near where it was taken.
TEST_F(MultiPicsTest, ThePickedPhotosMetadataComesWithThemAndTheFirstPlaceIsOffered) {
    // The photo without metadata comes first on purpose: if the first photo's metadata were simply
    // taken, the post would have none, and no place would be offered.
    const base::Value media = mediaOf({ALAssetImage::assetWithData(jpegOf(300, 200, 1)),
                                       ALAssetImage::assetWithData(jpegOf(300, 200, 2, gpsProperties()))},
                                      true);
    const auto publisher = open(KNPublisherViewController::kPhoto,
                                base::Value(base::Dictionary{{"KNPublisherViewControllerInfoMediaProperty", media}}));
    const auto editor = publisher->currentViewControl();
    const base::Dictionary& exif = editor->publishPost()->imageExifInfo();
    // A tolerance is needed because Exif stores coordinates as fractions, so 39.9 need not come
    // back as exactly the same double.
    EXPECT_NEAR(exif.find(gfx::prop::kGPSDictionary).find("Latitude").asDouble().value_or(0), 39.9, 1e-4);
    EXPECT_EQ(exif.find(gfx::prop::kExifDictionary).find("DateTimeOriginal"), base::Value("2026:12:01 10:00:00"));
    EXPECT_TRUE(editor->publishPost()->isPhotoLocation());
    const base::Dictionary& place = editor->bottombar()->photoLocation();
    // The bar holds the coordinates as whole millionths of a degree: 39.9 becomes 39900000 and
    // 116.4 becomes 116400000. The same integer must then appear as text in the request for nearby
    // places.
    EXPECT_EQ(place.find("lat_gps"), base::Value(int64_t{39900000}));
    EXPECT_EQ(place.find("lon_gps"), base::Value(int64_t{116400000}));
    waitForCall("place/poiList");
    EXPECT_EQ(sent("place/poiList", "lat_gps"), "39900000");
}

// When no photo at all can be written, the callback must still be called, with 0, so that whoever
// waits for the hand-over is not left hanging. A silent failure would show as -1 after the wait.
// No empty queue may remain in the manager either.
TEST_F(MultiPicsTest, ASelectionThatCannotBeWrittenMakesNoQueue) {
    KNImagePickerCachManager::setWriteFailureForTesting([](const std::string&) { return true; });
    EXPECT_EQ(sendPhotos(mediaOf({ALAssetImage::assetWithData(jpegOf(200, 200))}, true)), 0);
    EXPECT_TRUE(KNPhotosUploadManager::sharedInstance()->uploadPhotosQueues().empty());
}

// Goes through a whole interruption: a send is stopped during its first upload, the queue is read
// back from disk as failed, it stays quiet until asked, and a retry sends both photos from the
// beginning. The tags come back from the archive, as the objects that held them are replaced by
// the restart.
TEST_F(MultiPicsTest, AnUnfinishedSendComesBackFailedAfterARestartAndARetrySendsEveryPhotoAgainWithItsTags) {
    std::vector<base::Value> assets;
    base::Value records{base::Dictionary()};
    for (int i = 0; i < 2; ++i) {
        assets.push_back(ALAssetImage::assetWithData(jpegOf(300, 200, i + 1)));
        KNFilterEffectRecord record;
        record.tagList = base::Array{base::Value("tag" + std::to_string(i + 1))};
        records.set(KNImageEditViewController::keyForFilterEffectRecordWithAsset(assets.back()), record.toValue());
    }
    base::Value media = mediaOf(assets, false);
    media.set(std::string(kKNImagePickerControllerFilterEffectDic), records);
    // The first photo is on its way when the client stops: what was in memory goes, the files stay.
    server.failNext("photos/uploadbin", server::Fault::Stall);
    const int64_t queueId = sendPhotos(media);
    ASSERT_GT(queueId, 0);
    ASSERT_TRUE(runUntil([&] { return server.faults().stalledCount() > 0; }));
    const auto kept = KCMainUser::sharedInstance()->userDocumentPath() / KNPhotosUploadManager::kArchiveName;
    // Saving runs in the background, so looking for the archive before the pending writes are done
    // could miss it. The restart must also come after this, or there might be nothing on disk to
    // read back.
    KNPhotosUploadManager::waitForSaves();
    ASSERT_TRUE(std::filesystem::exists(kept));
    testsupport::restart<KCMainSendQueue, KNPhotosUploadManager>();
    server.releaseStalled();
    waitForCalls("photos/uploadbin", 1);

    // The queue is asked for again by its id, since the restarted manager has built its own
    // objects from the archive and the earlier ones no longer say anything about its state.
    const auto queue = KNPhotosUploadManager::sharedInstance()->getQueueWithQueueId(queueId);
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->queueSendState(), KNPhotoQueueItem::kStateFailed);
    ASSERT_EQ(queue->allPhotosCount(), 2);
    EXPECT_EQ(queue->uploadPhotoItems[0]->caption, "周末的海边");
    EXPECT_EQ(queue->sendFailedCount(), 2) << "nothing goes out until the member says";
    // Gives an unwanted automatic resend the time to show itself before the calls are counted.
    // Without this pause the two checks below would pass even if one were about to start.
    settle();
    EXPECT_EQ(callsOf("photos/uploadbin"), 1u);
    EXPECT_EQ(callsOf("photos/sendFeed"), 0u);

    // The interrupted upload stays in the log, so the retry's photos are found from this index on:
    // with 1 call before, the total must be 3 and the retried photos are entries 1 and 2.
    const size_t before = callsOf("photos/uploadbin");
    KNPhotosUploadManager::sharedInstance()->retrySendQueue(queueId);
    waitForCalls("photos/sendFeed", 1);
    const auto uploads = server.log().forMethod("photos/uploadbin");
    ASSERT_EQ(uploads.size(), before + 2) << "every photo again";
    EXPECT_EQ(uploads[before].params.value("photo_id"), "0");
    EXPECT_EQ(uploads[before].params.value("tag_list"), R"(["tag1"])");
    EXPECT_EQ(uploads[before + 1].params.value("tag_list"), R"(["tag2"])");
    EXPECT_EQ(server.log().forMethod("photos/sendFeed").back().params.value("qid"), std::to_string(queueId));
    EXPECT_FALSE(KNPhotosUploadManager::sharedInstance()->getQueueWithQueueId(queueId));
}

// Covers the move from the older JSON file to the archive: a restart reads the file, the queue
// keeps its contents, the file is deleted and the archive takes its place. A second restart then
// has the archive as its one source.
TEST_F(MultiPicsTest, AQueueOfTheOldFileIsReadOnceIntoTheArchive) {
    const auto folder = KCMainUser::sharedInstance()->userDocumentPath();
    std::filesystem::create_directories(folder);
    const auto old = folder / KNPhotosUploadManager::kOldQueuesFileName;
    // The second photo lacks most fields, so missing keys must be tolerated; its photoId is in
    // neither entry and comes from the position in the list. The second queue, with id 0 and no
    // photos, must be dropped, which is why one queue is expected below. States 3 and 2 together
    // make the queue interrupted, not failed.
    const std::string_view stored = R"([{"queueId":1400000000,"folder":"x",
        "queueSendTime":"1400000000.5","feedFailed":false,"isHighQuality":"2","networkState":"1",
        "allImageLengthArray":["0.10M","0.20M"],"allFilterEffectArray":["0","3"],
        "photos":[{"photoName":"a.jpg","caption":"旧的","placeData":" ","albumIdStr":"3001","state":3,
                   "tagList":["t"],"info":{"{GPS}":{"Latitude":39.9}}},
                  {"photoName":"b.jpg","albumIdStr":"3001","state":2}]},
        {"queueId":0,"photos":[]}])";
    ASSERT_TRUE(base::AtomicFile::write(old, stored));
    // The restart has to come after the old file is written, because the queues are read when the
    // new manager comes up.
    testsupport::restart<KNPhotosUploadManager>();
    const auto manager = KNPhotosUploadManager::sharedInstance();
    ASSERT_EQ(manager->uploadPhotosQueues().size(), 1u);
    const auto queue = manager->getQueueWithQueueId(1400000000);
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->queueSendState(), KNPhotoQueueItem::kStateInterrupted) << "one sent, the other failed";
    EXPECT_EQ(queue->uploadPhotoItems[0]->caption, "旧的");
    EXPECT_EQ(queue->uploadPhotoItems[0]->tagList, base::Array{base::Value("t")});
    EXPECT_EQ(queue->uploadPhotoItems[1]->photoId, 1);
    EXPECT_EQ(queue->allFilterEffectArray, (std::vector<std::string>{"0", "3"}));
    KNPhotosUploadManager::waitForSaves();
    // The old file may go once the archive holds its queues. Were it left in place, a later start
    // could bring back a queue that had since been sent or removed.
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_TRUE(std::filesystem::exists(folder / KNPhotosUploadManager::kArchiveName));

    testsupport::restart<KNPhotosUploadManager>();
    EXPECT_EQ(KNPhotosUploadManager::sharedInstance()->uploadPhotosQueues().size(), 1u) << "now from the archive";
}

// The queues in memory belong to the member signed in. The upload is held during both sign-ins, so
// the queue cannot finish and vanish by itself, and its absence or return is due to the change of
// member.
TEST_F(MultiPicsTest, AnotherMembersSignInTakesTheQueuesOutOfMemoryAndTheirOwnerGetsThemBack) {
    server.failNext("photos/uploadbin", server::Fault::Stall);
    const int64_t queueId = sendPhotos(mediaOf({ALAssetImage::assetWithData(jpegOf(300, 200, 1))}, false));
    ASSERT_GT(queueId, 0);
    ASSERT_TRUE(runUntil([&] { return server.faults().stalledCount() > 0; }));
    const auto user = KCMainUser::sharedInstance();
    const auto owner = user->userId();
    // The id is changed before the notification is posted, as in a real sign-in, so whoever reacts
    // to it already finds the new member. The same order is kept when the owner returns below.
    user->setUserId(200000009);
    base::NotificationCenter::defaultCenter().post(kNotificationUserLoginSuccess);
    EXPECT_TRUE(KNPhotosUploadManager::sharedInstance()->uploadPhotosQueues().empty());

    user->setUserId(owner);
    base::NotificationCenter::defaultCenter().post(kNotificationUserLoginSuccess);
    ASSERT_NE(KNPhotosUploadManager::sharedInstance()->getQueueWithQueueId(queueId), nullptr);
    server.releaseStalled();
}

TEST_F(MultiPicsTest, SignOutKeepsTheQueuesInTheMembersArchiveAsTheyStoodAndLetsThemGo) {
    server.failNext("photos/uploadbin", server::Fault::Stall);
    const int64_t queueId = sendPhotos(mediaOf({ALAssetImage::assetWithData(jpegOf(300, 200, 1))}, false));
    ASSERT_GT(queueId, 0);
    ASSERT_TRUE(runUntil([&] { return server.faults().stalledCount() > 0; }));
    KNPhotosUploadManager::waitForSaves();
    const auto kept = KCMainUser::sharedInstance()->userDocumentPath() / KNPhotosUploadManager::kArchiveName;
    // The send has already written an archive, so it is removed to make the later check mean
    // something: a file found there must have been written by the sign-out. The wait just before
    // matters too, as a save still pending could put the file back.
    std::filesystem::remove(kept);

    // Sign-out reaches the manager through the send queue's slot, right after the send queue was saved; the
    // write lands after the member is gone, in the member's folder.
    const auto manager = KNPhotosUploadManager::sharedInstance();
    ASSERT_EQ(KCPhotosUploadManager::current(), manager);
    const auto owner = KCMainUser::sharedInstance()->userId();
    // After this call no manager is current, while the write it started may still be running. The
    // member's id is then changed before the saves are waited for, so a writer that worked out its
    // folder late would put the archive in the wrong member's folder.
    KCPhotosUploadManager::current()->destory();
    EXPECT_FALSE(KCPhotosUploadManager::current());
    KCMainUser::sharedInstance()->setUserId(200000009);
    KNPhotosUploadManager::waitForSaves();
    KCMainUser::sharedInstance()->setUserId(owner);
    EXPECT_TRUE(std::filesystem::exists(kept)) << "written as the list stood at sign-out";

    base::NotificationCenter::defaultCenter().post(kNotificationUserLoginSuccess);
    const auto queue = KNPhotosUploadManager::sharedInstance()->getQueueWithQueueId(queueId);
    ASSERT_TRUE(queue);
    // Signing in again must give a new manager which has read the archive, not the one let go at
    // sign-out. The queue therefore returns as failed, although its upload was under way when the
    // member left.
    EXPECT_NE(KNPhotosUploadManager::sharedInstance(), manager);
    EXPECT_EQ(queue->queueSendState(), KNPhotoQueueItem::kStateFailed);
    server.releaseStalled();
}

TEST_F(MultiPicsTest, NoMorePhotoJobsRunAtOnceThanTheLimit) {
    // Has to be set before the photos are sent, as the jobs start with the hand-over. Six photos
    // against a limit of 2 leave four that must wait for a place.
    KNPublisherMultiPicsContainerView::setJobLimitForTesting(2);
    std::vector<base::Value> assets;
    for (int i = 0; i < 6; ++i) {
        assets.push_back(ALAssetImage::assetWithData(jpegOf(1200, 900, i)));
    }
    // The first upload waits, so that the queue is still there to be looked at.
    server.failNext("photos/uploadbin", server::Fault::Stall);
    const int64_t queueId = sendPhotos(mediaOf(assets, true));
    ASSERT_GT(queueId, 0);
    // The lower bound shows that the jobs were counted at all, since a counter stuck at 0 would
    // satisfy the limit. A peak of exactly 2 is not demanded, because on a busy machine one job
    // may end before the next starts.
    EXPECT_GE(KNPublisherMultiPicsContainerView::peakJobsInFlightForTesting(), 1);
    EXPECT_LE(KNPublisherMultiPicsContainerView::peakJobsInFlightForTesting(), 2);
    const auto queue = KNPhotosUploadManager::sharedInstance()->getQueueWithQueueId(queueId);
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->uploadPhotoItems.size(), 6u);
    ASSERT_TRUE(runUntil([&] { return server.faults().stalledCount() > 0; }));
    server.releaseStalled();
    waitForCalls("photos/sendFeed", 1);
    EXPECT_EQ(callsOf("photos/uploadbin"), 6u);
}

TEST_F(MultiPicsTest, MetadataComesFromTheFirstPhotoThatHasAnyAndTheUploadIsUpright) {
    const base::Value plain = ALAssetImage::assetWithData(jpegOf(100, 80, 1));
    base::Value turned = gpsProperties();
    base::Value tiff;
    // Orientation 6 means that the stored picture must be turned a quarter clockwise to be seen
    // upright. The stored 1600x1200 pixels are thus a portrait photo of 1200x1600.
    tiff.set("Orientation", int64_t{6});
    turned.set(std::string(gfx::prop::kTIFFDictionary), std::move(tiff));
    const base::Value located = ALAssetImage::assetWithData(jpegOf(1600, 1200, 2, turned));
    // Nothing chosen and nothing found both give a null value, not an empty dictionary, so a
    // caller can tell with one check whether there is metadata to use.
    EXPECT_TRUE(KNPublisherMultiPicsContainerView::readPhotoInfoFromeSelectAssets(base::Value()).isNull());
    EXPECT_TRUE(
        KNPublisherMultiPicsContainerView::readPhotoInfoFromeSelectAssets(base::Value(base::Array{plain})).isNull());
    const base::Value info =
        KNPublisherMultiPicsContainerView::readPhotoInfoFromeSelectAssets(base::Value(base::Array{plain, located}));
    EXPECT_NEAR(info.find("{GPS}").find("Latitude").asDouble().value_or(0), 39.9, 1e-4);

    // Turned a quarter by its metadata: sent upright, and its metadata no longer turns it. The upload waits
    // while the queue is looked at.
    server.failNext("photos/uploadbin", server::Fault::Stall);
    const int64_t queueId = sendPhotos(mediaOf({located}, true));
    // The sides are swapped first and then limited: 1200x1600 is scaled by 1024/1600, or 0.64, to
    // 768x1024. Leaving out the turn would give 1024x768.
    EXPECT_EQ(uploadedSize(queueId, 0), gfx::Size(768, 1024));
    ASSERT_TRUE(runUntil([&] { return server.faults().stalledCount() > 0; }));
    server.releaseStalled();
    waitForCalls("photos/uploadbin", 1);
    const auto upload = server.lastRequest("photos/uploadbin");
    ASSERT_TRUE(upload && !upload->files.empty());
    const std::string& jpeg = upload->files[0].content;
    // The header is read from the bytes that reached the server, not from the cache, so this
    // checks what was really sent. Orientation 1 means no turn. Had the 6 stayed in the file, a
    // viewer would turn the already upright picture a second time.
    const auto header =
        gfx::ImageDecoder::readHeader(std::span(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->exifOrientation, 1);
    EXPECT_EQ(header->width, 768);
}

// --- The panel

class MultiPicsPanelTest : public MultiPicsTest {
protected:
    void SetUp() override {
        MultiPicsTest::SetUp();
        // The album row opens the album list by its class name.
        KNNetworkAlbumViewController::registerClass();
    }
    // Each call makes a new panel with an empty dictionary as its media, so a quality or album
    // found in it afterwards comes from what was kept for the member. Reloading and laying out the
    // table at once builds its rows, and with them controls such as the quality switch, without
    // putting the panel on a screen.
    std::shared_ptr<KNPublisherMultiPicsContainerView> panel() {
        auto made = KNPublisherMultiPicsContainerView::create({0, 0, 320, 216});
        made->setMediaInfo(base::Value(base::Dictionary()));
        made->settingTableView()->reloadData();
        made->settingTableView()->layoutIfNeeded();
        return made;
    }
    // The add button's own picker, already open over the device's photo library.
    std::shared_ptr<KNImagePickerController> openPicker(KNPublisherMultiPicsContainerView& strip) {
        // The picker is ready when it is the controller on show and its grid holds as many photos
        // as were put into the library. Waiting for the controller alone could return it before
        // the photos are loaded, and a selection made then would miss some.
        strip.multiSelectView()->finishSelectButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        std::shared_ptr<KNImagePickerController> picker;
        EXPECT_TRUE(runUntil([&] {
            picker = std::dynamic_pointer_cast<KNImagePickerController>(
                KSAppDelegate::sharedInstance()->currentModelViewContrller());
            return picker && picker->assetsController()->gridViewArray().size() == libraryPhotos_;
        }));
        return picker;
    }
    // The photos join the library and are chosen in the picker the add button opens, then confirmed.
    void pickInOwnPicker(KNPublisherMultiPicsContainerView& strip, const std::vector<base::Bytes>& photos) {
        const auto library = dir.path() / "library";
        std::filesystem::create_directories(library / "Saved Photos");
        std::vector<std::string> names;
        for (const auto& photo : photos) {
            char name[32];
            // The counter goes up before it is used, so the first file is IMG_0001.JPG. It runs on
            // between calls, which keeps a later pick from overwriting a photo the strip already
            // holds.
            std::snprintf(name, sizeof name, "IMG_%04zu.JPG", ++libraryPhotos_);
            ASSERT_TRUE(base::AtomicFile::write(library / "Saved Photos" / name, photo));
            names.emplace_back(name);
        }
        device::PhotoLibrary::setRoot(library);
        const auto picker = openPicker(strip);
        ASSERT_TRUE(picker);
        const auto grid = picker->assetsController();
        for (const auto& view : grid->gridViewArray()) {
            // Selects this call's photos by name and leaves the rest of the grid as it is. Photos
            // the strip already has are shown chosen, so touching them could change the earlier
            // selection.
            if (std::find(names.begin(), names.end(), view->asset().name) != names.end()) {
                view->setSelected(true);
            }
        }
        grid->knImageToolBarClickRightButton(*grid->toolBar());
        // One photo passes through the photo editor, confirmed as it opens; several come at once.
        const auto editor = grid->imageEditViewController();
        // What counts is the number chosen in the whole grid, not the number passed to this call.
        // When photos are added one at a time, the first visit has one chosen and goes through the
        // editor; the second has two and skips it.
        ASSERT_EQ(editor != nullptr, grid->selectedAssets().size() == 1);
        if (editor) {
            editor->knImageToolBarClickRightButton(*editor->toolBar());
        }
        settle();
    }
    // Photos written to the library so far in this test. It numbers the files and is also the grid
    // size openPicker waits for, so a photo put there without raising it would make that wait run
    // out.
    size_t libraryPhotos_ = 0;
};

TEST_F(MultiPicsPanelTest, HighQualityStartsOnForAMembersFirstPanelAndThenKeepsTheirChoice) {
    auto first = panel();
    ASSERT_NE(first->highQualityUISwitch(), nullptr);
    EXPECT_TRUE(first->highQualityUISwitch()->isOn());
    EXPECT_EQ(first->mediaInfo().find(kKNMultiPicsImageQuality).asBool(), true);
    first->highQualityUISwitch()->setOn(false);
    // The handler is called directly after the switch is set, standing in for the member's touch.
    // It is this step that stores the choice; the new panel below starts with empty media and can
    // know it from storage alone.
    first->changeHighQuality();

    auto later = panel();
    EXPECT_FALSE(later->highQualityUISwitch()->isOn());
    EXPECT_EQ(later->mediaInfo().find(kKNMultiPicsImageQuality).asBool(), false);
}

TEST_F(MultiPicsPanelTest, TheChosenAlbumIsKeptUntilTheClientIsUpdated) {
    auto first = panel();
    EXPECT_EQ(first->albumName(), "手机相册");
    EXPECT_FALSE(first->albumIdString());
    // The album id arrives as a number and is kept as text, so 3001 is compared as "3001" in the
    // media and in every later panel.
    first->didFinishSelectedAlbum("旅行", 3001);
    EXPECT_EQ(first->mediaInfo().find(kKNMultiPicsAlbumId).asString(), "3001");

    auto again = panel();
    EXPECT_EQ(again->albumName(), "旅行");
    EXPECT_EQ(again->albumIdString(), "3001");
    EXPECT_EQ(again->mediaInfo().find(kKNMultiPicsAlbumId).asString(), "3001");

    auto& defaults = base::UserDefaults::standardUserDefaults();
    // Overwrites the version stored along with the album, so the next panel finds one that differs
    // from the running client, as after an update. It must then fall back to the default name and
    // no id, and also delete the member's stored entry, not merely ignore it.
    defaults.setObject(base::Value("0.0.1"), KNPublisherMultiPicsContainerView::kAlbumVersionKey);
    auto updated = panel();
    EXPECT_EQ(updated->albumName(), "手机相册");
    EXPECT_FALSE(updated->albumIdString());
    EXPECT_TRUE(defaults.objectForKey("kAlbumDicInfo_" + std::to_string(publishtest::kXiaoming)).isNull());
}

TEST_F(MultiPicsPanelTest, TheAlbumRowListsTheMembersOwnAlbumsAndTakesTheOneTapped) {
    // The publisher stands alone on the application's stack, as the feeds open it.
    auto publisher = KNBaseViewController::make<KNBaseViewController>();
    auto strip = panel();
    strip->setParentViewContoller(publisher);
    // Opens the list as a tap on the panel's first row would. The list sits inside a navigation
    // controller, so that is unwrapped first. A null result means that something else, or nothing,
    // is on show. It is used twice, for a list that loads and one that fails.
    const auto openList = [&] {
        strip->didSelectRowAtIndexPath(*strip->settingTableView(), ui::IndexPath::forRow(0, 0));
        settle();
        const auto shown = std::dynamic_pointer_cast<ui::NavigationController>(
            KSAppDelegate::sharedInstance()->currentModelViewContrller());
        return shown ? std::dynamic_pointer_cast<KNNetworkAlbumViewController>(shown->topViewController()) : nullptr;
    };
    const auto list = openList();
    ASSERT_TRUE(list);
    waitForCall("photos/getAlbums");
    settle();
    EXPECT_EQ(sent("photos/getAlbums", "uid"), std::to_string(publishtest::kXiaoming));
    EXPECT_EQ(sent("photos/getAlbums", "page_size"), "1600");
    EXPECT_EQ(sent("photos/getAlbums", "all_album"), "1");
    EXPECT_EQ(list->title(), "相册选择");
    // The head album is no album to upload into; the kept and the empty albums are.
    ASSERT_EQ(list->albums().size(), 4u);
    EXPECT_EQ(list->albums()[3].title, "毕业旅行");
    EXPECT_EQ(list->albums()[3].size, 30);
    // The create row comes first, lower than the albums' rows.
    EXPECT_EQ(list->contentTableView()->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0)).height(), 52);
    EXPECT_EQ(list->contentTableView()->rectForRowAtIndexPath(ui::IndexPath::forRow(1, 0)).height(), 56);
    // Row 0 is the create row, so an album's row is its index plus one: albums()[3] is found at
    // row 4 and albums()[0] at row 1.
    const auto cover = std::dynamic_pointer_cast<KNNetworkAlbumCell>(
        list->contentTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(4, 0)));
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->albumName()->text(), "毕业旅行");
    EXPECT_EQ(cover->photoNumLabel()->text(), " (30)");
    EXPECT_EQ(cover->photoNumLabel()->frame().x(), cover->albumName()->frame().maxX());
    EXPECT_TRUE(cover->secretImgView()->isHidden());
    const auto kept = std::dynamic_pointer_cast<KNNetworkAlbumCell>(
        list->contentTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 0)));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->albumName()->text(), "家人");
    EXPECT_FALSE(kept->secretImgView()->isHidden()) << "a kept album shows its lock";
    // The cover is loaded after the row is built, hence the wait. The width is checked along with
    // the image, so that some other picture in its place would not pass.
    EXPECT_TRUE(within(30, [&] {
        return cover->albumCover()->image() && cover->albumCover()->image()->size().width == 160;
    })) << "the album's cover";
    settle();
    ui::Snapshot::writePng(ui::Snapshot::screen(), "album_chooser.png");

    const auto row = list->contentTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(4, 0));
    ASSERT_TRUE(row);
    tap(*row);
    advanceBy(1);
    settle();
    EXPECT_EQ(strip->albumName(), "毕业旅行");
    EXPECT_EQ(strip->albumIdString(), "8200000000102");
    EXPECT_EQ(strip->mediaInfo().find(kKNMultiPicsAlbumId).asString(), "8200000000102");
    EXPECT_TRUE(closed()) << "the list leaves once an album is chosen";

    // A list that cannot be had says so; the back button leaves without a choice.
    server.failNext("photos/getAlbums", server::Fault::ServerError);
    const auto failed = openList();
    ASSERT_TRUE(failed);
    // Waits for the request to end, not for a number of calls: the log already holds the first
    // list's call, and what matters here is that the failure has been handled.
    ASSERT_TRUE(runUntil([&] { return !failed->isRequesting(); }));
    settle();
    EXPECT_TRUE(failed->albums().empty());
    const auto titles = alertTitles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), "获取相册失败,请稍后重试"), titles.end());
    // The alert lies over the list, so it is dismissed before the back button is tapped. Leaving
    // this way must not touch the album chosen earlier, which the last check compares.
    pressAlertButton(1);
    tap(*failed->navBar()->backButton());
    advanceBy(1);
    settle();
    EXPECT_TRUE(closed());
    EXPECT_EQ(strip->albumName(), "毕业旅行");
}

TEST_F(MultiPicsPanelTest, TheCreateRowMakesAnAlbumThatBecomesTheUploadsAlbum) {
    auto publisher = KNBaseViewController::make<KNBaseViewController>();
    auto strip = panel();
    strip->setParentViewContoller(publisher);
    strip->didSelectRowAtIndexPath(*strip->settingTableView(), ui::IndexPath::forRow(0, 0));
    settle();
    const auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(
        KSAppDelegate::sharedInstance()->currentModelViewContrller());
    ASSERT_TRUE(navigation);
    const auto list = std::dynamic_pointer_cast<KNNetworkAlbumViewController>(navigation->topViewController());
    ASSERT_TRUE(list);
    waitForCall("photos/getAlbums");
    settle();
    list->didSelectRowAtIndexPath(*list->contentTableView(), ui::IndexPath::forRow(0, 0));
    advanceBy(1);
    settle();
    // The form is pushed onto the same navigation controller as the list, which is how one
    // dismissal at the end can take both away.
    const auto form = std::dynamic_pointer_cast<KNCreateAlbumViewController>(navigation->topViewController());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->albumNameField()->isFirstResponder());
    EXPECT_DOUBLE_EQ(form->passwordField()->alpha(), 0);

    // The checks, in order; nothing is sent while one fails.
    struct Case {
        std::string name;
        int row;
        std::string password;
        std::string alert;
    };
    // 31 characters, one more than the form accepts.
    std::string longName;
    for (int i = 0; i < 31; ++i) {
        longName += "山";
    }
    // Each case breaks one rule while the earlier ones hold: a name of spaces counts as none, then
    // the name's length, then a blank password, then one of 14 digits where 13 are allowed. Row 2
    // is the choice that asks for a password.
    for (const Case& c :
         {Case{"   ", 0, "", "请输入相册名称哦！亲！"}, Case{longName, 0, "", "相册名应少于30字哦~"},
          Case{"旅行", 2, " ", "请输入密码"}, Case{"旅行", 2, "12345678901234", "密码不可以超过13个字符哦~"}}) {
        SCOPED_TRACE(c.alert);
        form->albumNameField()->setText(c.name);
        form->didSelectRow(*form->pickTypeView(), c.row, 0);
        form->passwordField()->setText(c.password);
        form->onClickConfirmButton();
        settle();
        const auto titles = alertTitles();
        ASSERT_FALSE(titles.empty());
        EXPECT_EQ(titles.back(), c.alert);
        pressAlertButton(1);
    }
    EXPECT_EQ(callsOf("photos/createAlbum"), 0u);
    EXPECT_DOUBLE_EQ(form->passwordField()->alpha(), 1) << "the password row shows for its choice";
    ui::Snapshot::writePng(ui::Snapshot::screen(), "create_album.png");

    // A password of 13 after its spaces are gone goes without a visibility; a double tap sends once.
    form->albumNameField()->setText("毕业 旅行");
    // 14 characters with the space and 13 without it, so this passes only if the space is removed
    // before the length is checked. The name is treated differently: the space inside it is kept
    // and sent.
    form->passwordField()->setText("1234 567890123");
    form->publisherAccessoryBarRightButtonClick(*form->accessoryBar(), nullptr);
    // The second tap comes before the first request has been answered, so it must be ignored
    // because one is under way. The count of calls below would otherwise be 2 and the member would
    // have two albums of the same name.
    form->publisherAccessoryBarRightButtonClick(*form->accessoryBar(), nullptr);
    waitForCall("photos/createAlbum");
    advanceBy(1);
    settle();
    EXPECT_EQ(callsOf("photos/createAlbum"), 1u);
    EXPECT_EQ(sent("photos/createAlbum", "name"), "毕业 旅行");
    EXPECT_EQ(sent("photos/createAlbum", "password"), "1234567890123");
    EXPECT_EQ(sent("photos/createAlbum", "visible"), std::nullopt);
    EXPECT_EQ(strip->albumName(), "毕业 旅行");
    EXPECT_FALSE(strip->albumIdString().value_or("").empty());
    EXPECT_TRUE(closed()) << "the form and the list leave together";

    // The new album is listed first from then on.
    strip->didSelectRowAtIndexPath(*strip->settingTableView(), ui::IndexPath::forRow(0, 0));
    settle();
    const auto again = std::dynamic_pointer_cast<KNNetworkAlbumViewController>(
        std::dynamic_pointer_cast<ui::NavigationController>(
            KSAppDelegate::sharedInstance()->currentModelViewContrller())
            ->topViewController());
    ASSERT_TRUE(again);
    // Both conditions are needed: a list whose request has not begun is also not requesting, and
    // would be taken for ready while still empty.
    ASSERT_TRUE(runUntil([&] { return !again->isRequesting() && !again->albums().empty(); }));
    EXPECT_EQ(again->albums().front().title, "毕业 旅行");
    EXPECT_TRUE(again->albums().front().hasPassword);
    settle();
    // A protected album shows the lock right of its count.
    const auto locked = std::dynamic_pointer_cast<KNNetworkAlbumCell>(
        again->contentTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 0)));
    ASSERT_TRUE(locked);
    EXPECT_FALSE(locked->secretImgView()->isHidden());
    EXPECT_EQ(locked->secretImgView()->frame().x(), locked->photoNumLabel()->frame().maxX() + 12);
    ui::Snapshot::writePng(ui::Snapshot::screen(), "album_chooser_created.png");
}

TEST_F(MultiPicsPanelTest, TheAddButtonPicksUpToNinePhotosAndRefusesATenth) {
    auto strip = panel();
    std::vector<base::Value> reported;
    // Collects the media of every hand-over. Each one carries the whole selection and not just the
    // photo added, so after nine visits there are nine entries and the last holds nine assets.
    strip->setPickCompletionBlock([&](const base::Value&, const base::Value& media) { reported.push_back(media); });
    for (int i = 0; i < 9; ++i) {
        // The helper uses fatal checks, which would end the helper alone; the wrapper ends the
        // test as well, before further rounds run on a broken selection.
        ASSERT_NO_FATAL_FAILURE(pickInOwnPicker(*strip, {jpegOf(120, 90, i)}));
    }
    ASSERT_EQ(reported.size(), 9u);
    EXPECT_EQ(reported.back().find(kKNImagePickerControllerALAssets).size(), 9u);
    EXPECT_EQ(strip->multiSelectView()->itemArray().size(), 9u);
    // The strip still offers its add button; the panel refuses the tenth with the limit.
    strip->multiSelectView()->finishSelectButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    settle();
    ASSERT_FALSE(shown->alerts().empty());
    EXPECT_EQ(shown->alerts().back().title, "最多只能选择9张照片");
    EXPECT_EQ(reported.size(), 9u);

    // The picker shows the strip's photos chosen; a cancelled pick adds nothing and lets the next visit open.
    // It gets the strip's edits and the host's kind of choice too.
    strip->multiSelectView()->setMaxItemsCount(20);
    KNFilterEffectRecord edit;
    edit.filterEffectIndex = 3;
    // Sets the strip back from nine photos to the first one picked. It is a photo of the library,
    // so the picker can recognise it in its grid and show exactly that one as chosen.
    base::Value kept = mediaOf({reported[0].find(kKNImagePickerControllerALAssets)[0]}, true);
    kept.set(std::string(kKNImagePickerControllerFilterEffectDic),
             base::Value(base::Dictionary{{"image_cach_kept", edit.toValue()}}));
    strip->setMediaInfo(kept);
    strip->setPickerType(KNAssetsController::kPickerTypeOnePhoto);
    const auto picker = openPicker(*strip);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->assetsController()->selectedAssets().size(), 1u);
    EXPECT_TRUE(picker->filterEffectRecordDictionary().contains("image_cach_kept"));
    EXPECT_EQ(picker->pickerType(), KNAssetsController::kPickerTypeOnePhoto);
    picker->assetsController()->clickCancelItem();
    settle();
    EXPECT_EQ(KSAppDelegate::sharedInstance()->currentModelViewContrller(), nullptr) << "the picker closes";
    // While this flag is set the panel regards a picker or editor as open. A cancelled visit has
    // to clear it, or the add button would not open the next one.
    EXPECT_FALSE(strip->isShowingAsssetOrEditController());
    EXPECT_EQ(strip->selectedAssets().size(), 1u);
}

// The picker returns all edit records on cancel, both those it was given and those made during the
// visit. Comparing them with the strip's own tells them apart: a record the strip already has
// keeps its image file, the file of a new one is deleted.
TEST_F(MultiPicsPanelTest, ACancelledPickerDeletesOnlyTheEditsOfItsVisit) {
    auto strip = panel();
    const auto older = dir.path() / "older.jpg";
    const auto fresh = dir.path() / "fresh.jpg";
    for (const auto& file : {older, fresh}) {
        ASSERT_TRUE(base::AtomicFile::write(file, jpegOf(10, 10)));
    }
    KNFilterEffectRecord kept;
    kept.filterImageFilePath = older.string();
    KNFilterEffectRecord made;
    made.filterImageFilePath = fresh.string();
    base::Value media = mediaOf({}, true);
    media.set(std::string(kKNImagePickerControllerFilterEffectDic),
              base::Value(base::Dictionary{{"image_cach_a", kept.toValue()}}));
    // The strip must know its own records before the cancel arrives, as they are what the returned
    // ones are compared with. With an empty strip, image_cach_a would count as new and its file
    // would go too.
    strip->setMediaInfo(media);
    strip->knImagePickerControllerDidCancel(
        base::Value(base::Dictionary{{"image_cach_a", kept.toValue()}, {"image_cach_b", made.toValue()}}));
    EXPECT_TRUE(std::filesystem::exists(older));
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(MultiPicsPanelTest, TheStatusEditorSendsTwoPickedPhotosWithItsText) {
    const auto publisher = open(KNPublisherViewController::kStatus);
    const auto editor = publisher->currentViewControl();
    auto& bar = *editor->bottombar();
    type("两张照片");
    tap(*bar.photoButton());
    settle();
    const auto strip = bar.multiPicsContainerView();
    ASSERT_NE(strip->superview(), nullptr);
    // Two photos at once go straight from the grid to the strip, without the photo editor in
    // between. The first has GPS data and the second none.
    ASSERT_NO_FATAL_FAILURE(
        pickInOwnPicker(*strip, {jpegOf(640, 480, 0, gpsProperties()), jpegOf(640, 480, 1, base::Value())}));
    EXPECT_EQ(editor->mediaInfo().find(kKNImagePickerControllerALAssets).size(), 2u);
    EXPECT_FALSE(bar.photoBadgeButton()->isHidden());
    EXPECT_EQ(bar.photoBadgeButton()->titleForState(ui::ControlStateNormal), "2");
    // The first selection switched location on by itself.
    EXPECT_TRUE(bar.locationButton()->isSelected());
    ui::Snapshot::writePng(ui::Snapshot::screen(), "multi_photo_panel.png");
    EXPECT_EQ(editor->contentView()->text(), "两张照片");

    send(*publisher);
    waitForCalls("photos/sendFeed", 1);
    EXPECT_TRUE(closed());
    // With photos attached the text does not go out as a status of its own. It becomes the caption
    // of the first photo, as checked below.
    EXPECT_EQ(callsOf("status/set"), 0u);
    const auto photos = server.log().forMethod("photos/uploadbin");
    ASSERT_EQ(photos.size(), 2u);
    EXPECT_EQ(photos[0].params.get("caption"), "两张照片");
    EXPECT_EQ(photos[0].params.get("photo_total"), "2");
}

// A thumbnail opens the photo editor over the publisher at that photo; a photo deleted there and the editor
// cancelled leaves the strip and the editor's media without it, the others' order kept.
TEST_F(MultiPicsPanelTest, AThumbnailOpensTheEditorWhoseDeletionTheStripKeepsOnCancel) {
    const auto publisher = open(KNPublisherViewController::kStatus);
    const auto owner = publisher->currentViewControl();
    auto& bar = *owner->bottombar();
    tap(*bar.photoButton());
    settle();
    const auto strip = bar.multiPicsContainerView();
    ASSERT_NO_FATAL_FAILURE(
        pickInOwnPicker(*strip, {jpegOf(200, 150, 0, base::Value()), jpegOf(200, 150, 1, base::Value()),
                                 jpegOf(200, 150, 2, base::Value())}));
    ASSERT_EQ(strip->selectedAssets().size(), 3u);
    // The urls are copied into strings now, because the deletion further down changes the list
    // they are read from and shifts the third photo to the second place.
    const std::string second = std::string(strip->selectedAssets()[1].find("url").asString().value_or(""));
    const std::string third = std::string(strip->selectedAssets()[2].find("url").asString().value_or(""));

    ASSERT_EQ(strip->multiSelectView()->buttonsArray().size(), 3u);
    strip->multiSelectView()->buttonsArray()[1]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    settle();
    std::shared_ptr<KNImageEditViewController> editor;
    // The editor is presented by the publisher itself, so it is looked for there and not through
    // the application delegate, where the picker is found.
    ASSERT_TRUE(runUntil([&] {
        editor = std::dynamic_pointer_cast<KNImageEditViewController>(publisher->modalViewController());
        return editor != nullptr;
    })) << "the tapped thumbnail opens the photo editor";
    advanceBy(1);
    EXPECT_EQ(editor->numberOfPhotos(), 3u);
    EXPECT_EQ(editor->currentPageIndex(), 1u) << "at the tapped photo";

    editor->deleteCurrentPage();
    ASSERT_EQ(editor->selectedAssetsArray().size(), 2u);
    // The left button cancels the editor. Edits may be dropped by that, but the deletion must
    // stay, in the strip as well as in the media the publisher will send.
    editor->knImageToolBarClickLeftButton(*editor->toolBar());
    settle();
    advanceBy(1);
    EXPECT_EQ(publisher->modalViewController(), nullptr) << "the editor closes";
    ASSERT_EQ(strip->selectedAssets().size(), 2u);
    EXPECT_EQ(strip->multiSelectView()->itemArray().size(), 2u);
    // The third photo has moved up to index 1, which shows that the right one was removed and the
    // order of the others kept; a count of 2 alone would not prove it.
    EXPECT_EQ(strip->selectedAssets()[1].find("url").asString().value_or(""), third);
    for (const auto& asset : owner->mediaInfo().find(kKNImagePickerControllerALAssets).asArray()) {
        EXPECT_NE(asset.find("url").asString().value_or(""), second) << "the deleted photo left the post";
    }
    EXPECT_EQ(bar.photoBadgeButton()->titleForState(ui::ControlStateNormal), "2");
}

} // namespace
