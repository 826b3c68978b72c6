// The profile as a home shows it: the basic rows, schools, work places, contact ways and interests read from a
// profile reply, the sections each part draws (shown by the owner, visitor and page rules, with the owner's
// placeholder), the relation buttons on a 320-point screen, and the page rebuilt when an editor reports.

#include "KNClasses/Home/UserHome/KNNProfileModel.h"
#include "KNClasses/Home/UserHome/KNNProfileSections.h"
#include "KNClasses/Home/UserHome/KNNProfileView.h"

#include "KCCommon/KCMainUser.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "platform/base/Json.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

namespace {

// The signed-in user in the view tests, so a view given this id is the owner's own page. The
// stranger's id below makes the same user a visitor.
constexpr int64_t kProfileOwner = 200000001;
constexpr int64_t kProfileStranger = 200000005;

// Text that does not parse becomes a null value, not a failure. A typing mistake in a test's JSON
// therefore looks like an empty reply.
base::Value profileJson(std::string_view text) {
    return base::Json::read(text).value_or(base::Value());
}

// Feeds a model without the network, first the profile reply and then the home's summary. The
// default summary is an empty object and is still parsed, so friendship is already 0 and no longer
// unknown.
std::shared_ptr<KNNProfileModel> profileModelOf(std::string_view reply, std::string_view summary = "{}") {
    auto model = KNNProfileModel::create();
    model->dealResult(profileJson(reply));
    model->parseData(profileJson(summary));
    return model;
}

// Gives the value of the first row with this name. The text (none) covers both a model without
// basic rows and a missing row, so a case can expect the absence of a row by value.
std::string profileValueOf(const KNNProfileModel& model, std::string_view name) {
    if (model.basicInfo()) {
        for (const KNNProfileItem& item : *model.basicInfo()) {
            if (item.name == name) {
                return item.value;
            }
        }
    }
    return "(none)";
}

// Goes through the views depth first and puts each label on a line of its own. Texts compared as a
// whole therefore depend on the order in which the subviews were added.
void collectProfileTexts(const ui::View& view, std::string& texts) {
    if (const auto* label = dynamic_cast<const ui::Label*>(&view)) {
        texts += label->text() + "\n";
    }
    for (const auto& sub : view.subviews()) {
        collectProfileTexts(*sub, texts);
    }
}

std::string profileTextsOf(const ui::View& view) {
    std::string texts;
    collectProfileTexts(view, texts);
    return texts;
}

TEST(KNNProfileModelTest, BasicRowsFollowTheReply) {
    struct Case {
        const char* reply;
        const char* row;
        const char* value;
    };
    // A year such as 90 is shown as a decade, a full year as a padded date, and 1799 is cut to its
    // last two digits, 99. Without a year there is no birthday row, whether it is 0 or missing. A
    // name of one character gives no row either, while 李娜 does.
    const Case cases[] = {
        {R"({"birth":{"year":90,"month":5,"day":3}})", "生日", "90后5月3日"},
        {R"({"birth":{"year":1990,"month":5,"day":3}})", "生日", "1990-05-03"},
        {R"({"birth":{"year":"1990","month":"11","day":"23"}})", "生日", "1990-11-23"},
        {R"({"birth":{"year":1799,"month":1,"day":2}})", "生日", "99后1月2日"},
        {R"({"birth":{"year":0,"month":1,"day":2}})", "生日", "(none)"},
        {R"({"birth":{"month":1,"day":2}})", "生日", "(none)"},
        {R"({"user_name":"李"})", "姓名", "(none)"},
        {R"({"user_name":"李娜"})", "姓名", "李娜"},
        {R"({"uid":200000001})", "凯沃ID", "200000001"},
        // Numbers beyond 64 bits are held at its end, never cast as they are.
        {R"({"uid":2e75})", "凯沃ID", "9223372036854775807"},
        {R"({"uid":-2e75})", "凯沃ID", "-9223372036854775808"},
        {R"({"birth":{"year":1e70,"month":1,"day":1}})", "生日", "9223372036854775807-01-01"},
        {R"({"gender":"女生"})", "性别", "女生"},
        {R"({"hometown_info":{"province":"湖北","city":"武汉"}})", "家乡", "湖北 武汉"},
        {R"({"region_info":{"province_name":"北京","city_name":"海淀"}})", "所在地", "北京 海淀"},
    };
    for (const Case& c : cases) {
        // The cases share one check, so the reply is attached to name the one that failed.
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(profileValueOf(*profileModelOf(c.reply), c.row), c.value);
    }
}

TEST(KNNProfileModelTest, SchoolsWorkContactAndInterestsComeByKind) {
    // The high school's keys are spelled hight_school_id and hight_school_name here, and the model
    // reads them that way. Correcting the spelling in this text alone would lose the id and the
    // name.
    const auto model = profileModelOf(R"({
        "highschool_list": [{"hight_school_id": "123", "hight_school_name": "四中", "enroll_year": 2005}],
        "university_list": [{"university_id": 1001, "university_name": "北大", "enroll_year": 2008,
                             "department": "信科"}],
        "elementary_school_list": [],
        "workplace_list": [{"workplace_name": "", "join_year": 2001}, {"workplace_name": "凯沃科技"}],
        "contact": {"qq": "10001"},
        "personal_info": {"interest": "篮球，足球;网球\n排球", "music": "a,,b", "movie": ""}})");
    ASSERT_TRUE(model->schoolInfo());
    EXPECT_EQ(model->schoolInfo()->size(), 2u) << "an empty list is no kind";
    const KNNSchoolItem& high = model->schoolInfo()->at("highschool_list").front();
    EXPECT_EQ(high.schoolId, 123) << "an id sent as text is its number";
    EXPECT_EQ(high.department, "");
    EXPECT_EQ(model->schoolInfo()->at("university_list").front().department, "信科");
    ASSERT_TRUE(model->workplaceInfo());
    ASSERT_EQ(model->workplaceInfo()->size(), 1u) << "a work place without a name is dropped";
    // Fields missing from the reply are zero, so a place known only by its name equals this item.
    EXPECT_EQ(model->workplaceInfo()->front(), (KNNWorkPlaceItem{"凯沃科技", 0, 0, 0, 0, 0}));
    EXPECT_EQ(model->contactWays()->at("qq"), "10001");
    // The full-width comma, the semicolon and the line break all separate items.
    EXPECT_EQ(model->interestInfo()->at("interest"), (std::vector<std::string>{"篮球", "足球", "网球", "排球"}));
    // A gap between two commas stays as an empty item, so a,,b gives three. A text that is empty
    // as a whole gives no key, as movie shows.
    EXPECT_EQ(model->interestInfo()->at("music"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_FALSE(model->interestInfo()->contains("movie"));

    // A reload holds the last reply alone: the contact ways it lacks stay as an emptied container.
    const auto contact = model->contactWays();
    // The container is emptied in place and not replaced, so contact, taken before the reload,
    // still points to the model's own one. Anyone holding it sees the new state.
    model->didFinishLoad(profileJson(R"({"user_name":"李娜"})"));
    EXPECT_EQ(model->contactWays(), contact);
    EXPECT_TRUE(contact->empty());
    EXPECT_TRUE(model->schoolInfo()->empty());
    EXPECT_FALSE(model->isEmpty());
    // The model counts as empty only when the last reply had nothing to show. The name alone was
    // enough to prevent that above.
    model->didFinishLoad(profileJson("{}"));
    EXPECT_TRUE(model->isEmpty());
}

TEST(KNNProfileModelTest, TheSummaryGivesCountsAndFlags) {
    const auto model = KNNProfileModel::create();
    // Before a summary arrives, -1 means that the relation is not known yet.
    EXPECT_EQ(model->friendship(), -1);
    model->parseData(profileJson(R"({"friend_count":"120","share_friend_count":3,"has_request":1,"user_id":5,
                              "new_photos":[{"main_url":"a"},{"main_url":"b"}]})"));
    EXPECT_EQ(model->friendship(), 0) << "a summary without is_friend is not friends, not unknown";
    // Counts are accepted as text and as numbers: 120 is sent quoted here and 3 is not.
    EXPECT_EQ(model->friendsCount(), 120);
    EXPECT_EQ(model->shareFriendsCount(), 3);
    EXPECT_EQ(model->isRequestedAsFriend(), 1);
    EXPECT_EQ(model->uid(), 5);
    EXPECT_EQ(model->newestPhotoItems().size(), 2u);
}

TEST(KNNProfileSectionTest, InterestsAreCutToTenItemsOfTwentyUnits) {
    // kept is the number of characters that fit when the limit is 20 units.
    struct Case {
        const char* item;
        size_t kept;
    };
    // A Chinese character counts two units and a Latin letter one. Ten Chinese characters fill the
    // 20 exactly and an eleventh is cut. In the mixed case ab takes 2 and nine more characters
    // take 18, which keeps 2 + 9 = 11.
    const Case cases[] = {
        {"一二三四五六七八九十", 10},      {"一二三四五六七八九十壹", 10}, {"abcdefghijkl", 12},
        {"abcdefghijklmnopqrstuvwxy", 20}, {"ab一二三四五六七八九十", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(KNNProfileInterestSection::lengthOfString(c.item, 20), c.kept);
    }
    // Twelve short items, so the limit of ten items cuts the list and not the limit on length. 10
    // and 11 drop out.
    std::vector<std::string> twelve;
    for (int i = 0; i < 12; ++i) {
        twelve.push_back(std::to_string(i));
    }
    EXPECT_EQ(KNNProfileInterestSection::formateInterestArray(twelve, 10, 20), "0,1,2,3,4,5,6,7,8,9");
}

TEST(KNNProfileSectionTest, AWorkPeriodReadsFromJoinToQuitOrNow) {
    struct Case {
        KNNWorkPlaceItem place;
        const char* period;
    };
    // Type 1 wins over an end date, so 丁 reads until now in spite of 2012. Without a join year the
    // text is empty, even though 戊 has a join month and a complete end.
    const Case cases[] = {
        {{"甲", 2008, 9, 2012, 6, 0}, "2008年9月--2012年6月"},
        {{"乙", 2010, 0, 0, 0, 1}, "2010年--至今"},
        {{"丙", 2008, 0, 0, 0, 0}, "2008年--至今"},
        {{"丁", 2008, 1, 2012, 6, 1}, "2008年1月--至今"},
        {{"戊", 0, 3, 2012, 6, 0}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KNNProfileWorkInfoSection::periodText(c.place), c.period);
    }
}

// Builds profile views directly from a model, without a home around them. The signed-in user stays
// the same, so the id passed to viewOf decides whether the page is the owner's, a visitor's or a
// public one.
class KNNProfileViewTest : public testsupport::ScreensTest {
protected:
    void SetUp() override { KCMainUser::sharedInstance()->setUserId(kProfileOwner); }

    // The id and the nearby flag are set before load, because the sections built from the model
    // depend on both.
    std::shared_ptr<KNNProfileView> viewOf(const std::shared_ptr<KNNProfileModel>& model, int64_t uid,
                                           bool nearby = false) {
        // Only the width matters here. The height starts at 0 and grows with the content.
        auto view = KNNProfileView::create(gfx::Rect(0, 0, 320, 0));
        view->setUserid(uid);
        view->setNeedShowNearbyProfile(nearby);
        view->load(model);
        return view;
    }

    static std::vector<std::string> titlesOf(const KNNProfileView& view) {
        std::vector<std::string> titles;
        for (const auto& section : view.sections()) {
            titles.push_back(section->header()->titleLabel()->text());
        }
        return titles;
    }
};

TEST_F(KNNProfileViewTest, RelationButtonsStandAtTheirFrames) {
    // An open request: ignore on the left, accept on the right, halves by integer division.
    const auto asked = viewOf(profileModelOf("{}", R"({"user_id":200000005,"has_request":1})"), kProfileStranger);
    ASSERT_TRUE(asked->denyFriendBtn() && asked->acceptFriendBtn());
    // On 320 points the margins are 11, which leaves 298. With a gap of 10 each half is (298 - 10)
    // / 2 = 144, and the right one starts at 11 + 144 + 10 = 165.
    EXPECT_EQ(asked->denyFriendBtn()->frame(), gfx::Rect(11, 10, 144, 47));
    EXPECT_EQ(asked->acceptFriendBtn()->frame(), gfx::Rect(165, 10, 144, 47));
    // The information starts below the buttons: 10 above them, 47 for their height and 10 below.
    // Without buttons it starts at 10.
    EXPECT_EQ(asked->profileInfoTop(), 67);
    // An answered request swaps the pair for one button over the full 298 points. The accept
    // button still exists afterwards but is no longer in any view.
    asked->updateFriendReqInfo(4);
    ASSERT_TRUE(asked->acceptDenyBtn());
    EXPECT_EQ(asked->acceptDenyBtn()->frame(), gfx::Rect(11, 10, 298, 47));
    EXPECT_EQ(asked->acceptDenyBtn()->titleForState(ui::ControlStateNormal),
              std::optional<std::string>("已经接受此好友申请"));
    EXPECT_EQ(asked->acceptFriendBtn()->superview(), nullptr);

    const auto stranger = viewOf(profileModelOf("{}", R"({"user_id":200000005})"), kProfileStranger);
    ASSERT_TRUE(stranger->startChatBtn() && stranger->requestFriendBtn());
    // This pair is 11 apart and keeps the fraction: (298 - 11) / 2 = 143.5, and 11 + 143.5 + 11 =
    // 165.5.
    EXPECT_EQ(stranger->startChatBtn()->frame(), gfx::Rect(11, 10, 143.5, 47));
    EXPECT_EQ(stranger->requestFriendBtn()->frame(), gfx::Rect(165.5, 10, 143.5, 47));

    // A friend, even one with a request left open, and the own profile have none.
    for (const auto& [summary, uid] :
         {std::pair{R"({"user_id":200000005,"is_friend":1,"has_request":1})", kProfileStranger},
          {R"({"user_id":200000001})", kProfileOwner}}) {
        const auto view = viewOf(profileModelOf("{}", summary), uid);
        EXPECT_EQ(view->profileInfoTop(), 10);
        for (int32_t id = 0; id < 4; ++id) {
            EXPECT_EQ(view->buttonWithId(id), nullptr);
        }
    }
}

TEST_F(KNNProfileViewTest, SectionsFollowTheOwnerVisitorAndPageRules) {
    // Chosen for its near-empty parts: a school with id 0 and a contact way without a value. The
    // first still brings up its section for a visitor, the second does not.
    constexpr const char* kSparse = R"({"user_name":"陈静","gender":"女生","uid":200000005,
        "university_list":[{"university_id":0,"university_name":"无名"}],"contact":{"qq":""}})";
    // The titles in page order. Index 2 is the school section, which the checks on sections()[2]
    // rely on.
    const std::vector<std::string> all{"好友信息", "基本资料", "学校信息", "工作信息", "喜欢"};
    // The owner sees every editable section, with the placeholder where there is nothing yet.
    const auto own = viewOf(profileModelOf(R"({"user_name":"王小明"})", R"({"user_id":200000001})"), kProfileOwner);
    EXPECT_EQ(titlesOf(*own), all);
    EXPECT_NE(profileTextsOf(*own->sections()[2]).find(KNNProfileSection::kPlaceholder), std::string::npos);
    EXPECT_EQ(own->editButtons().size(), 4u) << "basic, schools, work and interests; friends and contact have none";
    // A visitor sees what has content: a school list whose only school has id 0 still shows, without a row.
    const auto visitor =
        viewOf(profileModelOf(kSparse, R"({"user_id":200000005,"friend_count":120})"), kProfileStranger);
    EXPECT_EQ(titlesOf(*visitor), (std::vector<std::string>{"好友信息", "基本资料", "学校信息"}));
    EXPECT_EQ(profileTextsOf(*visitor->sections()[2]).find("无名"), std::string::npos);
    EXPECT_TRUE(visitor->editButtons().empty());
    ASSERT_TRUE(visitor->friendsInfoSection());
    // The word for her comes from the gender in the reply, and the number from friend_count in the
    // summary.
    EXPECT_EQ(visitor->friendsInfoSection()->rows().front()->titleLabel()->text(), "她的好友(120)");
    EXPECT_EQ(visitor->friendsInfoSection()->rows().size(), 1u) << "no shared friends, no second row";
    // The nearby form: friends and schools only, the friends rows inert.
    const auto nearby =
        viewOf(profileModelOf(kSparse, R"({"user_id":200000005,"share_friend_count":2})"), kProfileStranger, true);
    // The reply has basic information, so its absence here is due to the nearby flag alone.
    EXPECT_EQ(titlesOf(*nearby), (std::vector<std::string>{"好友信息", "学校信息"}));
    for (const auto& row : nearby->friendsInfoSection()->rows()) {
        EXPECT_FALSE(row->isUserInteractionEnabled());
        EXPECT_EQ(row->rightIcon(), nullptr);
    }
    // A public page shows its basic information alone.
    const auto page = viewOf(profileModelOf(kSparse), 600100001);
    // The reply is the stranger's again. It is the id given to the view that makes this a public
    // page and drops the school section.
    EXPECT_EQ(titlesOf(*page), (std::vector<std::string>{"基本资料"}));
}

TEST_F(KNNProfileViewTest, ARowFiresOnlyForAFingerLiftedOnIt) {
    // The row is put in a window so that the simulated touches can reach it.
    auto window = showKeyWindow();
    // The row covers 100 to 143 from the top. A touch at 120 is on it, and 300 is well below it.
    const auto row = KNNProfileRow::create(gfx::Rect(8, 100, 304, 43), "好友", nullptr);
    window->addSubview(row);
    int fired = 0;
    row->setTarget([&] { ++fired; });
    input().tap({100, 120});
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(row->backgroundColor(), gfx::Color::clearColor());

    // Slid off before lifting: the row only loses its highlight.
    input().down({100, 120});
    // The highlight is checked while the finger is down. Otherwise a row that was never
    // highlighted would pass the last check as well.
    EXPECT_NE(row->backgroundColor(), gfx::Color::clearColor());
    input().move({100, 300});
    input().up();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(row->backgroundColor(), gfx::Color::clearColor());
}

TEST_F(KNNProfileViewTest, ASchoolRowListsTheNewestFirstInTheCallersList) {
    std::vector<KNNSchoolItem> schools{{1, "甲", "", 2008}, {2, "乙", "系", 2012}, {3, "丙", "", 0}};
    // The row takes the list by pointer and sorts it in place: 2012, then 2008, then the school
    // without a year. The caller's own order changes with it, as the next checks show.
    const auto row = KNNProfileSchoolInfoRow::create(0, 304, "大学", &schools);
    EXPECT_EQ(schools[0].schoolName, "乙");
    EXPECT_EQ(schools[1].schoolName, "甲");
    // The department has a line only where there is one, so 系 appears under 乙 alone.
    EXPECT_EQ(profileTextsOf(*row), "大学\n乙\n系\n2012入学\n甲\n2008入学\n丙\n") << "no year, no year label";
}

TEST_F(KNNProfileViewTest, AnEditorsReportRebuildsThePage) {
    const auto model =
        profileModelOf(R"({"user_name":"王小明","personal_info":{"movie":"大话西游"}})", R"({"user_id":200000001})");
    const auto view = viewOf(model, kProfileOwner);
    // Taken before any edit, to show at the end that the page grew with its new content.
    const double before = view->frame().height();
    // An editor hands over plain texts by key. They are split as in a reply, so the full-width
    // comma gives two films, and the empty music text gives no entry.
    view->editInterest({{"movie", "功夫，喜剧之王"}, {"music", ""}});
    EXPECT_EQ(model->interestInfo()->at("movie"), (std::vector<std::string>{"功夫", "喜剧之王"}));
    EXPECT_FALSE(model->interestInfo()->contains("music"));
    EXPECT_NE(profileTextsOf(*view).find("电影"), std::string::npos);
    // The model had no work places, so the new period can only come from this report. The school
    // and the place of residence below are new to the page in the same way.
    view->editWork({{"凯沃科技", 2012, 7, 0, 0, 1}});
    EXPECT_NE(profileTextsOf(*view).find("2012年7月--至今"), std::string::npos);
    view->addSchool({{1001, "北京大学", "信科", 2008}}, 0);
    EXPECT_NE(profileTextsOf(*view).find("北京大学"), std::string::npos);
    view->editBasicInfomation({{"姓名", "王小明"}, {"所在地", "北京 海淀"}});
    EXPECT_NE(profileTextsOf(*view).find("北京 海淀"), std::string::npos);
    EXPECT_GT(view->frame().height(), before);
    // One page: a rebuild leaves one of each section.
    EXPECT_EQ(view->sections().size(), 5u);
    writePicture(*view, "profile_view_rebuilt");
}

} // namespace
