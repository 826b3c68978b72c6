// The queued publish post against the stand-in server: form and multipart bodies with photo, metadata and
// voice, its callbacks, the photo notice, the photo upload manager, the location cache and the voice stores.

#include "tests/KCCommon/QueuedUploadFixture.h"

#include "KCCommon/KCFeedVoiceStore.h"
#include "KCCommon/KCPublishLocationCache.h"
#include "KCCommon/KCPublishPost.h"
#include "KCCommon/KCVoiceFileStore.h"

#include "platform/base/Json.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/gfx/ImageSource.h"

#include <string>
#include <vector>

namespace {

using server::Fault;
using Strings = std::vector<std::string>;

// Drives posts through the shared upload queue to a test server, then compares the request that
// arrived with the side effects it caused. A test builds a post, hands it over with
// publishPostWith or publishPostWithPhotoData, waits until the queue is idle and reads the request
// back with sent(). The doubles turn calls into short texts kept in order, so comparing a whole
// vector checks the count, the order and the arguments at once. The fixture installs them through
// static install functions and takes them out again when it is destroyed.
class RecordingLocationCache final : public KCPublishLocationCache {
public:
    void dealPublisherDataResponse(const NetvaneOperation& post, const base::Dictionary& postData, bool isPostPhoto,
                                   bool havePhotoLoc) override {
        // The response data tells the two moments of a post apart: while it is only queued there
        // is none and the text reads "no reply", after the answer it reads "reply". The flags
        // append " photo" and " own place".
        const auto reply = post.responseData();
        calls.push_back(std::string(reply ? "reply" : "no reply") + (isPostPhoto ? " photo" : "") +
                        (havePhotoLoc ? " own place" : ""));
        // Stores a copy, so a test can look at the fields as they stood at this call, even if the
        // post changes them later.
        posted.push_back(postData);
    }
    Strings calls;
    std::vector<base::Dictionary> posted;
};

// One object plays both stores, so a single vector shows the order of calls across the two
// interfaces. With separate recorders a test could not tell whether the key was mapped before the
// file was moved.
class RecordingVoiceStores final : public KCFeedVoiceStore, public KCVoiceFileStore {
public:
    void setAudioRead(const std::string& voiceUrl) override { calls.push_back("read " + voiceUrl); }
    void recordFilekeyMapLocal(const std::string& localKey, const std::string& onlineKey) override {
        calls.push_back("map " + localKey + " " + onlineKey);
    }
    void removeCacheFile(const std::string& srcKey, int srcCacheType, const std::string& dstKey,
                         int dstCacheType) override {
        // The cache types are written as plain numbers after their keys, so moving key a of type 1
        // to key b of type 0 reads "move a 1 b 0".
        calls.push_back("move " + srcKey + " " + std::to_string(srcCacheType) + " " + dstKey + " " +
                        std::to_string(dstCacheType));
    }
    Strings calls;
};

class KCPublishPostTest : public uploadtest::QueuedUploadFixture {
protected:
    // The recorders are default member initializers, so they exist before this body runs although
    // they are declared further down. The album id is removed from the user defaults because these
    // outlive a single test, and a value left there would look like one this test stored.
    KCPublishPostTest() {
        KCPublishLocationCache::install(places);
        KCFeedVoiceStore::install(voices);
        KCVoiceFileStore::install(voices);
        defaults().removeObjectForKey(KCPublishPost::kPublishPhotoIdKey);
        photoNotice = base::NotificationCenter::defaultCenter().addObserver(
            kUploadPhotoSuccessNotification,
            [this](const base::Notification& notice) { photoNotices.push_back(notice.userInfo()); });
    }
    // The installed objects and the defaults key are held outside the fixture, so they have to be
    // undone here. Otherwise the next test in the process would still reach this test's recorders.
    ~KCPublishPostTest() override {
        KCPublishLocationCache::install(nullptr);
        KCFeedVoiceStore::install(nullptr);
        KCVoiceFileStore::install(nullptr);
        defaults().removeObjectForKey(KCPublishPost::kPublishPhotoIdKey);
    }
    static base::UserDefaults& defaults() { return base::UserDefaults::standardUserDefaults(); }

    static std::shared_ptr<KCPublishPost> newPost(int32_t itemType = KCPostState::kItemText) {
        auto post = std::make_shared<KCPublishPost>();
        post->postState()->setTitle("发布");
        post->postState()->setItemType(itemType);
        return post;
    }
    // One photo of a multi-photo publish, as the photo upload manager queues it.
    static std::shared_ptr<KCPublishPost> multiPhoto(int64_t queueId, int32_t photoId) {
        auto post = newPost(KCPostState::kItemPhoto);
        post->postState()->setIsMultiPhotosPost(true);
        post->postState()->setQueueId(queueId);
        post->postState()->setPhotoId(photoId);
        return post;
    }
    // Fills the bytes after the four-byte head with i * 7 cut to eight bits: index 4 gives 28,
    // index 37 gives 259 - 256 = 3. As 7 and 256 share no factor, 256 bytes in a row take every
    // value, zero and line breaks included, so a body handled as text would show up. A size below
    // 4 still gives four bytes.
    static base::Bytes recording(size_t size = 3000) {
        base::Bytes bytes{'I', 'D', '3', 0x03};
        for (size_t i = bytes.size(); i < size; ++i) {
            bytes.push_back(static_cast<uint8_t>(i * 7));
        }
        return bytes;
    }
    // The coordinates are positive numbers, and the hemisphere is kept apart in the two Ref
    // entries, which is why the tests check both.
    static base::Dictionary gps() {
        return {{"Latitude", base::Value(39.9042)},
                {"LatitudeRef", base::Value("N")},
                {"Longitude", base::Value(116.4074)},
                {"LongitudeRef", base::Value("E")}};
    }

    std::shared_ptr<RecordingLocationCache> places = std::make_shared<RecordingLocationCache>();
    std::shared_ptr<RecordingVoiceStores> voices = std::make_shared<RecordingVoiceStores>();
    std::vector<base::Value> photoNotices;
    // Declared after photoNotices and so destroyed before it. The observer's lambda writes to that
    // vector through this, so keep the order.
    base::ObserverToken photoNotice;
};

TEST_F(KCPublishPostTest, TextStatusIsAPlainSignedFormWhoseCommonFieldsWin) {
    auto post = newPost();
    auto outcome = listen(*post, &KCPublishPost::setDidFinishUploadVoicePhoto);
    // The caller's fields collide with the common ones on purpose: "9.9" has to give way to "1.0",
    // and the call_id "1" to the post's own send time.
    post->publishPostWith(nullptr,
                          base::Dictionary{{"status", base::Value("今天天气好")},
                                           {"v", base::Value("9.9")},
                                           {"call_id", base::Value("1")}},
                          "status/set");
    waitUntilIdle();

    const auto request = sent("status/set");
    // Only "status" is added to the expected names, because v and call_id already belong to the
    // common fields.
    EXPECT_EQ(fieldNames(request), commonFieldsAnd({"status"}));
    EXPECT_EQ(request.params.value("status"), "今天天气好");
    EXPECT_EQ(request.params.value("v"), "1.0");
    // The send time is stamped while publishing and doubles as the call_id, so the expected value
    // has to be read from the post afterwards.
    EXPECT_EQ(request.params.value("call_id"), post->postState()->sendTime());
    EXPECT_EQ(request.signature, server::SignatureCheck::Valid);
    EXPECT_TRUE(request.files.empty());
    EXPECT_TRUE(request.header("Content-Type").starts_with("application/x-www-form-urlencoded"));
    EXPECT_EQ(outcome->replies, 1);
    EXPECT_TRUE(outcome->reply["id"].asInt64());
    EXPECT_FALSE(post->isPhoto());
    EXPECT_TRUE(photoNotices.empty());
    EXPECT_TRUE(progress.empty()); // no photo, nothing to track
}

TEST_F(KCPublishPostTest, VoiceAloneIsAVoiceOnlyMultipartAndItsFileMovesOnline) {
    const base::Bytes voice = recording();
    auto post = newPost();
    post->setVoiceFileKey("local://filekey//file4711");
    auto outcome = listen(*post, &KCPublishPost::setDidFinishUploadVoicePhoto);
    // listen has just set a callback of its own through this setter. Clearing it lets the default
    // run, so the outcome can still count errors but no replies, and the replies are not checked
    // below.
    post->setDidFinishUploadVoicePhoto(nullptr); // the default records the voice
    post->publishPostWith(nullptr, voice, base::Dictionary{{"content", base::Value("语音")}}, "status/createVoice");
    waitUntilIdle();

    const auto request = sent("status/createVoice");
    // The caller passed only "content"; the post adds voice_size itself, as the byte count of the
    // recording in decimal.
    EXPECT_EQ(fieldNames(request), commonFieldsAnd({"content", "voice_size"}));
    EXPECT_EQ(request.params.value("voice_size"), std::to_string(voice.size()));
    EXPECT_EQ(request.signature, server::SignatureCheck::Valid);
    EXPECT_EQ(request.errorCode, 0);
    ASSERT_EQ(request.files.size(), 1u);
    EXPECT_EQ(request.files[0].name, "voicedata");
    EXPECT_EQ(request.files[0].filename, "tmp_filename.mp3");
    EXPECT_EQ(request.files[0].contentType, "Audio/mp3");
    EXPECT_EQ(request.files[0].content, text(voice));

    // The server makes up the voice URL, so the test takes it from the reply in the server's log
    // and builds the expected store calls from it.
    const auto url = server.log().last("status/createVoice")->reply;
    const base::Value reply = base::Json::read(url).value_or(base::Value());
    const std::string voiceUrl(reply["voice_url"].asString().value_or(""));
    ASSERT_FALSE(voiceUrl.empty());
    // The key is mapped first and the file moved second, from cache type 1 under the local key to
    // type 0 under the URL. The vector comparison fixes this order.
    EXPECT_EQ(voices->calls, (Strings{"map local://filekey//file4711 " + voiceUrl,
                                      "move local://filekey//file4711 1 " + voiceUrl + " 0"}));
    EXPECT_EQ(outcome->errors, 0);
}

TEST_F(KCPublishPostTest, PhotoWithVoiceSendsThePhotoFirstAndAnnouncesTheAlbum) {
    const auto image = photo();
    const base::Bytes voice = recording(1200);
    auto post = newPost(KCPostState::kItemPhoto);
    post->setVoiceFileKey("local://filekey//file9");
    post->publishPostWith(image, voice, base::Dictionary{{"aid", base::Value("321")}}, "status/createVoice");
    // The title was "发布" when the post was built. Both it and the stored album id are checked
    // before waiting, since publishPostWith sets them before it returns and not when the reply
    // comes.
    EXPECT_EQ(post->postState()->title(), "上传照片");
    EXPECT_EQ(defaults().objectForKey(KCPublishPost::kPublishPhotoIdKey), base::Value("321"));
    waitUntilIdle();

    const auto request = sent("status/createVoice");
    EXPECT_EQ(request.signature, server::SignatureCheck::Valid);
    ASSERT_EQ(request.files.size(), 2u);
    // httplib lists parts by name: "data" before "voicedata", as they were sent.
    EXPECT_EQ(request.files[0].name, "data");
    EXPECT_EQ(request.files[0].contentType, "image/jpg");
    // Comparing bytes works because this post was given no metadata: what arrives is exactly the
    // image encoded as JPEG at quality 0.98.
    EXPECT_EQ(request.files[0].content, text(jpeg(image, 0.98)));
    EXPECT_EQ(request.files[1].name, "voicedata");
    // The type of the voice part depends on its company: "Audio/mp3" when the voice goes alone,
    // this text when a photo goes with it. Both are compared letter by letter.
    EXPECT_EQ(request.files[1].contentType, "audio/mepg");
    EXPECT_EQ(request.files[1].content, text(voice));

    ASSERT_EQ(photoNotices.size(), 1u);
    EXPECT_EQ(photoNotices[0]["aid"], base::Value("321"));
    EXPECT_TRUE(voices->calls.empty()); // a voice with a photo keeps its file where it is
    ASSERT_FALSE(progress.empty());
    // A photo makes the upload tracked, and the last value reported must be the full 1.0; the text
    // status above reports no progress whatever.
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

TEST_F(KCPublishPostTest, MultiPhotoCarriesItsMetadataAndTellsTheManager) {
    const auto image = photo(80, 60);
    // Encoded once outside the loop, so both cases upload the same bytes and the pixel check below
    // has a fixed picture to compare with.
    const base::Bytes original = jpeg(image, 0.98);
    struct Case {
        const char* name;
        base::Dictionary metadata;
    };
    const Case cases[] = {
        {"GPS only", {{"{GPS}", base::Value(gps())}}},
        {"all three",
         {{"{GPS}", base::Value(gps())},
          {"{Exif}", base::Value(base::Dictionary{{"UserComment", base::Value("海边的早晨")},
                                                  {"DateTimeOriginal", base::Value("2014:05:13 08:30:00")}})},
          {"{TIFF}", base::Value(base::Dictionary{{"Make", base::Value("凯沃相机")}})}}},
    };
    int32_t photoId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        photos->calls.clear();
        photoNotices.clear();
        // The id goes up before use, so the cases run as 77/1 and 77/2. A call that named the
        // photo of the other case could not match.
        auto post = multiPhoto(77, ++photoId);
        post->setImageExifInfo(c.metadata);
        // The photo arrives here already encoded; the post has to write the metadata into the
        // finished JPEG data.
        post->publishPostWithPhotoData(original, base::Dictionary{{"aid", base::Value("5")}}, "photos/uploadbin");
        waitUntilIdle();

        const auto request = sent("photos/uploadbin");
        EXPECT_EQ(request.signature, server::SignatureCheck::Valid);
        ASSERT_EQ(request.files.size(), 1u);
        const std::string& content = request.files[0].content;
        const base::Bytes received(content.begin(), content.end());
        const auto source = gfx::ImageSource::create(received);
        ASSERT_TRUE(source);
        // Reads the metadata out of the bytes the server received, not out of the post, so it
        // proves that the entries survived in the file itself.
        const base::Value properties = source->propertiesAt(0);
        const base::Value& gpsRead = properties[gfx::prop::kGPSDictionary];
        // EXIF keeps coordinates as fractions, so the number read back need not equal the double
        // that went in. A missing entry counts as 0, which is far outside the tolerance and fails.
        EXPECT_NEAR(gpsRead["Latitude"].asDouble().value_or(0), 39.9042, 1e-4);
        EXPECT_NEAR(gpsRead["Longitude"].asDouble().value_or(0), 116.4074, 1e-4);
        EXPECT_EQ(gpsRead["LatitudeRef"], base::Value("N"));
        EXPECT_EQ(gpsRead["LongitudeRef"], base::Value("E"));
        for (const auto& [dictionary, values] : c.metadata) {
            // GPS values were compared with a tolerance above; the exact comparison below suits
            // only the text entries of the other dictionaries.
            if (dictionary == "{GPS}") {
                continue;
            }
            for (const auto& [key, value] : values.asDictionary()) {
                EXPECT_EQ(properties[dictionary][key], value) << std::string_view(dictionary) << " " << std::string_view(key);
            }
        }
        // The pixels are the ones that were encoded.
        const auto sentImage = gfx::ImageDecoder::decode(received);
        const auto originalImage = gfx::ImageDecoder::decode(original);
        ASSERT_TRUE(sentImage && originalImage);
        // The files themselves differ, since one has metadata added. Equal decoded pixels show
        // that the picture was not compressed a second time, which would normally change some of
        // them.
        EXPECT_EQ(sentImage->pixelBytes(gfx::PixelLayout::RgbaPremultiplied),
                  originalImage->pixelBytes(gfx::PixelLayout::RgbaPremultiplied));

        const std::string ids = "77/" + std::to_string(photoId);
        EXPECT_EQ(photos->calls, (Strings{"excuting " + ids, "success " + ids}));
        ASSERT_EQ(photoNotices.size(), 1u);
        EXPECT_EQ(photoNotices[0]["aid"], base::Value("5"));
    }
}

TEST_F(KCPublishPostTest, MultiPhotoFailuresReachTheManagerAndAnnounceNoPhoto) {
    struct Case {
        const char* name;
        Fault fault;
        std::string told;
        // Zero means that the code is not checked: for a dropped connection only the fact that one
        // error was reported counts.
        int64_t errorCode;
    };
    // A server error reaches the manager with the queue id and the server's text, while the other
    // failures name just the photo, as queue id and photo id.
    const Case cases[] = {
        {"server error", Fault::error(40001, "照片太多"), "serverError 77 照片太多", 40001},
        // Nothing says the photo arrived.
        {"empty reply", Fault::EmptyBody, "failed 77/3", 1},
        {"reply that is no JSON", Fault::UnparsableBody, "failed 77/3", 1},
        {"dropped connection", Fault::CloseConnection, "failed 77/3", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        photos->calls.clear();
        // The fault stays until clearFaults, so a repeated attempt would meet it as well and could
        // not turn the case into a success.
        server.failAlways("photos/uploadbin", c.fault);
        auto post = multiPhoto(77, 3);
        auto outcome = listen(*post, &KCPublishPost::setDidFinishUploadVoicePhoto);
        post->publishPostWithPhotoData(jpeg(photo(), 0.98), base::Dictionary{{"aid", base::Value("5")}},
                                       "photos/uploadbin");
        waitUntilIdle();
        server.clearFaults();

        EXPECT_EQ(photos->calls, (Strings{"excuting 77/3", c.told}));
        // The notices are not cleared between cases, so one announced by an earlier case would
        // still be found here.
        EXPECT_TRUE(photoNotices.empty());
        EXPECT_EQ(outcome->replies, 0);
        ASSERT_EQ(outcome->errors, 1);
        if (c.errorCode != 0) {
            EXPECT_EQ(outcome->error->code(), c.errorCode);
        }
        // The manager keeps its own queues: nothing waits in the send queue's failed list.
        EXPECT_TRUE(queue()->frequentRequest().empty());
    }
}

TEST_F(KCPublishPostTest, ManagerHearsNothingOnceTheMemberSignedOut) {
    // Stalling keeps the request open at the server, which gives the test a moment to sign the
    // member out while the reply is still due.
    server.failNext("photos/uploadbin", Fault::Stall);
    auto post = multiPhoto(77, 4);
    post->publishPostWithPhotoData(jpeg(photo(), 0.98), base::Dictionary{}, "photos/uploadbin");
    // Signing out must wait until the request has reached the server. Done earlier, it could hit a
    // post that was not sent yet, which is another situation.
    ASSERT_TRUE(server.waitForStalled(1));
    KCMainUser::sharedInstance()->setSessionKey(std::nullopt);
    server.releaseStalled();
    waitUntilIdle();
    // The call made at the start of sending remains; the end of the request, which comes after the
    // session key is gone, adds nothing.
    EXPECT_EQ(photos->calls, (Strings{"excuting 77/4"}));
}

TEST_F(KCPublishPostTest, ClosingSendFeedTellsTheManagerHowItEnded) {
    struct Case {
        const char* name;
        std::optional<Fault> fault;
        std::string told;
    };
    const Case cases[] = {
        {"true result", std::nullopt, "feedSuccess 88"},
        {"server error", Fault::error(40001, "忙"), "feedFailed 88"},
        {"empty reply", Fault::EmptyBody, "feedFailed 88"},
        {"dropped connection", Fault::CloseConnection, "feedFailed 88"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        photos->calls.clear();
        // The first case has no fault and gets the server's normal answer, the one that has to
        // count as success.
        if (c.fault) {
            server.failAlways("photos/sendFeed", *c.fault);
        }
        auto post = newPost(KCPostState::kItemHidden);
        // This flag changes what the manager hears: one call with the queue id alone, without the
        // "excuting" call that a single photo makes first. The comparison below allows exactly one
        // entry.
        post->setIsSendFeed(true);
        post->postState()->setQueueId(88);
        post->publishPostWith(nullptr, base::Dictionary{{"aid", base::Value("5")}}, "photos/sendFeed");
        waitUntilIdle();
        server.clearFaults();
        EXPECT_EQ(photos->calls, (Strings{c.told}));
        // Empties the queue, so that a post left over from a failed case cannot reach into the
        // next one.
        queue()->removeAllPost();
    }
}

TEST_F(KCPublishPostTest, NothingIsSentWithoutFields) {
    auto post = newPost();
    // Each of the three calls takes a different overload. Missing fields are not the same as empty
    // ones: the sign-out test above publishes with an empty dictionary and does send.
    post->publishPostWith(photo(), recording(), std::nullopt, "status/createVoice");
    post->publishPostWith(photo(), std::nullopt, "photos/uploadbin");
    post->publishPostWithPhotoData({1, 2}, std::nullopt, "photos/uploadbin");
    EXPECT_FALSE(queue()->isCurrentSending());
    EXPECT_TRUE(queue()->singleDispatch().empty());
    // An empty send time shows that the calls returned before the post was stamped, not merely
    // before it was queued.
    EXPECT_TRUE(post->postState()->sendTime().empty());
}

TEST_F(KCPublishPostTest, PhotoWithoutAlbumForgetsTheLastAlbum) {
    // Plants the album of an earlier publish. The fields below name no "aid", so the stored "1"
    // has to be removed; if it stayed, the photo would seem to belong to that album.
    defaults().setObject(base::Value("1"), KCPublishPost::kPublishPhotoIdKey);
    auto post = newPost(KCPostState::kItemPhoto);
    post->publishPostWith(photo(), base::Dictionary{{"caption", base::Value("无相册")}}, "photos/uploadbin");
    EXPECT_TRUE(defaults().objectForKey(KCPublishPost::kPublishPhotoIdKey).isNull());
    waitUntilIdle();
    ASSERT_EQ(photoNotices.size(), 1u);
    // The notice is still posted without an album, but its user info is null, so observers must be
    // ready for that.
    EXPECT_TRUE(photoNotices[0].isNull());
    ASSERT_TRUE(post->postState()->thumbnails());
    EXPECT_EQ(sent("photos/uploadbin").files.size(), 1u);
}

TEST_F(KCPublishPostTest, PostWithAPlaceIsHandedToTheLocationCacheWhenQueuedAndAfterSuccess) {
    auto post = newPost();
    post->setIsLocation(true);
    const base::Dictionary fields{{"status", base::Value("到此一游")}, {"poi_name", base::Value("凯沃大厦")}};
    post->publishPostWith(nullptr, fields, "status/set");
    // Checked before waiting: the first call to the cache happens while publishing, when no
    // response exists yet.
    EXPECT_EQ(places->calls, (Strings{"no reply"}));
    waitUntilIdle();
    EXPECT_EQ(places->calls, (Strings{"no reply", "reply"}));
    ASSERT_EQ(places->posted.size(), 2u);
    EXPECT_EQ(places->posted[1].find("poi_name"), base::Value("凯沃大厦"));
    // The second call gets the fields with the signature added, and not just the two the caller
    // passed in.
    EXPECT_TRUE(places->posted[1].contains("sig"));

    // The flag is not kept in the file: a post read back never reaches the cache.
    auto read = base::KeyedUnarchiver::unarchiveObjectWithData<KCPublishPost>(base::KeyedArchiver::archivedData(*post));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->isLocation());
}

TEST_F(KCPublishPostTest, DefaultCallbackMarksAVoiceStatusHeard) {
    auto post = newPost();
    const base::Value voiceReply(base::Dictionary{
        {"voice",
         base::Value(base::Dictionary{{"voice_url", base::Value("http://v/1.mp3")}, {"voice_id", base::Value(5)}})}});
    // Calls the handler directly with a made-up reply, so no server or queue takes part. A "voice"
    // entry that holds a URL makes the default mark that URL as read.
    post->finishUploadVoicePhoto(voiceReply);
    EXPECT_EQ(voices->calls, (Strings{"read http://v/1.mp3"}));

    // Without a local key nothing moves; a caller's callback replaces the default.
    voices->calls.clear();
    // This reply has its URL at the top level, the form that maps and moves the recording in the
    // voice-only test. Here no voice file key was set, so there is nothing to move from.
    post->finishUploadVoicePhoto(base::Value(base::Dictionary{{"voice_url", base::Value("http://v/2.mp3")}}));
    EXPECT_TRUE(voices->calls.empty());
    int heard = 0;
    post->setDidFinishUploadVoicePhoto([&heard](const base::Value&) { ++heard; });
    post->finishUploadVoicePhoto(voiceReply);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(voices->calls.empty());
}

TEST_F(KCPublishPostTest, ArchivedPostKeepsItsFieldsAndTheDefaultCallback) {
    auto post = newPost(KCPostState::kItemPhoto);
    post->setPair(base::Dictionary{{"status", base::Value("一")}});
    post->setIsPhoto(true);
    post->setPhotoData({1, 2, 3});
    post->setVoiceData({4, 5});
    post->setIsPhotoLocation(true);
    post->setImageExifInfo(base::Dictionary{{"{GPS}", base::Value(gps())}});
    post->setIsHDPhoto(true);
    post->setVoiceFileKey("local://filekey//file1");
    post->setIsSendFeed(true);
    // Set so that the checks below mean something: the callback is lost in the archive, which
    // holds data only, but is kept by copy().
    post->setDidFinishUploadVoicePhoto([](const base::Value&) {});

    auto read = base::KeyedUnarchiver::unarchiveObjectWithData<KCPublishPost>(base::KeyedArchiver::archivedData(*post));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pair(), post->pair());
    EXPECT_TRUE(read->isPhoto());
    EXPECT_EQ(read->photoData(), post->photoData());
    EXPECT_EQ(read->voiceData(), post->voiceData());
    EXPECT_TRUE(read->isPhotoLocation());
    EXPECT_EQ(read->imageExifInfo(), post->imageExifInfo());
    EXPECT_TRUE(read->isHDPhoto());
    EXPECT_EQ(read->voiceFileKey(), "local://filekey//file1");
    EXPECT_TRUE(read->isSendFeed());
    EXPECT_FALSE(read->didFinishUploadVoicePhoto()); // the default again
    EXPECT_FALSE(read->onError());

    // The copy is made from a KCPublishPost, which is what makes the unchecked downcast valid.
    auto copy = std::static_pointer_cast<KCPublishPost>(post->copy());
    EXPECT_EQ(copy->imageExifInfo(), post->imageExifInfo());
    EXPECT_TRUE(copy->didFinishUploadVoicePhoto());
    EXPECT_TRUE(copy->isSendFeed());
}

} // namespace
