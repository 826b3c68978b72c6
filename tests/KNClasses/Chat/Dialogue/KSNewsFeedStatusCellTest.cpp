// Shared feed items in the conversation: the card's size by feed type, what each kind shows, where a tap
// leads (blog, album, photo, comment page), one request per tap on a reused cell, and the send state.

#include "KNClasses/Chat/Dialogue/KSNewsFeedStatusCell.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"

#include <gtest/gtest.h>

namespace {

// Puts cards for shared feed items into the fixture's window, taps them with injected input and
// reads back frames, label texts and the requests that reach the delegate. The recorder adds one
// word per request but keeps the arguments of the latest alone, so a test has to read them before
// its next tap. Messages come from one builder with fixed ids and vary in feed type, text,
// direction and send state. A cell is made with the recorder as its delegate, then filled, which
// sizes, binds and lays it out; filling the same cell again stands for reuse in a table.
struct KSNewsFeedStatusCellRecorder : KSBaseCellDelegate {
    std::vector<std::string> heard;
    base::Value last;
    void messageCellRequestToBlogController(int64_t uid, int64_t blogId, const std::string& name, int type) override {
        heard.push_back("blog");
        last = base::Value(base::Dictionary{{"uid", base::Value(uid)},
                                            {"blog", base::Value(blogId)},
                                            {"name", base::Value(name)},
                                            {"type", base::Value(static_cast<int64_t>(type))}});
    }
    void messageCellRequestToAlbumViewController(const base::Value& uid, const base::Value& aid, const base::Value&,
                                                 const base::Value&, const base::Value& like) override {
        heard.push_back("album");
        last = base::Value(base::Dictionary{{"uid", uid}, {"aid", aid}, {"like", like}});
    }
    void messageCellRequestToPhotoViewController(const base::Value& uid, const base::Value& pid, const base::Value&,
                                                 const base::Value&, const base::Value& like,
                                                 const gfx::ImagePtr&) override {
        heard.push_back("photo");
        last = base::Value(base::Dictionary{{"uid", uid}, {"pid", pid}, {"like", like}});
    }
    void messageCellRequestToCommentListController(const base::Value& dictionary) override {
        heard.push_back("comments");
        last = dictionary;
    }
};

// The source id, feed id, user id and photo id all differ, so a request that carries the wrong one
// fails its check. The default state 3 is neither the sending state 1 nor the failed state 2 that
// the send state test passes in.
KSChatMessagePtr sharedFeedMessage(int32_t type, std::optional<std::string> content, bool outgoing = false,
                                   uint32_t state = 3) {
    auto element = std::make_shared<KSNewsFeedStatusElement>();
    element->fromNewsFeedType = type;
    element->fromNewsFeedUserName = "李娜";
    element->fromNewsFeedUserId = 200000002;
    element->fromNewsFeedSourceId = 5000001;
    element->fromNewsFeedId = 9000001;
    element->fromNewsFeedCellType = 2;
    element->statusContent = std::move(content);
    element->statusTitle = "西湖边的早晨";
    // Comes back as "gid" in the like dictionary of the album request.
    element->goodId = "blog_5000001";
    element->likeCount = 7;
    element->isLike = 1;
    // Too large for 32 bits, so an id narrowed on its way to the photo request would no longer
    // match.
    element->photoId = 7000000000101;
    auto message = std::make_shared<KSChatNewsFeedMessage>();
    message->setIsSend(outgoing);
    message->addContentElement(element);
    message->setMessageState(state);
    return message;
}

class KSNewsFeedStatusCellTest : public testsupport::ScreensTest {
protected:
    std::shared_ptr<KSNewsFeedStatusSendCell> make() {
        auto cell = KSTableViewCell::make<KSNewsFeedStatusSendCell>(ui::TableViewCellStyle::Default,
                                                                    std::string(KSNewsFeedStatusSendCell::kClassName));
        cell->setDelegate(recorder);
        return cell;
    }
    // Leaves top alone, so a cell filled again stays where it was and gets the height of its new
    // message.
    void fill(const std::shared_ptr<KSNewsFeedStatusSendCell>& cell, const KSChatMessagePtr& message) {
        cell->setFrame({{0, top}, {320, KSNewsFeedStatusSendCell::rowHeight(*message, false)}});
        cell->setObject(std::make_shared<KSChatMessageRow>(message));
        // A reused cell is already in the window; adding it once keeps the later fills a plain
        // change of content.
        if (!cell->superview()) {
            window->addSubview(cell);
        }
        cell->layoutIfNeeded();
    }
    // Each card starts where the one before it ended, so cards shown in one test don't cover each
    // other in the written picture.
    std::shared_ptr<KSNewsFeedStatusSendCell> show(const KSChatMessagePtr& message) {
        auto cell = make();
        fill(cell, message);
        top += cell->frame().size.height;
        return cell;
    }
    // The card's bounds are converted to window coordinates because the tap is injected into the
    // window, not into the cell. The point is the middle of the width and 4 points above the
    // bottom edge: a 220 by 132 card is hit at (110, 128) from its own corner.
    void tapCard(const KSNewsFeedStatusSendCell& cell) {
        const gfx::Rect card = cell.internalContentView()->convertRectTo(cell.internalContentView()->bounds(), nullptr);
        input().tap({card.origin.x + card.size.width / 2, card.origin.y + card.size.height - 4});
    }
    // A missing label and a label without text both read as "", so a comparison with the expected
    // words fails cleanly instead of dereferencing null.
    static std::string text(const std::shared_ptr<ui::StyledLabel>& label) {
        return label && label->styledText() ? label->styledText()->plainText() : "";
    }
    std::shared_ptr<KSNewsFeedStatusCellRecorder> recorder = std::make_shared<KSNewsFeedStatusCellRecorder>();
    double top = 0;
};

TEST_F(KSNewsFeedStatusCellTest, CardSizeByFeedType) {
    // The height depends on the font, so it is measured here and the expected sizes are built on
    // it. It must exceed 1, or the case with text could not be told from the empty one, whose 53
    // is 52 plus 1.
    const double oneLine = KSNewsFeedStatusSendCell::textHeight(std::string("周末去西湖"));
    ASSERT_GT(oneLine, 1);
    struct Case {
        int32_t type;
        std::optional<std::string> content;
        gfx::Size size;
    };
    // Types 709 and 2036 have a fixed size with or without text. Type 2032 adds 75 to the text
    // height where 503 adds 52; the extra 23 equals the step from the title at 42 to the
    // description at 65. Type 42 gets the same 220 by 132 as the link types 2005 and 2006.
    for (const Case& c : {Case{709, "12张", {207, 192}}, Case{2036, std::nullopt, {207, 192}},
                          Case{2032, "周末去西湖", {220, oneLine + 75}}, Case{503, "周末去西湖", {220, oneLine + 52}},
                          Case{503, "", {220, 53}}, Case{2005, "一个链接", {220, 132}},
                          Case{2006, std::nullopt, {220, 132}}, Case{42, "别的", {220, 132}}}) {
        EXPECT_EQ(KSNewsFeedStatusSendCell::internalContentSizeForMessage(*sharedFeedMessage(c.type, c.content)),
                  c.size)
            << c.type;
    }
}

TEST_F(KSNewsFeedStatusCellTest, EachKindShowsItsParts) {
    const auto album = show(sharedFeedMessage(709, "12张"));
    EXPECT_EQ(text(album->nameLabel()), "李娜的相册");
    // The picture fills the 207 by 192 card below y 42 with margins of 10: 207 - 20 = 187 and 192
    // - 42 - 10 = 140.
    EXPECT_EQ(album->newsFeedImageView()->frame(), (gfx::Rect{{10, 42}, {187, 140}}));
    ASSERT_TRUE(album->imageIconLabel());
    // The label sits inside the picture, so its origin (10, 110) below counts from the picture's
    // corner, 30 points above the picture's bottom edge.
    EXPECT_EQ(album->imageIconLabel()->superview().get(), album->newsFeedImageView().get());
    EXPECT_EQ(album->imageIconLabel()->text(), "12张");
    EXPECT_EQ(album->imageIconLabel()->frame().origin, (gfx::Point{10, 110}));
    // The album's text went to the label on the picture, so no description is made for it.
    EXPECT_FALSE(album->descriptionLabel());
    // Inset by 5 on both sides of the 207 point card, which leaves 197.
    EXPECT_EQ(album->cutLineView()->frame(), (gfx::Rect{{5, 32}, {197, 1}}));

    const auto blog = show(sharedFeedMessage(2032, "周末去西湖"));
    EXPECT_EQ(text(blog->nameLabel()), "李娜分享的日志");
    EXPECT_EQ(text(blog->titleLabel()), "西湖边的早晨");
    EXPECT_EQ(blog->titleLabel()->frame(), (gfx::Rect{{10, 42}, {200, 16}}));
    EXPECT_EQ(text(blog->descriptionLabel()), "周末去西湖");
    // The title ends at 42 + 16 = 58, and the description follows 7 points lower.
    EXPECT_DOUBLE_EQ(blog->descriptionLabel()->frame().origin.y, 65);
    EXPECT_FALSE(blog->newsFeedImageView());

    // A link without text: the picture in its frame and nothing beside it.
    const auto link = show(sharedFeedMessage(2005, std::nullopt, true));
    EXPECT_EQ(link->newsFeedImageView()->frame(), (gfx::Rect{{10, 42}, {80, 80}}));
    // The frame image reaches 2 points past the picture on each side: 10 - 2 = 8, 42 - 2 = 40, and
    // 80 + 4 = 84.
    EXPECT_EQ(link->iconImageView()->frame(), (gfx::Rect{{8, 40}, {84, 84}}));
    EXPECT_TRUE(link->iconImageView()->image());
    EXPECT_FALSE(link->descriptionLabel());

    const auto video = show(sharedFeedMessage(110, "旅行视频", true));
    // For type 110 the icon is 60 points wide and centred in the 80 point square a link's picture
    // takes: 10 + 10 = 20 and 42 + 10 = 52.
    EXPECT_EQ(video->iconImageView()->frame(), (gfx::Rect{{20, 52}, {60, 60}}));
    // Starts 12 points after that square, at 10 + 80 + 12 = 102, and runs to the right margin: 220
    // - 102 - 10 = 108.
    EXPECT_EQ(video->descriptionLabel()->frame(), (gfx::Rect{{102, 42}, {108, 75}}));
    writePicture(*window, "chat_shared_feed_cards");
}

TEST_F(KSNewsFeedStatusCellTest, TapOpensTheSharedItem) {
    // One card on screen, given each item in turn.
    const auto cell = make();
    fill(cell, sharedFeedMessage(601, "正文"));
    tapCard(*cell);
    // Compares the whole list, so a second request from the same tap would fail too.
    ASSERT_EQ(recorder->heard, std::vector<std::string>{"blog"});
    EXPECT_EQ(recorder->last["blog"].asInt64(), 5000001);
    EXPECT_EQ(recorder->last["type"].asInt64(), 601);

    fill(cell, sharedFeedMessage(709, "12张"));
    tapCard(*cell);
    EXPECT_EQ(recorder->heard.back(), "album");
    // The album id is the item's source id, the same field that gives the blog its id above.
    EXPECT_EQ(recorder->last["aid"].asInt64(), 5000001);
    EXPECT_EQ(recorder->last["like"]["gid"].asString(), "blog_5000001");
    EXPECT_EQ(recorder->last["like"]["is_like"].asInt64(), 1);
    EXPECT_EQ(recorder->last["like"]["like_count"].asInt64(), 7);

    fill(cell, sharedFeedMessage(701, std::nullopt));
    tapCard(*cell);
    EXPECT_EQ(recorder->heard.back(), "photo");
    // A photo is opened by its photo id, not by the source id used for blogs and albums.
    EXPECT_EQ(recorder->last["pid"].asInt64(), 7000000000101);

    // A shared blog opens its comment page, not the blog.
    fill(cell, sharedFeedMessage(2032, "正文"));
    tapCard(*cell);
    EXPECT_EQ(recorder->heard.back(), "comments");
    EXPECT_EQ(recorder->last["from_talk"].asString(), "from_talk");
    // The type travels as a string here, while the ids beside it are integers.
    EXPECT_EQ(recorder->last["talk_feed_info"]["type"].asString(), "2032");
    EXPECT_EQ(recorder->last["talk_feed_info"]["fid"].asInt64(), 9000001);
    EXPECT_EQ(recorder->last["feed"]["source_id"].asInt64(), 5000001);
    // The checks above look at the latest request alone; the total shows that four taps made
    // exactly four.
    EXPECT_EQ(recorder->heard.size(), 4u);
}

// Filling a cell must not add another tap handler each time. After three fills a single tap has to
// give one "blog", for the item bound last; handlers left from earlier fills would lengthen the
// list.
TEST_F(KSNewsFeedStatusCellTest, AReusedCardAsksOncePerTap) {
    const auto cell = make();
    fill(cell, sharedFeedMessage(503, "第一条"));
    fill(cell, sharedFeedMessage(503, "第二条"));
    fill(cell, sharedFeedMessage(601, "第三条"));
    EXPECT_EQ(text(cell->descriptionLabel()), "第三条");
    tapCard(*cell);
    EXPECT_EQ(recorder->heard, std::vector<std::string>{"blog"});
}

TEST_F(KSNewsFeedStatusCellTest, SendStateOfOutgoingItemsOnly) {
    // State 2 on an outgoing message is the failed send, which brings up the resend button.
    const auto failed = show(sharedFeedMessage(503, "状态", true, 2));
    ASSERT_TRUE(failed->resendButton());
    EXPECT_FALSE(failed->resendButton()->isHidden());
    const gfx::Rect bubble = failed->bubbleImageView()->frame();
    // The button stands to the left of the bubble with a gap of 10 and shares its top edge.
    EXPECT_DOUBLE_EQ(failed->resendButton()->frame().maxX(), bubble.origin.x - 10);
    EXPECT_DOUBLE_EQ(failed->resendButton()->frame().origin.y, bubble.origin.y);

    const auto sending = show(sharedFeedMessage(503, "状态", true, 1));
    EXPECT_TRUE(sending->activityView()->isAnimating());
    // The button exists while sending but stays hidden, so the spinner is the one sign shown.
    EXPECT_TRUE(sending->resendButton()->isHidden());

    // The same state 1 as the card above, but incoming: no resend button is created, and the
    // spinner exists without turning.
    const auto received = show(sharedFeedMessage(503, "状态", false, 1));
    EXPECT_FALSE(received->resendButton());
    EXPECT_FALSE(received->activityView()->isAnimating());
}

} // namespace
