// The queued post and its record: ids, counters, copies, files, and how a reply becomes an outcome.

#include "tests/KCCommon/SendQueueTestPost.h"

#include "KCCommon/KCBasePost.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCPostState.h"

#include "KLBaseLibs/Categories/NSDataExtension.h"

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/NotificationCenter.h"
#include "tests/support/Bytes.h"
#include "tests/support/RunLoopFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using testsupport::bytesOf;

// Checks a post's state record and the post that wraps it, first alone and then while a server
// reply is handled. Copying is the thread through the file: a copy raises counters on its source,
// and a post stores a copy of any state it is given, so handing over, sending and restoring all
// move the counts. Replies go straight into handleResponseMessage, and the results are read from
// the error code, the state's error text and the notifications posted. Archive tests write a
// record out and read it back, to show which values survive.
class KCPostStateTest : public testsupport::RunLoopFixture {};

// The id is worked out from the current values when asked for, not fixed at creation: setting the
// title after the send time gives a different id. Code that keeps an id must therefore not change
// either value afterwards.
TEST_F(KCPostStateTest, UniqueIdIsTheDigestOfSendTimeAndTitle) {
    KCPostState state;
    state.setSendTime("1400000000.000000");
    EXPECT_EQ(state.uniqueID(), "f3589b5bc38828e6998084a5bfd0cb33");
    state.setTitle("上传照片");
    EXPECT_EQ(state.uniqueID(), "1971837c5d552c3caded29cffdb8e8f3");
    EXPECT_EQ(state.description(), "上传照片,1400000000.000000,,count = 0.");
}

TEST_F(KCPostStateTest, NewStateWaitsAsAVisibleTextPostStampedWithTheSecond) {
    // Standing 0.75 seconds past the start shows that the timestamp drops the fraction; rounding
    // to the nearest second would give a later value than the one expected below.
    clock().advance(0.75);
    KCPostState state;
    EXPECT_EQ(state.ePostState(), KCPostState::kStateWaiting);
    EXPECT_EQ(state.itemType(), KCPostState::kItemText);
    EXPECT_TRUE(state.canRemoveFromQueue());
    EXPECT_TRUE(state.isFirstPostAction());
    EXPECT_FALSE(state.isPhotoPost());
    EXPECT_EQ(state.timestamp(), static_cast<int64_t>(base::ManualClock::kDefaultStart));
}

TEST_F(KCPostStateTest, CopyingRaisesTheSourceCounters) {
    auto state = std::make_shared<KCPostState>();
    state->setTitle("说了一段话");
    // copy() changes the object it is called on. Both counters go from 0 to 1 on the source, and
    // the copy carries the raised retry count, so a copy taken just to look at the values still
    // counts as a send.
    auto copy = state->copy();
    EXPECT_EQ(state->retrySendCount(), 1);
    EXPECT_EQ(state->requestCount(), 1u);
    EXPECT_EQ(copy->retrySendCount(), 1);
    EXPECT_EQ(copy->title(), "说了一段话");

    // A post takes a copy of every state it is handed.
    KCBasePost post;
    // The source goes from 1 to 2 here, and the post's own state starts with that raised 2. Later
    // changes to the caller's object do not reach the post, because the two pointers differ.
    post.setPostState(state);
    EXPECT_EQ(state->retrySendCount(), 2);
    EXPECT_EQ(post.postState()->retrySendCount(), 2);
    EXPECT_NE(post.postState(), state);
}

TEST_F(KCPostStateTest, ArchivedStateComesBackWaitingWithItsFlags) {
    KCPostState state;
    // Set to sending on purpose: a restored record must come back waiting, whatever it was doing
    // when it was archived.
    state.setEPostState(KCPostState::kStateSending);
    state.setError("发送失败");
    state.setTitle("发布状态 你好");
    state.setSendTime("1400000000.500000");
    state.setImageURL("http://img/1.jpg");
    state.setItemType(KCPostState::kItemPhoto);
    state.setCanRemoveFromQueue(false);
    state.setRetrySendCount(2);
    state.setIsTryingSend(true);
    state.setIsServerError(true);
    state.setIsFirstPostAction(false);
    state.setIsVoicePost(true);
    state.setIsMultiPhotosPost(true);
    // 2 to the power 40 does not fit in 32 bits, so an archive that narrowed the queue id would
    // lose it.
    state.setQueueId(int64_t{1} << 40);
    state.setPhotoId(7);
    state.setIsHiddenRetrySendButton(true);
    // 70 pixels at scale 2 make 35 points a side. The size check after reading therefore fails if
    // the scale is lost, since the image would then measure 70.
    state.setThumbnails(gfx::Image::create(gfx::Bitmap::create(70, 70), 2.0));
    state.copy(); // requestCount 1, which is not kept

    auto read = base::KeyedUnarchiver::unarchiveObjectWithData<KCPostState>(base::KeyedArchiver::archivedData(state));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->ePostState(), KCPostState::kStateWaiting);
    EXPECT_EQ(read->requestCount(), 0u);
    EXPECT_EQ(read->uniqueID(), state.uniqueID());
    EXPECT_EQ(read->error(), "发送失败");
    EXPECT_EQ(read->imageURL(), "http://img/1.jpg");
    EXPECT_EQ(read->itemType(), KCPostState::kItemPhoto);
    EXPECT_FALSE(read->canRemoveFromQueue());
    // The 2 set above plus 1 from the copy. Unlike requestCount, this counter is kept by the
    // archive.
    EXPECT_EQ(read->retrySendCount(), 3);
    EXPECT_TRUE(read->isTryingSend());
    EXPECT_TRUE(read->isServerError());
    EXPECT_FALSE(read->isFirstPostAction());
    EXPECT_FALSE(read->isIgnoreCachePost());
    EXPECT_TRUE(read->isVoicePost());
    EXPECT_TRUE(read->isMultiPhotosPost());
    EXPECT_EQ(read->queueId(), int64_t{1} << 40);
    EXPECT_EQ(read->photoId(), 7);
    EXPECT_TRUE(read->isHiddenRetrySendButton());
    EXPECT_EQ(read->timestamp(), state.timestamp());
    ASSERT_TRUE(read->thumbnails());
    EXPECT_EQ(read->thumbnails()->size(), gfx::Size(35, 35));

    KCBasePost post;
    post.setPostState(read);
    // The restored count was 0, and handing the state to the post made one copy, which gives 1.
    EXPECT_EQ(post.postState()->requestCount(), 1u);
}

// --- Replies ---------------------------------------------------------------------------------------------------

class KCBasePostReplyTest : public testsupport::RunLoopFixture {
protected:
    // The observers write into the vectors through this. Members are destroyed in reverse order,
    // so the tokens, declared last, go before the vectors. A missing or non-numeric error code is
    // recorded as -1, which keeps such a notice visible in the comparison.
    KCBasePostReplyTest() {
        webView = base::NotificationCenter::defaultCenter().addObserver(
            kPostTypeWebViewNotification,
            [this](const base::Notification& notice) { pages.push_back(notice.userInfo()); });
        signIn = base::NotificationCenter::defaultCenter().addObserver(
            kNotificationShowAlertLogin, [this](const base::Notification& notice) {
                signInCodes.push_back(notice.userInfo()["error_code"].asInt64().value_or(-1));
            });
        // The send time doubles as the call_id in the page notice, and a post without one sends no
        // such notice, so the reply tests need it set.
        post.postState()->setSendTime("1400000000.250000");
    }

    KCBasePost post;
    std::vector<base::Value> pages;
    std::vector<int64_t> signInCodes;
    base::ObserverToken webView;
    base::ObserverToken signIn;
};

// Runs one post through good, refused and unreadable replies. An array is read through its first
// element, and an error code sent as text, "40002", becomes the number 40002. The html row differs
// from the other unreadable ones: its bytes are valid text but not JSON, so the pages are told,
// only without a result.
TEST_F(KCBasePostReplyTest, ReplyBecomesOutcomeCodeAndErrorText) {
    const std::string broken = "系统服务出错，请稍候重试(-1)";
    struct Case {
        const char* name;
        // Kept optional so that no body at all and a body of zero bytes are separate cases.
        std::optional<base::Bytes> body;
        bool readable;
        int32_t code;
        std::string error;
        bool tellsPages;
    };
    const Case cases[] = {
        {"result", bytesOf(R"({"result":1})"), true, KCBasePost::kSuccessCode, "", true},
        {"error", bytesOf(R"({"error_code":40001,"error_msg":"内容含有敏感词"})"), true, 40001, "内容含有敏感词", true},
        {"array", bytesOf(R"([{"error_code":20300,"error_msg":"不能重试"}])"), true, 20300, "不能重试", true},
        {"gzip", NSDataExtension::gzipDeflate(bytesOf(R"({"error_code":"40002","error_msg":"网络"})")), true, 40002,
         "网络", true},
        // Nothing says that the post arrived: a failure, kept for another try.
        {"no body", std::nullopt, false, 1, broken, false},
        {"empty", base::Bytes(), false, 1, broken, false},
        {"not UTF-8", base::Bytes{0xff, 0xfe, 0x80}, false, 1, broken, false},
        {"html", bytesOf("<html><body>502 Bad Gateway</body></html>"), false, 1, broken, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pages.clear();
        // A marker left in the error text shows that a success does not clear an older message,
        // while a failure replaces it.
        post.postState()->setError("earlier");
        EXPECT_EQ(post.handleResponseMessage(c.body), c.readable);
        EXPECT_EQ(post.errorCode(), c.code);
        EXPECT_EQ(post.postState()->error(), c.error.empty() ? "earlier" : c.error);
        ASSERT_EQ(pages.size(), c.tellsPages ? 1u : 0u);
        if (c.tellsPages) {
            EXPECT_EQ(pages[0]["call_id"].asString(), "1400000000.250000");
            EXPECT_EQ(pages[0].contains("result"), c.readable);
        }
    }
    EXPECT_TRUE(signInCodes.empty());
}

// Code 102 does two things at once: the sign-in notice goes out with the code, and the reply is
// still handled as an ordinary server error that reaches the pages.
TEST_F(KCBasePostReplyTest, ExpiredSessionAsksForSignInAndStaysAServerError) {
    EXPECT_TRUE(post.handleResponseMessage(bytesOf(R"({"error_code":102,"error_msg":"会话过期"})")));
    EXPECT_EQ(post.errorCode(), 102);
    EXPECT_EQ(post.postState()->error(), "会话过期");
    EXPECT_EQ(signInCodes, std::vector<int64_t>{102});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]["result"]["error_code"].asInt64(), 102);
}

TEST_F(KCBasePostReplyTest, PostWithoutSendTimeTellsNoPage) {
    KCBasePost plain;
    // The return value tells whether the reply could be read, not whether a page heard about it.
    EXPECT_TRUE(plain.handleResponseMessage(bytesOf(R"({"result":1})")));
    EXPECT_TRUE(pages.empty());
}

// --- Copies and files ------------------------------------------------------------------------------------------

TEST(KCBasePostCopyTest, EverySendCopyCountsOnceAndSharesTheCallback) {
    auto post = std::make_shared<SendQueueTestPost>();
    int reports = 0;
    post->setPostStateChanged([&reports](const std::shared_ptr<KCBasePost>&) { ++reports; });
    post->setResponseCode(40001);
    post->setField("status", base::Value("你好"));

    std::shared_ptr<KCBasePost> copy;
    for (int send = 0; send < 3; ++send) {
        // Each copy is taken from the original, not from the previous copy, so the original's
        // counters climb 1, 2, 3 and the last copy carries 3. The cast succeeds only if copy()
        // keeps the derived class.
        copy = std::dynamic_pointer_cast<SendQueueTestPost>(post->copy());
        ASSERT_TRUE(copy);
    }
    EXPECT_EQ(post->postState()->retrySendCount(), 3);
    EXPECT_EQ(copy->postState()->requestCount(), 3u);
    // The 40001 set on the original is not carried over, so a new send starts without the last
    // outcome.
    EXPECT_EQ(copy->errorCode(), KCBasePost::kSuccessCode);
    EXPECT_EQ(std::static_pointer_cast<SendQueueTestPost>(copy)->text(), "你好");
    // Calling through the copy raises the same local counter, which shows that the callback is
    // shared. It holds a reference to that local, so it must not outlive this test.
    copy->postStateChanged()(copy);
    EXPECT_EQ(reports, 1);
}

TEST(KCBasePostCopyTest, ArchivedPostComesBackAsItsOwnClass) {
    auto post = std::make_shared<SendQueueTestPost>();
    post->postState()->setTitle("发布状态 早上好");
    post->postState()->setIsTryingSend(true);
    post->setField("status", base::Value("早上好"));

    auto read =
        base::KeyedUnarchiver::unarchiveObjectWithData<SendQueueTestPost>(base::KeyedArchiver::archivedData(*post));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(), "早上好");
    EXPECT_EQ(read->postState()->title(), "发布状态 早上好");
    EXPECT_TRUE(read->postState()->isTryingSend());
    // The archive drops the count to 0, and 1 is what a post shows after taking its state by copy.
    // The callback is not archived either, so whoever restores a post has to set it again.
    EXPECT_EQ(read->postState()->requestCount(), 1u);
    EXPECT_FALSE(read->postStateChanged());
}

} // namespace
