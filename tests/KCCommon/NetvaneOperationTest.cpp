#include "tests/KCCommon/NetvaneFixture.h"

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "tests/support/Bytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using netvanetest::NetvaneFixture;

// Opens the body builder to the tests.
struct BodyProbe : NetvaneOperation {
    using NetvaneOperation::bodyData;
    using NetvaneOperation::NetvaneOperation;
};

std::string text(const base::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

using testsupport::bytesOf;

// GET and DELETE carry their fields in the URL, so {a: "b c", n: 5} gives ?a=b%20c&n=5. A POST
// keeps its URL bare and puts the same text in the body. An empty dictionary adds no question
// mark.
TEST(NetvaneOperation, FieldsGoToTheQueryOfGetAndDeleteAndToTheBodyOfPost) {
    const base::Dictionary fields{{"a", base::Value("b c")}, {"n", base::Value(5)}};
    EXPECT_EQ(NetvaneOperation::create("http://h/x", fields, "GET")->url(), "http://h/x?a=b%20c&n=5");
    EXPECT_EQ(NetvaneOperation::create("http://h/x", fields, "DELETE")->url(), "http://h/x?a=b%20c&n=5");
    EXPECT_EQ(NetvaneOperation::create("http://h/x", base::Dictionary(), "GET")->url(), "http://h/x");

    auto post = std::make_shared<BodyProbe>("http://h/x", fields, "POST");
    EXPECT_EQ(post->url(), "http://h/x");
    EXPECT_EQ(text(*post->bodyData()), "a=b%20c&n=5");
    // The form type is left to libcurl's default; the API request sets its own through its encoder.
    EXPECT_FALSE(post->readonlyRequest().header("Content-Type"));

    auto operation = NetvaneOperation::create("http://h/x");
    EXPECT_EQ(operation->state(), NetvaneOperation::State::Ready);
    EXPECT_EQ(operation->HTTPMethod(), "GET");
    EXPECT_EQ(operation->HTTPStatusCode(), 0);
    EXPECT_FALSE(operation->responseData());
    // This default is the 50 seconds after which the engine gives up on a stalled reply.
    EXPECT_EQ(operation->readonlyRequest().timeoutInterval, 50.0);
    // The leading comma shows that US English follows at least one other language as the last
    // choice.
    EXPECT_TRUE(operation->readonlyRequest().header("Accept-Language")->ends_with(", en-us"));
}

// Choosing an encoding sets the Content-Type at once, while the body is encoded afresh at each
// bodyData() call. One operation can therefore go through JSON, property list and form encoding in
// turn, and the last choice wins.
TEST(NetvaneOperation, EncodingsSetContentTypeAndBody) {
    auto operation = std::make_shared<BodyProbe>("http://h/x", base::Dictionary{{"k", base::Value("v")}}, "POST");
    operation->setPostDataEncoding(NetvaneOperation::PostDataEncoding::JSON);
    EXPECT_EQ(operation->readonlyRequest().header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(text(*operation->bodyData()), R"({"k":"v"})");
    operation->setPostDataEncoding(NetvaneOperation::PostDataEncoding::PList);
    EXPECT_EQ(operation->readonlyRequest().header("Content-Type"), "application/x-plist; charset=utf-8");
    EXPECT_NE(text(*operation->bodyData()).find("<key>k</key>"), std::string::npos);
    operation->setPostDataEncoding(NetvaneOperation::PostDataEncoding::URL);
    EXPECT_EQ(operation->readonlyRequest().header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");

    // A field added after creation still reaches the encoder, which runs when the body is built.
    operation->setCustomPostDataEncodingHandler(
        [](const base::Dictionary& fields) { return "signed:" + std::to_string(fields.size()); },
        "application/x-www-form-urlencoded");
    operation->setField("late", base::Value(1));
    EXPECT_EQ(operation->postDataEncoding(), NetvaneOperation::PostDataEncoding::Custom);
    // The encoder sees k and late, two fields. Had it run when it was installed, the text would be
    // "signed:1".
    EXPECT_EQ(text(*operation->bodyData()), "signed:2");
}

// Adding a part switches the body from form encoding to multipart. Fields come first and parts
// after them, each opened by "--" and the boundary; the last line has a further "--" at its end,
// which tells the receiver that nothing follows.
TEST(NetvaneOperation, MultipartBodyHasFieldsThenPartsThenTheClosingLine) {
    auto operation = std::make_shared<BodyProbe>(
        "http://h/x", base::Dictionary{{"a", base::Value("1")}, {"b", base::Value("二")}}, "POST");
    operation->addData(bytesOf("xyz"), "pic", "image/jpeg", "p.jpg");
    const std::string expected = "--0xKhTmLbOuNdArY\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
                                 "--0xKhTmLbOuNdArY\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n二\r\n"
                                 "--0xKhTmLbOuNdArY\r\nContent-Disposition: form-data; name=\"pic\"; "
                                 "filename=\"p.jpg\"\r\nContent-Type: image/jpeg\r\n"
                                 "Content-Transfer-Encoding: binary\r\n\r\nxyz\r\n"
                                 "--0xKhTmLbOuNdArY--\r\n";
    EXPECT_EQ(text(*operation->bodyData()), expected);
    const auto request = operation->readonlyRequest();
    EXPECT_EQ(request.header("Content-Type"), "multipart/form-data; charset=utf-8; boundary=0xKhTmLbOuNdArY");
    // The length counts bytes, not characters: the value of b is one character but three bytes in
    // UTF-8.
    EXPECT_EQ(request.header("Content-Length"), std::to_string(expected.size()));

    // A part makes even a GET a POST.
    auto get = NetvaneOperation::create("http://h/x");
    // No file needs to exist at this path: adding a part records the path, and an unreadable file
    // shows up only when the operation is run.
    get->addFile("/tmp/none", "f");
    EXPECT_EQ(get->HTTPMethod(), "POST");
}

// Equality needs the same method, URL and credentials, and two POSTs are unequal even when they
// match in everything. This matters because the engine answers equal GETs from one request: a
// wrong match would hand one caller another's reply.
TEST(NetvaneOperation, OnlyGetAndHeadOperationsAreEqual) {
    auto get = [](std::string url) { return NetvaneOperation::create(url); };
    EXPECT_TRUE(get("http://h/a")->isEqual(*get("http://h/a")));
    EXPECT_FALSE(get("http://h/a")->isEqual(*get("http://h/b")));
    EXPECT_TRUE(get("http://h/a")->isCacheable());

    auto head = NetvaneOperation::create("http://h/a", std::nullopt, "HEAD");
    EXPECT_TRUE(head->isEqual(*NetvaneOperation::create("http://h/a", std::nullopt, "HEAD")));
    EXPECT_FALSE(head->isEqual(*get("http://h/a")));
    // HEAD can be equal to HEAD yet is not cacheable, so the two properties must not be taken for
    // one.
    EXPECT_FALSE(head->isCacheable());

    auto post = NetvaneOperation::create("http://h/a", base::Dictionary{{"k", base::Value(1)}}, "POST");
    EXPECT_FALSE(
        post->isEqual(*NetvaneOperation::create("http://h/a", base::Dictionary{{"k", base::Value(1)}}, "POST")));

    auto withUser = get("http://h/a");
    withUser->setUsername("u", "p");
    EXPECT_FALSE(withUser->isEqual(*get("http://h/a")));

    // Freezing adds a UUID to the identity, but never on a GET.
    auto frozen = get("http://h/a");
    frozen->setFreezable(true);
    EXPECT_FALSE(frozen->freezable());
    EXPECT_FALSE(frozen->uniqueId());
    // Has to be read before setFreezable(), which changes the identifier.
    const std::string before = post->uniqueIdentifier();
    post->setFreezable(true);
    ASSERT_TRUE(post->uniqueId());
    // A UUID as text has 32 hex digits and 4 hyphens, 36 characters in all.
    EXPECT_EQ(post->uniqueId()->size(), 36u);
    EXPECT_NE(post->uniqueIdentifier(), before);
    // The identifier stays 32 characters long, shorter than the UUID, so the UUID is worked into
    // it and not appended.
    EXPECT_EQ(post->uniqueIdentifier().size(), 32u);
}

// The check ignores case and knows a fixed set of endings, to which webp does not belong. A query
// is not cut off first, so "b.jpg?size=2" does not count as a picture.
TEST(NetvaneOperation, PictureUrlsByTheExtensionOfTheWholeText) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"http://img.kelvor.test/a/b.jpg", true}, {"http://img.kelvor.test/a/b.JPG", true},
        {"http://img.kelvor.test/b.jpeg", true},  {"http://img.kelvor.test/b.png", true},
        {"http://img.kelvor.test/b.gif", true},   {"http://img.kelvor.test/b.bmp", true},
        {"http://img.kelvor.test/b.webp", false}, {"http://img.kelvor.test/b.jpg?size=2", false},
        {"http://img.kelvor.test/b", false},      {"", false},
    };
    for (const auto& [url, picture] : cases) {
        EXPECT_EQ(NetvaneOperation::isPhotoUrl(url), picture) << url;
    }
}

// Gives the request as a curl command with the method, the headers, the URL and then the data.
// Form fields are written with -d until a part is added; from then on the fields and files all use
// -F, as curl does for multipart.
TEST(NetvaneOperation, CurlCommandLineRepeatsTheRequest) {
    auto post = NetvaneOperation::create("http://h/x", base::Dictionary{{"a", base::Value("1")}}, "POST");
    post->setHeader("X-Probe", "on");
    const std::string line = post->curlCommandLineString();
    EXPECT_TRUE(line.starts_with("curl -X POST -H \"Accept-Language: ")) << line;
    EXPECT_NE(line.find(" -H \"X-Probe: on\" \"http://h/x\" -d \"a=1\""), std::string::npos) << line;

    post->addFile("/tmp/p.jpg", "photo", "image/jpeg");
    EXPECT_TRUE(
        post->curlCommandLineString().ends_with("\"http://h/x\" -F \"a=1\" -F \"photo=@/tmp/p.jpg;type=image/jpeg\""));
    EXPECT_NE(post->description().find("\nRequest\n-------\ncurl -X POST"), std::string::npos);
}

TEST(NetvaneOperation, BasicAuthorizationStaysOnOneLine) {
    auto operation = NetvaneOperation::create("http://h/x");
    // 60 letters, a colon and "secret" make 67 bytes, or 92 characters of Base64. That is longer
    // than the 76 at which MIME-style encoders break the line, and a line break would split the
    // header.
    const std::string longName(60, 'u');
    operation->setUsername(longName, "secret", true);
    const auto header = operation->readonlyRequest().header("Authorization");
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->starts_with("Basic "));
    EXPECT_EQ(header->find('\n'), std::string::npos);
}

TEST(NetvaneOperation, ArchiveRestoresAReadyOperationWhoseCopiesCarryHandlers) {
    auto operation = NetvaneOperation::create("http://h/upload", base::Dictionary{{"k", base::Value("v")}}, "POST");
    // Gives the POST its unique id before it is archived. Without one, the comparisons of the id
    // below would hold for two empty values and show nothing.
    operation->setFreezable(true);
    operation->addData(bytesOf("abc"), "file");
    operation->setUsername("u", "p");
    std::vector<NetvaneOperation::State> states;
    operation->setOperationStateChangedHandler([&](NetvaneOperation::State state) { states.push_back(state); });

    const base::Bytes archive = base::KeyedArchiver::archivedData(*operation);
    auto restored = base::KeyedUnarchiver::unarchiveObjectWithData<NetvaneOperation>(archive);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->state(), NetvaneOperation::State::Ready);
    EXPECT_EQ(restored->url(), "http://h/upload");
    EXPECT_EQ(restored->HTTPMethod(), "POST");
    EXPECT_EQ(restored->uniqueId(), operation->uniqueId());
    EXPECT_EQ(restored->fieldsToBePosted(), operation->fieldsToBePosted());
    EXPECT_EQ(restored->readonlyRequest().header("Accept-Language"),
              operation->readonlyRequest().header("Accept-Language"));
    // Despite its name, engineClassName() yields the URL here.
    EXPECT_EQ(restored->engineClassName(), "http://h/upload");

    auto copy = restored->copy();
    EXPECT_EQ(copy->fieldsToBePosted(), operation->fieldsToBePosted());
    // The copy keeps the unique id even though it does not keep the freezable flag.
    EXPECT_EQ(copy->uniqueId(), operation->uniqueId());
    EXPECT_EQ(copy->readonlyRequest().body, operation->readonlyRequest().body);
    EXPECT_FALSE(copy->freezable()); // not copied: a post that copies itself knows its own

    // A damaged archive is no operation.
    base::Bytes damaged = archive;
    damaged.resize(damaged.size() / 2);
    EXPECT_FALSE(base::KeyedUnarchiver::unarchiveObjectWithData<NetvaneOperation>(damaged));
}

class NetvaneOperationLoadTest : public NetvaneFixture {};

// Handlers put on a restored operation are never called, although it is sent and finishes. To hear
// the answer, a caller copies it and registers on the copy. An ordinary operation passes its
// handlers on when it is copied.
TEST_F(NetvaneOperationLoadTest, RestoredOperationDropsItsOwnHandlersWhileACopyAnswers) {
    auto original = NetvaneOperation::create(apiUrl("status/get"), base::Dictionary{{"k", base::Value("v")}}, "POST");
    auto restored =
        base::KeyedUnarchiver::unarchiveObjectWithData<NetvaneOperation>(base::KeyedArchiver::archivedData(*original));
    ASSERT_TRUE(restored);
    // Registered before the copy is made, so the zero calls checked below also show that the copy
    // did not take these handlers along.
    auto dropped = listen(*restored);
    auto copy = restored->copy();
    auto answered = listen(*copy);
    int copiedHandlerCalls = 0;
    original->onCompletion([&](const auto&) { ++copiedHandlerCalls; }, nullptr);
    // The handler must be added before this copy. The original itself is never enqueued, so the
    // one call counted comes from the copy.
    auto copyOfOriginal = original->copy();

    engine.enqueueOperation(restored);
    engine.enqueueOperation(copy);
    engine.enqueueOperation(copyOfOriginal);
    ASSERT_TRUE(runUntil([&] { return answered->calls() == 1 && copiedHandlerCalls == 1; }));
    // The wait above cannot include the restored operation, which never calls back; settling lets
    // it finish before its state is checked.
    settle();
    EXPECT_EQ(dropped->calls(), 0);
    EXPECT_TRUE(restored->isFinished());
    EXPECT_EQ(answered->completions, 1);
    EXPECT_EQ(server.log().received(), 3u);
    EXPECT_EQ(server.lastRequest("status/get")->params.value("k"), "v");
}

TEST_F(NetvaneOperationLoadTest, MultipartUploadArrivesIntactWithUploadProgress) {
    testsupport::TempDir folder;
    std::string fileBytes;
    // 7919 is odd, so the pattern runs through all 256 byte values, line breaks and zeros
    // included: 0, 239, 222 and so on. The largest product, 299999 * 7919, still fits in 32
    // unsigned bits.
    for (uint32_t i = 0; i < 300000; ++i) {
        fileBytes.push_back(static_cast<char>((i * 7919u) % 256));
    }
    const auto path = folder / "photo.jpg";
    // The stream is a temporary that closes, and so flushes, at the end of this statement, before
    // the upload reads the file.
    std::ofstream(path, std::ios::binary) << fileBytes;
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end. Three control bytes and " voice" make 9.
    const std::string dataBytes("\0\x01\x02 voice", 9);

    auto operation = NetvaneOperation::create(apiUrl("photos/uploadbin"),
                                              base::Dictionary{{"caption", base::Value("春天 & 花")}}, "POST");
    operation->addFile(path.string(), "upload", "image/jpeg");
    operation->addData(bytesOf(dataBytes), "voice", "audio/speex", "v.spx");
    auto outcome = run(operation);
    ASSERT_EQ(outcome->calls(), 1);

    const auto received = server.lastRequest("photos/uploadbin");
    ASSERT_TRUE(received);
    EXPECT_EQ(received->params.value("caption"), "春天 & 花");
    ASSERT_EQ(received->files.size(), 2u);
    EXPECT_EQ(received->files[0].name, "upload");
    // No file name was passed to addFile(), so this one is taken from the path without its folder.
    EXPECT_EQ(received->files[0].filename, "photo.jpg");
    EXPECT_EQ(received->files[0].contentType, "image/jpeg");
    // Compared as a plain condition, so a mismatch does not print 300,000 bytes.
    EXPECT_TRUE(received->files[0].content == fileBytes);
    EXPECT_EQ(received->files[1].filename, "v.spx");
    EXPECT_EQ(received->files[1].content, dataBytes);
    ASSERT_FALSE(outcome->uploadProgress.empty());
    EXPECT_DOUBLE_EQ(outcome->uploadProgress.back(), 1.0);
    // Progress may repeat a value but never falls, and it ends at 1.0.
    EXPECT_TRUE(std::is_sorted(outcome->uploadProgress.begin(), outcome->uploadProgress.end()));
}

// addFile() accepts the missing path; the error comes through the error handler once the operation
// is enqueued, exactly once and before anything is sent.
TEST_F(NetvaneOperationLoadTest, UnreadableFilePartFailsOnce) {
    auto operation = NetvaneOperation::create(apiUrl("photos/uploadbin"), std::nullopt, "POST");
    operation->addFile("does/not/exist.jpg", "upload", "image/jpeg");
    auto outcome = run(operation);
    settle();
    EXPECT_EQ(outcome->calls(), 1);
    ASSERT_TRUE(outcome->error);
    EXPECT_TRUE(outcome->error->isURLError(net::URLErrorCode::FileDoesNotExist));
    EXPECT_EQ(server.log().received(), 0u);
}

// With a stream attached, the inflated body goes to the stream and is not kept as well, so
// responseData() stays empty on success.
TEST_F(NetvaneOperationLoadTest, DownloadStreamsTakeTheBody) {
    auto stream = std::make_shared<std::ostringstream>();
    auto operation = NetvaneOperation::create(apiUrl("user/getInfo"));
    operation->addDownloadStream(stream);
    auto outcome = run(operation);
    ASSERT_EQ(outcome->completions, 1);
    EXPECT_EQ(stream->str(), server.lastRequest("user/getInfo")->reply);
    EXPECT_FALSE(operation->responseData());
    ASSERT_FALSE(outcome->downloadProgress.empty());
    EXPECT_DOUBLE_EQ(outcome->downloadProgress.back(), 1.0);
}

// A cancel before the enqueue leaves the state at Ready, and the engine then finishes the
// operation within enqueueOperation(), with no request and no callback. A cancel after the end is
// ignored: the operation does not become cancelled and keeps its data.
TEST_F(NetvaneOperationLoadTest, CancelBeforeTheStartSendsNothingAndAfterTheEndChangesNothing) {
    auto early = NetvaneOperation::create(apiUrl("user/getInfo"));
    auto outcome = listen(*early);
    early->cancel();
    EXPECT_TRUE(early->isReady());
    engine.enqueueOperation(early);
    EXPECT_TRUE(early->isFinished());
    settle();
    EXPECT_EQ(outcome->calls(), 0);
    EXPECT_EQ(server.log().received(), 0u);

    auto done = NetvaneOperation::create(apiUrl("user/getInfo"));
    run(done);
    done->cancel();
    EXPECT_FALSE(done->isCancelled());
    EXPECT_TRUE(done->responseData());
}

} // namespace
