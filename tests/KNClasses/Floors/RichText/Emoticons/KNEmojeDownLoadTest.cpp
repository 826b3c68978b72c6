// Downloading one file into a folder, resuming an interrupted download with a range, against the stand-in
// image host.

#include "KNClasses/Floors/RichText/Emoticons/KNEmojeDownLoad.h"

#include "platform/base/AtomicFile.h"
#include "server/StandInServer.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Shared by the downloads of one test, so its counts add up over several starts: ended() covers
// the outcomes since the fixture was made, finished and failed alike.
struct Recorder : KNEmotionDownloadDelegate {
    void downloadBegin(KNEmojeDownLoad&, const net::UrlResponse& response) override {
        statuses.push_back(response.status);
    }
    void downloadFaild(KNEmojeDownLoad&, const net::Error& error) override { errors.push_back(error); }
    void downloadFinished(KNEmojeDownLoad&) override { ++finished; }
    void downloadProgressChange(KNEmojeDownLoad&, double value) override { progress.push_back(value); }
    int ended() const { return finished + static_cast<int>(errors.size()); }

    std::vector<long> statuses;
    std::vector<net::Error> errors;
    std::vector<double> progress;
    int finished = 0;
};

class KNEmojeDownLoadTest : public testsupport::RunLoopFixture {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    std::shared_ptr<KNEmojeDownLoad> downloader(const std::string& target, const std::string& name = "picture") {
        auto download = KNEmojeDownLoad::create(server.imageUrl() + target);
        download->setFilePath(folder.path().string());
        download->setFileName(name);
        download->setDelegate(recorder);
        return download;
    }
    // The argument is the total number of outcomes, not the number still to come: a second start
    // on the same recorder needs runToEnd(2).
    void runToEnd(int ends = 1) {
        ASSERT_TRUE(runUntil([&] { return recorder->ended() >= ends; }));
    }
    // The Range headers the image host received for a target.
    std::vector<std::string> ranges(const std::string& target) const {
        std::vector<std::string> found;
        for (const auto& request : server.requests()) {
            if (request.endpoint != server::Endpoint::Image || request.target != target) {
                continue;
            }
            for (const auto& [name, value] : request.headers) {
                if (name == "Range") {
                    found.push_back(value);
                }
            }
        }
        return found;
    }
    // A missing file reads as empty bytes, so a comparison with the expected picture fails
    // cleanly.
    base::Bytes fileAt(const std::string& name) const {
        return base::AtomicFile::read(folder.path() / name).value_or(base::Bytes());
    }

    server::StandInServer server;
    testsupport::TempDir folder;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

constexpr const char* kPicture = "/e/smile.jpg?w=300&h=300";

TEST_F(KNEmojeDownLoadTest, DownloadsIntoTheFolderAskingFromByteZero) {
    auto download = downloader(kPicture);
    download->start();
    runToEnd();
    const auto expected = *server.imageHost().picture(kPicture);
    ASSERT_EQ(recorder->finished, 1);
    EXPECT_EQ(fileAt("picture"), expected);
    EXPECT_EQ(ranges(kPicture), std::vector<std::string>{"bytes=0-"});
    EXPECT_EQ(download->fileSize(), expected.size());
    ASSERT_FALSE(recorder->progress.empty());
    EXPECT_DOUBLE_EQ(recorder->progress.back(), 1.0);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "tmp"));

    // The file is there now: the next start finishes at once, without a request.
    download->setDelegate(recorder);
    // No run loop turn follows this start, so the finish has to be reported from within start()
    // itself.
    download->start();
    EXPECT_EQ(recorder->finished, 2);
    EXPECT_DOUBLE_EQ(recorder->progress.back(), 1.0);
    EXPECT_EQ(server.imageHost().requestCount(kPicture), 1u);
}

TEST_F(KNEmojeDownLoadTest, ResumesWhereAnInterruptedTransferStopped) {
    const auto expected = *server.imageHost().picture(kPicture);
    ASSERT_GT(expected.size(), 2000u);
    server.imageHost().failNext("/e/smile.jpg", server::ImageFault::TruncatedBody);
    auto download = downloader(kPicture);
    download->start();
    runToEnd();
    ASSERT_EQ(recorder->errors.size(), 1u);
    // The size of the partial file is the offset to resume from: with 1000 bytes kept, the second
    // request must ask for "bytes=1000-". The two bounds below rule out a transfer that kept
    // nothing or everything, as neither would exercise resuming.
    const uint64_t kept = std::filesystem::file_size(folder.path() / "tmp");
    ASSERT_GT(kept, 0u);
    ASSERT_LT(kept, expected.size());

    download->setDelegate(recorder);
    download->start();
    runToEnd(2);
    ASSERT_EQ(recorder->finished, 1);
    EXPECT_EQ(ranges(kPicture), (std::vector<std::string>{"bytes=0-", "bytes=" + std::to_string(kept) + "-"}));
    // 206 is Partial Content: the host sent only the rest, so the full match below shows that the
    // new bytes were appended to the kept ones.
    EXPECT_EQ(recorder->statuses.back(), 206);
    EXPECT_EQ(fileAt("picture"), expected);
    EXPECT_EQ(download->fileSize(), expected.size());
}

TEST_F(KNEmojeDownLoadTest, PartialFileOfAnotherAddressIsNotResumed) {
    const auto expected = *server.imageHost().picture(kPicture);
    // The address noted in tmp.url decides whether tmp may be continued. Here it differs from the
    // one requested, so the download has to begin at zero and the stale bytes must not turn up in
    // the result.
    ASSERT_TRUE(base::AtomicFile::write(folder.path() / "tmp", std::string_view("stale bytes of another file")));
    ASSERT_TRUE(base::AtomicFile::write(folder.path() / "tmp.url", std::string_view("http://elsewhere/a.gif")));
    auto download = downloader(kPicture);
    download->start();
    runToEnd();
    EXPECT_EQ(ranges(kPicture), std::vector<std::string>{"bytes=0-"});
    EXPECT_EQ(fileAt("picture"), expected);
}

TEST_F(KNEmojeDownLoadTest, FailuresLeaveNoDestination) {
    // An error page is not the file.
    auto download = downloader("/e/missing.txt");
    download->start();
    runToEnd();
    ASSERT_EQ(recorder->errors.size(), 1u);
    EXPECT_EQ(recorder->errors[0].domain(), "HTTP status");
    EXPECT_EQ(recorder->errors[0].code(), 404);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "picture"));

    // No URL: error 110, nothing else.
    auto empty = KNEmojeDownLoad::create();
    empty->setDelegate(recorder);
    // Without an address start() fails before any network work, so the error is checked with no
    // loop turn in between.
    empty->start();
    ASSERT_EQ(recorder->errors.size(), 2u);
    EXPECT_EQ(recorder->errors[1].domain(), "URL can not be nil!");
    EXPECT_EQ(recorder->errors[1].code(), 110);

    // A folder that cannot be made: error 111.
    ASSERT_TRUE(base::AtomicFile::write(folder.path() / "plain", std::string_view("x")));
    auto blocked = downloader(kPicture);
    // The parent is a plain file, so making the sub folder has to fail.
    blocked->setFilePath((folder.path() / "plain" / "sub").string());
    blocked->start();
    ASSERT_EQ(recorder->errors.size(), 3u);
    EXPECT_EQ(recorder->errors[2].code(), 111);
}

TEST_F(KNEmojeDownLoadTest, NameComesFromTheAddressCutToItsLast32Characters) {
    // Of 40 characters the last 32 stay and 8 are dropped, so substr(8) is 28 letters plus ".gif".
    // Cutting at the front keeps the extension.
    const std::string name = std::string(36, 'a') + ".gif"; // 40 characters
    const std::string target = "/e/" + name;
    auto download = downloader(target, "");
    download->start();
    runToEnd();
    EXPECT_EQ(download->fileName(), name.substr(8));
    EXPECT_EQ(fileAt(name.substr(8)), *server.imageHost().picture(target));
}

// Without their query these addresses end in nothing, a slash or a dot name. Joined to the folder,
// such a name would denote the folder itself or its parent, so even with overwriting on the start
// has to fail and leave the folder in place and empty.
TEST_F(KNEmojeDownLoadTest, AnAddressThatNamesNoFileFailsAtOnce) {
    for (const std::string target : {"", "/", "/e/..", "/e/.", "/e/../", "/e/..?w=1"}) {
        SCOPED_TRACE(target);
        const auto before = recorder->errors.size();
        auto download = downloader(target, "");
        download->setOverwrite(true);
        download->start();
        ASSERT_EQ(recorder->errors.size(), before + 1);
        EXPECT_EQ(recorder->errors.back().domain(), "File name can not be used!");
        EXPECT_EQ(recorder->errors.back().code(), 112);
        EXPECT_EQ(recorder->finished, 0);
        EXPECT_FALSE(download->isRunning());
    }
    // Gives a request that was started after all the time to show up before the list is checked.
    runUntilIdle();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(std::filesystem::is_directory(folder.path()));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// A host that answers with more than any picture: one announces it, one streams without end.
class OversizedHost {
public:
    OversizedHost() {
        server_.Get("/announced", [](const httplib::Request&, httplib::Response& response) {
            // The length header already announces one byte more than the cap, so this case can be
            // refused before the body has been read.
            response.set_content_provider(KNEmojeDownLoad::kMaxFileSize + 1, "image/gif",
                                          [](size_t, size_t length, httplib::DataSink& sink) {
                                              const std::string block(std::min<size_t>(length, 64 * 1024), 'g');
                                              return sink.write(block.data(), block.size());
                                          });
        });
        // Chunked, so no length is announced, and the provider never signals an end: the body
        // stops only when writing fails. The counter grows before each write and may run a block
        // ahead of what was delivered.
        server_.Get("/endless", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("image/gif", [this](size_t, httplib::DataSink& sink) {
                const std::string block(64 * 1024, 'g');
                sent_ += block.size();
                return sink.write(block.data(), block.size());
            });
        });
        // Binding here, before the thread starts, makes the port known to url() as soon as the
        // host exists.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~OversizedHost() {
        // Stopping a server that is not listening yet has no effect, and join() would then wait
        // forever, so the destructor first waits until it runs.
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    uint64_t sent() const { return sent_; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Atomic because a server thread adds to it while the test thread reads it.
    std::atomic<uint64_t> sent_ = 0;
};

TEST_F(KNEmojeDownLoadTest, AFileGrowingPastTheCapFailsAndLeavesNothing) {
    OversizedHost host;
    int ends = 0;
    for (const std::string path : {"/announced", "/endless"}) {
        SCOPED_TRACE(path);
        auto download = KNEmojeDownLoad::create(host.url(path));
        download->setFilePath(folder.path().string());
        download->setFileName("picture");
        download->setDelegate(recorder);
        download->start();
        // The recorder is shared by both rounds, so the first waits for one outcome in all and the
        // second for two.
        runToEnd(++ends);
        ASSERT_EQ(recorder->errors.size(), static_cast<size_t>(ends));
        EXPECT_EQ(recorder->errors.back().domain(), "File is too large!");
        EXPECT_EQ(recorder->errors.back().code(), 113);
        EXPECT_LE(download->offset(), KNEmojeDownLoad::kMaxFileSize);
        EXPECT_FALSE(download->isRunning());
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }
    EXPECT_EQ(recorder->finished, 0);
    // Only /endless adds to this count, so it shows that the stream really went past the cap and
    // did not fail early for another reason.
    EXPECT_GT(host.sent(), KNEmojeDownLoad::kMaxFileSize);
}

TEST_F(KNEmojeDownLoadTest, StopAndClearRemovesBothFilesSilently) {
    // The slow body holds its chunks until the test releases them. Releasing one and waiting for
    // progress places the stop in the middle of a transfer.
    server.imageHost().failNext("/e/smile.jpg", server::ImageFault::SlowBody);
    auto download = downloader(kPicture);
    download->start();
    ASSERT_TRUE(server.imageHost().waitForWaitingChunks(1));
    server.imageHost().releaseChunks(1);
    ASSERT_TRUE(runUntil([&] { return !recorder->progress.empty(); }));
    // Puts a finished file beside the partial one, so that clearing has both to remove.
    ASSERT_TRUE(base::AtomicFile::write(folder.path() / "picture", std::string_view("old")));
    download->stopAndClear();
    // The held chunks are let go only after the stop, which gives late data its chance to recreate
    // a file or report an outcome; the checks below show that neither happens.
    server.imageHost().releaseAllChunks();
    runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "tmp"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "picture"));
    EXPECT_EQ(recorder->ended(), 0);
    EXPECT_FALSE(download->isRunning());
}

} // namespace
