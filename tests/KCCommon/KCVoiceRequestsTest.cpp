// The voice status upload and the voice play counts against the stand-in server.

#include "tests/KCCommon/QueuedUploadFixture.h"

#include "KCCommon/KCAllPhotoVoiceRequest.h"
#include "KCCommon/KCAllVoiceStatusPost.h"
#include "KCCommon/KCAllVoiceStatusRequest.h"
#include "KCCommon/KCFeedVoiceStore.h"
#include "KCCommon/KCUploadVoiceStatus.h"
#include "KCCommon/KCVoiceCommentIncPlayCount.h"

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"

#include <httplib.h>

namespace {

// Runs voice uploads, play counts and changes to voice statuses through their request classes and
// inspects what the test server logged. Each test makes its calls, waits until the client is idle
// and then fetches the logged request by its method name. The fixture puts a recording voice store
// in place of the installed one, which shows what the client marks as heard. Two of the tests also
// pass a finished post through the archive.
struct HeardVoices final : KCFeedVoiceStore {
    std::vector<std::string> read;
    void setAudioRead(const std::string& url) override { read.push_back(url); }
    void recordFilekeyMapLocal(const std::string&, const std::string&) override {}
};

class KCVoiceRequestsTest : public uploadtest::QueuedUploadFixture {
protected:
    KCVoiceRequestsTest() { KCFeedVoiceStore::install(heard); }
    // The installed store is global, so it is taken out again before the next test.
    ~KCVoiceRequestsTest() override { KCFeedVoiceStore::install(nullptr); }
    std::shared_ptr<HeardVoices> heard = std::make_shared<HeardVoices>();
};

TEST_F(KCVoiceRequestsTest, VoiceStatusUploadSendsTheRecordingAndMarksItHeard) {
    // Twelve bytes with a zero, a line break and two dashes among them: a line break followed by
    // dashes is how a multipart boundary begins, and the zero would end a C string. A body handled
    // as text would come out changed.
    const base::Bytes mp3 = {0xff, 0xf3, 0x48, 0xc4, 0, 1, 2, 3, '\r', '\n', '-', '-'};
    auto upload = std::make_shared<KCUploadVoiceStatus>();
    upload->publishPostWith(mp3,
                            base::Dictionary{{"voice_length", base::Value("12")},
                                             {"voice_rate", base::Value("16000")},
                                             {"content", base::Value("你好 @李娜")}},
                            std::nullopt);
    // Read before the wait, so the title and the kind are set by publishing itself and not by the
    // reply.
    EXPECT_EQ(upload->postState()->title(), "说了一段话");
    EXPECT_TRUE(upload->postState()->isVoicePost());
    waitUntilIdle();

    const auto request = sent("status/createVoice");
    // The caller gave three fields and the upload adds voice_size. The whole set of names is
    // compared, so an unexpected extra field fails as well.
    EXPECT_EQ(fieldNames(request), commonFieldsAnd({"voice_length", "voice_rate", "content", "voice_size"}));
    EXPECT_EQ(request.signature, server::SignatureCheck::Valid);
    // The size is the byte count of the recording; that voice_length is also 12 here is a
    // coincidence of the test data.
    EXPECT_EQ(request.params.value("voice_size"), "12");
    EXPECT_EQ(request.params.value("content"), "你好 @李娜");
    // The call id is the send time kept in the post's state, which ties the logged request to this
    // post.
    EXPECT_EQ(request.params.value("call_id"), upload->postState()->sendTime());
    EXPECT_EQ(request.header("Content-Type"), "multipart/form-data; charset=UTF-8; boundary=DmZo9UjKGfH");
    ASSERT_EQ(request.files.size(), 1u);
    EXPECT_EQ(request.files[0].name, "voicedata");
    EXPECT_EQ(request.files[0].filename, "tmp_filename.mp3");
    EXPECT_EQ(request.files[0].contentType, "Audio/mp3");
    EXPECT_EQ(request.files[0].content, text(mp3)); // byte for byte, line breaks and dashes included
    ASSERT_EQ(heard->read.size(), 1u);              // the author's own voice shows as heard
    const std::string url = heard->read[0];
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    ASSERT_EQ(url.rfind(server.imageUrl(), 0), 0u) << url;
    // The stand-in serves the new voice as an MP3.
    httplib::Client host(server.imageUrl());
    // The client already knows the host, so only the path after it is requested.
    const auto got = host.Get(url.substr(server.imageUrl().size()));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->get_header_value("Content-Type"), "audio/mpeg");

    // Nothing is queued without fields or without a recording.
    KCUploadVoiceStatus().publishPostWith(mp3, std::nullopt, std::nullopt);
    KCUploadVoiceStatus().publishPostWith({}, base::Dictionary{}, std::nullopt);
    waitUntilIdle();
    // Still the one request from the beginning: neither incomplete call reached the server.
    EXPECT_EQ(server.log().forMethod("status/createVoice").size(), 1u);
}

TEST_F(KCVoiceRequestsTest, ArchivedUploadKeepsItsParts) {
    auto upload = std::make_shared<KCUploadVoiceStatus>();
    upload->setVoiceFileKey("local://filekey//file9");
    upload->publishPostWith(base::Bytes{1, 2, 3}, base::Dictionary{{"voice_length", base::Value("3")}}, std::nullopt);
    waitUntilIdle();
    // Archived after sending has finished, so the recording, its key and the fields must still be
    // held by then.
    const auto back =
        base::KeyedUnarchiver::unarchiveObjectWithData<KCUploadVoiceStatus>(base::KeyedArchiver::archivedData(*upload));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->voiceData(), (base::Bytes{1, 2, 3}));
    EXPECT_EQ(back->voiceFileKey(), "local://filekey//file9");
    ASSERT_TRUE(back->pair());
    // A missing field turns into empty text and fails the comparison instead of dereferencing
    // nothing.
    EXPECT_EQ((*back->pair()).find("voice_length").asString().value_or(""), "3");
}

TEST_F(KCVoiceRequestsTest, PlayCountsGoToTheirMethodsAtLeastOnce) {
    // The last argument is the count: 0 is sent as 1, and so is the -3 of the photo below, while
    // the 2 of the comment goes out unchanged.
    KCAllVoiceStatusRequest::create()->incVoiceStatusPlayCntWithID(11, 200000002, 0);
    KCAllPhotoVoiceRequest::create()->incVoicePhotoPlayCntWithID(12, 200000002, -3, 4);
    // The arguments run owner, source, comment, count and type. Only the count is raised to 1; the
    // negative owner is sent as it is.
    KCVoiceCommentIncPlayCount::create()->incVoiceCommentPlayCount(-5, 13, 14, 2, 3);
    KCAllVoiceStatusRequest::create()->getVoiceStatusWithID(15, 200000002);
    waitUntilIdle();
    struct Case {
        std::string method;
        std::map<std::string, std::string> fields;
    };
    // Only the listed fields are checked, so a request may carry more than these.
    const Case cases[] = {
        {"status/incPlayCount", {{"voice_id", "11"}, {"owner_id", "200000002"}, {"voice_playCount", "1"}}},
        {"photos/incPlayCount", {{"voice_id", "12"}, {"voice_playCount", "1"}, {"voice_source", "4"}}},
        {"voicecomment/incPlayCount",
         {{"comment_id", "14"}, {"source_id", "13"}, {"owner_id", "-5"}, {"voice_playCount", "2"}, {"ugc_type", "3"}}},
        {"status/getVoiceById", {{"voice_id", "15"}, {"owner_id", "200000002"}}},
    };
    for (const auto& c : cases) {
        const auto request = sent(c.method);
        EXPECT_EQ(request.params.value("session_key"), session.sessionKey) << c.method;
        for (const auto& [name, value] : c.fields) {
            EXPECT_EQ(request.params.value(name), value) << c.method << " " << name;
        }
    }
}

TEST_F(KCVoiceRequestsTest, VoiceStatusChangesGoThroughTheQueueAsSignedForms) {
    KCAllVoiceStatusPost::create()->delVoiceStatusWithVoiceID(21);
    // Kept in a variable, unlike the two deletions, because its state and its archive are examined
    // after sending.
    auto comment = KCAllVoiceStatusPost::create();
    // The last two numbers are the voice's owner and the person answered; swapping them would show
    // in owner_id and rid below.
    comment->publishVoiceStatusComment("好听", 22, 200000001, 200000002);
    KCAllVoiceStatusPost::create()->delVoiceStatusCommentWithVoiceID(23, 24);
    waitUntilIdle();
    struct Case {
        std::string method;
        std::map<std::string, std::string> fields;
    };
    const Case cases[] = {
        {"status/delVoice", {{"voice_id", "21"}}},
        {"status/createVoiceComment",
         {{"voice_id", "22"}, {"owner_id", "200000001"}, {"content", "好听"}, {"rid", "200000002"}}},
        {"status/delVoiceComment", {{"voice_id", "23"}, {"comment_id", "24"}}},
    };
    for (const auto& c : cases) {
        const auto request = sent(c.method);
        // The server checks the signature over the fields it received, so this also covers the
        // Chinese text of the comment.
        EXPECT_EQ(request.signature, server::SignatureCheck::Valid) << c.method;
        EXPECT_EQ(request.errorCode, 0) << c.method;
        EXPECT_EQ(request.params.value("session_key"), session.sessionKey) << c.method;
        EXPECT_EQ(request.params.value("gz"), "compression") << c.method;
        EXPECT_FALSE(request.params.value("uniq_id").empty()) << c.method;
        for (const auto& [name, value] : c.fields) {
            EXPECT_EQ(request.params.value(name), value) << c.method << " " << name;
        }
    }
    // Only the comment is listed on the send-queue screen.
    EXPECT_EQ(comment->postState()->itemType(), KCPostState::kItemText);
    EXPECT_FALSE(comment->postState()->sendTime().empty());

    // Kept across a restart as what it is.
    const auto back = base::KeyedUnarchiver::unarchiveObjectWithData<KCAllVoiceStatusPost>(
        base::KeyedArchiver::archivedData(*comment));
    ASSERT_TRUE(back);
    // Written as a number on purpose of comparison: if kItemText were renumbered, the check above
    // would still pass and this one would fail.
    EXPECT_EQ(back->postState()->itemType(), 1);
}

} // namespace
