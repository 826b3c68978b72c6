// The queued photo upload against the stand-in server: what each form sends, byte for byte, and what its
// callbacks and the queue hear of every kind of reply.

#include "tests/KCCommon/QueuedUploadFixture.h"

#include "KCCommon/KCPhotosUpload.h"
#include "KCCommon/KCPostForm.h"

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"

#include <functional>

namespace {

using server::Fault;

// Sends photo uploads through the real queue to a test server and compares the recorded request,
// the callbacks and the queue's state afterwards. A sending test builds an upload with newUpload,
// attaches its listeners, starts it, waits until the queue is idle and only then reads the request
// with sent(). The body layout and the archive round trip are checked without any sending.
class KCPhotosUploadTest : public uploadtest::QueuedUploadFixture {
protected:
    // Title and kind go on the post state, not on the upload itself. The photo kind is what the
    // progress checks rely on, and the title reappears in the archive test.
    std::shared_ptr<KCPhotosUpload> newUpload() {
        auto upload = std::make_shared<KCPhotosUpload>();
        upload->postState()->setTitle("上传照片");
        upload->postState()->setItemType(KCPostState::kItemPhoto);
        return upload;
    }
};

TEST_F(KCPhotosUploadTest, HeadPhotoCarriesTheCommonFieldsItsSignatureAndThePhoto) {
    const auto image = photo();
    auto upload = newUpload();
    // Attached before the upload starts, so that no reply can arrive unheard.
    auto outcome = listen(*upload, &KCPhotosUpload::setDidFinishUploadPhoto);
    upload->uploadPhoto(image, {}, "photos/uploadHead");
    waitUntilIdle();

    const auto request = sent("photos/uploadHead");
    // Compares the full set of field names: with no extra fields passed in, a surplus field fails
    // just as a lacking one does.
    EXPECT_EQ(fieldNames(request), commonFieldsAnd({}));
    EXPECT_EQ(request.signature, server::SignatureCheck::Valid);
    EXPECT_EQ(request.params.value("session_key"), session.sessionKey);
    EXPECT_EQ(request.params.value("v"), "1.0");
    EXPECT_EQ(request.params.value("format"), "json");
    // The call id is the post's own send time, so the two can be matched after sending.
    EXPECT_EQ(request.params.value("call_id"), upload->postState()->sendTime());
    // The boundary is a fixed text, which is what allows the body to be compared byte for byte
    // further down.
    EXPECT_EQ(request.header("Content-Type"), "multipart/form-data; charset=UTF-8; boundary=DmZo9UjKGfH");
    ASSERT_EQ(request.files.size(), 1u);
    EXPECT_EQ(request.files[0].name, "data");
    EXPECT_EQ(request.files[0].filename, "tmp_filename.jpg");
    EXPECT_EQ(request.files[0].contentType, "image/jpg");
    // The picture is encoded again here at quality 0.7; a different quality in the upload would
    // change the bytes and fail this line.
    EXPECT_EQ(request.files[0].content, text(jpeg(image, 0.7)));

    EXPECT_EQ(outcome->replies, 1);
    EXPECT_EQ(outcome->errors, 0);
    EXPECT_TRUE(outcome->reply["head_url"].asString());
    ASSERT_TRUE(upload->postState()->thumbnails());
    EXPECT_EQ(upload->postState()->thumbnails()->size(), gfx::Size(35, 35));
    // A photo post: its upload is tracked up to the end.
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_EQ(progressIds.back(), upload->postState()->uniqueID());
    // A finished upload leaves this list, whereas a failed one stays in it, as the failure test
    // shows.
    EXPECT_TRUE(queue()->frequentRequest().empty());
    EXPECT_EQ(window->calls().back(), (Call{"sendSuccess", std::nullopt}));
}

// One table row per form. The field names are checked as a complete set, while the values cover
// only what the form adds to the common fields.
TEST_F(KCPhotosUploadTest, EveryFormGoesToItsMethodWithItsFields) {
    const std::string place = R"({"place_name":"海边"})";
    struct Case {
        const char* name;
        std::function<void(KCPhotosUpload&, const gfx::ImagePtr&)> upload;
        std::string method;
        Names fields;
        base::Dictionary values;
    };
    // In the album rows the last argument chooses the method. With false and album id "0", no aid
    // is sent, but caption, upload_type and place_data are. With true and album "77", the photo
    // goes to photos/uploadHead with aid alone, and the place passed in is left out.
    const Case cases[] = {
        {"group post",
         [](auto& u, auto& i) {
             u.uploadPhoto(i, {{"aid", base::Value("123")}}, "photos/uploadbin");
         },
         "photos/uploadbin",
         commonFieldsAnd({"aid"}),
         {{"aid", base::Value("123")}}},
        {"group head",
         [](auto& u, auto& i) {
             // Passed as a number but expected as the text "7002", because form fields travel as
             // text.
             u.uploadPhoto(i, {{"group_id", base::Value(7002)}}, "lbsgroup/updateGroupHeadPhoto");
         },
         "lbsgroup/updateGroupHeadPhoto",
         commonFieldsAnd({"group_id"}),
         {{"group_id", base::Value("7002")}}},
        {"album, no album id",
         [&](auto& u, auto& i) { u.uploadPhoto(i, std::string("海边"), std::string("0"), place, 3, false); },
         "photos/uploadbin",
         commonFieldsAnd({"caption", "upload_type", "place_data"}),
         {{"caption", base::Value("海边")}, {"upload_type", base::Value("3")}, {"place_data", base::Value(place)}}},
        {"album head",
         [&](auto& u, auto& i) { u.uploadPhoto(i, std::nullopt, std::string("77"), place, 3, true); },
         "photos/uploadHead",
         commonFieldsAnd({"aid"}),
         {{"aid", base::Value("77")}}},
        {"cover",
         [](auto& u, auto& i) {
             // The four numbers are x, y, width and height in that order, each written with six
             // decimals: 0.1 is sent as 0.100000.
             u.uploadCoverPhoto(i, {0.1, 0.25, 0.5, 0.75}, 0);
         },
         "photos/uploadCover",
         commonFieldsAnd({"x_scale", "y_scale", "width_scale", "height_scale"}),
         {{"x_scale", base::Value("0.100000")},
          {"y_scale", base::Value("0.250000")},
          {"width_scale", base::Value("0.500000")},
          {"height_scale", base::Value("0.750000")}}},
    };
    const auto image = photo(40, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new upload, so neither callbacks nor a send time carry over from the row
        // before.
        auto upload = newUpload();
        auto outcome = listen(*upload, &KCPhotosUpload::setDidFinishUploadPhoto);
        c.upload(*upload, image);
        waitUntilIdle();

        const auto request = sent(c.method);
        EXPECT_EQ(fieldNames(request), c.fields);
        for (const auto& [key, value] : c.values) {
            EXPECT_EQ(request.params.value(key), value.asString().value_or("")) << std::string_view(key);
        }
        EXPECT_EQ(request.signature, server::SignatureCheck::Valid);
        ASSERT_EQ(request.files.size(), 1u);
        EXPECT_EQ(request.files[0].content, text(jpeg(image, 0.7)));
        EXPECT_EQ(outcome->replies, 1);
        EXPECT_FALSE(upload->postState()->sendTime().empty());
    }
    // Nothing without a picture.
    auto upload = newUpload();
    // A null picture must not reach the queue, so nothing is being sent and nothing is waiting.
    upload->uploadPhoto(nullptr, {}, "photos/uploadHead");
    upload->uploadCoverPhoto(nullptr, {}, 0);
    EXPECT_FALSE(queue()->isCurrentSending());
    EXPECT_TRUE(queue()->singleDispatch().empty());
}

TEST_F(KCPhotosUploadTest, BodyIsLaidOutByteForByte) {
    // Holds a zero byte and a CR LF pair on purpose: the photo must pass through by length,
    // neither cut at the zero nor altered at the line break.
    const base::Bytes photoBytes{0xff, 0xd8, 0x00, 0x0d, 0x0a, 0xff, 0xd9};
    const base::Bytes voiceBytes{'I', 'D', '3', 0x00};
    // Listed with b first, yet the expected body has a first: fields come out ordered by name, and
    // the number 1 is written as text.
    const base::Dictionary fields{{"b", base::Value("二")}, {"a", base::Value(1)}};

    const std::string expectedPhoto = "--DmZo9UjKGfH\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
                                      "--DmZo9UjKGfH\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n二\r\n"
                                      "--DmZo9UjKGfH\r\n"
                                      "Content-Disposition: form-data; name=\"data\";filename=\"tmp_filename.jpg\"\r\n"
                                      "Content-Type: image/jpg\r\n\r\n" +
                                      text(photoBytes) + "\r\n--DmZo9UjKGfH--\r\n";
    const KCPostForm::FilePart photoPart{"data", "tmp_filename.jpg", "image/jpg", photoBytes};
    EXPECT_EQ(text(KCPostForm::multipartBody(fields, {photoPart})), expectedPhoto);

    // With two files, each part opens with the boundary line, and the closing boundary with its
    // trailing dashes appears just once, after the last part.
    const std::string expectedBoth =
        "--DmZo9UjKGfH\r\n"
        "Content-Disposition: form-data; name=\"data\";filename=\"tmp_filename.jpg\"\r\n"
        "Content-Type: image/jpg\r\n\r\n" +
        text(photoBytes) +
        "\r\n--DmZo9UjKGfH\r\n"
        "Content-Disposition: form-data; name=\"voicedata\";filename=\"tmp_filename.mp3\"\r\n"
        "Content-Type: audio/mepg\r\n\r\n" +
        text(voiceBytes) + "\r\n--DmZo9UjKGfH--\r\n";
    const KCPostForm::FilePart voicePart{"voicedata", "tmp_filename.mp3", "audio/mepg", voiceBytes};
    // With no fields the body begins directly with the first file part.
    EXPECT_EQ(text(KCPostForm::multipartBody({}, {photoPart, voicePart})), expectedBoth);
}

// Each row makes the server fail in one way and expects exactly one error, no reply, and the
// upload still held by the queue.
TEST_F(KCPhotosUploadTest, EveryFailureReachesOnErrorAndLeavesThePostFailed) {
    struct Case {
        const char* name;
        Fault fault;
        std::string domain;
        int64_t code;
    };
    // A server error keeps its own code and text. The three unreadable replies share code 1 in the
    // client's domain. The dropped connection has no expected domain; for it the test only demands
    // that the error comes from a different one.
    const Case cases[] = {
        {"server error", Fault::error(40001, "上传过于频繁"), std::string(kKCErrorDomain), 40001},
        {"empty reply", Fault::EmptyBody, std::string(kKCErrorDomain), 1},
        {"reply in another encoding", Fault::NonUtf8Body, std::string(kKCErrorDomain), 1},
        {"reply that is no JSON", Fault::UnparsableBody, std::string(kKCErrorDomain), 1},
        {"dropped connection", Fault::CloseConnection, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault stays active until it is cleared, which happens right after the wait so that
        // the next row meets only its own.
        server.failAlways("photos/uploadHead", c.fault);
        auto upload = newUpload();
        auto outcome = listen(*upload, &KCPhotosUpload::setDidFinishUploadPhoto);
        upload->uploadPhoto(photo(), {}, "photos/uploadHead");
        waitUntilIdle();
        server.clearFaults();

        EXPECT_EQ(outcome->replies, 0);
        ASSERT_EQ(outcome->errors, 1);
        if (!c.domain.empty()) {
            EXPECT_EQ(outcome->error->domain(), c.domain);
            EXPECT_EQ(outcome->error->code(), c.code);
            // Code 1 shows the general service message; otherwise the text sent by the server is
            // shown.
            EXPECT_EQ(outcome->error->titleForError(), c.code == 1 ? "系统服务出错，请稍候重试(-1)" : "上传过于频繁");
        } else {
            EXPECT_NE(outcome->error->domain(), kKCErrorDomain);
        }
        ASSERT_EQ(queue()->frequentRequest().size(), 1u);
        // The queue holds the very same object, not a copy of it.
        EXPECT_EQ(queue()->frequentRequest()[0], upload);
        EXPECT_EQ(window->calls().back(), (Call{"sendError", std::nullopt}));
        // Without this the failed upload would still be listed in the next row, and the size check
        // of 1 would fail there.
        queue()->removeAllPost();
    }
}

// Contrasts the two ways to duplicate an upload. Photo bytes and fields survive both, but a
// callback is a function that cannot be archived, so only the in-memory copy has it.
TEST_F(KCPhotosUploadTest, ArchivedUploadKeepsItsPhotoAndFieldsButNoCallbacks) {
    auto upload = newUpload();
    upload->setDidFinishUploadPhoto([](const base::Value&) {});
    upload->setPhotoData({1, 2, 3});
    upload->setPair(base::Dictionary{{"aid", base::Value("9")}});
    auto read =
        base::KeyedUnarchiver::unarchiveObjectWithData<KCPhotosUpload>(base::KeyedArchiver::archivedData(*upload));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->photoData(), (base::Bytes{1, 2, 3}));
    EXPECT_EQ(read->pair(), upload->pair());
    EXPECT_EQ(read->postState()->title(), "上传照片");
    EXPECT_FALSE(read->didFinishUploadPhoto());

    // copy() returns a pointer to a more general type, and the cast is valid because the source is
    // a KCPhotosUpload.
    auto copy = std::static_pointer_cast<KCPhotosUpload>(upload->copy());
    EXPECT_EQ(copy->photoData(), upload->photoData());
    EXPECT_EQ(copy->pair(), upload->pair());
    EXPECT_TRUE(copy->didFinishUploadPhoto());
}

} // namespace
