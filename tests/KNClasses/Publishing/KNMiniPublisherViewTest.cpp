// The comment bar against the stand-in: for every comment type the method that counts comments and the one
// that adds them with the keys each takes, drafts kept per target, the 140-character limit with a reply
// prefix, whisper rules, the bar following the keyboard on the manual clock, and its light and dark looks.

#include "tests/KNClasses/Floors/Publisher/PublisherFixture.h"

#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/Publisher/KNMiniPublisherView.h"
#include "KNClasses/NewsFeed/FeedToolBar/KNFeedCommentToolBar.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "platform/ui/Layer.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "tests/KNClasses/Floors/Audio/AudioSignals.h"

#include "platform/base/UserDefaults.h"
#include "platform/gfx/Screen.h"
#include "platform/media/InputQueue.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using publishtest::PublisherTest;

// Every id a target may name, so that each type picks its own.
base::Dictionary everyId() {
    // Each value spells its own key, so an assertion can tell which id of the target ended up
    // under which request parameter; "v_status_id" found under "id" can only have come from
    // status_id.
    base::Dictionary query;
    for (const char* key : {"aid", "uid", "pid", "user_id", "id", "owner_id", "status_id", "cid", "want_to_id",
                            "userId", "site_id", "ugc_id", "source_owner_id", "voice_id", "privacy", "misc"}) {
        query.set(key, base::Value(std::string("v_") + key));
    }
    // Replaces the "v_uid" that the loop has just set, so this line has to stay after the loop.
    query.set("uid", base::Value("200000002"));
    return query;
}

// Keeps what the bar tells its delegate. publishRequestData fills reports, while the send callback
// fills sent and overwrites lastUserInfo, so after several sends only the last userInfo can be
// read.
struct Host final : KNMiniPublisherDelegate {
    void publishRequestData(const base::Dictionary& data) override { reports.push_back(data); }
    void onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary& userInfo) override {
        sent.push_back(info);
        lastUserInfo = userInfo;
    }
    std::vector<base::Dictionary> reports;
    std::vector<base::Dictionary> sent;
    base::Dictionary lastUserInfo;
};

// Holds one bar at a time on the app's shared window. Tests go through place() first, since the
// bar is null until then, and drive the animations with the manual clock through advanceBy() and
// settle().
class MiniPublisherTest : public PublisherTest {
protected:
    void SetUp() override { PublisherTest::SetUp(); }
    // The window belongs to the shared app delegate and outlives the test, so a bar left on it
    // would still be there for the next one. The null check covers a test that ends before
    // place().
    ~MiniPublisherTest() override {
        if (bar) {
            bar->removeFromSuperview();
        }
    }

    // Puts a new bar on the window so that just its row is in view: the top is at screen height -
    // 20 - row, the row ends at screen height - 20, and the remaining 259 points of the frame hang
    // below. The black look has a row height of its own, so both the top and the height depend on
    // it.
    std::shared_ptr<KNMiniPublisherView> place(int type, bool black = false, bool showComment = false) {
        const gfx::Size screen = gfx::Screen::size();
        const double row = black ? KNMiniPublisherView::kBlackRowHeight : KNMiniPublisherView::kRowHeight;
        bar = black ? KNMiniPublisherView::create(gfx::Rect(0, screen.height - 20 - row, screen.width, row + 259), type,
                                                  true, showComment)
                    : KNMiniPublisherView::create(gfx::Rect(0, screen.height - 20 - row, screen.width, row + 259), type,
                                                  base::Dictionary(), showComment);
        // This is the default delegate. A test that needs other callbacks sets its own right after
        // place(), before the actions whose events it checks.
        bar->setMiniPublisherDelegate(host);
        KSAppDelegate::sharedInstance()->window()->addSubview(bar);
        settle();
        return bar;
    }
    // Status 7 of 200000003 with its like state: the feeds' tool bar stands over the bar.
    void likedStatus7() {
        // The target comes first and the like state second: a reset to a target without like
        // information takes the strip away, so the reverse order would lose it. is_like is 0,
        // which makes the first tap on the like button a like and not an unlike.
        bar->resetQuery(base::Dictionary{{"owner_id", base::Value("200000003")}, {"status_id", base::Value("7")}});
        bar->buildCommentToolBar(base::Value(base::Dictionary{{"gid", base::Value("status_7")},
                                                              {"owner_id", base::Value(int64_t{200000003})},
                                                              {"like_count", base::Value(int64_t{2})},
                                                              {"is_like", base::Value(int64_t{0})}}));
    }
    // Goes the way a member does, with a tap on the field and then the keyboard, so the bar is
    // already up when the first character arrives. Text set directly on the field would skip that.
    void write(const std::string& text) {
        settle(); // laid out where the finger goes
        tap(*bar->growingTextView());
        settle();
        type(text);
    }

    std::shared_ptr<KNMiniPublisherView> bar;
    std::shared_ptr<Host> host = std::make_shared<Host>();
};

TEST_F(MiniPublisherTest, EachCommentTypeCountsAndAddsWithItsOwnMethodAndKeys) {
    // An empty count means that no counting call is awaited for the type. sendKeys lists what the
    // add request must carry; it also decides which ids are forbidden in the check further down.
    struct Case {
        int type;
        const char* count;
        const char* add;
        std::set<std::string> sendKeys;
    };
    const Case cases[] = {
        {0, "photos/getComments", "photos/addComment", {"uid", "aid", "pid", "misc", "whisper"}},
        {1, "photos/getComments", "photos/addComment", {"uid", "aid", "pid", "misc", "whisper"}},
        {2, "blog/getComments", "blog/addComment", {"id", "user_id", "type"}},
        {3, "share/getComments", "share/addComment", {"user_id", "id", "misc"}},
        {4, "status/getComments", "status/addComment", {"owner_id", "status_id"}},
        {5, "place/getCheckinComments", "place/addCheckinComment", {"uid", "cid"}},
        {6, "place/getEvaluationComments", "place/addEvaluationComment", {"owner_id", "id", "privacy"}},
        {7, "", "place/wantToAddComment", {"owner_id", "want_to_id"}},
        {8, "", "gossip/postGossip", {"userId", "whisper"}},
        {9, "site/getComments", "site/addComment", {"site_id", "ugc_id", "source_owner_id"}},
        {10, "", "status/createVoiceComment", {"owner_id", "status_id", "voice_id", "misc"}},
        {11, "photos/getComments", "photos/addComment", {"uid", "aid", "pid", "misc", "whisper"}},
        {12, "share/getComments", "share/addComment", {"user_id", "id", "misc"}},
        {13, "photos/getComments", "photos/addComment", {"uid", "aid", "pid", "misc", "whisper"}},
        {14, "share/getComments", "share/addComment", {"user_id", "id", "misc"}},
        {15, "status/getComments", "status/addComment", {"owner_id", "status_id"}},
    };
    const std::set<std::string> common{"content", "session_key", "api_key", "call_id", "client_info", "v",
                                       "format",  "sig",         "gz",      "uniq_id", "misc"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Several types share a method, for example 0, 1, 11 and 13 all add with
        // photos/addComment. The log starts empty for each case so that a call of an earlier type
        // cannot pass for this one.
        server.log().clear();
        // The last argument turns the comment count on. It is off by default in place(), and the
        // getComments calls are awaited only in this test.
        place(c.type, false, true);
        bar->resetQuery(everyId());
        if (*c.count) {
            waitForCall(c.count);
        }
        // The type number is part of the text, so the content check below also proves that the
        // request belongs to this case: type 4 must post "评论4".
        write("评论" + std::to_string(c.type));
        bar->sendButtonAction();
        waitForCall(c.add);
        const auto request = server.lastRequest(c.add);
        // Stops here when nothing was logged, because the request is dereferenced from the next
        // line on.
        ASSERT_TRUE(request);
        EXPECT_EQ(request->params.get("content"), "评论" + std::to_string(c.type));
        for (const std::string& key : c.sendKeys) {
            EXPECT_TRUE(request->params.has(key)) << key;
        }
        // The target names all of these ids, yet only the type's own may be sent: type 5 must
        // carry cid and none of the other seven. The keys uid, user_id, id and owner_id are not in
        // this list, so an extra one of those would go unnoticed.
        for (const char* key : {"aid", "pid", "cid", "status_id", "want_to_id", "ugc_id", "voice_id", "userId"}) {
            if (!c.sendKeys.contains(key)) {
                EXPECT_FALSE(request->params.has(key)) << key;
            }
        }
        // place() only replaces the pointer and leaves the former bar on the window, so it is
        // taken off here before the next case adds its own.
        bar->removeFromSuperview();
        settle();
    }
    // Status counts name the status under "id".
    place(4, false, true);
    bar->resetQuery(everyId());
    waitForCall("status/getComments");
    // The target has an "id" of its own with the value "v_id". Finding "v_status_id" proves that
    // the parameter was filled from status_id and not copied from the key of the same name.
    EXPECT_EQ(sent("status/getComments", "id"), "v_status_id");
}

TEST_F(MiniPublisherTest, DraftsComeBackPerTargetAndGoWithTheSend) {
    // Only the like count varies between calls, as it would when someone else likes the status
    // while a draft is waiting.
    const auto liked = [](int64_t likes) {
        return base::Value(base::Dictionary{{"gid", base::Value("status_300000021")},
                                            {"is_like", base::Value(int64_t{0})},
                                            {"like_count", base::Value(likes)}});
    };
    base::Dictionary query{{"owner_id", base::Value("200000002")},
                           {"status_id", base::Value("300000021")},
                           {"offset_top", base::Value("10")},
                           {"like", liked(2)},
                           {"comment_count", base::Value(int64_t{5})}};
    place(4);
    bar->resetQuery(query);
    write("还没写完");
    bar->pullViewDown();
    settle();

    base::Dictionary other = query;
    other.set("status_id", base::Value("300000099"));
    // Only status_id differs from the first target, which is enough to make it another one. The
    // field must come up empty, or a draft meant for one status could be sent to another.
    bar->resetQuery(other);
    EXPECT_EQ(bar->growingTextView()->text(), "");

    // The layout hints, the replied name and new likes or comments on the item do not make another target.
    query.set("offset_top", base::Value("99"));
    query.set("user_name", base::Value("李娜"));
    query.set("like", liked(3));
    query.set("comment_count", base::Value(int64_t{6}));
    bar->resetQuery(query);
    EXPECT_EQ(bar->growingTextView()->text(), "还没写完");

    bar->sendButtonAction();
    waitForCall("status/addComment");
    // -1 is the answer when no cached draft matches the target. The query passed here is the one
    // with the changed hints, so it would have found the draft a moment ago.
    EXPECT_EQ(bar->checkSameCacheComment(query), -1);
    ASSERT_EQ(host->reports.size(), 1u);
    EXPECT_EQ(host->reports[0].find("content").asString(), "还没写完");
    EXPECT_EQ(host->reports[0].find("publisher_type").asString(), "0");
    // The same call_id in the report and in the request lets a host match what it was told to the
    // call that went out.
    EXPECT_EQ(host->reports[0].find("call_id").asString(), sent("status/addComment", "call_id"));
}

TEST_F(MiniPublisherTest, ARepliedNameCountsTowardsTheLimit) {
    place(4);
    base::Dictionary query{{"owner_id", base::Value("200000002")},
                           {"status_id", base::Value("300000021")},
                           {"rid", base::Value("200000003")},
                           {"user_name", base::Value("Tom")}};
    bar->resetQuery(query);
    // The head is seven characters long: two Chinese ones, the three of Tom, the colon and the
    // blank. It is not written into the field, but it does count towards the limit.
    EXPECT_EQ(bar->replyHead(), "回复Tom: ");
    write(std::string(134, 'a'));
    // 7 for the head and 134 typed make 141, one too many. The count is in characters: in UTF-8
    // bytes the two Chinese ones alone would take 6 and the sum would be 145.
    EXPECT_EQ(bar->contentLength(), 141);
    bar->sendButtonAction();
    settle();
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"您输入的字数应少于140个字，请编辑后重试"});
    // The alert has to be dismissed before the member can go on. The refused text must still be in
    // the field afterwards, without the head.
    pressAlertButton(1);
    EXPECT_EQ(bar->growingTextView()->text(), std::string(134, 'a'));

    // One character less gives 7 + 133 = 140, so the limit itself is still allowed and the same
    // button now sends.
    ui::Keyboard::sharedInstance().pressBackspace();
    runUntilIdle();
    bar->sendButtonAction();
    waitForCall("status/addComment");
    // The head joins the text only in the request; up to here the field held nothing but the typed
    // letters.
    EXPECT_EQ(sent("status/addComment", "content"), "回复Tom: " + std::string(133, 'a'));
    EXPECT_EQ(sent("status/addComment", "rid"), "200000003");
    // The reply ends with the send.
    EXPECT_FALSE(bar->replyHead());
    EXPECT_FALSE(bar->query().contains("rid"));
}

TEST_F(MiniPublisherTest, TheCounterShowsWhatIsLeftAndTheOverflow) {
    place(4);
    bar->resetQuery(base::Dictionary{{"owner_id", base::Value("200000002")}, {"status_id", base::Value("1")}});
    struct Case {
        int length;
        std::optional<std::string> shown;
    };
    // The number shown is 140 minus the length, and it appears once fewer than ten are left: 130
    // leaves 10 and stays hidden, 131 shows 9, 150 shows -10. The order matters, as the width
    // check after the loop reads the state left by the last case.
    for (const Case& c : {Case{130, std::nullopt}, Case{131, "9"}, Case{140, "0"}, Case{141, "-1"}, Case{150, "-10"}}) {
        SCOPED_TRACE(c.length);
        bar->growingTextView()->setText(std::string(static_cast<size_t>(c.length), 'x'));
        // The text is set directly and not typed, so the change callback is called by hand to have
        // the counter worked out again.
        bar->textViewDidChange(*bar->growingTextView());
        EXPECT_EQ(bar->limitWordsLabel()->isHidden(), !c.shown);
        if (c.shown) {
            EXPECT_EQ(bar->limitWordsLabel()->text(), *c.shown);
        }
    }
    // Two digits of overflow: the counter is 5 points wider and starts 5 points further left.
    EXPECT_EQ(bar->limitWordsLabel()->frame().width(), 45);
}

TEST_F(MiniPublisherTest, TheFieldGrowsUpwardToThreeLinesAndGivesBackTheCountersRoomWhenItShrinks) {
    place(4);
    bar->resetQuery(base::Dictionary{{"owner_id", base::Value("200000002")}, {"status_id", base::Value("1")}});
    const auto field = bar->growingTextView();
    // A null target view gives window coordinates. They are needed because the bar itself moves
    // when the field grows, so frames relative to the bar could not show what stays in place on
    // the screen.
    const auto onScreen = [](const ui::View& view) { return view.convertRectTo(view.bounds(), nullptr); };
    const gfx::Rect bottomBar = onScreen(*bar->bottomBar());
    const double top = bar->frame().y();
    const double line = field->font().lineHeight();
    // Does what an edit does and then forces the layout, so that the frames read right after it
    // are the new ones.
    const auto show = [&](const std::string& text) {
        field->setText(text);
        bar->textViewDidChange(*field);
        bar->layoutIfNeeded();
    };

    show("一行");
    EXPECT_EQ(field->frame().height(), KNMiniPublisherView::kFieldHeight);
    show("第一行\n第二行");
    const double two = field->frame().height();
    // One extra line adds exactly one line height of the font; the padding already contained in
    // kFieldHeight is not added a second time.
    EXPECT_DOUBLE_EQ(two, KNMiniPublisherView::kFieldHeight + line);
    EXPECT_DOUBLE_EQ(bar->frame().y(), top - (two - KNMiniPublisherView::kFieldHeight)) << "the bar grows upward";
    // The bar's top rises by as much as the field grows, so on the screen the bottom bar must not
    // move at all.
    EXPECT_EQ(onScreen(*bar->bottomBar()), bottomBar);
    // The field keeps 4 points to the lower edge of its container however tall it gets, so all the
    // growth goes to the top.
    EXPECT_DOUBLE_EQ(onScreen(*field).maxY(), onScreen(*bar->containerView()).maxY() - 4);
    show("1\n2\n3\n4\n5");
    const double three = field->frame().height();
    // Five lines give the height of three, which is the one-line height plus two more lines.
    EXPECT_DOUBLE_EQ(three, KNMiniPublisherView::kFieldHeight + 2 * line) << "three lines at most";
    ui::Snapshot::writePng(ui::Snapshot::screen(), "comment_bar_three_lines.png");

    // Over the limit the counter keeps room on the right; back within it the room stays until the height changes.
    show(std::string(139, 'x') + "\n\n");
    EXPECT_NE(field->contentInset(), gfx::EdgeInsets{});
    // 137 + 2 = 139 characters, so one is left and the counter shows "1". The height is still that
    // of three lines, which is why the inset stays.
    show(std::string(137, 'x') + "\n\n");
    EXPECT_EQ(bar->limitWordsLabel()->text(), "1");
    EXPECT_NE(field->contentInset(), gfx::EdgeInsets{});
    // Emptying the field brings it back to one line. That change of height is what clears the
    // inset, and the bar's top returns to where it started.
    show("");
    EXPECT_EQ(field->contentInset(), gfx::EdgeInsets{});
    EXPECT_EQ(field->frame().height(), KNMiniPublisherView::kFieldHeight);
    EXPECT_DOUBLE_EQ(bar->frame().y(), top);
}

TEST_F(MiniPublisherTest, TheReplyTipNamesThePersonAndCancellingEndsTheReply) {
    place(1);
    // Read before the reply target is set, so it is the resting place without a tip. The tip's
    // height is measured against it below.
    const double collapsed = bar->frame().y();
    bar->resetQuery(base::Dictionary{{"uid", base::Value("200000002")},
                                     {"pid", base::Value("5")},
                                     {"rid", base::Value("200000003")},
                                     {"user_name", base::Value("张伟")},
                                     {"whisper", base::Value(true)}});
    settle();
    ASSERT_TRUE(bar->hasReplyTipView());
    EXPECT_EQ(bar->replyTipLabel()->text(), "回复张伟: ");
    EXPECT_EQ(bar->frame().y(), collapsed - KNMiniPublisherView::kReplyTipHeight);
    EXPECT_TRUE(bar->bottomBar()->getCheckState());
    // Pulled up, the tip stands over the row and the bottom bar on the keyboard.
    bar->pullViewUp();
    // Half a second on the manual clock lets the keyboard finish its way up, so its frame and the
    // bar's are compared at rest.
    advanceBy(0.5);
    settle();
    const gfx::Rect bottom = bar->bottomBar()->convertRectTo(bar->bottomBar()->bounds(), nullptr);
    EXPECT_DOUBLE_EQ(bottom.maxY(), ui::Keyboard::sharedInstance().frame().y());
    bar->pullViewDown();
    advanceBy(0.5);
    settle();
    // With a reply still open, the bar comes down to rest one tip height above its plain position,
    // so the name stays readable.
    EXPECT_EQ(bar->frame().y(), collapsed - KNMiniPublisherView::kReplyTipHeight);

    bar->replyCancelButtonAction();
    // Cancelling undoes the whole reply: the tip, the head that would be put before the text, the
    // rid in the query and the extra height. A rid left behind would still address the next
    // comment to that person.
    EXPECT_FALSE(bar->hasReplyTipView());
    EXPECT_FALSE(bar->replyHead());
    EXPECT_FALSE(bar->query().contains("rid"));
    EXPECT_EQ(bar->frame().y(), collapsed);
    // The whisper stays checked; the member may now untick it.
    EXPECT_TRUE(bar->bottomBar()->getCheckState());
    bar->bottomBar()->setCheckState(false);
    EXPECT_FALSE(bar->bottomBar()->getCheckState());
}

TEST_F(MiniPublisherTest, WhisperBoxFollowsTheTarget) {
    place(1);
    bar->resetQuery(
        base::Dictionary{{"uid", base::Value("200000002")}, {"pid", base::Value("5")}, {"whisper", base::Value(true)}});
    settle();
    EXPECT_TRUE(bar->bottomBar()->getCheckState());
    write("悄悄说");
    bar->sendButtonAction();
    waitForCall("photos/addComment");
    // The same choice travels in two forms, as the text "1" in the request and as an integer in
    // the user info given to the host.
    EXPECT_EQ(sent("photos/addComment", "whisper"), "1");
    EXPECT_EQ(host->lastUserInfo.find("whisper").asInt64(), 1);

    // A board message never offers the box; a page's target neither.
    place(8);
    // Board messages do carry a whisper parameter, as the table of types above shows, but the
    // member gets no box to choose it.
    bar->resetQuery(base::Dictionary{{"userId", base::Value("200000002")}});
    settle();
    EXPECT_FALSE(bar->bottomBar()->checkBoxViewEnable());
    place(0);
    // Type 0 sends a whisper parameter as well, so it is the isPage flag of the target, not the
    // type, that takes the box away here.
    bar->resetQuery(base::Dictionary{{"aid", base::Value("1")}, {"isPage", base::Value(true)}});
    settle();
    EXPECT_FALSE(bar->bottomBar()->checkBoxViewEnable());
}

TEST_F(MiniPublisherTest, AfterAWhisperIsSentTheBoxIsFreeAndUnticked) {
    place(1);
    bar->resetQuery(base::Dictionary{{"uid", base::Value("200000002")},
                                     {"pid", base::Value("5")},
                                     {"rid", base::Value("200000003")},
                                     {"user_name", base::Value("张伟")},
                                     {"whisper", base::Value(true)}});
    write("悄悄说");
    bar->sendButtonAction();
    waitForCall("photos/addComment");
    EXPECT_EQ(sent("photos/addComment", "whisper"), "1");
    // The target came with whisper set and the box was ticked for it. The send ends that, so the
    // next comment is not a whisper unless the member ticks the box again.
    EXPECT_FALSE(bar->bottomBar()->getCheckState());
    EXPECT_FALSE(bar->isMiniPublishShow());
    EXPECT_FALSE(bar->isSendState());
    // The box is found by its tag in the bottom bar. The cast gives null for a missing view or one
    // of another kind, so the assertion comes before the button is used.
    const auto box =
        std::dynamic_pointer_cast<ui::Button>(bar->bottomBar()->viewWithTag(KNPublisherBottomBar::kCheckButtonTag));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isEnabled()) << "the member chooses again for the next comment";
    EXPECT_EQ(bar->checkSameCacheComment(bar->query()), -1) << "a sent comment leaves no draft";
}

TEST_F(MiniPublisherTest, PulledUpTheBarWantsMoreThanBlanksAndTakesTheHostsText) {
    place(4);
    bar->resetQuery(base::Dictionary{{"owner_id", base::Value("200000002")}, {"status_id", base::Value("1")}});
    const double collapsed = bar->frame().y();
    // Raised by a call and not by a tap on the field; the bar must still end up exactly on top of
    // the keyboard.
    bar->pullViewUp();
    advanceBy(0.5);
    settle();
    EXPECT_TRUE(bar->isMiniPublishShow());
    EXPECT_TRUE(bar->isSendState());
    const gfx::Rect bottom = bar->bottomBar()->convertRectTo(bar->bottomBar()->bounds(), nullptr);
    EXPECT_DOUBLE_EQ(bottom.maxY(), ui::Keyboard::sharedInstance().frame().y());
    EXPECT_FALSE(bar->sendButton()->isEnabled());
    type("  ");
    EXPECT_FALSE(bar->sendButton()->isEnabled()) << "blanks alone are nothing to send";
    // The field now holds two blanks and one character. Leading blanks do not matter as soon as
    // there is something else to send.
    type("好");
    EXPECT_TRUE(bar->sendButton()->isEnabled());

    bar->pullViewDown();
    advanceBy(0.5);
    settle();
    EXPECT_EQ(bar->frame().y(), collapsed);
    EXPECT_FALSE(bar->isSendState());

    // The typed text is still in the field after the bar went down. It is cleared first because
    // setGrowingText takes effect on an empty field only.
    bar->growingTextView()->setText("");
    bar->setGrowingText("@张伟(200000003)");
    // A blank is added after the mention so that the next word does not run into it.
    // inputGrowingText below appends to what is there, whether the field is empty or not.
    EXPECT_EQ(bar->growingTextView()->text(), "@张伟(200000003) ");
    bar->setGrowingText("@李娜(200000004)");
    EXPECT_EQ(bar->growingTextView()->text(), "@张伟(200000003) ") << "only an empty field takes it";
    bar->inputGrowingText("你看");
    EXPECT_EQ(bar->growingTextView()->text(), "@张伟(200000003) 你看");
    EXPECT_TRUE(bar->placeHolderLabel()->isHidden());
}

TEST_F(MiniPublisherTest, MentionsFromThePickerLandAtTheCursorAndTheMemberWritesOn) {
    place(4);
    bar->resetQuery(base::Dictionary{{"owner_id", base::Value("200000002")}, {"status_id", base::Value("1")}});
    write("看这个");
    bar->atFriendFinished(nullptr, false); // the @ button opens the picker
    settle();
    // While the picker is open the field gives up the keyboard and the switch beside it is
    // disabled. Both have to be undone when the picker closes.
    EXPECT_FALSE(bar->growingTextView()->isFirstResponder());
    EXPECT_FALSE(bar->inputButton()->isEnabled());

    // Each pick is a dictionary from user id to name, so {"200000003": "张伟"} becomes
    // "@张伟(200000003)".
    const base::Array picks{base::Value(base::Dictionary{{"200000003", base::Value("张伟")}})};
    // The picks are handed to the bottom bar, yet the text appears in the bar's own field, so this
    // covers the way from one to the other. No blank follows the mention here, unlike with
    // setGrowingText.
    bar->bottomBar()->atFriendFinished(&picks);
    settle();
    EXPECT_EQ(bar->growingTextView()->text(), "看这个@张伟(200000003)");
    EXPECT_TRUE(bar->growingTextView()->isFirstResponder());
    EXPECT_TRUE(bar->isMiniPublishShow()) << "the bar is up on the keyboard again";
    EXPECT_TRUE(bar->growingTextView()->isUserInteractionEnabled());

    // A cancelled picker gives the keyboard back too.
    bar->atFriendFinished(nullptr, false);
    settle();
    // Null picks mean that the picker was cancelled: the keyboard returns and the text stays as it
    // was.
    bar->bottomBar()->atFriendFinished(nullptr);
    settle();
    EXPECT_TRUE(bar->growingTextView()->isFirstResponder());
    EXPECT_EQ(bar->growingTextView()->text(), "看这个@张伟(200000003)");
}

TEST_F(MiniPublisherTest, AKeyboardForAnotherFieldLeavesTheBarWhereItIs) {
    place(4);
    const double collapsed = bar->frame().y();
    auto field = std::make_shared<ui::TextField>(gfx::Rect(10, 100, 200, 30));
    KSAppDelegate::sharedInstance()->window()->addSubview(field);
    settle();
    tap(*field);
    advanceBy(0.5);
    settle();
    EXPECT_TRUE(bar->isKeyboardShow());
    // The send state goes with a keyboard being up, even one that serves another field.
    // isMiniPublishShow tells whether the bar itself is raised, so code that moves the bar must
    // not rely on the other two flags.
    EXPECT_TRUE(bar->isSendState());
    EXPECT_FALSE(bar->isMiniPublishShow());
    EXPECT_EQ(bar->frame().y(), collapsed);
    // The fixture takes only its bar off the shared window, so this field has to be removed here.
    field->removeFromSuperview();
}

TEST_F(MiniPublisherTest, TheBarRisesWithTheKeyboardAndComesBack) {
    place(4);
    bar->resetQuery(base::Dictionary{{"owner_id", base::Value("200000002")}, {"status_id", base::Value("1")}});
    const double collapsed = bar->frame().y();
    tap(*bar->growingTextView());
    advanceBy(0.5);
    settle();
    const gfx::Rect keyboard = ui::Keyboard::sharedInstance().frame();
    // Without a keyboard on the screen the comparison of edges below would prove nothing, so the
    // test ends here if it has no height.
    ASSERT_GT(keyboard.height(), 0);
    EXPECT_TRUE(bar->isMiniPublishShow());
    const gfx::Rect bottom = bar->bottomBar()->convertRectTo(bar->bottomBar()->bounds(), nullptr);
    EXPECT_DOUBLE_EQ(bottom.maxY(), keyboard.y());
    type("看看");
    // The picture is written for a person to look at. It is not compared with anything, so a
    // change in the looks does not fail the test.
    ui::Snapshot::writePng(ui::Snapshot::screen(), "comment_bar_light.png");

    bar->pullViewDown();
    advanceBy(0.5);
    settle();
    EXPECT_EQ(bar->frame().y(), collapsed);
    EXPECT_FALSE(bar->isMiniPublishShow());

    place(1, true, false);
    bar->resetQuery(base::Dictionary{{"uid", base::Value("200000002")}, {"pid", base::Value("5")}});
    tap(*bar->growingTextView());
    advanceBy(0.5);
    settle();
    type("好看");
    ui::Snapshot::writePng(ui::Snapshot::screen(), "comment_bar_dark.png");
}

} // namespace

namespace {

struct ToolBarHost final : KNMiniPublisherDelegate {
    void onClickLikeButton(bool liked) override { events.push_back(liked ? "liked" : "unliked"); }
    void onClickShareButton() override { events.push_back("share"); }
    void onClickMoreButton() override { events.push_back("more"); }
    void onClickCommentCountButton() override { events.push_back("count"); }
    std::vector<std::string> events;
};

TEST_F(MiniPublisherTest, TheFeedsToolBarStandsOverTheCollapsedBarAndReportsItsButtons) {
    // Installed before the bar is asked for a strip; the other test with a strip does it in the
    // same order.
    KNFeedCommentToolBar::install();
    place(4);
    auto toolBarHost = std::make_shared<ToolBarHost>();
    bar->setMiniPublisherDelegate(toolBarHost);
    bar->setNeedShowToolBar(true);
    bar->setShowCommentCount(true);
    likedStatus7();
    settle();
    // The bar hands the strip out under a more general type. The cast proves that it is the feeds'
    // tool bar and gives access to its buttons.
    const auto strip = std::dynamic_pointer_cast<KNFeedCommentToolBar>(bar->commentToolBar());
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->isHidden());
    ui::Snapshot::writePng(ui::Snapshot::screen(), "comment_bar_tool_bar.png");

    tap(*strip->toolBar()->likeButton());
    waitForCall("like/addUser");
    // The like goes to the gid from the like state, not to an id put together from the target's
    // query.
    EXPECT_EQ(server.log().forMethod("like/addUser").back().params.value("gid_str"), "status_7");
    tap(*strip->toolBar()->commentCountButton());
    EXPECT_EQ(toolBarHost->events, (std::vector<std::string>{"liked", "count"}));

    // Comment opens the input over the keyboard; going down brings the strip back.
    tap(*strip->toolBar()->commentButton());
    advanceBy(0.5);
    settle();
    EXPECT_TRUE(bar->isMiniPublishShow());
    // The strip and the raised input row are not shown together: one hides when the other comes.
    EXPECT_TRUE(strip->isHidden());
    bar->pullViewDown();
    settle();
    EXPECT_FALSE(strip->isHidden());

    // Another target without like information has no strip.
    bar->resetQuery(base::Dictionary{{"owner_id", base::Value("200000003")}, {"status_id", base::Value("8")}});
    EXPECT_EQ(bar->commentToolBar(), nullptr);
    // The local pointer keeps the strip alive, so its superview can still be read. That shows it
    // was taken off the screen and not merely forgotten by the bar.
    EXPECT_EQ(strip->superview(), nullptr);
}

} // namespace

namespace {

struct MovesHost final : KNMiniPublisherDelegate {
    void pullUpFinished() override { events.push_back("up"); }
    void pullDownFinished() override { events.push_back("down"); }
    std::vector<std::string> events;
};

// The top of the bar as the screen shows it now, mid-animation included.
double shownTop(const ui::View& view) {
    // The frame jumps to its final value as soon as an animation starts, while the presentation
    // layer holds what is drawn at the moment. Its position is that of the anchor point, so the
    // part of the height above it is taken off: position 500, height 300 and anchor 0.5 give a top
    // of 350.
    const ui::LayerProperties shown = view.layer()->presentation();
    return shown.position.y - shown.bounds.height() * shown.anchorPoint.y;
}

TEST_F(MiniPublisherTest, TheBarsMovesTakeTheirTimeAndReportWhenTheyEnd) {
    place(4);
    auto movesHost = std::make_shared<MovesHost>();
    bar->setMiniPublisherDelegate(movesHost);
    bar->resetQuery(base::Dictionary{{"owner_id", base::Value("200000002")}, {"status_id", base::Value("1")}});
    const double collapsed = bar->frame().y();
    tap(*bar->growingTextView());
    // Stops in the middle of the rise. The frame is already the final one, and as y grows
    // downward, a bar that is still rising is drawn at a larger y than that.
    advanceBy(0.1);
    const double risen = bar->frame().y();
    ASSERT_LT(risen, collapsed);
    EXPECT_GT(shownTop(*bar), risen) << "still rising with the keyboard";
    EXPECT_TRUE(movesHost->events.empty());
    advanceBy(0.5);
    settle();
    EXPECT_DOUBLE_EQ(shownTop(*bar), risen);
    EXPECT_EQ(movesHost->events, std::vector<std::string>{"up"});

    bar->pullViewDown();
    advanceBy(KNMiniPublisherView::kCollapseDuration / 2);
    EXPECT_EQ(bar->frame().y(), collapsed);
    EXPECT_LT(shownTop(*bar), collapsed) << "still on its way down";
    EXPECT_EQ(movesHost->events, std::vector<std::string>{"up"}) << "the host hears of the end only";
    // Together with the half above, one and a half durations have passed, enough for the animation
    // to end and for the host to be told.
    advanceBy(KNMiniPublisherView::kCollapseDuration);
    EXPECT_DOUBLE_EQ(shownTop(*bar), collapsed);
    EXPECT_EQ(movesHost->events, (std::vector<std::string>{"up", "down"}));
}

TEST_F(MiniPublisherTest, TheSwapWithTheToolBarDropsTheBarAndBringsBackWhatWasAskedFor) {
    KNFeedCommentToolBar::install();
    place(4);
    bar->setNeedShowToolBar(true);
    likedStatus7();
    settle();
    const auto strip = bar->commentToolBar();
    ASSERT_NE(strip, nullptr);
    const double bottom = bar->superview()->bounds().height();

    // Back to the input row: the bar drops out of sight, the strip goes, the bar comes back.
    bar->pullViewDownShowCommentToolBar(false, true);
    // The swap has two legs, down and up again. Half a duration in, the bar is still on its way
    // down, so the strip has to be visible.
    advanceBy(KNMiniPublisherView::kSwapDuration / 2);
    EXPECT_LT(shownTop(*bar), bottom);
    EXPECT_FALSE(strip->isHidden()) << "the strip stays until the bar is out of sight";
    // One and a half durations in, the first leg is over: the strip is hidden and the frame
    // already holds the end of the second leg, though the bar is still being drawn on its way
    // there.
    advanceBy(KNMiniPublisherView::kSwapDuration);
    EXPECT_TRUE(strip->isHidden());
    EXPECT_EQ(bar->frame().y(), bottom - 44);
    advanceBy(KNMiniPublisherView::kSwapDuration);
    EXPECT_DOUBLE_EQ(shownTop(*bar), bottom - 44);

    // Back to the strip: the strip rides on the bar, which comes back just far enough to show it, or stays
    // below the bottom while the host hides it completely.
    bar->pullViewDownShowCommentToolBar(true, false);
    // Three durations cover both legs with time to spare, so only the resting place is checked
    // here.
    advanceBy(KNMiniPublisherView::kSwapDuration * 3);
    EXPECT_FALSE(strip->isHidden());
    EXPECT_EQ(bar->frame().y(), bottom - KNMiniPublisherView::kRowHeight);
    bar->setFullHideState(true);
    bar->pullViewDownShowCommentToolBar(true, false);
    advanceBy(KNMiniPublisherView::kSwapDuration * 3);
    // With the full hide state on, the same call leaves the top of the bar exactly at the lower
    // edge of its superview, so nothing of it or the strip shows.
    EXPECT_EQ(bar->frame().y(), bottom);
}

} // namespace

namespace {

struct VoiceHost final : KNMiniPublisherDelegate {
    void onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary&) override {
        sent.push_back(info);
    }
    void miniPublishBeginRecord() override { events.push_back("begin"); }
    void miniPublishEndRecord() override { events.push_back("end"); }
    void miniPublishInputTypeChanged(int type) override { events.push_back("type " + std::to_string(type)); }
    std::vector<base::Dictionary> sent;
    std::vector<std::string> events;
};

// Adds a recorder and a sound source to the comment bar fixture. Both belong to shared objects, so
// they are set again for each test.
class VoiceCommentTest : public MiniPublisherTest {
protected:
    VoiceCommentTest() {
        // The samples are made at 16000, the same rate that the posted voice_rate is checked
        // against.
        media::Microphone::setSource(media::PcmAudio{16000, 1, audiotest::speechLike(60, 16000)});
        AudioManager::sharedInstance()->setAudioRecorder(AudioManager::defaultAudioRecorder());
        // The last input type is kept in the user defaults and would carry over: a test that ends
        // in voice would make the next one start in voice.
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KNMiniPublisherView::kLastInputTypeKey);
    }
    // Holds the record button for the seconds and lets go.
    void record(double seconds) {
        bar->recordButtonTouchDown();
        // The clock is moved on only when recording has really begun, so that the whole time asked
        // for is recorded. A failed assertion leaves just this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(runUntil([] { return AudioManager::sharedInstance()->recordState() == 3; }));
        advanceBy(seconds);
        bar->recordButtonTouchUpInside();
        advanceBy(1);
        settle();
    }
    std::shared_ptr<VoiceHost> voiceHost = std::make_shared<VoiceHost>();
};

TEST_F(VoiceCommentTest, OnlyVoiceTargetsOfferTheSwitchAndTheLastChoiceComesBack) {
    place(4);
    EXPECT_TRUE(bar->inputButton()->isHidden());
    EXPECT_TRUE(bar->recordButton()->isHidden());
    place(10);
    bar->resetQuery(base::Dictionary{{"owner_id", base::Value("200000003")}, {"status_id", base::Value("7")}});
    EXPECT_FALSE(bar->inputButton()->isHidden());
    EXPECT_EQ(bar->currentInputType(), KNMiniPublisherView::kTextWithVoice);
    bar->setMiniPublisherDelegate(voiceHost);
    tap(*bar->inputButton());
    settle();
    EXPECT_EQ(bar->currentInputType(), KNMiniPublisherView::kVoice);
    EXPECT_FALSE(bar->recordButton()->isHidden());
    EXPECT_TRUE(bar->growingTextView()->isHidden());
    EXPECT_EQ(bar->recordButton()->titleForState(ui::ControlStateNormal), "按住评论");
    // The host was set after the target, so it hears only of the tap; the 1 is the voice type.
    EXPECT_EQ(voiceHost->events, std::vector<std::string>{"type 1"});
    ui::Snapshot::writePng(ui::Snapshot::screen(), "comment_bar_voice.png");

    // The next voice target starts in voice; one with a draft starts in text.
    place(10);
    bar->resetQuery(base::Dictionary{{"owner_id", base::Value("200000003")}, {"status_id", base::Value("8")}});
    EXPECT_EQ(bar->currentInputType(), KNMiniPublisherView::kVoice);
    // In voice the text field is hidden, so a draft would be out of sight. That is why hasDraft
    // wins over the remembered choice.
    bar->resetQuery(base::Dictionary{
        {"owner_id", base::Value("200000003")}, {"status_id", base::Value("9")}, {"hasDraft", base::Value(true)}});
    EXPECT_EQ(bar->currentInputType(), KNMiniPublisherView::kTextWithVoice);
}

TEST_F(VoiceCommentTest, InVoiceAWhisperTargetKeepsItsWhisperBoxInSight) {
    struct Case {
        int type;
        bool whisper;
    };
    for (const Case c : {Case{10, false}, Case{10, true}, Case{11, false}}) {
        SCOPED_TRACE(c.type);
        place(c.type);
        base::Dictionary query{{"owner_id", base::Value("200000003")}, {"status_id", base::Value("7")}};
        if (c.whisper) {
            query.set("whisper", base::Value(true));
        }
        bar->resetQuery(query);
        const double collapsed = bar->frame().y();
        // The expectation follows the bar's own rule for whisper targets and is not written into
        // the cases. This checks that the position agrees with the rule, not that the rule itself
        // is right.
        const bool shown = KNMiniPublisherView::checkIsWisper(query, c.type);
        tap(*bar->inputButton());
        settle();
        ASSERT_EQ(bar->currentInputType(), KNMiniPublisherView::kVoice);
        // A whisper target lifts the bar by the height of the bottom bar, since the box sits there
        // below the row; otherwise the bar stays where it was.
        EXPECT_EQ(bar->frame().y(), collapsed - (shown ? KNMiniPublisherView::kBottomBarHeight : 0));
        const gfx::Rect box = bar->bottomBar()->convertRectTo(bar->bottomBar()->bounds(), nullptr);
        // The visible part ends at screen height - 20, where place() ends the row. The bottom bar
        // must lie wholly above that line exactly when the box is offered.
        EXPECT_EQ(box.maxY() <= gfx::Screen::size().height - 20, shown);

        // Typing again goes up with the keyboard and comes back to the row alone.
        tap(*bar->inputButton());
        settle();
        bar->pullViewDown();
        settle();
        EXPECT_EQ(bar->frame().y(), collapsed);
    }
}

TEST_F(VoiceCommentTest, AHeldRecordButtonSendsTheRecordingAsAVoiceComment) {
    place(10);
    bar->setMiniPublisherDelegate(voiceHost);
    bar->resetQuery(base::Dictionary{{"owner_id", base::Value("200000003")},
                                     {"status_id", base::Value("7")},
                                     {"re_id", base::Value("55")},
                                     {"user_name", base::Value("李娜")}});
    bar->inputTypeChange();
    ASSERT_NO_FATAL_FAILURE(record(3));
    waitForCall("status/createVoiceComment");
    const auto posted = server.lastRequest("status/createVoiceComment");
    ASSERT_TRUE(posted);
    // A reply by re_id (not rid) says only that it is a voice comment.
    EXPECT_EQ(posted->params.get("content"), "这是一条语音评论。");
    EXPECT_EQ(posted->params.get("voice_rate"), "16000");
    EXPECT_EQ(posted->params.get("voice_length"), "3");
    EXPECT_EQ(posted->params.get("status_id"), "7");
    ASSERT_EQ(posted->files.size(), 1u);
    EXPECT_EQ(posted->files[0].name, "voicedata");
    // The size sent must be the byte count of the attached file, so the two are compared with each
    // other and not with a fixed number.
    EXPECT_EQ(posted->params.get("voice_size"), std::to_string(posted->files[0].content.size()));
    ASSERT_EQ(voiceHost->sent.size(), 1u);
    EXPECT_EQ(voiceHost->sent[0].find("voice_length").asInt64(), 3);
    // The "type 1" comes from the switch to voice, the other two from pressing and letting go.
    // Each is reported once and in this order.
    EXPECT_EQ(voiceHost->events, (std::vector<std::string>{"type 1", "begin", "end"}));
    EXPECT_TRUE(bar->recordButton()->isEnabled());
}

TEST_F(VoiceCommentTest, ALiftedFingerOffTheButtonSendsNothing) {
    place(10);
    bar->resetQuery(base::Dictionary{{"owner_id", base::Value("200000003")}, {"status_id", base::Value("7")}});
    bar->inputTypeChange();
    bar->recordButtonTouchDown();
    ASSERT_TRUE(runUntil([] { return AudioManager::sharedInstance()->recordState() == 3; }));
    // Two seconds are recorded before the finger leaves, so there is something that could be sent;
    // it is the release outside that must hold it back.
    advanceBy(2);
    bar->recordButtonTouchDragExit();
    bar->recordButtonTouchUpOutSide();
    // An upload could start late, so time passes before the calls are counted. Zero right after
    // the release would prove little.
    advanceBy(2);
    settle();
    EXPECT_EQ(callsOf("status/createVoiceComment"), 0u);
    EXPECT_EQ(bar->recordButton()->titleForState(ui::ControlStateNormal), "按住评论");
}

} // namespace
