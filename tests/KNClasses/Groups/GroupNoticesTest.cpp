// The group notices against the stand-in: the stored notices first, the server's new ones in front (a kept one
// keeps its answer), stored before the server is told to forget them; answers that mark every copy of a
// request; notices that the notification list stored meanwhile surviving the screen's writes; clearing.

#include "tests/KNClasses/Floors/GroupsShared/GroupsFixture.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Groups/KNLBSGroupMessageListViewController.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "platform/base/Json.h"
#include "server/Fault.h"

namespace groupstest {
namespace {

// Builds a notice in the server's shape, where the id, the user and the name are arrays with one
// element while the kind and the group are plain values. There is no "is_accepted" field, so the
// notice counts as unanswered until a test or the screen sets it.
base::Value notice(int64_t id, int kind, int64_t group, int64_t user, std::string title) {
    return base::Value(base::Dictionary{{"id", base::Value(base::Array{base::Value(id)})},
                                        {"sub_type", base::Value(kind)},
                                        {"source_id", base::Value(group)},
                                        {"user_id", base::Value(base::Array{base::Value(user)})},
                                        {"user_name", base::Value(base::Array{base::Value("张伟")})},
                                        {"head_url", base::Value(base::Array{})},
                                        {"title", base::Value(std::move(title))},
                                        {"time", base::Value(int64_t{1418000000000})}});
}

// Gives one id for each row, in order. A row whose id array is empty or does not start with a
// number gives 0 instead of being skipped, so a malformed row still shows up in a comparison.
std::vector<int64_t> idsOf(const std::vector<base::Value>& rows) {
    std::vector<int64_t> ids;
    for (const auto& row : rows) {
        ids.push_back(row["id"].asArray().empty() ? 0 : row["id"].asArray()[0].asInt64().value_or(0));
    }
    return ids;
}

// Reads the store anew on each call and returns copies, so a test can hold an earlier state while
// the screen writes.
std::vector<base::Value> stored() {
    std::vector<base::Value> rows;
    for (const auto& row : KCDataPersistenceAssistant::getLBSMessageList()["data"].asArray()) {
        rows.push_back(row);
    }
    return rows;
}

// Both the screen and the tests work on the stored notice list, so a test can fill it before
// opening the screen, change it behind the screen's back and compare it afterwards.
class GroupNoticesTest : public GroupsServerTest {
protected:
    ~GroupNoticesTest() override {
        navigation.reset();
        // The store is not part of the fixture, so it is emptied here to keep one test's notices
        // out of the next.
        KCDataPersistenceAssistant::clearLBSMessage();
    }
    // Makes a new screen on each call, as if the user had left and come back. It does not wait for
    // the server, so each test waits for the event it needs.
    std::shared_ptr<KNLBSGroupMessageListViewController> open() {
        screen = KNBaseViewController::make<KNLBSGroupMessageListViewController>();
        screen->initWithParams(base::Value());
        navigation = KNNavigationController::create(screen);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        return screen;
    }
    std::shared_ptr<KNLBSGroupMessageListViewController> screen;
    std::shared_ptr<KNNavigationController> navigation;
};

TEST_F(GroupNoticesTest, FetchedNoticesGoInFrontAreStoredAndForgottenByTheServer) {
    // The server also holds 9002, without this answer, so the merge has to choose between the two
    // copies.
    base::Value answered = notice(9002, 1, 7001, 200000003, "张伟申请加入北大校友群");
    answered.set("is_accepted", 1);
    KCDataPersistenceAssistant::saveLBSMessageList(base::Value(base::Dictionary{
        {"data", base::Value(base::Array{answered, notice(8001, 3, 7001, 200000003, "北大校友群的名称改了")})}}));
    open();
    // The deletion is the last step of taking notices in, so by now they are merged and stored.
    ASSERT_TRUE(settle([&] { return calls("news/removeNewsById").size() == 1; }));
    EXPECT_EQ(sentFields("news/newsList").at("sub_types"), "661,663");
    // The three new ones come first in the server's order. 9002 stays where it was stored and is
    // not added a second time.
    EXPECT_EQ(idsOf(screen->messageList()), (std::vector<int64_t>{9001, 9003, 9004, 9002, 8001}));
    EXPECT_EQ(screen->messageList()[3]["is_accepted"].asInt64(), 1) << "the kept copy keeps its answer";
    EXPECT_EQ(idsOf(stored()), idsOf(screen->messageList())) << "stored before the server forgets";
    // 9002 is listed too, although its server copy was not used; otherwise the server would go on
    // sending it.
    EXPECT_EQ(sentFields("news/removeNewsById").at("news_id"), "9001,9002,9003,9004");
    window->layoutIfNeeded();
    auto& table = *screen->tableView();
    // The cell's class depends on the kind of notice, and the cast gives null for any other class:
    // row 0 is a request to join, row 2 a group that was created.
    const auto request = std::dynamic_pointer_cast<KNLBSApplyJoinGroupMessageCell>(
        table.dataSource()->cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->agreeButton()->titleForState(ui::ControlStateNormal), "同意");
    EXPECT_FALSE(request->refuseButton()->isHidden());
    EXPECT_TRUE(std::dynamic_pointer_cast<KNLBSCreateGroupSuccessCell>(
        table.dataSource()->cellForRowAtIndexPath(table, ui::IndexPath::forRow(2, 0))));
    EXPECT_EQ(table.delegate()->heightForRowAtIndexPath(table, ui::IndexPath::forRow(4, 0)), 64);
    writePicture(*window, "group_notices");

    // Opened again: nothing new from the server, no second deletion, the list as stored.
    open();
    // Nothing is expected to happen, so there is no event to wait for; time is simply allowed to
    // pass before the count is checked.
    settle([] { return false; });
    EXPECT_EQ(calls("news/removeNewsById").size(), 1u);
    EXPECT_EQ(idsOf(screen->messageList()), idsOf(stored()));
}

TEST_F(GroupNoticesTest, OneAnswerMarksEveryCopyAndNoticesStoredMeanwhileSurvive) {
    open();
    ASSERT_TRUE(settle([&] { return screen->messageList().size() == 4; }));
    // The notification list stores a notice while the screen is open.
    auto rows = stored();
    // Goes into the store alone: the screen still holds its four notices and knows nothing of
    // 8500.
    rows.insert(rows.begin(), notice(8500, 4, 7006, 200000002, "凯沃同学会有新公告"));
    KCDataPersistenceAssistant::saveLBSMessageList(
        base::Value(base::Dictionary{{"data", base::Value(base::Array(rows.begin(), rows.end()))}}));

    screen->agreeButtonClicked(screen->messageList()[0]);
    // Four notices plus 8500 make five. A screen that wrote back just its own four would lose the
    // new one.
    ASSERT_TRUE(settle([&] { return screen->messageList().size() == 5; })) << "answered, stored, and the new one in";
    EXPECT_EQ(sentFields("lbsgroup/handleJoinGroupRequest").at("is_accepted"), "1");
    EXPECT_EQ(sentFields("lbsgroup/handleJoinGroupRequest").at("applied_user_id"), "200000003");
    // A copy, so the iterator found in it below stays valid while the screen replaces its own
    // list.
    const auto list = screen->messageList();
    for (const auto& row : list) {
        if (row["sub_type"].asInt64() == 1) {
            EXPECT_EQ(row["is_accepted"].asInt64(), 1) << "both copies of 张伟's request";
        }
    }
    const auto kept = idsOf(stored());
    EXPECT_NE(std::find(kept.begin(), kept.end(), 8500), kept.end()) << "the notification list's notice stays";
    EXPECT_EQ(idsOf(screen->messageList()).front(), 8500) << "and shows, newest first";

    // A request of kind 8 refused sends 3 and shows the answer.
    const auto other =
        std::find_if(list.begin(), list.end(), [](const auto& r) { return r["sub_type"].asInt64() == 8; });
    ASSERT_NE(other, list.end());
    screen->refuseButtonClicked(*other);
    ASSERT_TRUE(settle([&] { return calls("lbsgroup/handleJoinGroupRequest").size() == 2; }));
    // The request has been recorded but its reply may still be on the way; this lets the answer
    // reach the list.
    settle([] { return false; });
    // The request says 3 for a refusal, while the row keeps -1 below: the number sent and the
    // number stored are different.
    EXPECT_EQ(sentFields("lbsgroup/handleJoinGroupRequest").at("is_accepted"), "3");
    // A cell outside any table, so the same one can be filled first with an answered notice and
    // then with an unanswered one.
    auto cell = std::make_shared<KNLBSApplyJoinGroupMessageCell>(ui::TableViewCellStyle::Default, "x");
    for (const auto& row : screen->messageList()) {
        if (row["sub_type"].asInt64() == 8) {
            EXPECT_EQ(row["is_accepted"].asInt64(), -1);
            cell->setData(row);
            // Once a request is answered, the agree button serves as a label: it carries the
            // result, is disabled, and the refuse button is hidden.
            EXPECT_EQ(cell->agreeButton()->titleForState(ui::ControlStateNormal), "已忽略");
            EXPECT_TRUE(cell->refuseButton()->isHidden());
            EXPECT_FALSE(cell->agreeButton()->isEnabled());
        }
    }
    // A reused row shows an unanswered request's buttons again.
    cell->setData(notice(1, 1, 7001, 200000003, "再次申请"));
    EXPECT_TRUE(cell->agreeButton()->isEnabled());
    EXPECT_FALSE(cell->refuseButton()->isHidden());

    // Clearing empties the list and the store.
    screen->onDeleteAllMessage();
    // Clearing asks first, and button 2 confirms; nothing is removed before that.
    ASSERT_TRUE(screen->clearAlert());
    screen->clearAlert()->buttonClicked(2);
    runUntilIdle();
    EXPECT_TRUE(screen->messageList().empty());
    EXPECT_TRUE(stored().empty());
    screen->tableView()->reloadData();
    EXPECT_EQ(screen->overlayView()->emptyText(), KNLBSGroupMessageListViewController::kEmptyText);
    EXPECT_FALSE(screen->navBar()->rightButton()->isEnabled());
}

// Spoilt or wrongly typed notice replies leave the stored notices and the server's copies as they were; a stored
// request of kind 8 accepted sends 2.
TEST_F(GroupNoticesTest, BadRepliesLeaveTheStoredNoticesAndAnAcceptedKindEightSendsTwo) {
    KCDataPersistenceAssistant::saveLBSMessageList(base::Value(base::Dictionary{
        {"data", base::Value(base::Array{notice(8001, 3, 7001, 200000003, "北大校友群的名称改了"),
                                         notice(8002, 8, 7006, 200000004, "李雷邀请你加入中关村创业群")})}}));
    // The whole store is kept as text, so a changed field or a changed order is noticed as well as
    // a missing id.
    const std::string before = base::Json::write(KCDataPersistenceAssistant::getLBSMessageList());
    // The first four spoil the body itself. The last two are valid JSON with wrong types: a string
    // where the list should be, then a list of a number, a string, a null and an object whose id
    // is a string instead of an array.
    const server::Fault faults[] = {
        server::Fault::EmptyBody,
        server::Fault::TruncatedBody,
        server::Fault::NonUtf8Body,
        server::Fault::UnparsableBody,
        server::Fault::body(R"({"news_list":"many","count":[]})"),
        server::Fault::body(R"({"news_list":[7,"x",null,{"id":"9"}]})"),
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(std::string(server::Fault::name(fault.kind)) + " " + fault.bodyText);
        // Queued before open(), because opening the screen sends the request that is meant to
        // fail.
        server.faults().failNext("news/newsList", fault);
        // Requests add up over the rounds, so each round waits for the count to pass its own
        // starting value.
        const size_t asked = calls("news/newsList").size();
        open();
        ASSERT_TRUE(settle([&] { return calls("news/newsList").size() > asked; }));
        // Gives the bad reply time to be handled; checking straight after the request could pass
        // before any harm was done.
        settle([] { return false; });
        EXPECT_EQ(base::Json::write(KCDataPersistenceAssistant::getLBSMessageList()), before);
        EXPECT_EQ(idsOf(screen->messageList()), (std::vector<int64_t>{8001, 8002}));
    }
    EXPECT_TRUE(calls("news/removeNewsById").empty()) << "nothing taken in, nothing to forget";

    // Row 1 is the notice of kind 8. Accepting it sends 2, where accepting one of kind 1 sends 1.
    screen->agreeButtonClicked(screen->messageList()[1]);
    ASSERT_TRUE(settle([&] { return calls("lbsgroup/handleJoinGroupRequest").size() == 1; }));
    EXPECT_EQ(sentFields("lbsgroup/handleJoinGroupRequest").at("is_accepted"), "2");
}

} // namespace
} // namespace groupstest
