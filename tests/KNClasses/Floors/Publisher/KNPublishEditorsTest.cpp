// Each publish type's editor against the stand-in: its bar and placeholder, the method it sends and the exact
// parameters, the refusals that keep its text, and the friend-request notice.

#include "tests/KNClasses/Floors/Publisher/PublisherFixture.h"

#include "KNClasses/Floors/Publisher/KNAddFriendsViewController.h"
#include "KNClasses/Floors/Publisher/KNPublishBlogViewController.h"
#include "KNClasses/Floors/Publisher/KNPublishStateViewController.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using publishtest::PublisherTest;

// Lets the tables below nest dictionaries without spelling out the value type each time.
base::Value dict(base::Dictionary entries) {
    return base::Value(std::move(entries));
}

class EditorsTest : public PublisherTest {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        // The greeting of a friend request is built from this name, and the expected texts below
        // contain it. It is set after the base class has prepared the test, and before an editor
        // opens.
        KCMainUser::sharedInstance()->setUserName("王小明");
    }
};

TEST_F(EditorsTest, EachTypeHasItsTitlesAndPlaceholder) {
    struct Case {
        int32_t type;
        base::Value info;
        const char* title;
        const char* right;
        // No value means the back button has no title at all, which is different from an empty
        // one; the first two rows expect that.
        std::optional<std::string> back;
        const char* placeholder;
    };
    // Type 14 appears twice: feedType 2 changes its title from 分享小站 to 分享视频, and publisherPrompt
    // fills a placeholder that is otherwise empty.
    const Case cases[] = {
        {2, dict({{"place_data", dict({{"place_id", base::Value("B1")}})}}), "报到", "发布", std::nullopt,
         "你在这里干什么呢？"},
        {3, {}, "推荐给好友", "评价", std::nullopt, "来过这里？评价一下吧"},
        {7, dict({{"uid", base::Value("200000003")}}), "加好友附言", "发送", "取消", ""},
        {8, {}, "写日志", "发送", "取消", ""},
        {10, {}, "留言", "发送", "取消", ""},
        {11, {}, "想去", "发送", "取消", "觉得这里不错？约上好友一起去吧"},
        {12, {}, "评价", "发送", "取消", "这里有哪些不容错过?"},
        {13, {}, "分享链接", "发送", "取消", "你的分享理由..."},
        {14, {}, "分享小站", "发送", "取消", ""},
        {14, dict({{"feedType", base::Value(int64_t{2})}, {"publisherPrompt", base::Value("说点什么")}}), "分享视频",
         "发送", "取消", "说点什么"},
        // Info {publishertype 13} wins over the type set in code.
        {5, dict({{"publishertype", base::Value("13")}}), "分享链接", "发送", "取消", "你的分享理由..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const auto publisher = open(c.type, c.info);
        EXPECT_EQ(publisher->accessoryBar()->titleLabel()->text(), c.title);
        EXPECT_EQ(publisher->accessoryBar()->rightButton()->titleForState(ui::ControlStateNormal), c.right);
        EXPECT_EQ(publisher->accessoryBar()->backButton()->titleForState(ui::ControlStateNormal), c.back);
        EXPECT_EQ(publisher->currentViewControl()->defaultInfo()->text(), c.placeholder);
        // Nothing is sent here, so the publisher is closed by hand. The test stops if it stays
        // open, since the next case opens its own.
        publisher->removeForDissmissModelView();
        settle();
        ASSERT_TRUE(closed());
    }
}

TEST_F(EditorsTest, EachEditorSendsItsMethodWithItsParameters) {
    using Fields = std::vector<std::pair<std::string, std::string>>;
    // An empty value in fields must be sent as an empty parameter, while a key in absent must not
    // be sent at all: a check-in without text sends status "" but no content.
    struct Case {
        const char* name;
        int32_t type;
        base::Value info;
        std::string text;
        const char* method;
        Fields fields;
        std::vector<std::string> absent;
        // Runs on the open editor before the text is entered; the whisper case uses it to tick the
        // check box.
        std::function<void(KNPublishBigCommentViewController&)> prepare;
    };
    // The info picks the method within a type. A check-in with a place_id goes to place/checkin
    // with its text in status; without one it goes to place/checkinByLatLon with the text in
    // content. A friend request goes by uid if there is one, else by phone number. A
    // recommendation without a place becomes a plain status. For type 14, f_share 1 is an entry
    // and 2 a post, given as text or as a number.
    const Case cases[] = {
        {"check-in at a place",
         2,
         dict({{"place_data", dict({{"place_id", base::Value("B2000")}, {"place_name", base::Value("五道口")}})}}),
         "",
         "place/checkin",
         Fields{{"pid", "B2000"}, {"status", ""}, {"privacy", "2"}, {"poi_name", "五道口"}},
         {"content"}},
        {"check-in at a position",
         2,
         dict({{"place_data", dict({{"place_name", base::Value("清华园")}})}}),
         "到了",
         "place/checkinByLatLon",
         Fields{{"pid", ""}, {"content", "到了"}},
         {"status"}},
        {"place review", 3, dict({{"place_name", base::Value("咖啡馆")}, {"pid", base::Value("P1")}}), "不错",
         "place/addEvaluation", Fields{{"content", "不错"}, {"privacy", "1"}, {"pid", "P1"}}},
        {"friend request with the greeting", 7,
         dict({{"uid", base::Value("200000003")},
               {"phone_number", base::Value("13800000009")},
               {"publishertype", base::Value("7")}}),
         "", "friends/request",
         Fields{{"uid", "200000003"},
                {"phone_number", "13800000009"},
                {"content", "我是王小明,想加你为好友"},
                {"publishertype", "7"}}},
        {"friend request to a phone", 7, dict({{"phone_number", base::Value("13800000009")}}), "你好",
         "contact/quasiFriendRequest",
         Fields{{"phone_number", "13800000009"}, {"content", "我是王小明,想加你为好友你好"}}},
        {"board message as a whisper",
         10,
         dict({{"userId", base::Value("200000002")}, {"friend_name", base::Value("李娜")}}),
         "a\nb",
         "gossip/postGossip",
         Fields{{"content", "a\nb"}, {"isWhisper", "1"}, {"friend_name", "李娜"}, {"userId", "200000002"}},
         {},
         [](KNPublishBigCommentViewController& editor) { editor.bottombar()->setCheckState(true); }},
        {"board message without an owner",
         10,
         {},
         "你好",
         "gossip/postGossip",
         Fields{{"friend_name", "未知用户"}},
         {"isWhisper"}},
        {"want to go", 11,
         dict({{"place_data", dict({{"place_id", base::Value("P9")}, {"place_name", base::Value("故宫")}})}}), "",
         "place/wantTo", Fields{{"pid", "P9"}, {"privacy", "2"}, {"source_type", "iphone"}, {"content", ""}}},
        {"want to go without a place", 11, {}, "想去", "place/wantTo", Fields{{"content", "想去"}}, {"pid", "privacy"}},
        {"recommendation of a place", 12, dict({{"place_data", dict({{"place_id", base::Value("P9")}})}}), "推荐",
         "place/recommend", Fields{{"pid", "P9"}, {"content", "推荐"}}},
        {"recommendation without a place", 12, {}, "推荐", "status/set", Fields{{"status", "推荐"}}},
        {"link kept as given", 13,
         dict({{"url", base::Value("http://www.example.com/a?b=1&a=2")},
               {"extra3", base::Value("8001")},
               {"identifier", base::Value("share")},
               {"extra1", base::Value("10")}}),
         "好文", "share/publishLink",
         Fields{{"url", "http://www.example.com/a?b=1&a=2"}, {"comment", "好文"}, {"identifier", "share"}}},
        {"mini-site entry",
         14,
         dict({{"f_share", base::Value("1")}, {"site_id", base::Value("S1")}, {"ugc_id", base::Value("U1")}}),
         "转",
         "site/entryShare",
         Fields{{"site_id", "S1"}, {"ugc_id", "U1"}, {"comment", "转"}},
         {"owner"}},
        {"mini-site post",
         14,
         dict({{"f_share", base::Value(int64_t{2})}, {"owner", base::Value("O1")}, {"share_id", base::Value("H1")}}),
         "",
         "site/postShare",
         Fields{{"owner", "O1"}, {"share_id", "H1"}, {"comment", ""}},
         {"site_id"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto publisher = open(c.type, c.info);
        const auto editor = publisher->currentViewControl();
        if (c.prepare) {
            c.prepare(*editor);
        }
        // This editor opens with the greeting in it, and setShareLink replaces the whole text, so
        // the greeting is put back in front: with 你好 the content becomes 我是王小明,想加你为好友你好. The other
        // editors take the text as typing.
        if (c.type == KNPublisherViewController::kFriendRequest) {
            editor->setShareLink(editor->contentView()->text() + c.text);
        } else {
            type(c.text);
        }
        send(*publisher);
        waitForCall(c.method);
        // A parameter that was not sent compares unequal even to "", so the empty values are
        // checked as well.
        for (const auto& [key, value] : c.fields) {
            EXPECT_EQ(sent(c.method, key), value) << key;
        }
        for (const std::string& key : c.absent) {
            EXPECT_FALSE(sent(c.method, key).has_value()) << key;
        }
        EXPECT_TRUE(sent(c.method, "session_key").has_value());
        EXPECT_TRUE(closed());
        // Several cases share a method, such as gossip/postGossip; without clearing, a later case
        // could be answered by the call of an earlier one.
        server.log().clear();
    }
}

TEST_F(EditorsTest, SharesAndForwardsNameTheirItem) {
    // Keeps each report whole, so that both the number of reports and their content can be
    // checked.
    struct Delegate final : KNPublishRequestProto {
        void publishRequestData(const base::Dictionary& data) override { reports.push_back(data); }
        std::vector<base::Dictionary> reports;
    };
    // A blog shared with a comment: its privacy asked first, the owner sent as uid, no share id.
    auto publisher = open(KNPublisherViewController::kShare, dict({{"source_type", base::Value("1")},
                                                                   {"id", base::Value("400000001")},
                                                                   {"uid", base::Value("200000002")},
                                                                   {"owner_id", base::Value("200000002")},
                                                                   {"share_id", base::Value("0")}}));
    // Source type 1 makes this the share of a blog and names the title; the right button then says
    // 分享 instead of 发送.
    EXPECT_EQ(publisher->accessoryBar()->titleLabel()->text(), "分享日志");
    EXPECT_EQ(publisher->accessoryBar()->rightButton()->titleForState(ui::ControlStateNormal), "分享");
    // The privacy question goes out on opening, before anything is typed or sent.
    waitForCall("blog/privacy");
    EXPECT_EQ(sent("blog/privacy", "owner_id"), "200000002");
    type("好文");
    send(*publisher);
    waitForCall("share/publish");
    EXPECT_EQ(sent("share/publish", "comment"), "好文");
    EXPECT_EQ(sent("share/publish", "source_type"), "1");
    EXPECT_EQ(sent("share/publish", "uid"), "200000002");
    EXPECT_EQ(sent("share/publish", "id"), "400000001"); // the item's own id, not the share's "0"
    EXPECT_TRUE(closed());

    // A status forwarded with the chain: also commented to its owner; the delegate hears the text before "转自".
    auto delegate = std::make_shared<Delegate>();
    publisher =
        open(KNPublisherViewController::kForward, dict({{"source_type", base::Value("12")},
                                                        {"user_name", base::Value("%E6%9D%8E%E5%A8%9C")},
                                                        {"forward_owner_id", base::Value("200000002")},
                                                        {"id", base::Value("300000021")},
                                                        {"forward_comment", base::Value("转自李娜: 周末去爬山")}}));
    // The delegate belongs to the editor, not the publisher, and has to be there before the send
    // that reports to it.
    publisher->currentViewControl()->setRequestDelegate(delegate);
    EXPECT_EQ(publisher->accessoryBar()->titleLabel()->text(), "分享状态");
    // The box starts ticked for a person's status, which is why send_owner is "1" below although
    // the test never touches it.
    EXPECT_TRUE(publisher->currentViewControl()->bottombar()->getCheckState());
    // The forwarded chain is already in the text, so the cursor goes to the start to put the new
    // words in front of it.
    publisher->currentViewControl()->contentView()->setSelectedRange({0, 0});
    type("同去 ");
    send(*publisher);
    waitForCall("status/forward");
    EXPECT_EQ(sent("status/forward", "status"), "同去 转自李娜: 周末去爬山");
    EXPECT_EQ(sent("status/forward", "send_owner"), "1");
    // Stops the test when nothing was reported, as the next line reads the first report.
    ASSERT_EQ(delegate->reports.size(), 1u);
    // The cut falls right before 转自, and the space typed ahead of it is kept.
    EXPECT_EQ(delegate->reports[0].find("content").asString(), "同去 ");

    // A public page's status: no box to comment to its owner.
    publisher = open(KNPublisherViewController::kForward, dict({{"source_type", base::Value("12")},
                                                                {"user_name", base::Value("kelvor")},
                                                                {"forward_owner_id", base::Value("600100001")}}));
    // The owner 600100001 is a page, unlike 200000002 above, and that alone takes the box away;
    // the source type is the same.
    EXPECT_FALSE(publisher->currentViewControl()->bottombar()->checkBoxViewEnable());
    publisher->removeForDissmissModelView();
    settle();

    // An album share asks the photo privacy as an album.
    publisher = open(
        KNPublisherViewController::kShare,
        dict({{"source_type", base::Value("8")}, {"id", base::Value("500000001")}, {"uid", base::Value("200000002")}}));
    waitForCall("photos/privacy");
    // Source type 8 is told apart from a single photo by this parameter, not by a method of its
    // own.
    EXPECT_EQ(sent("photos/privacy", "is_album"), "1");
}

TEST_F(EditorsTest, ABlogNeedsATitleOfAtMostAHundredAndABody) {
    const auto publisher = open(KNPublisherViewController::kBlog);
    // The title field exists on the blog editor only, so the general editor has to be cast; the
    // check below stops the test if another kind was opened.
    const auto blog = std::dynamic_pointer_cast<KNPublishBlogViewController>(publisher->currentViewControl());
    ASSERT_NE(blog, nullptr);
    // The title has the focus on opening, so the typing below lands there. The bar's limit follows
    // the focused field: 100 for the title, 20000 once the body has it.
    EXPECT_TRUE(blog->blogTitleField()->isFirstResponder());
    EXPECT_EQ(blog->bottombar()->maxCount(), 100);

    type("周末游记");
    // Return in the title moves to the body and is not typed.
    ui::Keyboard::sharedInstance().pressReturn();
    runUntilIdle();
    EXPECT_EQ(blog->blogTitleField()->text(), "周末游记");
    EXPECT_TRUE(blog->contentView()->isFirstResponder());
    EXPECT_EQ(blog->bottombar()->maxCount(), 20000);

    // The title is filled but the body is still empty, so the send is refused and the editor stays
    // open.
    send(*publisher);
    EXPECT_EQ(headsUps().back(), "系统服务繁忙，请稍后再试"); // 40054 has no text in this fixture
    EXPECT_FALSE(closed());

    // One character over the limit. The focus is still in the body, so the typing that follows
    // fills the body and leaves the title as the only reason to refuse.
    blog->blogTitleField()->setText(std::string(101, 'T'));
    type("山里的秋天");
    send(*publisher);
    EXPECT_FALSE(closed());
    // Covers both refused sends: neither reached the server.
    EXPECT_EQ(server.log().received(), 0u);

    // Exactly at the limit, which is still allowed.
    blog->blogTitleField()->setText(std::string(100, 'T'));
    send(*publisher);
    waitForCall("blog/add");
    EXPECT_EQ(sent("blog/add", "title"), std::string(100, 'T'));
    EXPECT_EQ(sent("blog/add", "content"), "山里的秋天");
    EXPECT_TRUE(closed());
}

TEST_F(EditorsTest, RefusedSendsKeepTheText) {
    struct Case {
        const char* name;
        int32_t type;
        base::Value info;
        std::string text;
        // A case expects either a passing notice or an alert with buttons, and leaves the other
        // without a value.
        std::optional<std::string> headsUp;
        std::optional<std::string> alert;
    };
    // The long note types 40 characters, which is under 45, but the greeting already in the editor
    // has 12, so the whole is 52. The whole text counts, not just what the member added. Line
    // feeds alone are treated like no text.
    const Case cases[] = {
        // A mini-site share of an unknown kind used to close with nothing sent.
        {"unknown mini-site kind", 14, dict({{"f_share", base::Value("3")}}), "转发一下", "请输入内容", std::nullopt},
        {"board message of line feeds", 10, {}, "\n\n\n", "请输入内容", std::nullopt},
        {"note over 45", 7, dict({{"uid", base::Value("200000003")}}), std::string(40, 'x'), std::nullopt,
         "附言超过45字将无法成功发送!"},
        {"review without text", 3, {}, "", "请输入内容", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto publisher = open(c.type, c.info);
        const auto editor = publisher->currentViewControl();
        type(c.text);
        // Read after typing instead of using the case's text, because an editor may open with text
        // of its own.
        const std::string kept = editor->contentView()->text();
        // Drops what opening and typing may have shown, so the notices compared below come from
        // this send.
        shown->clear();
        send(*publisher);
        if (c.headsUp) {
            EXPECT_EQ(headsUps(), std::vector<std::string>{*c.headsUp});
        }
        if (c.alert) {
            ASSERT_FALSE(alertTitles().empty());
            EXPECT_EQ(alertTitles().back(), *c.alert);
            // The alert has to be answered before the publisher can be closed for the next case.
            pressAlertButton(1);
        }
        EXPECT_FALSE(closed());
        EXPECT_EQ(editor->contentView()->text(), kept);
        publisher->removeForDissmissModelView();
        settle();
    }
    // Checked once after the loop, so it covers the opening, the refused send and the closing of
    // every case.
    EXPECT_EQ(server.log().received(), 0u);
}

TEST_F(EditorsTest, AFriendRequestIsAnnouncedAndBackAlwaysAsks) {
    std::vector<base::Value> announced;
    const auto token = base::NotificationCenter::defaultCenter().addObserver(
        kSendFriendRequestNotification,
        [&](const base::Notification& notice) { announced.push_back(notice.userInfo()); });
    const auto publisher = open(KNPublisherViewController::kFriendRequest, dict({{"uid", base::Value("200000003")}}));
    // Back asks even though the member has typed nothing; the editor holds just its greeting.
    tap(*publisher->accessoryBar()->backButton());
    settle();
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"是否取消加好友!"});
    // This button declines the cancelling, so the editor stays and can still send.
    pressAlertButton(1);
    EXPECT_FALSE(closed());

    send(*publisher);
    waitForCall("friends/request");
    // One notice in all: it belongs to the sent request, and the declined cancelling added none.
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].find("uid").asString(), "200000003");
}

} // namespace
