// The publisher and its status editor against the stand-in: the bar and placeholder of each publish type, what
// one send button publishes for each content (status, link, check-in, photo), the refusals that keep the
// editor open, the request delegate's report, and leaving with and without content.

#include "tests/KNClasses/Floors/Publisher/PublisherFixture.h"
#include "tests/support/ClientReset.h"

#include "KNClasses/Floors/Publisher/KNPublishStateViewController.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Publishing/KNSendQueueNotifyWindow.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionView.h"
#include "core/Pinyin.h"

#include "platform/base/Json.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Label.h"
#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

namespace {

using publishtest::PublisherTest;

// The fixture's server key-values for the publishing codes.
constexpr const char* kNothingText = "请输入内容";
constexpr const char* kTooLongText = "字数超过限制";
// Asked by the back button when the editor holds content; button 1 stays and button 2 leaves, as
// LeavingWithContentAsksFirst shows.
constexpr const char* kLeaveText = "内容尚未发送，确定离开吗？";

// Copies each report in order of arrival, so a test can check both how many came and what the
// first one held after the publisher has closed.
struct RecordingDelegate final : KNPublishRequestProto {
    void publishRequestData(const base::Dictionary& data) override { reports.push_back(data); }
    std::vector<base::Dictionary> reports;
};

// Opens one publisher per row and leaves it again before the next, so a type that gave no editor
// or no way out would fail at its own row, which the trace names.
TEST_F(PublisherTest, EachTypeGetsItsBarPlaceholderAndEditor) {
    struct Case {
        const char* name;
        int32_t type;
        // An empty value means no info at all; the rows that fill it show which keys override the
        // type's own title and prompt.
        base::Value info;
        const char* title;
        // No value means the right button has no title for the normal state, which is not the same
        // as an empty title.
        std::optional<std::string> rightTitle;
        const char* placeholder;
    };
    const Case cases[] = {
        {"status", 0, {}, "发布状态", "发布", "你正在干嘛？"},
        {"photo", 1, {}, "上传照片", "上传", "添加描述"},
        // Types without an editor of their own (4 and 9 had none at all) still get one and a way out.
        {"type 4", 4, {}, "发布状态", std::nullopt, ""},
        {"type 9", 9, {}, "发布状态", std::nullopt, ""},
        {"out of range", 42, {}, "发布状态", std::nullopt, ""},
        {"a zero info type changes nothing", 9, base::Value(base::Dictionary{{"publishertype", base::Value("0")}}),
         "发布状态", std::nullopt, ""},
        {"own title and prompt", 0,
         base::Value(base::Dictionary{{"publisherTitle", base::Value("说点什么")},
                                      {"publisherPrompt", base::Value("分享新鲜事")}}),
         "说点什么", "发布", "分享新鲜事"},
        {"empty prompt keeps the default", 1, base::Value(base::Dictionary{{"publisherPrompt", base::Value("")}}),
         "上传照片", "上传", "添加描述"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto publisher = open(c.type, c.info);
        // Checked for unknown types too: even 42 must end in the status editor, and the lines
        // below would dereference a null editor otherwise.
        ASSERT_NE(std::dynamic_pointer_cast<KNPublishStateViewController>(publisher->currentViewControl()), nullptr);
        EXPECT_EQ(publisher->accessoryBar()->titleLabel()->text(), c.title);
        EXPECT_EQ(publisher->accessoryBar()->rightButton()->titleForState(ui::ControlStateNormal), c.rightTitle);
        EXPECT_EQ(publisher->currentViewControl()->defaultInfo()->text(), c.placeholder);
        EXPECT_FALSE(publisher->accessoryBar()->backButton()->isHidden());
        // Nothing was typed, so the back button closes at once; with content it would put up a
        // question and closed() would be false.
        tap(*publisher->accessoryBar()->backButton());
        settle();
        EXPECT_TRUE(closed());
    }
}

// Follows one status from the keyboard to the server and back to the delegate: the counter sees
// the raw text, while the call and the report both carry the trimmed one.
TEST_F(PublisherTest, AStatusIsSentThroughTheQueueAndTheRequestDelegateHears) {
    const auto publisher = open(KNPublisherViewController::kStatus);
    auto delegate = std::make_shared<RecordingDelegate>();
    publisher->currentViewControl()->setRequestDelegate(delegate);
    // The app delegate's flag follows the publisher: set while it is open, cleared once it has
    // closed after the send.
    EXPECT_TRUE(KSAppDelegate::sharedInstance()->isPublishShow());
    type("  今天天气不错\n");
    // The counter does not trim: two spaces, six characters and the line break make 9.
    EXPECT_EQ(publisher->currentViewControl()->bottombar()->statisticsLable()->text(), "9/240");

    send(*publisher);
    waitForCall("status/set");
    EXPECT_EQ(sent("status/set", "status"), "今天天气不错");
    // Without a place the field is left out of a status altogether; a photo upload sends a single
    // space instead.
    EXPECT_FALSE(sent("status/set", "place_data").has_value());
    EXPECT_TRUE(closed());
    EXPECT_FALSE(KSAppDelegate::sharedInstance()->isPublishShow());

    // Exactly one report for one send; front() below relies on it.
    ASSERT_EQ(delegate->reports.size(), 1u);
    const base::Dictionary& report = delegate->reports.front();
    // The report numbers a status 1, although the table of types above opens the status publisher
    // with 0, so the two numberings must not be mixed.
    EXPECT_EQ(report.find("publisher_type").asInt64(), 1);
    EXPECT_EQ(report.find("source_type").asInt64(), 0);
    EXPECT_EQ(report.find("content").asString(), "今天天气不错");
    // The id in the report must be the one the server received. A report without an id turns into
    // an empty string, which does not equal a missing parameter, so both lacking it still fails.
    EXPECT_EQ(std::string(report.find("call_id").asString().value_or("")), sent("status/set", "call_id"));
}

// Drives the real strip through a whole send: the held answer keeps it in the sending state long
// enough to look at, and the release takes it to published and then hidden.
TEST_F(PublisherTest, TheStripFliesThePlaneWhileAStatusGoesOutThenSaysItWasPublished) {
    const auto previous = KCSendQueueNotifyWindow::current();
    const auto strip = KNSendQueueNotifyWindow::create(gfx::Rect(0, 0, gfx::Screen::size().width, 20));
    KCSendQueueNotifyWindow::install(strip);
    // A destructor does the restoring because a failing ASSERT returns from the test early;
    // otherwise this strip would stay installed for the tests that follow.
    struct Restore {
        std::shared_ptr<KCSendQueueNotifyWindow> window;
        ~Restore() { KCSendQueueNotifyWindow::install(window); }
    } restore{previous};
    auto& view = *strip->textStatusView();

    // The fault has to be set before the send, or the status could be answered before the sending
    // state is seen.
    server.failNext("status/set", server::Fault::Stall);
    const auto publisher = open(KNPublisherViewController::kStatus);
    type("出发去海边");
    send(*publisher);
    // The clock stands still until the strip says it is sending.
    ASSERT_TRUE(runUntil([&] { return view.sendStatus() == KNTextStatusView::kStatusSending; }));
    EXPECT_FALSE(strip->isHidden());
    EXPECT_FALSE(view.animateView()->isHidden()) << "the plane flies while the status goes out";
    // Waits until the server really holds the request before the clock moves, so that the time
    // which passes below falls within the upload.
    ASSERT_TRUE(runUntil([&] { return server.faults().stalledCount() > 0; }));
    // Time moves by hand here: the upload view and its count are looked at only after the plane
    // has had its turn, and 1 is the one status on its way.
    advanceBy(2.7);
    EXPECT_FALSE(view.uploadView()->isHidden());
    EXPECT_EQ(view.countText()->text(), "1");

    // Only now can the server answer; the strip must not say published before that.
    server.releaseStalled();
    waitForCall("status/set");
    ASSERT_TRUE(runUntil([&] { return view.sendStatus() == KNTextStatusView::kStatusSent; }));
    EXPECT_EQ(view.textLabel()->text(), "发布成功");
    EXPECT_TRUE(view.uploadView()->isHidden());
    // Steps just past the delay, so the hiding is due whatever the constant's value is.
    advanceBy(KNSendQueueNotifyWindow::kHideDelay + 0.1);
    EXPECT_TRUE(strip->isHidden());
}

// The same send button serves every row. Text that is a link alone goes to share/publishLink,
// blank text with a place is a check-in, by id when the place has one and by position when not,
// and the remaining rows are statuses.
TEST_F(PublisherTest, TheContentDecidesTheMethod) {
    struct Case {
        const char* name;
        std::string text;
        base::Dictionary place;
        const char* method;
        // Only the parameters named here are compared; others in the call go unchecked.
        std::vector<std::pair<std::string, std::string>> fields;
    };
    const base::Dictionary placeWithId{{"place_id", base::Value("B2000")},
                                       {"place_name", base::Value("五道口")},
                                       {"gps_longitude", base::Value("116337000")},
                                       {"gps_latitude", base::Value("39992000")}};
    // Lacks place_id, which alone turns the check-in from place/checkin to place/checkinByLatLon.
    const base::Dictionary placeWithoutId{{"place_name", base::Value("清华园")},
                                          {"gps_longitude", base::Value("116326000")},
                                          {"gps_latitude", base::Value("40003000")}};
    const Case cases[] = {
        // Only scheme and host are lower-cased: a path is case-sensitive.
        {"link",
         "HTTP://WWW.Example.COM/Blog/Post?ID=7",
         {},
         "share/publishLink",
         {{"url", "http://www.example.com/Blog/Post?ID=7"}}},
        {"sentence with a link",
         "看看 http://www.example.com/",
         {},
         "status/set",
         {{"status", "看看 http://www.example.com/"}}},
        {"check-in at a place",
         "",
         placeWithId,
         "place/checkin",
         {{"pid", "B2000"},
          {"privacy", "2"},
          {"poi_name", "五道口"},
          {"lon_gps", "116337000"},
          {"lat_gps", "39992000"}}},
        {"check-in at a position",
         " \n ",
         placeWithoutId,
         "place/checkinByLatLon",
         {{"pid", ""}, {"poi_name", "清华园"}}},
        {"status with a place", "在这儿", placeWithId, "status/set", {{"status", "在这儿"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto publisher = open(KNPublisherViewController::kStatus);
        const auto editor = publisher->currentViewControl();
        // The place is put straight into the bar, so no row depends on locating the device; an
        // empty dictionary stands for no place.
        editor->bottombar()->setLocationInfo(c.place);
        type(c.text);
        send(*publisher);
        waitForCall(c.method);
        for (const auto& [key, value] : c.fields) {
            // An expected empty value, as pid in the check-in by position, still requires the
            // parameter to be present: a missing one does not equal an empty string.
            EXPECT_EQ(sent(c.method, key), value) << key;
        }
        // A status carries its place whole, as JSON in one field, while a check-in spreads it over
        // pid, poi_name and the coordinates. The comparison is of text, so the order of keys
        // counts as well.
        if (std::string(c.method) == "status/set" && !c.place.empty()) {
            EXPECT_EQ(sent(c.method, "place_data"), base::Json::write(base::Value(c.place)));
        }
        EXPECT_TRUE(closed());
        // Two rows use status/set; without clearing, the second could be satisfied by the call of
        // the first.
        server.log().clear();
    }
}

// Both refusals happen in the client: each shows its message, leaves the text and the editor
// alone, and lets no request reach the server.
TEST_F(PublisherTest, RefusedContentKeepsTheEditorOpen) {
    const auto publisher = open(KNPublisherViewController::kStatus);
    const auto editor = publisher->currentViewControl();
    // Blanks and line breaks alone count as nothing when there is no place; with one they would be
    // a check-in.
    type(" \n\n ");
    send(*publisher);
    EXPECT_EQ(headsUps(), std::vector<std::string>{kNothingText});
    EXPECT_FALSE(closed());

    // 241 units are refused even though trimming would shorten them.
    editor->contentView()->setText(std::string(240, 'a') + " ");
    // Text set by code instead of typed: the test calls the change handler itself so that the
    // counter is brought up to date.
    editor->textViewDidChange(*editor->contentView());
    EXPECT_EQ(editor->bottombar()->statisticsLable()->text(), "241/240");
    EXPECT_EQ(editor->bottombar()->statisticsLable()->textColor(), gfx::Color::redColor());
    send(*publisher);
    // The message of the first refusal is still in the list, so only the last one is compared.
    EXPECT_EQ(headsUps().back(), kTooLongText);
    EXPECT_FALSE(closed());
    // The trailing space is still there: a refused text is not trimmed behind the member's back.
    EXPECT_EQ(editor->contentView()->text(), std::string(240, 'a') + " ");
    EXPECT_EQ(server.log().received(), 0u);
}

TEST_F(PublisherTest, TheStatusEditorIsDrawnInBothSkins) {
    // The skin is changed before the publisher opens, so that the editor is built under it.
    for (const int skinType : {1, 2}) {
        changeSkin(skinType);
        const auto publisher = open(KNPublisherViewController::kStatus);
        publisher->currentViewControl()->bottombar()->setLocationInfo(
            base::Dictionary{{"place_id", base::Value("B2000")}, {"place_name", base::Value("五道口购物中心")}});
        type("周末去五道口看电影，有人一起吗？");
        settle();
        const auto editor = publisher->currentViewControl();
        EXPECT_TRUE(editor->defaultInfo()->isHidden());
        // Each character counts one, full-width punctuation included: 14 characters, a comma and a
        // question mark make 16.
        EXPECT_EQ(editor->bottombar()->statisticsLable()->text(), "16/240");
        // Under the maximum the counter is plain: red is kept for the overflow and a failed place.
        const gfx::Color counter = editor->bottombar()->statisticsLable()->textColor();
        // Red means a red part more than 0.2 above both green and blue. A grey or a white has
        // equal parts and passes in either skin, so no exact colour is fixed here.
        EXPECT_FALSE(counter.r() > counter.g() + 0.2 && counter.r() > counter.b() + 0.2)
            << counter.r() << "," << counter.g() << "," << counter.b();
        EXPECT_EQ(editor->bottombar()->placeText(), "五道口购物中心");
        // The bar sits right above the keyboard.
        EXPECT_EQ(editor->bottombar()->convertRectTo(editor->bottombar()->bounds(), nullptr).maxY(),
                  gfx::Screen::size().height - 216);
        // The whole screen, with the status bar and the keyboard.
        ui::Snapshot::writePng(ui::Snapshot::screen(),
                               skinType == 1 ? "status_editor_light.png" : "status_editor_dark.png");
        tap(*publisher->accessoryBar()->backButton());
        settle();
        // The typed text makes the back button ask; button 2 leaves, which clears the way for the
        // next skin.
        pressAlertButton(2);
    }
}

// Goes through both ways a friend gets into the text, a tapped row and a direct call of the
// selection method, then checks that the server receives the mentions as plain text with their
// ids.
TEST_F(PublisherTest, TypedCharactersAfterAnAtOfferFriendsAndThePickBecomesAMention) {
    testsupport::restart<KCDataPersistenceAssistant>();
    // The second id is 4294967397, which is 2^32 + 101: kept in 32 bits it would come out as 101
    // and the mention would name someone else. That friend also has no network, which must not
    // keep him off the list.
    KCDataPersistenceAssistant::saveFriendList(base::Value(base::Array{
        base::Value(base::Dictionary{{"user_id", base::Value(int64_t{200000002})},
                                     {"user_name", base::Value("李娜")},
                                     {"network", base::Value("复旦大学")}}),
        base::Value(
            base::Dictionary{{"user_id", base::Value(int64_t{4294967397})}, {"user_name", base::Value("赵(敏)")}}),
    }));
    // Latin letters find Chinese names through the pinyin map; typing before it is ready could
    // find nobody.
    Pinyin::sharedInstance().waitForMap();
    const auto publisher = open(KNPublisherViewController::kStatus);
    const auto editor = publisher->currentViewControl();
    const auto suggestions = editor->fasrAtview();

    type("周末一起去@");
    // The sign alone opens nothing: the list needs at least one character to search for.
    EXPECT_EQ(suggestions->superview(), nullptr);
    type("li");
    ASSERT_NE(suggestions->superview(), nullptr);
    // "li" matches 李娜 and not the other friend, so row 0 below is known to be hers.
    ASSERT_EQ(suggestions->searchData().size(), 1u);
    settle();
    const auto row = suggestions->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
    ASSERT_NE(row, nullptr);
    tap(*row);
    EXPECT_EQ(suggestions->superview(), nullptr);
    // The pick replaces the typed "@li" as a whole; nothing of the search letters may remain
    // before or after the mention.
    EXPECT_EQ(editor->contentView()->text(), "周末一起去@李娜(200000002)");
    type(" 好");
    EXPECT_EQ(editor->contentView()->text(), "周末一起去@李娜(200000002) 好");

    // Too far behind the cursor, nothing opens; a name is written as it is, brackets and all.
    type(" 看电影吧 @zh");
    ASSERT_EQ(suggestions->searchData().size(), 1u);
    // Takes the place of a tap on the row. The id is passed in its full width and must come
    // through unshortened to the status sent below.
    editor->didSelectUser(KNFastAtFriendView::mentionText("赵(敏)", 4294967397));
    type("和同学们一起去呀");
    EXPECT_EQ(suggestions->superview(), nullptr);

    send(*publisher);
    waitForCall("status/set");
    EXPECT_EQ(sent("status/set", "status"),
              "周末一起去@李娜(200000002) 好 看电影吧 @赵(敏)(4294967397)和同学们一起去呀");
}

// The mentions are written into the editor when it opens, from the media info, and a second
// appearance of the screen must not write them again.
TEST_F(PublisherTest, WatermarkPagesAndTheChatBotAreMentionedOnce) {
    const base::Value media(base::Dictionary{
        {"adWatermarkItems",
         base::Value(base::Array{base::Value(base::Dictionary{{"pageId", base::Value(int64_t{600100001})},
                                                              {"pageName", base::Value("凯沃新闻")}}),
                                 base::Value(base::Dictionary{{"pageId", base::Value(int64_t{600100002})},
                                                              {"pageName", base::Value("小站")}})})},
        {"KNImagePickerControllerIsUsedChickenWaterMark", base::Value(true)},
        {"KNImagePickerControllerChickenShortWords", base::Value("早安")}});
    const auto publisher = open(KNPublisherViewController::kPhoto,
                                base::Value(base::Dictionary{{"KNPublisherViewControllerInfoMediaProperty", media}}));
    const auto editor = publisher->currentViewControl();
    // The bot comes first with its words between hash marks, then the pages in the order given,
    // with one space between mentions and none at the end.
    const std::string expected = "@viz(601621937)#早安# @凯沃新闻(600100001) @小站(600100002)";
    EXPECT_EQ(editor->contentView()->text(), expected);
    EXPECT_TRUE(publisher->isAddedChickenWords());
    // The view appears again whenever the member returns from a screen above it, so the insertion
    // must be guarded against repeats.
    publisher->viewWillAppear(false);
    EXPECT_EQ(editor->contentView()->text(), expected);
    // Closed by a direct call, since the back button asks first when there is content.
    publisher->removeForDissmissModelView();
    settle();

    // Words without the bot's watermark add nothing, and never will.
    const auto unused =
        open(KNPublisherViewController::kPhoto,
             base::Value(base::Dictionary{
                 {"KNPublisherViewControllerInfoMediaProperty",
                  base::Value(base::Dictionary{{"KNImagePickerControllerIsUsedChickenWaterMark", base::Value(false)},
                                               {"KNImagePickerControllerChickenShortWords", base::Value("早安")}})}}));
    EXPECT_EQ(unused->currentViewControl()->contentView()->text(), "");
    EXPECT_TRUE(unused->isAddedChickenWords());
}

// The static calls put their posts into the main send queue without any publisher being opened,
// and the parameters differ from what was handed in: some are dropped, others are added.
TEST_F(PublisherTest, FavouritesGoWithoutAScreen) {
    KNPublisherViewController::publishFavorites(base::Dictionary{{"share_id", base::Value("0")},
                                                                 {"owner_id", base::Value("200000002")},
                                                                 {"collection_type", base::Value(int64_t{2})},
                                                                 {"url", base::Value("http%3A%2F%2Fa.cn%2Fx")}});
    // Taken before waiting for the call, while the post is still in the queue.
    const auto queued = KCMainSendQueue::sharedMainQueue()->listAllPostOperations();
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back()->title(), "收藏2 ");
    waitForCall("share/publish");
    // A share_id of "0" means there is none, so the parameter is left out instead of being sent as
    // 0.
    EXPECT_FALSE(sent("share/publish", "id").has_value());
    EXPECT_EQ(sent("share/publish", "uid"), "200000002");
    // Given by nobody, yet sent as an empty string, not omitted.
    EXPECT_EQ(sent("share/publish", "comment"), "");
    // The address arrives percent-encoded and goes on as it is, neither decoded nor encoded a
    // second time.
    EXPECT_EQ(sent("share/publish", "url"), "http%3A%2F%2Fa.cn%2Fx");

    KNPublisherViewController::publishSiteFavorites(
        base::Dictionary{{"ugc_id", base::Value("U7")}, {"site_id", base::Value("S1")}});
    waitForCall("site/entryCollection");
    EXPECT_EQ(sent("site/entryCollection", "ugc_id"), "U7");
    // The site's id is accepted in the dictionary but not passed on; ugc_id is enough for this
    // call.
    EXPECT_FALSE(sent("site/entryCollection", "site_id").has_value());
}

TEST_F(PublisherTest, TheEmoticonKeyboardTakesTheKeyboardsPlaceAndWritesAtTheCursor) {
    const auto publisher = open(KNPublisherViewController::kStatus);
    const auto editor = publisher->currentViewControl();
    type("早安");
    // The cursor goes to the front so that writing at the cursor can be told from adding at the
    // end.
    editor->contentView()->setSelectedRange({0, 0});
    runUntilIdle();
    tap(*editor->bottombar()->expressionButton());
    // Lets the change from keyboard to panel run to its end before the frames are compared.
    advanceBy(0.5);
    settle();
    EXPECT_FALSE(editor->contentView()->isFirstResponder());
    const auto panel = editor->bottombar()->bottomExtView();
    ASSERT_NE(panel->superview(), nullptr);
    EXPECT_EQ(panel->frame().maxY(), editor->view()->bounds().height());
    const auto emotions = KNEmotionView::sharedInstance();
    // The emoticon view is shared, so it has to be placed in this editor's own panel, not merely
    // exist.
    EXPECT_EQ(emotions->superview(), panel);
    ui::Snapshot::writePng(ui::Snapshot::screen(), "status_editor_emoticons.png");

    emotions->addEmotionInText("[微笑]");
    EXPECT_EQ(editor->contentView()->text(), "[微笑]早安");
    // An emoticon counts by its written form: [微笑] is four characters, and 早安 adds two.
    EXPECT_EQ(editor->bottombar()->statisticsLable()->text(), "6/240");

    // The button again gives the keyboard back and takes the panel away.
    tap(*editor->bottombar()->expressionButton());
    advanceBy(0.5);
    settle();
    EXPECT_TRUE(editor->contentView()->isFirstResponder());
    EXPECT_EQ(panel->superview(), nullptr);
}

// Nothing is typed, and by itself an empty status would be refused; the default text and the
// hidden text, joined in that order, make up what is sent.
TEST_F(PublisherTest, DefaultAndHiddenTextsFillAnEmptyStatus) {
    const auto publisher = open(KNPublisherViewController::kStatus,
                                base::Value(base::Dictionary{{"publisherDefaultText", base::Value("分享了网页")},
                                                             {"publisherHiddenText", base::Value("#活动#")}}));
    send(*publisher);
    waitForCall("status/set");
    EXPECT_EQ(sent("status/set", "status"), "分享了网页#活动#");
}

TEST_F(PublisherTest, LeavingWithContentAsksFirst) {
    auto publisher = open(KNPublisherViewController::kStatus);
    type("写了一半");
    tap(*publisher->accessoryBar()->backButton());
    settle();
    EXPECT_EQ(alertTitles(), std::vector<std::string>{kLeaveText});
    // Staying must keep the text as well as the screen, and leave the back button able to ask
    // again.
    pressAlertButton(1); // 否
    EXPECT_FALSE(closed());
    EXPECT_EQ(publisher->currentViewControl()->contentView()->text(), "写了一半");

    tap(*publisher->accessoryBar()->backButton());
    settle();
    pressAlertButton(2); // 是
    EXPECT_TRUE(closed());
    // Neither answer to the question publishes the unfinished text.
    EXPECT_EQ(server.log().received(), 0u);
}

TEST_F(PublisherTest, APhotoIsUploadedWithItsLibrarySource) {
    const auto publisher = open(KNPublisherViewController::kPhoto);
    const auto editor = std::dynamic_pointer_cast<KNPublishStateViewController>(publisher->currentViewControl());
    ASSERT_NE(editor, nullptr);
    auto photo = gfx::Image::create(gfx::Bitmap::create(400, 300, true), 1.0);
    ASSERT_NE(photo, nullptr);
    // The info says where the photo came from: its id goes out as aid, and the photogettype of 0
    // appears as upload_type 2 in the call.
    editor->onUpdatePhotoImage(
        photo, base::Value(base::Dictionary{{"id", base::Value("300001")}, {"photogettype", base::Value(int64_t{0})}}));
    settle();
    // The text view gives up 106 points of the screen's width to make room for the photo beside
    // it.
    EXPECT_EQ(editor->contentView()->frame().width(), gfx::Screen::size().width - 106);
    type("窗外");
    send(*publisher);
    waitForCall("photos/uploadbin");
    EXPECT_EQ(sent("photos/uploadbin", "caption"), "窗外");
    EXPECT_EQ(sent("photos/uploadbin", "aid"), "300001");
    EXPECT_EQ(sent("photos/uploadbin", "upload_type"), "2");
    // A single photo sent from the editor has index 1 and total 0; the values are not a count like
    // the photo_total of 5 that the upload manager's queue of five sends.
    EXPECT_EQ(sent("photos/uploadbin", "photo_index"), "1");
    EXPECT_EQ(sent("photos/uploadbin", "photo_total"), "0");
    EXPECT_EQ(sent("photos/uploadbin", "place_data"), " ");
}

TEST_F(PublisherTest, APhotoHandedOverAloneIsTheOneTheEditorShows) {
    // Feed, homes and hybrid pages hand one taken or picked photo over as its encoded bytes.
    const auto jpeg = gfx::ImageEncoder::jpeg(*gfx::Image::create(gfx::Bitmap::create(400, 300, true), 1.0), 0.9);
    // Encoding can fail, and the result is dereferenced right below.
    ASSERT_TRUE(jpeg);
    const auto publisher =
        open(KNPublisherViewController::kPhoto, base::Value(base::Dictionary{{"publisherimage", base::Value(*jpeg)}}));
    const auto& photo = publisher->currentViewControl()->photoimage();
    ASSERT_NE(photo, nullptr);
    // The picture must have been decoded from the bytes at scale 1, so its size is again 400 by
    // 300.
    EXPECT_EQ(photo->size(), gfx::Size(400, 300));
    // The same narrowing as for a photo set later through onUpdatePhotoImage, so both ways lay the
    // editor out alike.
    EXPECT_EQ(publisher->currentViewControl()->contentView()->frame().width(), gfx::Screen::size().width - 106);
}

} // namespace
