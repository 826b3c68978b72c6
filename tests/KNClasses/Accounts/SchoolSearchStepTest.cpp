// The school search step: searching as the text changes, the match list shown eight at a time, choosing a
// school, storing it with the recommendations that follow, the failures that end the guide, and the freshman
// mode's finish block.
#include "KNClasses/Accounts/KNSelectSchoolByManualRegisterViewController.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "KCCommon/KCMainUser.h"
#include "platform/base/Json.h"

#include "server/Fault.h"
#include "tests/KNClasses/Accounts/RegisterFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using registertest::RegisterTest;

using registertest::kNewMember;

// Runs the search step against the test server, which logs each query, and compares the list, the
// chosen school and the next button with what was typed. Some tests type and wait for the server;
// others feed answers straight to the screen to control the number of matches. A choice leads
// either to storing and the friend step, to the main screen, or to a caller's block. Because
// searches follow each key, waits look for a search of the exact text and count from a remembered
// position in the log.
class SchoolSearchStepTest : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        signIn(kNewMember);
        KCMainUser::sharedInstance()->setCheckIsNewUser(true);
        showRoot();
    }
    // The phone number is optional because its absence changes what the next button does: without
    // it the guide ends without asking for recommendations.
    std::shared_ptr<KNSelectSchoolByManualRegisterViewController> openSearch(bool withPhone = true) {
        base::Dictionary params{{"realName", base::Value("陈静")}};
        if (withPhone) {
            params.set("phoneNumber", base::Value("13800000005"));
        }
        return open<KNSelectSchoolByManualRegisterViewController>(base::Value(std::move(params)));
    }
    static int rows(KNSelectSchoolByManualRegisterViewController& screen) {
        return screen.numberOfRowsInSection(*screen.schoolNameListTableView(), 0);
    }
    // The cell is asked of the screen, not of the table, so rows scrolled out of sight can be read
    // as well. The row must be below rows(screen).
    static std::string rowText(KNSelectSchoolByManualRegisterViewController& screen, int row) {
        return screen.cellForRowAtIndexPath(*screen.schoolNameListTableView(), ui::IndexPath::forRow(row, 0))
            ->textLabel()
            ->text();
    }
    static void choose(KNSelectSchoolByManualRegisterViewController& screen, int row) {
        screen.didSelectRowAtIndexPath(*screen.schoolNameListTableView(), ui::IndexPath::forRow(row, 0));
    }
    // Types the text and waits for the answer to the search of the whole field (searches superseded by a
    // later key may be cancelled before they leave, or arrive after it).
    void search(KNSelectSchoolByManualRegisterViewController& screen, const std::string& text) {
        // The position is taken before typing, so an earlier search for the same text cannot end
        // the wait.
        const size_t from = searches().size();
        type(text);
        // The field may already hold text, and the search is for all of it: typing "x" after 北京大学
        // waits for 北京大学x.
        const std::string full = screen.schoolNameField()->text();
        waitUntil([&] { return searchedSince(from, full); });
        waitForAnswers();
    }
    std::vector<server::ReceivedRequest> searches() { return server.log().forMethod("user/searchInfo"); }
    // The school parameter is itself JSON text inside the request. A missing or unreadable one
    // becomes an empty value, whose school_name then matches no text.
    static base::Value schoolQuery(const server::ReceivedRequest& request) {
        return base::Json::read(request.params.get("school").value_or("")).value_or(base::Value());
    }
    // Whether a search for the text arrived after the first `from` searches.
    bool searchedSince(size_t from, const std::string& text) {
        const auto all = searches();
        // The start is capped at the log's length, because an iterator past the end would be
        // undefined.
        return std::any_of(all.begin() + std::min(from, all.size()), all.end(), [&](const auto& request) {
            return schoolQuery(request)["school_name"].asString() == std::optional<std::string_view>(text);
        });
    }
    // Builds an answer in the server's form, each entry being id, comma and name. matches(2) gives
    // "90,学校0" and "91,学校1", and matches(0) gives an empty list.
    static base::Value matches(int count) {
        base::Array list;
        for (int i = 0; i < count; ++i) {
            list.emplace_back("9" + std::to_string(i) + ",学校" + std::to_string(i));
        }
        return base::Value(base::Dictionary{{"university_list", base::Value(std::move(list))}});
    }
};

TEST_F(SchoolSearchStepTest, TypingSearchesAndChoosingAMatchEnablesNext) {
    auto screen = openSearch();
    // The field must have the focus as soon as the screen opens, since type() below sends its keys
    // without tapping the field first.
    EXPECT_TRUE(screen->schoolNameField()->isFirstResponder());
    EXPECT_FALSE(screen->rightButton()->isEnabled());
    search(*screen, "北京大");
    // The loop covers the searches for partly typed text too, so each query that left must carry
    // the same types.
    for (const auto& request : searches()) {
        EXPECT_EQ(schoolQuery(request)["school_type"].asString(), std::optional<std::string_view>("0123"));
        EXPECT_EQ(request.params.get("type"), "4");
    }
    ASSERT_FALSE(screen->schoolNameListTableView()->isHidden());
    ASSERT_GE(rows(*screen), 1);
    EXPECT_EQ(rowText(*screen, 0), "北京大学");
    writePicture(*window, "register_school_search");

    choose(*screen, 0);
    EXPECT_EQ(screen->selectedSchoolId(), "1001");
    EXPECT_EQ(screen->selectedSchoolName(), "北京大学");
    // Choosing writes the full name into the field, replacing the typed 北京大.
    EXPECT_EQ(screen->schoolNameField()->text(), "北京大学");
    EXPECT_TRUE(screen->schoolNameListTableView()->isHidden());
    EXPECT_TRUE(screen->rightButton()->isEnabled());

    // A further character drops the choice; taking it away searches again and the choice stays dropped.
    search(*screen, "x");
    EXPECT_FALSE(screen->selectedSchoolId().has_value());
    EXPECT_FALSE(screen->rightButton()->isEnabled());
    // Counted anew, because the log may already hold a search for 北京大学 from before the further
    // character; only one sent after the backspace counts.
    size_t from = searches().size();
    backspace();
    waitUntil([&] { return searchedSince(from, "北京大学"); });
    EXPECT_FALSE(screen->rightButton()->isEnabled());

    // Deleting everything: the empty text is not searched.
    from = searches().size();
    // Three of the four characters of 北京大学 go first, leaving 北, which is still searched. The
    // fourth backspace then empties the field, and settling gives a wrong search time to show up.
    backspace(3);
    waitUntil([&] { return searchedSince(from, "北"); });
    backspace();
    settle();
    EXPECT_FALSE(searchedSince(0, ""));
    EXPECT_FALSE(screen->rightButton()->isEnabled());
}

TEST_F(SchoolSearchStepTest, ShowMoreRowAddsEightMatchesUntilFifty) {
    auto screen = openSearch();
    struct Case {
        int matches;
        std::vector<int> rowsAfterEachTap;
    };
    // While more can be shown, the list has one additional row for the prompt. 20 matches give 8 +
    // 1 = 9, then 16 + 1 = 17, then all 20 without the prompt. 100 matches go on to 48 + 1 = 49;
    // the next tap shows 56, which is past fifty, so the prompt disappears with 44 matches left
    // unshown.
    const Case cases[] = {
        {20, {9, 17, 20}},
        {100, {9, 17, 25, 33, 41, 49, 56}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matches);
        // The answer is handed over directly, so no typing or server is involved. The second case
        // also shows that a new answer starts again at 9 rows after the first case had grown to
        // 20.
        screen->searchAnswered(matches(c.matches));
        for (size_t i = 0; i < c.rowsAfterEachTap.size(); ++i) {
            ASSERT_EQ(rows(*screen), c.rowsAfterEachTap[i]);
            const int last = c.rowsAfterEachTap[i] - 1;
            if (i + 1 < c.rowsAfterEachTap.size()) {
                EXPECT_EQ(rowText(*screen, last), "点击显示更多学校...");
                // The prompt is chosen like any school row; the check after the loop confirms that
                // it never became the chosen school.
                choose(*screen, last);
            } else {
                EXPECT_NE(rowText(*screen, last), "点击显示更多学校...");
            }
        }
        EXPECT_FALSE(screen->selectedSchoolId().has_value());
    }
    // An empty answer hides the list.
    screen->searchAnswered(base::Value(base::Dictionary{{"university_list", base::Value(base::Array{})}}));
    EXPECT_TRUE(screen->schoolNameListTableView()->isHidden());
}

// The first comma ends the id and a second one ends the name, so 海淀 is dropped. Without a comma
// the whole entry is the name and the id is empty.
TEST_F(SchoolSearchStepTest, EntriesSplitAtTheComma) {
    EXPECT_EQ(KNSelectSchoolByManualRegisterViewController::schoolOfEntry("1001,北京大学"),
              KCSchoolBaseInfo("1001", "北京大学"));
    EXPECT_EQ(KNSelectSchoolByManualRegisterViewController::schoolOfEntry("1001,北京大学,海淀"),
              KCSchoolBaseInfo("1001", "北京大学"));
    EXPECT_EQ(KNSelectSchoolByManualRegisterViewController::schoolOfEntry("无编号学校"),
              KCSchoolBaseInfo("", "无编号学校"));
}

TEST_F(SchoolSearchStepTest, NextStoresTheSchoolAndOpensTheFriendStepWithTheRecommendations) {
    auto screen = openSearch();
    search(*screen, "北京大学");
    choose(*screen, 0);
    tap(*screen->rightButton());
    waitUntil([&] { return !opened.empty(); });
    // The name comes from the parameters the screen was opened with, and the same school id must
    // reach both requests.
    EXPECT_EQ(sent("user/simpleFillInfo", "name"), "陈静");
    EXPECT_EQ(sent("user/simpleFillInfo", "school_id"), "1001");
    EXPECT_EQ(sent("friends/guideRecommend", "school_id"), "1001");
    // The screen was opened without a position, so the field is left out of the request
    // altogether.
    EXPECT_FALSE(sent("friends/guideRecommend", "lat_gps").has_value());
    EXPECT_FALSE(KCMainUser::sharedInstance()->checkIsNewUser());
    EXPECT_EQ(KNSettingManager::userRegisterStep(), 5);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].route, "KNSelectFriendsRecommendViewController");
    EXPECT_FALSE(opened[0].params["friends"].asArray().empty());
    EXPECT_EQ(mainEntered, 0);
}

TEST_F(SchoolSearchStepTest, WithoutPhoneNumberTheGuideEndsAtOnce) {
    auto screen = openSearch(false);
    search(*screen, "北京大学");
    choose(*screen, 0);
    tap(*screen->rightButton());
    // Read straight after the tap: the main screen does not wait for the storing. That request is
    // still sent, and it is awaited below so that the count of recommendation requests is taken
    // after all answers.
    EXPECT_EQ(mainEntered, 1);
    EXPECT_EQ(startups, 1);
    waitUntil([&] { return callsOf("user/simpleFillInfo") == 1; });
    waitForAnswers();
    EXPECT_EQ(callsOf("friends/guideRecommend"), 0u);
}

TEST_F(SchoolSearchStepTest, FailedStoringEndsTheGuideWhenTheAlertCloses) {
    auto screen = openSearch();
    search(*screen, "北京大学");
    choose(*screen, 0);
    // Armed after the search, immediately before the tap that sends the storing.
    server.failNext("user/simpleFillInfo", server::Fault::error(20001, "存储失败"));
    tap(*screen->rightButton());
    waitUntil([&] { return !alertTitles().empty(); });
    waitForAnswers();
    ASSERT_EQ(alertTitles().size(), 1u);
    EXPECT_TRUE(screen->isAlertViewShow());
    // A second failure while the alert shows is dropped.
    screen->showAlertView("again", false);
    EXPECT_EQ(alertTitles().size(), 1u);
    // Closing the alert is what leads to the main screen. It also empties the field and clears the
    // flag that was holding back further alerts.
    confirmAlert();
    EXPECT_EQ(mainEntered, 1);
    EXPECT_EQ(screen->schoolNameField()->text(), "");
    EXPECT_FALSE(screen->isAlertViewShow());
}

TEST_F(SchoolSearchStepTest, FreshmanModeHandsTheUniversityToTheBlockAndCloses) {
    // The mode is a stored setting, so it is set before the screen is made and initialised.
    KNSettingManager::setUserRegisterIsFreshman(true);
    std::vector<std::pair<std::string, std::string>> picked;
    auto screen = KNBaseViewController::make<KNSelectSchoolByManualRegisterViewController>();
    // Here the block takes the place of the parameter dictionary, which is why the screen is made
    // and pushed by hand instead of through openSearch(). The block writes to a local list by
    // reference, so that list is declared ahead of the screen.
    screen->initWithFinishBlock(
        [&picked](const std::string& name, const std::string& id) { picked.emplace_back(name, id); });
    push(screen);
    EXPECT_EQ(screen->rightButton()->currentTitle(), "完成");
    search(*screen, "复旦");
    for (const auto& request : searches()) {
        // Freshman mode asks for type 0 alone, where the guide's own search asks for 0123.
        EXPECT_EQ(schoolQuery(request)["school_type"].asString(), std::optional<std::string_view>("0"));
    }
    choose(*screen, 0);
    tap(*screen->rightButton());
    settle();
    // The block receives the name first and the id second, the reverse of the order in a server
    // entry. One pair in the list means it was called once.
    EXPECT_EQ(picked, (std::vector<std::pair<std::string, std::string>>{{"复旦大学", "1002"}}));
    EXPECT_NE(topScreen(), screen);
    EXPECT_EQ(callsOf("user/simpleFillInfo"), 0u);
}

} // namespace
