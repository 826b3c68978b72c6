// Proposed people: the record read from a reply (shared friends, heads, gender, photos and captions) with its
// row heights per layout kind, and the row's button: add, sent, invite, and the visitor row's photos.

#include "KNClasses/Floors/FriendsShared/KNFriendForFindCell.h"
#include "KNClasses/Floors/FriendsShared/KNRecommendFriendsItem.h"

#include "tests/KCCommon/ApiFixture.h"

#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Snapshot.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

// Text that does not parse becomes an empty value, so a slip in a test's JSON shows up as a record
// of defaults and not as a parse error.
std::shared_ptr<KNRecommendFriendsItem> person(std::string_view json) {
    return KNRecommendFriendsItem::initWithDictionary(base::Json::read(json).value_or(base::Value()));
}

TEST(RecommendFriendsItemTest, FieldsReadAsTheyCome) {
    // The two addresses are optional so that a missing one can be told from an empty one.
    struct Case {
        const char* json;
        int32_t shared;
        std::string gender;
        std::optional<std::string> head;
        std::optional<std::string> flex;
    };
    // A negative count becomes 0 and a count given as text is read as a number. A missing or empty
    // gender becomes 未知. The head under "user_urls" wins over the top one, and an empty link
    // counts as none.
    const Case cases[] = {
        {R"({"shared_friends_count":-3})", 0, "未知", std::nullopt, std::nullopt},
        {R"({"shared_friends_count":"7","gender":"女"})", 7, "女", std::nullopt, std::nullopt},
        {R"({"gender":"","head_url":"top","user_urls":{"flex_url":""}})", 0, "未知", "top", std::nullopt},
        {R"({"head_url":"top","user_urls":{"head_url":"inner","flex_url":"flex"}})", 0, "未知", "inner", "flex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto item = person(c.json);
        EXPECT_EQ(item->sharedFriendsCount, c.shared);
        EXPECT_EQ(item->gender, c.gender);
        EXPECT_EQ(item->headURL, c.head);
        EXPECT_EQ(item->flexurl, c.flex);
    }
    // A record from an address book has a number but no user id, and the id must then be absent,
    // not 0.
    const auto contact = person(R"({"user_name":"李雷","phone_number":"+8613800138000"})");
    EXPECT_FALSE(contact->userId.has_value());
    EXPECT_EQ(contact->phoneNumber, "+8613800138000");
    // 4294967397 is 2^32 + 101, so an id cut to 32 bits would come out as 101.
    EXPECT_EQ(person(R"({"user_id":4294967397})")->userId, int64_t{4294967397}) << "ids whole";
}

TEST(RecommendFriendsItemTest, CaptionsAndRowHeightsFollowTheLayoutKind) {
    // A status without photos gives no photo caption; its text counts towards the row height
    // instead.
    const auto plain = person(R"({"status":{"content":"你好","comment_count":2}})");
    EXPECT_EQ(plain->captionForRmdFriendPhotos(), std::nullopt);
    // The field named height holds the layout kind, not a measure; the measure comes from
    // heightForCell.
    EXPECT_EQ(plain->height, KNRecommendFriendsItem::kNoPhotos);
    // The height of one line depends on the font, so it is measured here and used as the unit for
    // the heights below.
    const double oneLine = plain->heightForRmdFriendStatus();
    EXPECT_GT(oneLine, 0);
    EXPECT_EQ(plain->heightForCell(), 51 + oneLine);
    EXPECT_EQ(person(R"({"status":{}})")->heightForCell(), 51) << "a status without content";

    std::string ten;
    for (int i = 0; i < 10; ++i) {
        ten += "这是一行很长很长很长很长很长很长很长很长很长的状态文字。";
    }
    // Ten long sentences would need far more than three lines, so the result shows the limit and
    // not the text's own length.
    const auto talkative = person(R"({"status":{"content":")" + ten + R"("}})");
    EXPECT_EQ(talkative->heightForRmdFriendStatus(), 3 * oneLine) << "three lines at most";

    // The first caption is empty and is passed over: the first one with text is shown, and it adds
    // one line to the fixed 180.
    const auto captioned = person(R"({"photo_list":[{"caption":""},{"caption":"海边"}]})");
    // The kind is worked out before the height reads it, the first time too.
    EXPECT_EQ(captioned->heightForCell(), 180 + oneLine);
    EXPECT_EQ(captioned->height, KNRecommendFriendsItem::kCaptionedPhotos);
    EXPECT_EQ(captioned->captionForRmdFriendPhotos(), "海边");

    // Photos whose captions are all empty make a different kind, with a fixed height of 186 and no
    // text line.
    const auto uncaptioned = person(R"({"photo_list":[{"caption":""},{"caption":""}]})");
    EXPECT_EQ(uncaptioned->heightForCell(), 186);
    EXPECT_EQ(uncaptioned->height, KNRecommendFriendsItem::kPlainPhotos);
}

// Keeps the records handed over for a text message, so a test can count the invitations.
class SmsDelegate final : public KNFriendForFindCellDelegate {
public:
    void showSMSPicker(const std::shared_ptr<KNRecommendFriendsItem>& item) override { invited.push_back(item); }
    std::vector<std::shared_ptr<KNRecommendFriendsItem>> invited;
};

class FriendForFindCellTest : public apitest::ApiFixture {};

TEST_F(FriendForFindCellTest, TheButtonAddsInvitesAndShowsWhatWasSent) {
    struct Case {
        const char* json;
        std::string title;
        bool enabled;
    };
    // An id makes the button add a friend. An id of 0 counts as no id, so the second row falls
    // back to its phone number and invites, just like the third, which has no id at all.
    const Case cases[] = {
        {R"({"user_id":200000300,"user_name":"王芳"})", "加为好友", true},
        {R"({"user_id":0,"phone_number":"13800138000"})", "邀请", true},
        {R"({"phone_number":"+8613800138000"})", "邀请", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto cell = KNFriendForFindCell::create("find");
        cell->resetWithFriendItem(person(c.json));
        EXPECT_EQ(cell->addBtn()->titleForState(ui::ControlStateNormal), c.title);
        EXPECT_EQ(cell->addBtn()->isEnabled(), c.enabled);
    }
    auto sent = KNFriendForFindCell::create("find");
    auto asked = person(R"({"user_id":200000300})");
    // The flag is set before the record reaches the cell, as when a row scrolls back into view:
    // the button must show the sent state from the record alone.
    asked->isAdded = true;
    sent->resetWithFriendItem(asked);
    EXPECT_EQ(sent->addBtn()->titleForState(ui::ControlStateNormal), "已发送");
    EXPECT_FALSE(sent->addBtn()->isEnabled());

    // A member: another member's request changes nothing, this one's marks the row sent once queued.
    auto member = KNFriendForFindCell::create("find");
    member->resetWithFriendItem(person(R"({"user_id":4294967397,"user_name":"赵敏","type":"mobile"})"));
    // The notification names 200000300 while this row stands for 4294967397, so the row must
    // compare ids before it changes its button.
    base::NotificationCenter::defaultCenter().post(kKNNSendFriendRequestNotification,
                                                   base::Value(base::Dictionary{{"uid", base::Value("200000300")}}));
    EXPECT_EQ(member->addBtn()->titleForState(ui::ControlStateNormal), "加为好友");
    member->addBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Checked before the loop has run for the request, so the title changes on queueing and does
    // not wait for the reply.
    EXPECT_EQ(member->addBtn()->titleForState(ui::ControlStateNormal), "已发送");
    EXPECT_FALSE(member->addBtn()->isEnabled());
    // Once marked sent, the row has nothing more to wait for and stops listening for the
    // notification.
    EXPECT_FALSE(member->isListening());
    ASSERT_TRUE(runUntil([&] { return server.lastRequest("friends/request").has_value(); }));
    // The id must reach the server whole as well; the source field ends in the same word as the
    // record's type, "mobile".
    EXPECT_EQ(server.lastRequest("friends/request")->params.value("uid"), "4294967397");
    EXPECT_EQ(server.lastRequest("friends/request")->params.value("addfriendfrom"),
              "3G_iphone_ADDRESSBOOK_addFriend_mobile");

    // A "+86" contact is invited directly and handed to the delegate for the text message.
    auto delegate = std::make_shared<SmsDelegate>();
    auto contact = KNFriendForFindCell::create("find");
    contact->setDelegate(delegate);
    // The record is kept in a variable because the reply is seen on it: isAdded changes there,
    // while the button stays as it was.
    const auto record = person(R"({"user_name":"李雷","phone_number":"+8613800138000"})");
    contact->resetWithFriendItem(record);
    contact->addBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The delegate has the record as soon as the tap returns, before the server has answered.
    ASSERT_EQ(delegate->invited.size(), 1u);
    ASSERT_TRUE(runUntil([&] { return record->isAdded; })) << "marked once the server answered 1";
    EXPECT_EQ(server.lastRequest("contact/quasiFriendRequest")->params.value("phone_number"), "+8613800138000");
    EXPECT_EQ(contact->addBtn()->titleForState(ui::ControlStateNormal), "邀请") << "a contact's title stays";
    EXPECT_TRUE(contact->addBtn()->isEnabled());

    auto nobody = KNFriendForFindCell::create("find");
    // The delegate is shared with the contact above and already holds one record, so the count
    // must stay at 1.
    nobody->setDelegate(delegate);
    nobody->resetWithFriendItem(person(R"({"user_name":"无号码"})"));
    nobody->addBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(delegate->invited.size(), 1u) << "no number, nobody to invite";
}

TEST_F(FriendForFindCellTest, TheVisitorRowShowsOneFrameForItsPhotos) {
    // One cell is filled three times here, with two photos, one photo and none, so each filling
    // must also take away what the last one put up.
    auto cell = KNRmdFriendsForUnRegCell::create("unreg");
    const auto two = person(R"({"user_id":200000300,"user_name":"王芳","photo_list":[
        {"caption":"","img_large":"a"},{"caption":"海边的日落","img_large":"b"}]})");
    cell->resetWithFriendItem(two);
    EXPECT_NE(cell->imgs()->superview(), nullptr);
    EXPECT_EQ(cell->img()->superview(), nullptr);
    // The status label takes the second photo's caption, as the first is empty.
    EXPECT_EQ(cell->statusLabel()->text(), "海边的日落");
    // The photos stand below the text, so their top moves with its height: 49 plus the measured
    // caption.
    EXPECT_EQ(cell->imgs()->frame().y(), two->heightForRmdFriendStatus() + 49);
    cell->setFrame({0, 0, 320, two->heightForCell()});
    cell->layoutIfNeeded();
    ui::Snapshot::writePng(ui::Snapshot::view(*cell), std::filesystem::current_path() / "recommend_unreg_row.png");

    // A single photo uses img in place of imgs. With no caption, the label must also lose the text
    // of the last filling.
    cell->resetWithFriendItem(person(R"({"user_id":200000301,"photo_list":[{"caption":"","img_main":"m"}]})"));
    EXPECT_EQ(cell->imgs()->superview(), nullptr) << "one frame only";
    EXPECT_NE(cell->img()->superview(), nullptr);
    EXPECT_EQ(cell->img()->frame(), gfx::Rect(46, 55, 120, 120));
    EXPECT_EQ(cell->statusLabel()->text(), "");

    // Without photos both frames go, and the label shows the status content again.
    cell->resetWithFriendItem(person(R"({"user_id":200000302,"status":{"content":"今天天气不错"}})"));
    EXPECT_EQ(cell->imgs()->superview(), nullptr);
    EXPECT_EQ(cell->img()->superview(), nullptr);
    EXPECT_EQ(cell->statusLabel()->text(), "今天天气不错");
    // The count is taken just before the tap and compared after settling, so that a request queued
    // by the tap would be seen.
    const size_t before = server.requests().size();
    cell->addBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    settle();
    EXPECT_EQ(server.requests().size(), before) << "a visitor's tap does only what the screen attaches";
}

} // namespace
