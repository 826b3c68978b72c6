// The daily refresh of the downloadable emoticons against the stand-in server: the list at most once a day
// unless a picture is missing, the missing pictures one at a time, the persisted ones after a failed list;
// and the pictures of codes outside the tables, fetched once from the code-to-picture service.

#include "tests/KCCommon/ApiFixture.h"
#include "tests/KNClasses/Floors/RichText/Emoticons/EmoticonFixture.h"

#include "KNClasses/Floors/Components/Gif/KNGifImage.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionCacheManager.h"

#include "KLBaseLibs/KLPropertyList.h"

#include "server/HttpListener.h"
#include "server/api/EmoticonApi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace {

// Exercises the emoticon downloads from the manager's request down to the files on disk, against a
// local server. upEmotionList() decides by the time stamp and the missing pictures whether to ask
// for the list, then works through downLoadList(); each finished picture joins the default set and
// the persisted list. The outcome reaches the delegate recorded here, or the step passed to the
// call. The extra-emoticon tests add a second service that turns a code into a picture address,
// and follow one code from there to the disk. Request counts and files add up within a test, so
// later numbers depend on earlier refreshes.
struct ListRecorder : KCEmotionListManagerDelegate {
    void emotionListManagerDidUpdateSuccess(KNEmotionCacheManager&) override { ++successes; }
    void emotionListManagerDidUpdateError(KNEmotionCacheManager&, const KCError& failure) override {
        ++errors;
        error = failure;
    }
    // Both outcomes together, so that a wait can end on either and leave the judgement to the
    // test.
    int answers() const { return successes + errors; }
    int successes = 0;
    int errors = 0;
    std::optional<KCError> error;
};

class KNEmotionRefreshTest : public apitest::ApiFixture, protected emoticontest::EmoticonWorld {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        manager = KNEmotionCacheManager::sharedInstance();
        // refresh() waits for an answer at this recorder, so without it every wait would run out.
        manager->setDelegate(recorder);
    }

    // One refresh, until its delegate answer and its downloads have ended.
    void refresh() {
        // Counted before the call, so an answer given while upEmotionList() is still running is
        // noticed too.
        const int before = recorder->answers();
        manager->upEmotionList();
        // Both conditions are needed: the download list is also empty before the answer, and after
        // the answer pictures may still be on their way.
        ASSERT_TRUE(runUntil([&] { return recorder->answers() > before && manager->downLoadList().empty(); }));
        settle();
    }
    // Counts over the server's whole log, so the numbers expected in a test include its earlier
    // refreshes.
    uint64_t listRequests() const {
        uint64_t count = 0;
        for (const auto& request : server.requests()) {
            count += request.method == "status/getBigEmoticons" ? 1 : 0;
        }
        return count;
    }
    uint64_t pictureRequests(const std::string& name) { return server.imageHost().requestCount("/emoticons/" + name); }
    // The stamp lies in the signed-in user's own folder, apart from the pictures.
    std::filesystem::path stampFile() const {
        return KCMainUser::sharedInstance()->userDocumentPath() / "LAST_EMOTION_UPDATE_FILE.data";
    }

    std::shared_ptr<KNEmotionCacheManager> manager;
    std::shared_ptr<ListRecorder> recorder = std::make_shared<ListRecorder>();
};

TEST_F(KNEmotionRefreshTest, FirstStartListsAndDownloadsWhatIsNotBuiltIn) {
    refresh();
    EXPECT_EQ(recorder->successes, 1);
    EXPECT_TRUE(manager->isComplete());
    EXPECT_FALSE(manager->isRequesting());
    ASSERT_EQ(listRequests(), 1u);
    const auto sent = server.lastRequest("status/getBigEmoticons");
    EXPECT_EQ(sent->params.value("type"), "all");
    EXPECT_EQ(sent->params.value("isbig"), "1");
    EXPECT_EQ(sent->params.value("session_key"), session.sessionKey);

    // The stamp is the (manual) time of the refresh.
    const auto stamp = KLPropertyList::readFile(stampFile());
    ASSERT_TRUE(stamp);
    // An exact comparison of doubles works because the test clock moves only when a test advances
    // it.
    EXPECT_EQ((*stamp)["LAST_EMOTION_UPDATE_TIME_KEY"].asDouble(), clock().now());

    // Every listed picture but the built-in default code's, one request each.
    for (const char* name : {"dabai_animated.gif", "minion_animated.gif", "ali_spin_animated.gif"}) {
        EXPECT_EQ(pictureRequests(name), 1u) << name;
    }
    EXPECT_EQ(pictureRequests("weixiao_animated.gif"), 0u);

    const auto defaults = manager->emotionMap().defaultEmotionsArray();
    // 57 built-in codes plus the 3 downloads, which start at index 57.
    ASSERT_EQ(defaults.size(), 60u);
    EXPECT_EQ(defaults[57].escapeCode(), "(大白)");
    const auto record = KNEmotionCacheManager::getEmotionWithEscapeCode("[阿狸--转圈]");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->emotionPosition(), KNEmotion::kPositionDownloaded);
    // Compares the file byte for byte with what the server sent, so a cut or altered download
    // would show.
    EXPECT_EQ(base::optionalOf(base::AtomicFile::read(record->emotionPath())),
              server.imageHost().picture("/emoticons/ali_spin_animated.gif"));

    // The finished downloads are persisted with their full addresses.
    KNEmotionDataProcessor persisted;
    // A new processor reads from storage, which shows that the list outlives the manager's tables.
    ASSERT_EQ(persisted.loadLocalEmotionList(), 3);
    EXPECT_EQ(persisted.localEmotionList()[0]["icon"].asString(), server.imageUrl() + "/emoticons/dabai_animated.gif");
}

TEST_F(KNEmotionRefreshTest, WithinTheDayOnlyAMissingPictureBringsTheListBack) {
    refresh();
    // One hour is within the day. The refresh still reports success to the delegate, but no second
    // list request is sent.
    advanceBy(3600);
    refresh();
    EXPECT_EQ(recorder->successes, 2);
    EXPECT_EQ(listRequests(), 1u);

    // A deleted picture: the list again within the day, and only that picture is fetched again.
    std::filesystem::remove(downloadedPath("(小黄人)"));
    refresh();
    EXPECT_EQ(listRequests(), 2u);
    EXPECT_EQ(pictureRequests("minion_animated.gif"), 2u);
    // Still 1: a picture that is already on disk is not fetched again just because the list was.
    EXPECT_EQ(pictureRequests("dabai_animated.gif"), 1u);
    EXPECT_TRUE(std::filesystem::exists(downloadedPath("(小黄人)")));
    EXPECT_EQ(manager->emotionMap().defaultEmotionsArray().size(), 60u); // no code twice

    // A day later the list is asked for again.
    advanceBy(86400);
    refresh();
    EXPECT_EQ(listRequests(), 3u);
}

TEST_F(KNEmotionRefreshTest, FailedListOffersThePersistedPicturesAgain) {
    refresh();
    // The missing picture makes the list due within the day. Without it no request would be sent,
    // and the prepared failure would never be met.
    std::filesystem::remove(downloadedPath("(大白)"));
    server.failNext("status/getBigEmoticons", server::Fault::error(500, "busy"));
    refresh();
    EXPECT_EQ(recorder->errors, 1);
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->code(), 500);
    // This follows the list and not the pictures: it stays false although the missing one is
    // restored below.
    EXPECT_FALSE(manager->isComplete());
    // The missing picture is fetched again; the ones on disk end without a request.
    EXPECT_EQ(pictureRequests("dabai_animated.gif"), 2u);
    EXPECT_EQ(pictureRequests("minion_animated.gif"), 1u);
    EXPECT_TRUE(std::filesystem::exists(downloadedPath("(大白)")));
}

TEST_F(KNEmotionRefreshTest, FailedPictureStaysOutOfTablesAndList) {
    // The list itself succeeds here and one of its three pictures fails, which must not hold back
    // the other two.
    server.imageHost().failNext("/emoticons/minion_animated.gif", server::ImageFault::NotFound);
    refresh();
    // A code enters the tables only once its picture has arrived, so the failed one stays unknown
    // and is not left as a record without a file.
    EXPECT_FALSE(KNEmotionCacheManager::getEmotionWithEscapeCode("(小黄人)"));
    EXPECT_TRUE(KNEmotionCacheManager::getEmotionWithEscapeCode("(大白)"));
    KNEmotionDataProcessor persisted;
    EXPECT_EQ(persisted.loadLocalEmotionList(), 2);
    EXPECT_FALSE(std::filesystem::exists(downloadedPath("(小黄人)")));
}

TEST_F(KNEmotionRefreshTest, StartupStepGoesOnOnceAfterSuccessAndFailureAlike) {
    int steps = 0;
    // Each step adds its own power of ten, so the sum shows which steps ran and how often: 11
    // means the first and the second once each.
    manager->upEmotionList([&] { ++steps; });
    ASSERT_TRUE(runUntil([&] { return steps > 0 && manager->downLoadList().empty(); }));
    server.failNext("status/getBigEmoticons", server::Fault::error(500, "busy"));
    // Makes the list due again within the day, so that the second call really meets the error.
    std::filesystem::remove(downloadedPath("(大白)"));
    manager->upEmotionList([&] { steps += 10; });
    ASSERT_TRUE(runUntil([&] { return steps > 1 && manager->downLoadList().empty(); }));
    settle();
    EXPECT_EQ(steps, 11);
    EXPECT_EQ(listRequests(), 2u);

    // A reply that asks for a new sign-in calls no callback of the request; the chain still goes on, and the
    // next refresh asks again.
    server.failNext("status/getBigEmoticons", server::Fault::error(102, "session expired"));
    // No picture is missing now, so only the passing of a day can bring about the next request.
    advanceBy(86401);
    manager->upEmotionList([&] { steps += 100; });
    ASSERT_TRUE(runUntil([&] { return steps > 11; }));
    settle();
    EXPECT_EQ(steps, 111);
    EXPECT_EQ(signInAgainCodes, std::vector<int64_t>{102});
    // Cleared although none of the request's callbacks ran.
    EXPECT_FALSE(manager->isRequesting());
    advanceBy(86401);
    manager->upEmotionList([&] { steps += 1000; });
    ASSERT_TRUE(runUntil([&] { return steps > 111; }));
    // Two requests from the first half, the one answered with 102, and this last one.
    EXPECT_EQ(listRequests(), 4u);
}

class KNExtraEmotionTest : public KNEmotionRefreshTest {
protected:
    void SetUp() override {
        KNEmotionRefreshTest::SetUp();
        // Port 0 lets the system choose a free port, which can be read only after the start. So
        // the service is started before its address is put together.
        ASSERT_TRUE(service.start("127.0.0.1", 0));
        KNEmotionCacheManager::setCodeServiceURL("http://127.0.0.1:" + std::to_string(service.port()));
    }
    void TearDown() override {
        // The address is a static setting that would outlive this fixture, so it is reset for the
        // tests that follow.
        KNEmotionCacheManager::setCodeServiceURL("");
        service.stop();
    }

    struct Answer {
        // Raised by both callbacks, so a request that reported success and failure would count as
        // 2.
        int calls = 0;
        std::optional<KNExtraEmotion> result;
        std::optional<KCError> error;
    };
    std::shared_ptr<Answer> fetch(const std::string& code) {
        // Held by both callbacks as well as by the caller, so it is still there when the answer
        // comes after fetch() has returned.
        auto answer = std::make_shared<Answer>();
        manager->getExtraEmotionWithEscapeCode(
            code,
            [answer](const KNExtraEmotion& result) {
                ++answer->calls;
                answer->result = result;
            },
            [answer](const KCError& error) {
                ++answer->calls;
                answer->error = error;
            });
        return answer;
    }
    void waitFor(const Answer& answer) {
        ASSERT_TRUE(runUntil([&] { return answer.calls > 0; }));
        // Gives a second, unwanted answer time to arrive before the count is checked.
        settle();
        EXPECT_EQ(answer.calls, 1);
    }

    // The image address is asked for through a function when it is needed, because this member is
    // created before SetUp() has run.
    server::HttpListener service{"emoticon codes",
                                 server::EmoticonApi::codeServiceRoutes([this] { return server.imageUrl(); })};
};

TEST_F(KNExtraEmotionTest, KnownCodeIsFetchedOnceThenReadFromDisk) {
    auto first = fetch("[大笑哥]");
    waitFor(*first);
    ASSERT_TRUE(first->result);
    // The info is the service's reply, and the picture is then loaded from the address in it.
    EXPECT_EQ(first->result->info["picAddress"].asString(), server.imageUrl() + "/extra/daxiaoge_animated.gif");
    ASSERT_TRUE(first->result->picObject);
    EXPECT_EQ(first->result->picObject->images().size(), 2u);
    EXPECT_EQ(KNEmotionCacheManager::getExtraEmotionPathWithEscapeCode("[大笑哥]"), extraPath("[大笑哥]").string());

    // The first fetch left the picture on disk, so the callback runs before fetch() returns and
    // there is nothing to wait for.
    auto second = fetch("[大笑哥]");
    EXPECT_EQ(second->calls, 1); // synchronously
    ASSERT_TRUE(second->result);
    // The service was not asked this time, so there is no reply to hand on. A null info tells a
    // picture from disk from a fresh one.
    EXPECT_TRUE(second->result->info.isNull());
    EXPECT_TRUE(second->result->picObject);
    EXPECT_EQ(server.imageHost().requestCount("/extra/daxiaoge_animated.gif"), 1u);
}

TEST_F(KNExtraEmotionTest, FailuresCarryTheClientsMessages) {
    auto unknown = fetch("(没有这个)");
    waitFor(*unknown);
    ASSERT_TRUE(unknown->error);
    EXPECT_EQ(unknown->error->code(), 20000);
    EXPECT_EQ(unknown->error->userInfo()["error_msg"].asString(), "表情不存在。");

    // The service knows this code and only its picture fails, which gives a different message from
    // an unknown code.
    server.imageHost().failNext("/extra/haixiumao_animated.gif", server::ImageFault::NotFound);
    auto noPicture = fetch("(害羞猫)");
    waitFor(*noPicture);
    ASSERT_TRUE(noPicture->error);
    EXPECT_EQ(noPicture->error->userInfo()["error_msg"].asString(), "下载表情失败，请稍候重试(-1)");
    // A failed picture leaves no file. The last part relies on this, since otherwise the same code
    // would be answered from disk.
    EXPECT_FALSE(KNEmotionCacheManager::getExtraEmotionPathWithEscapeCode("(害羞猫)"));

    // Now the first of the two steps fails, before any picture address is known. TearDown() will
    // stop the service a second time.
    service.stop();
    auto down = fetch("(害羞猫)");
    waitFor(*down);
    ASSERT_TRUE(down->error);
    EXPECT_EQ(down->error->userInfo()["error_msg"].asString(), "系统服务出错，请稍候重试(-1)");
}

} // namespace
