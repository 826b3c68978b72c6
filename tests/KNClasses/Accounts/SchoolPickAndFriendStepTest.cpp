// The guide's school pick step (rows of nearby schools, the two requests that store the school and ask for
// recommendations, in either order) and its friend step (ticking people and the batch of friend requests
// that ends the guide).
#include "KNClasses/Accounts/KNSelectFriendsRecommendViewController.h"
#include "KNClasses/Accounts/KNSelectSchoolRegisterViewController.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "KCCommon/KCMainUser.h"

#include "server/Fault.h"
#include "tests/KNClasses/Accounts/RegisterFixture.h"

#include <gtest/gtest.h>

namespace {

using registertest::RegisterTest;

using registertest::kNewMember;

// Drives two steps of the registration guide as a signed-in new member. Each test opens a step
// with hand-made parameters, touches its controls, and reads the result from three places: the
// routes in `opened`, the counter `mainEntered`, and the requests the test server received. The
// fixture marks the user as new before showing the root, so a test can see the guide clear that
// mark. Server faults have to be armed before the tap that sends the request.
class GuideStepTest : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        signIn(kNewMember);
        KCMainUser::sharedInstance()->setCheckIsNewUser(true);
        showRoot();
    }
};

class SchoolPickStepTest : public GuideStepTest {
protected:
    // The count may be at most 5, the length of the list; a larger one would run the iterator past
    // its end. The order matters too, since the tests address rows by index: row 0 is 北京大学 and row
    // 1 is 清华大学.
    static std::vector<KCSchoolBaseInfo> firstSchools(size_t count) {
        const std::vector<KCSchoolBaseInfo> world = {{"1001", "北京大学"},
                                                     {"1003", "清华大学"},
                                                     {"2001", "北京大学附属中学"},
                                                     {"4001", "北京市中关村中学"},
                                                     {"5001", "北京市中关村第一小学"}};
        return {world.begin(), world.begin() + static_cast<long>(count)};
    }
    // Phone number and name are passed along because the step hands them to the search step, where
    // a test compares them.
    std::shared_ptr<KNSelectSchoolRegisterViewController> openPick(size_t schools, std::string phone = "13800000005") {
        return open<KNSelectSchoolRegisterViewController>(
            base::Value(base::Dictionary{{"schools", KNRegisterStepViewController::schoolsValue(firstSchools(schools))},
                                         {"phoneNumber", base::Value(phone)},
                                         {"realName", base::Value("陈静")}}));
    }
};

TEST_F(SchoolPickStepTest, OffersAtMostThreeRowsAndPlacesTheHintBelowThem) {
    struct Case {
        size_t schools;
        size_t rows;
        double hintTop;
    };
    // Each row adds 60 to the hint's top: 124 for one row, 184 for two, 244 for three. Five
    // schools still give three rows and 244. No school at all gives no rows, yet the hint stays at
    // 244, the place it has under a full list.
    for (const Case c : {Case{5, 3, 244}, Case{1, 1, 124}, Case{2, 2, 184}, Case{0, 0, 244}}) {
        SCOPED_TRACE(c.schools);
        auto screen = openPick(c.schools);
        EXPECT_EQ(screen->buttonArray().size(), c.rows);
        EXPECT_DOUBLE_EQ(screen->descLabel()->frame().y(), c.hintTop);
        // The next button keeps a fixed distance of 69 from the hint's top, so with three rows it
        // sits at 244 + 69 = 313.
        EXPECT_DOUBLE_EQ(screen->goNextButton()->frame().y(), c.hintTop + 15 + 54);
        EXPECT_FALSE(screen->goNextButton()->isEnabled());
        if (c.rows == 3) {
            EXPECT_EQ(screen->buttonArray()[2]->currentTitle(), "北京大学附属中学");
            writePicture(*window, "register_school_pick");
        }
    }
}

TEST_F(SchoolPickStepTest, TouchingARowChoosesItEvenWhenTheTouchEndsOutside) {
    auto screen = openPick(3);
    const auto& second = *screen->buttonArray()[1];
    // Converted to window coordinates because the touches below are sent to the window, not to the
    // button.
    const gfx::Rect r = second.convertRectTo(second.bounds(), nullptr);
    input().down({r.midX(), r.midY()});
    runUntilIdle();
    // Choice, highlight and the enabled next button are all checked while the finger is still
    // down, so the row reacts to the touch-down and not to a completed tap.
    EXPECT_TRUE(screen->isArrowHighlighted(1));
    EXPECT_EQ(screen->selectedSchool(), 1);
    EXPECT_TRUE(screen->goNextButton()->isEnabled());
    // The finger is lifted 100 below the row's bottom edge, where an ordinary button tap would be
    // cancelled. The choice has to survive this, and the highlight has to go out.
    input().move({r.midX(), r.maxY() + 100});
    input().up({r.midX(), r.maxY() + 100});
    runUntilIdle();
    EXPECT_EQ(screen->selectedSchool(), 1);
    EXPECT_FALSE(screen->isArrowHighlighted(1));
}

TEST_F(SchoolPickStepTest, MovesOnWhenBothRequestsAnsweredInEitherOrder) {
    // One round per order: first the recommendations arrive last, then the storing does. Both
    // rounds pick the same school and must end on the same screen.
    for (const char* stalled : {"friends/guideRecommend", "user/simpleFillInfo"}) {
        SCOPED_TRACE(stalled);
        // Emptied for each round, otherwise the wait for a new route would be satisfied by the one
        // from the round before.
        opened.clear();
        auto screen = openPick(3);
        // The stall is armed before the tap, so the named request is held back while the other one
        // is answered.
        server.failNext(stalled, server::Fault::Stall);
        screen->touchDown(0);
        tap(*screen->goNextButton());
        ASSERT_TRUE(server.waitForStalled(1));
        const bool fillStalled = std::string_view(stalled) == "user/simpleFillInfo";
        // Waits for the flag of the request that was not stalled. With storing held back, for
        // example, the recommendation flag must turn true on its own, and the empty `opened` after
        // it proves that one answer is not enough to move on.
        waitUntil([&] { return fillStalled ? screen->isGetRecommendFriendsOk() : screen->isFillInfoOk(); });
        EXPECT_TRUE(opened.empty());
        server.releaseStalled();
        waitUntil([&] { return !opened.empty(); });
        EXPECT_EQ(opened[0].route, "KNSelectFriendsRecommendViewController");
        EXPECT_EQ(KNSettingManager::userRegisterStep(), 5);
        EXPECT_FALSE(KCMainUser::sharedInstance()->checkIsNewUser());
        EXPECT_EQ(sent("user/simpleFillInfo", "school_name"), "北京大学");
    }
    // The second storing was answered with 26003 and counted as stored.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(mainEntered, 0);
}

TEST_F(SchoolPickStepTest, NoRecommendationEndsTheGuideAndAFailureStaysWithTheMessage) {
    auto screen = openPick(2);
    screen->touchDown(1); // 清华大学: nobody went there
    tap(*screen->goNextButton());
    // The first attempt stores the school but has nobody to recommend, so the guide goes straight
    // to the main screen and opens no friend step.
    waitUntil([&] { return mainEntered > 0; });
    EXPECT_TRUE(opened.empty());

    // The screen is used a second time, now with a school that has recommendations but whose
    // request fails. This leaves the result of the first attempt in place to be mistaken for a new
    // one.
    server.failNext("friends/guideRecommend", server::Fault::error(20002, "推荐失败"));
    screen->touchDown(0);
    tap(*screen->goNextButton());
    waitUntil([&] { return !alertTitles().empty(); });
    waitForAnswers();
    // The new attempt starts afresh: the earlier recommendation does not count.
    EXPECT_EQ(mainEntered, 1);
    // The rows must be usable again after the failure, since the person stays on this screen and
    // may try once more.
    EXPECT_TRUE(screen->buttonArray()[0]->isEnabled());
    EXPECT_EQ(topScreen(), screen);
}

TEST_F(SchoolPickStepTest, FillingInByHandOpensTheSearchStep) {
    auto screen = openPick(0);
    tap(*screen->nextButton());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(KNSettingManager::userRegisterStep(), 4);
    EXPECT_EQ(opened[0].route, "KNSelectSchoolByManualRegisterViewController");
    // The position is passed on as two empty strings rather than left out. The comparison covers
    // the whole dictionary, so a missing or additional key fails it.
    EXPECT_EQ(opened[0].params, base::Value(base::Dictionary{{"phoneNumber", base::Value("13800000005")},
                                                             {"realName", base::Value("陈静")},
                                                             {"lat", base::Value("")},
                                                             {"lon", base::Value("")}}));
}

class FriendStepTest : public GuideStepTest {
protected:
    std::shared_ptr<KNSelectFriendsRecommendViewController> openFriends() {
        base::Array friends;
        // The first person has type "2" and the other two "5". The difference lets the batch test
        // tell whose type ends up in the source tag.
        for (const auto& [id, name, type] :
             {std::tuple{"200000001", "王小明", "2"}, std::tuple{"200000002", "李娜", "5"},
              std::tuple{"200000003", "张伟", "5"}}) {
            friends.emplace_back(base::Dictionary{{"user_id", base::Value(id)},
                                                  {"user_name", base::Value(name)},
                                                  {"head_url", base::Value("")},
                                                  {"reason", base::Value("同校")},
                                                  {"type", base::Value(type)}});
        }
        return open<KNSelectFriendsRecommendViewController>(
            base::Value(base::Dictionary{{"friends", base::Value(std::move(friends))}}));
    }
    // The tick box is found by its view tag, 104, inside the cell. The result is null when the
    // table has no cell for the row or the tagged view is of another class, so callers check it
    // before tapping.
    std::shared_ptr<CheckButton> checkBoxOfRow(KNSelectFriendsRecommendViewController& screen, int row) {
        auto cell = screen.recommendListView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
        return cell ? std::dynamic_pointer_cast<CheckButton>(cell->contentView()->viewWithTag(104)) : nullptr;
    }
    // Records are appended in order, so the last one belongs to the action just taken. With none
    // recorded an empty value comes back, and the field checks fail without a crash.
    base::Value lastGuideRecord() {
        const auto records = usageRecords();
        return records.empty() ? base::Value() : records.back();
    }
};

TEST_F(FriendStepTest, TickedPeopleGetOneBatchTaggedWithTheFirstSource) {
    auto screen = openFriends();
    EXPECT_TRUE(screen->navBar()->backButton()->isHidden());
    writePicture(*window, "register_friends");
    // A row tapped twice is as it was; the first row unticked still gives the batch its source.
    auto& table = *screen->recommendListView();
    // The table's delegate method is called directly. Everybody starts ticked, so the first call
    // unticks row 2 and the second ticks it again.
    screen->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(2, 0));
    screen->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(2, 0));
    auto box = checkBoxOfRow(*screen, 0);
    ASSERT_NE(box, nullptr);
    // Row 0 is unticked through its own box instead of the row, which covers the second way to
    // change a tick. Both ways must end up in checkRecommend().
    tap(*box);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(screen->checkRecommend(), (std::vector<bool>{false, true, true}));

    tap(*screen->nextButton());
    waitUntil([&] { return mainEntered > 0; });
    const auto batch = server.lastRequest("batch/run");
    ASSERT_TRUE(batch.has_value());
    // One request carries both friend requests as inner calls, in row order and without the
    // unticked 200000001.
    ASSERT_EQ(batch->innerCalls.size(), 2u);
    EXPECT_EQ(batch->innerCalls[0].params.value("uid"), "200000002");
    EXPECT_EQ(batch->innerCalls[1].params.value("uid"), "200000003");
    // The ending 2 is the type of row 0, who gets no request; the two people in the batch both
    // have type 5.
    EXPECT_EQ(batch->innerCalls[0].params.value("addfriendfrom"), "3G_iphone_GuideFirstPage_addFriend_2");
    EXPECT_EQ(startups, 1);
    EXPECT_FALSE(KCMainUser::sharedInstance()->checkIsNewUser());

    const base::Value record = lastGuideRecord();
    // The record agrees with the rows above: three people offered in extra3, two ticked in extra4,
    // and their ids joined by a comma in expand.
    EXPECT_EQ(record["extra1"].asString(), std::optional<std::string_view>("2"));
    EXPECT_EQ(record["extra3"].asString(), std::optional<std::string_view>("3"));
    EXPECT_EQ(record["extra4"].asString(), std::optional<std::string_view>("2"));
    EXPECT_EQ(record["expand"].asString(), std::optional<std::string_view>("200000002,200000003"));
}

TEST_F(FriendStepTest, NobodyTickedEndsTheGuideWithoutARequest) {
    auto screen = openFriends();
    // All three rows start ticked, so selecting each of them once leaves nobody ticked.
    for (int row = 0; row < 3; ++row) {
        screen->didSelectRowAtIndexPath(*screen->recommendListView(), ui::IndexPath::forRow(row, 0));
    }
    tap(*screen->nextButton());
    // Checked right after the tap, without waiting, because there is no answer to wait for.
    EXPECT_EQ(mainEntered, 1);
    // Settling before the count gives a request sent by mistake the time to arrive; counting at
    // once could miss it.
    settle();
    EXPECT_EQ(callsOf("batch/run"), 0u);
    const base::Value record = lastGuideRecord();
    EXPECT_EQ(record["extra4"].asString(), std::nullopt); // "0" is left out of a record
    EXPECT_EQ(record["expand"].asString().value_or(""), "");
}

} // namespace
