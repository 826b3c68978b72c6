// Group creation against the stand-in: the creation manager's calls with their fields and outcomes, the checks
// made before anything is sent, the school search that one newer search replaces, and the phone pattern.

#include "tests/KNClasses/Floors/GroupsShared/GroupsFixture.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Components/Browser/KNTextView.h"
#include "KNClasses/Floors/GroupsShared/KNGroupCreationManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Groups/KNFreshManSelectSchoolViewController.h"
#include "KNClasses/Groups/KNGroupCreationViewController.h"
#include "KNClasses/Groups/KNJoinFreshmanGroupViewController.h"
#include "KNClasses/Groups/KNLBSRecommendCheckBoxCell.h"
#include "KNClasses/Groups/KNSelectGroupAndFriendsRecommendViewController.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCError.h"
#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Location/KCLocationCache.h"
#include "platform/base/Date.h"
#include "platform/base/Json.h"
#include "platform/ui/Event.h"
#include "platform/ui/HUD.h"
#include "server/Fault.h"

#include <algorithm>

namespace groupstest {
namespace {

// Works on shared singletons against the server that the base fixture provides. State left by one
// call is visible to the next within a test, and some of the tests below depend on that.
class GroupCreationTest : public GroupsServerTest {
protected:
    // The location cache manager is a singleton, so it is destroyed after each test. Otherwise a
    // position saved by one test would still be there when the next one starts.
    ~GroupCreationTest() override { KCLBSCacheManager::destory(); }
    KNGroupCreationManager& manager() { return *KNGroupCreationManager::sharedInstance(); }
};

// The cases share one server and run in table order, and their effects add up. The group made in
// the second case and the number bound by the right code are what the qualification check at the
// end reads, so dropping or moving a case can break that check.
TEST_F(GroupCreationTest, EachCallSendsItsFieldsAndTheReplyDecidesTheCallback) {
    // The fields map names just the fields to compare. A request may carry others without failing
    // the case.
    struct Case {
        std::string name;
        std::function<void(Outcome&)> call;
        std::string method;
        std::map<std::string, std::string> fields;
        bool succeeds;
    };
    KNGroupUpdateUserInfoItem freshman;
    freshman.userName = "新同学";
    freshman.universityId = 1001;
    // Quotes here and a backslash in the department name are characters that JSON has to escape.
    // Text pasted into the JSON without escaping would not survive the parse at the end of the
    // test.
    freshman.universityName = R"(北京"大学")";
    freshman.departmentName = "信息\\科学";
    const std::string key = KCMainUser::sharedInstance()->sessionKey();
    // The expected enrolment year comes from the clock, so the test does not go stale when the
    // year changes.
    const int year = base::Date::now().components().year;
    const Case cases[] = {
        {"a group without a name is refused by the server",
         [&](Outcome& o) {
             // Name, type and visibility are left out here. The fields still have to be sent, with
             // an empty name and 0 for the other two, and the refusal then comes from the server
             // rather than from a local check.
             manager().createGroupWithInfo(
                 base::Value(base::Dictionary{{"latitude", base::Value(39.9)}, {"longitude", base::Value(116.3)}}),
                 o.onDone(), o.onFailed());
         },
         "lbsgroup/createGroup",
         {{"group_name", ""},
          {"latitude", "39.9"},
          {"longitude", "116.3"},
          {"group_type", "0"},
          {"visible_state", "0"},
          {"session_key", key}},
         false},
        {"a group at a place; the creation code 2 is a success",
         [&](Outcome& o) {
             // The type is present but null here, and 5 is expected in the request. The case above
             // leaves the key out and expects 0, so a missing key and a null value must not be
             // treated as the same input.
             manager().createGroupWithInfo(base::Value(base::Dictionary{{"groupName", base::Value("燕园摄影群")},
                                                                        {"groupType", base::Value()},
                                                                        {"latitude", base::Value(39.9928)},
                                                                        {"longitude", base::Value(116.3055)},
                                                                        {"poiId", base::Value("100")},
                                                                        {"groupVisibleState", base::Value(1)}}),
                                           o.onDone(), o.onFailed());
         },
         "lbsgroup/createGroup",
         {{"group_name", "燕园摄影群"}, {"group_type", "5"}, {"poi_id", "100"}, {"visible_state", "1"}},
         true},
        {"a code to a number",
         [&](Outcome& o) { manager().getMobileVerificationCode("13912345678", o.onDone(), o.onFailed()); },
         "user/verifyMobileBind",
         {{"phone_number", "13912345678"}},
         true},
        {"a wrong code",
         [&](Outcome& o) { manager().verifyMobileVerificationCode("11111", o.onDone(), o.onFailed()); },
         "user/bindMobile",
         {{"verify_code", "11111"}},
         false},
        {"the right code",
         [&](Outcome& o) { manager().verifyMobileVerificationCode("20130", o.onDone(), o.onFailed()); },
         "user/bindMobile",
         {{"verify_code", "20130"}},
         true},
        {"the university as JSON whatever the names hold",
         [&](Outcome& o) { manager().completeFreshmanUniversityInfo(freshman, o.onDone(), o.onFailed()); },
         "user/updateInfo",
         {{"type", "1"}},
         true},
        {"name and school",
         [&](Outcome& o) { manager().completeRegisterUserBaseInfo(freshman, o.onDone(), o.onFailed()); },
         "user/simpleFillInfo",
         {{"name", "新同学"}, {"school_id", "1001"}, {"school_name", R"(北京"大学")"}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        c.call(outcome);
        // Waits for the first callback of either kind. The idle run after it gives a second,
        // unwanted callback the chance to arrive, which the count of exactly 1 would then reveal.
        ASSERT_TRUE(settle([&] { return outcome.calls > 0; }));
        runUntilIdle();
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.done.has_value(), c.succeeds);
        // Two methods, the group creation and the mobile binding, occur twice in the table with
        // different values, so this must give the fields of the latest call and has to be read
        // before the next case runs.
        const auto sent = sentFields(c.method);
        for (const auto& [field, value] : c.fields) {
            // The marker keeps a field that was not sent apart from one sent empty. The first case
            // needs this: its group name is expected as an empty string, and a missing field would
            // otherwise look the same.
            EXPECT_EQ(sent.count(field) ? sent.at(field) : "(none)", value) << field;
        }
        // A refusal has to carry a text that can be shown to the member, whatever its wording.
        if (outcome.failed) {
            EXPECT_FALSE(KNGroupReply::text(*outcome.failed).empty());
        }
    }
    // The university travels as a JSON text inside a single form field. It is parsed rather than
    // compared as a string, so key order and spacing do not matter while the escaped names must
    // come back unchanged.
    const auto university = base::Json::read(sentFields("user/updateInfo").at("save_university_info"));
    ASSERT_TRUE(university);
    const auto& entry = (*university)["university_list"].asArray().at(0);
    EXPECT_EQ(entry["university_id"].asInt64(), 1001);
    EXPECT_EQ(entry["university_name"].asString(), R"(北京"大学")");
    EXPECT_EQ(entry["department"].asString(), "信息\\科学");
    EXPECT_EQ(entry["enroll_year"].asInt64(), year) << "the year the student enters";

    // The qualification follows the creation (under review) and the binding.
    std::optional<KNGroupCreationGuideItem> guide;
    // No failure callback is given. If the request fails, the guide stays empty and the wait below
    // fails the test.
    manager().isQualifiedToCreateGroup([&](const KNGroupCreationGuideItem& item) { guide = item; }, nullptr);
    ASSERT_TRUE(settle([&] { return guide.has_value(); }));
    EXPECT_TRUE(guide->hasBandMobile);
    // Two creations were sent but the nameless one was refused, so one group is under review. That
    // single group does not yet use up the allowance.
    EXPECT_EQ(guide->auditGroupCount, 1u);
    EXPECT_FALSE(guide->isAtLimit());
}

// Each call must answer before it returns. The results are therefore read straight after the call,
// with no waiting, and the request count is compared across the whole run.
TEST_F(GroupCreationTest, MissingDetailsOrPositionFailAtOnceAndSendNothing) {
    const size_t sent = server.requests().size();
    KNGroupUpdateUserInfoItem noUniversity;
    noUniversity.userName = "新同学";
    noUniversity.universityName = "北京大学";
    // Starts as a copy and then swaps what is lacking: the first item has a name but no university
    // id, the second has the id but no name. Each refusal thus has one cause.
    KNGroupUpdateUserInfoItem noName = noUniversity;
    noName.userName.clear();
    noName.universityId = 1001;
    // The manager is shared and remembers the last position it found. It has to be cleared, or the
    // place list below could find a position and send a request instead of failing.
    manager().forgetUserLocationForTesting();
    const std::vector<std::pair<std::function<void(Outcome&)>, std::string_view>> calls = {
        {[&](Outcome& o) { manager().completeFreshmanUniversityInfo(noUniversity, o.onDone(), o.onFailed()); },
         KNGroupCreationManager::kMissingText},
        {[&](Outcome& o) { manager().completeRegisterUserBaseInfo(noName, o.onDone(), o.onFailed()); },
         KNGroupCreationManager::kMissingText},
        {[&](Outcome& o) { manager().getPoiList(base::Value(), nullptr, o.onFailed()); },
         KNGroupCreationManager::kLocateFailedText},
        {[&](Outcome& o) { manager().completeUserInfo(o.onDone(), o.onFailed()); }, KNGroupManager::kUnbuiltText},
        {[&](Outcome& o) { manager().getGroupTags(nullptr, o.onFailed()); }, KNGroupManager::kUnbuiltText},
    };
    for (const auto& [call, text] : calls) {
        Outcome outcome;
        call(outcome);
        // Checked without running the event loop, so a callback that was merely queued would count
        // as 0 and fail here.
        EXPECT_EQ(outcome.calls, 1) << text;
        ASSERT_TRUE(outcome.failed);
        EXPECT_EQ(KNGroupReply::text(*outcome.failed), text);
        // Code 0 goes with a refusal made on the spot, where no server reply supplied a code.
        EXPECT_EQ(KNGroupReply::code(*outcome.failed), 0);
    }
    EXPECT_EQ(server.requests().size(), sent);
}

TEST_F(GroupCreationTest, PlacesAroundThePositionAndDepartmentsOfAUniversity) {
    auto location = std::make_shared<KCLocationCache>();
    // Coordinates are whole numbers in millionths of a degree: 39992899 stands for 39.992899. The
    // value must reach the request with its last digit intact, so a conversion that loses a
    // millionth on the way shows up below.
    location->setLatitude(39992899);
    location->setLongitude(116305500);
    location->setCacheTimeStamp(base::Date::now());
    KCLBSCacheManager::sharedInstance()->saveLocationCache(location);
    bool located = false;
    // The place list needs a position that the manager already holds, so this has to finish first.
    // A callback without a position leaves the flag false and the wait goes on.
    manager().getUserLocation([&](const auto& where, const auto&) { located = where.has_value(); });
    ASSERT_TRUE(settle([&] { return located; }));
    std::optional<base::Value> places;
    // The radius is passed as null on purpose: the request is then expected to carry 1000 instead
    // of an empty value.
    manager().getPoiList(
        base::Value(base::Dictionary{{"radius", base::Value()}}), [&](const base::Value& p) { places = p; }, nullptr);
    ASSERT_TRUE(settle([&] { return places.has_value(); }));
    const auto sent = sentFields("lbsgroup/placePoiList4Group");
    EXPECT_EQ(sent.at("lat_gps"), "39992899") << "cut, not rounded";
    EXPECT_EQ(sent.at("radius"), "1000");
    EXPECT_EQ(sent.at("d"), "1");
    ASSERT_FALSE(places->asArray().empty());
    EXPECT_EQ(places->asArray()[0]["poi_name"].asString(), "北京大学");

    std::optional<std::vector<KNGroupSchoolDepartmentItem>> departments;
    manager().getDepartmentList(
        1001, [&](auto list) { departments = std::move(list); }, nullptr);
    ASSERT_TRUE(settle([&] { return departments.has_value(); }));
    // The university is sent as a small JSON object in one field, with the id as a number and not
    // as a quoted string.
    EXPECT_EQ(sentFields("user/searchInfo").at("university"), R"({"university_id":1001})");
    ASSERT_EQ(departments->size(), 5u);
    EXPECT_EQ((*departments)[0].departmentId, 11u);
    EXPECT_EQ((*departments)[0].departmentName, "信息科学技术学院");
}

TEST_F(GroupCreationTest, ANewerSchoolSearchReplacesTheRunningOneAndAnEmptyTextSendsNothing) {
    const size_t before = calls("user/searchInfo").size();
    std::vector<std::string> heard;
    // An empty text is dropped silently: no request, no result and no failure. The idle run gives
    // a delayed request or callback time to show before both are ruled out.
    manager().searchSchoolByKeywords(
        "", [&](auto) { heard.push_back("empty"); }, nullptr);
    runUntilIdle();
    EXPECT_EQ(calls("user/searchInfo").size(), before);
    EXPECT_TRUE(heard.empty());
    // The next search must start while this one is still under way, so nothing may run the event
    // loop between the two calls. With a wait here the first search would finish and be heard.
    manager().searchSchoolByKeywords(
        "大学", [&](auto) { heard.push_back("first"); }, nullptr);
    std::vector<KNGroupSchoolDepartmentItem> schools;
    manager().searchSchoolByKeywords(
        "北京",
        [&](auto list) {
            heard.push_back("second");
            schools = std::move(list);
        },
        nullptr);
    ASSERT_TRUE(settle([&] { return !heard.empty(); }));
    // Waiting ends with the first callback heard. Running on until idle lets a late result of the
    // replaced search arrive too, and the list would then hold two entries.
    runUntilIdle();
    EXPECT_EQ(heard, std::vector<std::string>{"second"});
    // The manager keeps the running search so that a newer one can replace it. Once the result is
    // delivered that reference must be gone.
    EXPECT_FALSE(manager().searchSchoolRequest()) << "idle again";
    ASSERT_FALSE(schools.empty());
    EXPECT_EQ(schools[0].schoolId, 1001u);
    EXPECT_EQ(schools[0].schoolName, "北京大学");
    // The cancelled search may still reach the stand-in, before or after the newer one.
    std::vector<std::string> searched;
    for (const auto& request : calls("user/searchInfo")) {
        // A request whose field is missing or unreadable becomes a null value and then an empty
        // string, so it cannot stop the loop and simply never matches the text looked for.
        const base::Value school = base::Json::read(request.params.value("school")).value_or(base::Value());
        searched.emplace_back(school["school_name"].asString().value_or(""));
    }
    EXPECT_NE(std::find(searched.begin(), searched.end(), "北京"), searched.end());
}

// Adds a window with a navigation controller to the creation tests, so that the form can be driven
// through its own buttons and the page that follows it can be examined.
class GroupCreationScreensTest : public GroupCreationTest {
protected:
    // Drops this reference to the screens before the base destructors take down the location cache
    // manager and the server fixture.
    ~GroupCreationScreensTest() override { navigation.reset(); }
    // The form for a place the member named, as the place list opens it.
    std::shared_ptr<KNGroupCreationViewController> openForm(std::shared_ptr<KNGroupCreationGuideItem> guide,
                                                            KNGroupPlacePoiItemPtr place) {
        auto form = KNBaseViewController::make<KNGroupCreationViewController>();
        // The form must be given its guide and place before it is put on screen. Both are shared
        // objects: a caller that keeps its own pointer sees what the form later writes into them,
        // such as the new place id and the raised group count.
        form->initWithCreationType(1, std::move(guide), std::move(place));
        navigation = KNNavigationController::create(form);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        return form;
    }
    // A dash means that no message is showing, which stays distinct from a message with an empty
    // text.
    static std::string message(const ui::ViewPtr& view) {
        const auto hud = ui::HUD::HUDForView(*view);
        return hud ? hud->labelText() : std::string("-");
    }
    std::shared_ptr<KNNavigationController> navigation;
};

// Follows one form from refused input to the finish page. The place has no id at first, so two
// requests are needed in a fixed order: the place is added, then the group is created with the id
// that came back.
TEST_F(GroupCreationScreensTest, ATypedPlaceIsMadeBeforeTheGroupAndTheFinishPageFollows) {
    auto guide = std::make_shared<KNGroupCreationGuideItem>();
    guide->canCreatedCount = 2;
    // The id is left unset on purpose. That is what makes the form add the place first; the name
    // and coordinates are what it has to work with.
    auto named = std::make_shared<KNGroupPlacePoiItem>();
    named->poiName = "燕园小树林";
    named->latitude = 39992800;
    named->longitude = 116305500;
    const auto form = openForm(guide, named);
    EXPECT_EQ(form->poiSelectionButtonContent()->text(), "燕园小树林");
    EXPECT_EQ(form->creationCountTipLabel()->text(), "您最多可创建2个群");

    const size_t places = calls("place/addPoi").size();
    struct Case {
        std::string name, introduction;
        std::string_view refusal;
    };
    // Names of no and of three characters are refused, and so are introductions of 3 and of 101
    // characters. The accepted pair further down has a name of 4 and an introduction of 18, so the
    // lower limit for names lies between 3 and 4.
    const Case refused[] = {
        {"", "一二三四五六七八九十", KNGroupCreationViewController::kEmptyText},
        {"三个字", "一二三四五六七八九十", KNGroupCreationViewController::kNameLengthText},
        {"燕园摄影", "太短了", KNGroupCreationViewController::kIntroductionLengthText},
        {"燕园摄影", std::string(101 * 3, 'a').substr(0, 101), KNGroupCreationViewController::kIntroductionLengthText},
    };
    for (const auto& c : refused) {
        form->groupNameTextField()->setText(c.name);
        form->groupIntroductionTextView()->setText(c.introduction);
        form->commitGroupCreationButtonClicked();
        EXPECT_EQ(message(form->view()), c.refusal) << c.name;
        // Gives the message time to go away, so that the next round reads its own message and not
        // the one left from this round.
        advanceBy(2);
    }
    EXPECT_EQ(calls("place/addPoi").size(), places);

    // The two spaces on either side must be trimmed before sending: the request is expected to
    // hold just the four characters of the name.
    form->groupNameTextField()->setText("  燕园摄影  ");
    form->groupIntroductionTextView()->setText("一起在燕园里拍照片，分享每一张好照片");
    form->groupIntroductionTextView()->adjustPlaceHoderLabel();
    writePicture(*window, "group_creation_form");
    form->commitGroupCreationButtonClicked();
    // Read before any reply can arrive, so the button has to be disabled within the click itself.
    // A second click during the two requests would otherwise start another creation.
    EXPECT_FALSE(form->commitButton()->isEnabled()) << "one submission at a time";
    std::shared_ptr<KNGroupCreationFinishViewController> finish;
    // Polls the top of the navigation stack, since the finish page appears only after both
    // replies. The cast result is kept for the checks that follow.
    ASSERT_TRUE(settle([&] {
        finish = std::dynamic_pointer_cast<KNGroupCreationFinishViewController>(navigation->topViewController());
        return finish != nullptr;
    }));
    window->layoutIfNeeded();
    EXPECT_EQ(calls("place/addPoi").size(), places + 1);
    const auto sent = sentFields("lbsgroup/createGroup");
    EXPECT_EQ(sent.at("group_name"), "燕园摄影");
    // The form writes the id into the shared place object, and the group request carries the same
    // id, which shows that the place was made first. The check also guards the dereference on the
    // next line.
    ASSERT_TRUE(named->pid) << "the new place's id";
    EXPECT_EQ(sent.at("poi_id"), *named->pid);
    // 39992800 millionths divided by a million gives 39.9928, sent in degrees without trailing
    // zeros.
    EXPECT_EQ(sent.at("latitude"), "39.9928");
    // Raised from 0 in the guide that was passed in, so whoever opened the form sees the new count
    // without asking the server again.
    EXPECT_EQ(guide->alreadyCreatedGroup, 1u);
    EXPECT_EQ(finish->nearbyGroupTipLabel()->text(), "创建成功，请等待审核");
    EXPECT_FALSE(finish->findButton()->isHidden());
    EXPECT_TRUE(finish->navBar()->backButton()->isHidden()) << "no way back to the form";
    advanceBy(1);
    window->layoutIfNeeded();
    writePicture(*window, "group_creation_finished");
}

// Covers the tip text and the limit check, which use the same three counts of the guide, and then
// the values and key handling of the form itself.
TEST_F(GroupCreationScreensTest, AtTheLimitEveryCommitIsRefusedAndTheTipCountsWhatWasCreated) {
    KNGroupCreationGuideItem counted;
    counted.canCreatedCount = 3;
    EXPECT_EQ(KNGroupCreationViewController::creationCountTip(counted), "您最多可创建3个群");
    counted.alreadyCreatedGroup = 1;
    counted.auditGroupCount = 1;
    EXPECT_EQ(KNGroupCreationViewController::creationCountTip(counted),
              "您最多可创建3个群，已创建1个, 其中1个正在审核");

    auto guide = std::make_shared<KNGroupCreationGuideItem>(counted);
    // With the limit lowered to 2, one created group and one under review reach it together: 1 + 1
    // = 2. Neither count would do so alone, so the check has to add them.
    guide->canCreatedCount = 2;
    auto place = std::make_shared<KNGroupPlacePoiItem>();
    place->pid = "100";
    place->poiName = "北京大学";
    place->latitude = 40500000;
    place->longitude = 116300000;
    auto form = KNBaseViewController::make<KNGroupCreationViewController>();
    form->initWithCreationType(1, guide, place);
    navigation = KNNavigationController::create(form);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    const size_t sent = server.requests().size();
    // Name and introduction are valid here, which leaves the limit as the only ground for
    // refusing. The count covers requests of any method, so neither a place nor a group may have
    // been sent.
    form->groupNameTextField()->setText("燕园摄影");
    form->groupIntroductionTextView()->setText("一起在燕园里拍照片，分享每一张好照片");
    form->commitGroupCreationButtonClicked();
    EXPECT_EQ(message(form->view()), KNGroupCreationViewController::kLimitText);
    EXPECT_EQ(server.requests().size(), sent);
    // 40500000 millionths is 40.5, which a double holds exactly, so a plain equality is enough.
    // The keys are the ones that the creation manager reads.
    EXPECT_EQ(form->constructGroupInfo()["latitude"].asDouble(), 40.5);
    EXPECT_EQ(form->constructGroupInfo()["poiId"].asString(), "100");

    // Return in the name moves on; return in the introduction adds no line.
    EXPECT_FALSE(form->textFieldShouldReturn(*form->groupNameTextField()));
    EXPECT_FALSE(form->shouldChangeTextInRange(*form->groupIntroductionTextView(), {0, 0}, "\n"));
    EXPECT_TRUE(form->shouldChangeTextInRange(*form->groupIntroductionTextView(), {0, 0}, "好"));
}

// The check needs neither server nor window, hence no fixture.
TEST(GroupPhonePatternTest, ElevenDigitsOfTheMobileRanges) {
    // The accepted prefixes are 139, 150, 185 and 180, while 154 and 181 are refused. A comma as
    // the third character guards against a pattern that lists it among the allowed digits. The
    // remaining numbers are too short, too long, prefixed or end in a letter, so the pattern must
    // match the whole text.
    const std::pair<std::string_view, bool> numbers[] = {
        {"13912345678", true},     {"15012345678", true},   {"18512345678", true},  {"18012345678", true},
        {"15412345678", false},    {"18112345678", false},  {"18,12345678", false}, {"1391234567", false},
        {"+8613912345678", false}, {"139123456789", false}, {"1391234567a", false}, {"", false},
    };
    for (const auto& [number, legal] : numbers) {
        EXPECT_EQ(KNGroupCreationManager::isMobileNumberLegal(number), legal) << number;
    }
}

} // namespace
} // namespace groupstest

namespace groupstest {
namespace {

// Shows the offer of a freshman group in its variants. The type passed to the screen decides where
// it goes after the next button, and the screen records that destination as a word the tests can
// read.
class FreshmanOfferTest : public GroupsServerTest {
protected:
    ~FreshmanOfferTest() override { navigation.reset(); }
    // Without a group the screen fetches one itself and the caller has to wait for it; a given
    // group is used as it is. The parameters hold a school name but no school id, which the
    // recommendation request later shows as 0.
    std::shared_ptr<KNJoinFreshmanGroupViewController> open(int32_t type, KNGroupItemPtr group = nullptr) {
        auto screen = KNBaseViewController::make<KNJoinFreshmanGroupViewController>();
        screen->initWithType(type,
                             base::Value(base::Dictionary{{"phoneNumber", base::Value("13900001111")},
                                                          {"schoolName", base::Value("北京大学")}}),
                             std::move(group));
        navigation = KNNavigationController::create(screen);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        return screen;
    }
    std::shared_ptr<KNNavigationController> navigation;
};

TEST_F(FreshmanOfferTest, TheFirstFreshmanGroupIsOfferedJoinedAndAFailedJoinIsTold) {
    const auto screen = open(1);
    // The screen was opened without a group, so the labels mean nothing until the fetch has
    // delivered one.
    ASSERT_TRUE(settle([&] { return screen->groupItem() != nullptr; }));
    window->layoutIfNeeded();
    EXPECT_EQ(screen->groupNameLable()->text(), "北大2014级新生群");
    EXPECT_EQ(screen->currentCountOfGroupMembersLable()->text(), "35");
    EXPECT_EQ(screen->maxCountOfGroupMembersLable()->text(), "200");
    // The mark is set from the start, so the next button alone is enough to send the application.
    EXPECT_TRUE(screen->isChooseButtonClicked());
    advanceBy(1);
    writePicture(*window, "freshman_group_offer");
    screen->nextButtonClicked();
    ASSERT_TRUE(settle([&] { return !screen->wentTo().empty(); }));
    EXPECT_EQ(sentFields("lbsgroup/joinGroupApplication").at("group_id"), "7101");
    EXPECT_EQ(screen->wentTo(), "chats") << "joined: the chat list";

    // The same application again is refused: the member is told, then the modal screens close.
    const auto again = open(1, screen->groupItem());
    again->nextButtonClicked();
    ASSERT_TRUE(settle([&] { return again->alert() != nullptr; }));
    EXPECT_TRUE(again->wentTo().empty()) << "nothing goes on before the member read it";
    // Answering the alert is what lets the screen go on. Until then its destination must stay
    // empty.
    again->alert()->buttonClicked(1);
    runUntilIdle();
    EXPECT_EQ(again->wentTo(), "closed");

    // A cleared mark sends nothing.
    const auto skipped = open(2, screen->groupItem());
    // Counted at this point because the two screens above have already sent applications. One
    // click then turns the initially set mark off.
    const size_t joins = calls("lbsgroup/joinGroupApplication").size();
    skipped->chooseButtonClicked();
    skipped->nextButtonClicked();
    runUntilIdle();
    EXPECT_EQ(calls("lbsgroup/joinGroupApplication").size(), joins);
    EXPECT_EQ(skipped->wentTo(), "closed");
}

TEST_F(FreshmanOfferTest, TheRegistrationsOfferGoesOnToRecommendedFriends) {
    auto group = std::make_shared<KNGroupItem>();
    group->groupId = 7102;
    group->groupName = "北大信科新生群";
    const auto screen = open(0, group);
    EXPECT_EQ(calls("lbsgroup/getFreshmanGroups").size(), 0u) << "a given group is shown at once";
    EXPECT_EQ(screen->groupNameLable()->text(), "北大信科新生群");
    // Turns the mark off, so the next button moves on without joining the group. The friend
    // recommendations are still requested before the destination is known.
    screen->chooseButtonClicked();
    screen->nextButtonClicked();
    ASSERT_TRUE(settle([&] { return !screen->wentTo().empty(); }));
    const auto sent = sentFields("friends/guideRecommend");
    EXPECT_EQ(sent.at("phone_no"), "13900001111");
    EXPECT_EQ(sent.at("school_id"), "0") << "no school id given";
    EXPECT_EQ(screen->wentTo(), "main") << "nobody of no school near no place: the guide ends";
}

} // namespace
} // namespace groupstest

namespace groupstest {
namespace {

// Drives the school step and the pages it opens. The university is handed in directly through the
// same call that the school search uses, so no search page is needed here.
class FreshmanSchoolStepTest : public GroupsServerTest {
protected:
    ~FreshmanSchoolStepTest() override { navigation.reset(); }
    // Replaces the navigation controller, and with it the stack that the top screen is read from.
    // A step shown earlier lives on only through the test's own pointer.
    void show(const std::shared_ptr<KNFreshManSelectSchoolViewController>& step) {
        navigation = KNNavigationController::create(step);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
    }
    static std::string message(const ui::ViewPtr& view) {
        const auto hud = ui::HUD::HUDForView(*view);
        return hud ? hud->labelText() : std::string("-");
    }
    std::shared_ptr<ui::ViewController> top() { return navigation->topViewController(); }
    std::shared_ptr<KNNavigationController> navigation;
};

TEST_F(FreshmanSchoolStepTest, TheFeedsStepSavesUniversityAndDepartmentAndOffersAFreshmanGroup) {
    auto step = KNBaseViewController::make<KNFreshManSelectSchoolViewController>();
    step->initWithRegisterType(2);
    // The setting is changed by the initialiser itself, before the step is shown.
    EXPECT_TRUE(KNSettingManager::userRegisterIsFreshman());
    show(step);
    // Taken after the step is on screen, so that requests made by merely showing it are not held
    // against the two refused actions.
    const size_t before = server.requests().size();
    step->nextAction();
    EXPECT_EQ(message(step->view()), KNFreshManSelectSchoolViewController::kNoSchoolText);
    step->selectDepartmentAction();
    EXPECT_EQ(server.requests().size(), before) << "nothing without a university";

    // The registration's school search hands the university back (the assembled program's test goes through it).
    step->schoolChosen("北京大学", "1001");
    EXPECT_EQ(step->schoolId(), "1001");
    EXPECT_EQ(step->schoolNameButton()->titleForState(ui::ControlStateNormal), "北京大学");

    step->selectDepartmentAction();
    std::shared_ptr<KNFreshmanSelectDepartmentViewController> departments;
    // The department page is pushed after the list has arrived, so its type is polled for at the
    // top of the stack.
    ASSERT_TRUE(settle([&] {
        departments = std::dynamic_pointer_cast<KNFreshmanSelectDepartmentViewController>(top());
        return departments != nullptr;
    }));
    ASSERT_EQ(departments->departments().size(), 5u);
    EXPECT_EQ(departments->departments().back().departmentName,
              KNFreshmanSelectDepartmentViewController::kOtherDepartment);
    window->layoutIfNeeded();
    writePicture(*window, "freshman_departments");
    auto& table = *departments->tableView();
    // Goes through the table's delegate as a tap would. After the idle run the choice must be back
    // in the step, with the id as text: 11 becomes "11".
    table.delegate()->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(0, 0));
    runUntilIdle();
    EXPECT_EQ(step->departmentName(), "信息科学技术学院");
    EXPECT_EQ(step->departmentId(), "11");

    step->nextAction();
    ASSERT_TRUE(settle([&] { return !step->wentTo().empty(); }));
    EXPECT_EQ(step->wentTo(), "offer");
    const auto saved = base::Json::read(sentFields("user/updateInfo").at("save_university_info"));
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["university_list"].asArray().at(0)["department"].asString(), "信息科学技术学院");
    // The destination is recorded when the step moves on; the idle run lets the navigation finish
    // before the top screen is read.
    runUntilIdle();
    const auto offer = std::dynamic_pointer_cast<KNJoinFreshmanGroupViewController>(top());
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->joinGroupType(), 2);
    // Read without waiting for a fetch, so the step has to hand over a group that it already
    // found.
    EXPECT_EQ(offer->groupItem()->groupId, 7101u);

    // Another university takes the department away.
    step->schoolChosen("清华大学", "1003");
    EXPECT_TRUE(step->departmentName().empty());
    EXPECT_EQ(step->departmentButton()->titleForState(ui::ControlStateNormal),
              KNFreshManSelectSchoolViewController::kDepartmentTitle);
}

// One press of the next button sends three requests before the step moves on: name and school,
// then the university record, then the recommendations. The name comes from the parameters, not
// from a field on this screen.
TEST_F(FreshmanSchoolStepTest, TheRegistrationsStepSavesNameAndSchoolThenRecommendsGroupsAndFriends) {
    auto step = KNBaseViewController::make<KNFreshManSelectSchoolViewController>();
    step->initWithParams(base::Value(
        base::Dictionary{{"phoneNumber", base::Value("13900001111")}, {"realName", base::Value("新同学")}}));
    show(step);
    step->schoolChosen("北京大学", "1001");
    step->nextAction();
    ASSERT_TRUE(settle([&] { return !step->wentTo().empty(); }));
    EXPECT_EQ(sentFields("user/simpleFillInfo").at("name"), "新同学");
    const auto saved = base::Json::read(sentFields("user/updateInfo").at("save_university_info"));
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["university_list"].asArray().at(0)["department"].asString(), "") << "no department chosen";
    const auto sent = sentFields("lbsgroup/recommendFriendAndGroups");
    // This test stores no position, so the coordinates go out as zero and the recommendation is
    // asked for with the school alone.
    EXPECT_EQ(sent.at("lat_gps"), "0");
    EXPECT_EQ(sent.at("longitude"), "0");
    EXPECT_EQ(sent.at("school_id"), "1001");
    EXPECT_EQ(step->wentTo(), "recommended");
    runUntilIdle();
    const auto recommended = std::dynamic_pointer_cast<KNSelectGroupAndFriendsRecommendViewController>(top());
    ASSERT_TRUE(recommended);
    // The parentheses around the vector are needed: without them the macro would take the commas
    // between the braces as separators of its own arguments.
    EXPECT_EQ(recommended->checkRecommendGroups(), (std::vector<bool>{true, false, false}))
        << "groups that join at once are ticked";
    EXPECT_EQ(recommended->groupItems().size(), 3u);
    EXPECT_FALSE(recommended->friendItems().empty());
    advanceBy(1);
    window->layoutIfNeeded();
    writePicture(*window, "freshman_recommended");

    // The same name and school again (26003) still goes on.
    auto again = KNBaseViewController::make<KNFreshManSelectSchoolViewController>();
    again->initWithParams(base::Value(base::Dictionary{{"realName", base::Value("新同学")}}));
    show(again);
    again->schoolChosen("北京大学", "1001");
    again->nextAction();
    ASSERT_TRUE(settle([&] { return !again->wentTo().empty(); }));
    // One university record for each of the two steps. The second shows that a refused name and
    // school does not end the sequence.
    EXPECT_EQ(calls("user/updateInfo").size(), 2u);
}

// Reuses the navigation of the school step but opens the recommendation screen directly with
// hand-made lists, which gives exact control over group types and member counts.
class FreshmanRecommendationsTest : public FreshmanSchoolStepTest {
protected:
    // The application text for groups that ask for one contains the member's name, so it has to be
    // known before a screen is used.
    FreshmanRecommendationsTest() { KCMainUser::sharedInstance()->setUserName("王小明"); }
    // The type steers two things in these tests. Type 0 starts ticked and applies with an empty
    // text, type 1 starts unticked and also sends no text, and type 2 starts unticked and sends a
    // text with the application.
    static base::Value group(int64_t id, int64_t type, int64_t members, int64_t capacity) {
        return base::Value(base::Dictionary{{"group_id", base::Value(id)},
                                            {"group_type", base::Value(type)},
                                            {"group_name", base::Value("群" + std::to_string(id))},
                                            {"group_members_count", base::Value(members)},
                                            {"max_member_count", base::Value(capacity)}});
    }
    static base::Value person(int64_t uid) {
        return base::Value(base::Dictionary{{"user_id", base::Value(uid)},
                                            {"user_name", base::Value("同学" + std::to_string(uid))},
                                            {"reason", base::Value("可能是你的校友")}});
    }
    std::shared_ptr<KNSelectGroupAndFriendsRecommendViewController> open(base::Array groups, base::Array friends) {
        auto screen = KNBaseViewController::make<KNSelectGroupAndFriendsRecommendViewController>();
        screen->initWithRecommendGroups(std::move(groups), std::move(friends));
        navigation = KNNavigationController::create(screen);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        return screen;
    }
    // Lists the applications in the order they were sent, refused ones included, as id, colon and
    // text; "7101:" is an application without a text. The list grows across the screens opened
    // within one test.
    std::vector<std::string> applied() const {
        std::vector<std::string> sent;
        for (const auto& request : calls("lbsgroup/joinGroupApplication")) {
            sent.push_back(request.params.value("group_id") + ":" + request.params.value("reason"));
        }
        return sent;
    }
    // Friend requests travel inside a batch, so they have to be collected from the inner calls and
    // do not appear as requests of their own.
    std::vector<std::string> friendRequests() const {
        std::vector<std::string> uids;
        for (const auto& batch : calls("batch/run")) {
            for (const auto& inner : batch.innerCalls) {
                if (inner.method == "friends/request") {
                    uids.push_back(inner.params.value("uid"));
                }
            }
        }
        return uids;
    }
};

TEST_F(FreshmanRecommendationsTest, RowsShowTheirListsAndHowFullAGroupIs) {
    // The limit includes its boundary: 8 of 10 and 4 of 5 are both exactly 0.8 and count as nearly
    // full, while 7 of 10 does not. A capacity of 0 is never nearly full, which also keeps it out
    // of a division.
    const std::tuple<int64_t, int64_t, bool> fullness[] = {{8, 10, true}, {7, 10, false}, {4, 5, true},
                                                           {1, 0, false}, {10, 10, true}, {0, 10, false}};
    for (const auto& [members, capacity, red] : fullness) {
        EXPECT_EQ(KNLBSRecommendGroupCheckBoxCell::isNearlyFull(members, capacity), red) << members << "/" << capacity;
    }
    const auto screen = open({group(7101, 0, 35, 200), group(7103, 2, 9, 10), group(7104, 1, 0, 10)}, {person(1)});
    auto& table = *screen->tableView();
    ASSERT_EQ(screen->numberOfSectionsInTableView(table), 2);
    // Asks the screen for the cell again on each use. What it shows therefore has to come from the
    // screen's own lists and flags, not from what an earlier cell happened to hold.
    const auto row = [&](int section, int index) {
        return std::dynamic_pointer_cast<KNLBSRecommendCheckBoxCell>(
            screen->cellForRowAtIndexPath(table, ui::IndexPath::forRow(index, section)));
    };
    EXPECT_EQ(row(0, 0)->contentLabel()->text(), "35/200");
    EXPECT_NE(row(0, 0)->contentLabel()->textColor(), gfx::Color::redColor());
    EXPECT_EQ(row(0, 1)->contentLabel()->textColor(), gfx::Color::redColor()) << "9 of 10";
    EXPECT_FALSE(row(0, 2)->contentLabel()) << "no members: no content line";
    EXPECT_TRUE(row(0, 0)->checkboxSelected());
    EXPECT_FALSE(row(0, 1)->checkboxSelected());
    EXPECT_EQ(row(1, 0)->nameLabel()->text(), "同学1");
    EXPECT_TRUE(row(1, 0)->checkboxSelected()) << "every person starts ticked";

    // A tap flips the row's box and the screen's flag alike.
    const auto tapped = row(0, 1);
    // Cell and screen each keep their own state: the touch flips the box and the row selection
    // flips the flag. Both calls are needed to act out one tap; with one alone the two would
    // disagree.
    tapped->touchesEnded({}, ui::Event(ui::EventType::Touches, ui::EventSubtype::None, 0));
    screen->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(1, 0));
    EXPECT_TRUE(tapped->checkboxSelected());
    EXPECT_TRUE(screen->checkRecommendGroups()[1]);
    EXPECT_TRUE(row(0, 1)->checkboxSelected()) << "a reused row takes the screen's flag";

    // Only one list: one section, under its own header.
    const auto people = open({}, {person(1), person(2)});
    EXPECT_EQ(people->numberOfSectionsInTableView(*people->tableView()), 1);
    EXPECT_EQ(people->numberOfRowsInSection(*people->tableView(), 0), 2);
    window->layoutIfNeeded();
    writePicture(*window, "freshman_recommended_people");
}

// Four screens run one after another on the same server, so the recorded requests add up and later
// checks must allow for earlier ones.
TEST_F(FreshmanRecommendationsTest, NextSendsTheTickedPeopleThenAppliesGroupsInTurnUntilOneFails) {
    // Nothing ticked: straight on, nothing sent, no wait.
    const auto none = open({group(7102, 1, 18, 100)}, {person(200000004)});
    // The person starts ticked and the type 1 group does not, so this single tap clears the last
    // tick.
    none->didSelectFriendRow(0);
    none->onClickedNextButton();
    // Checked before the event loop runs: the main screen is entered within the click. The counter
    // would also reveal a second entry.
    EXPECT_EQ(none->enteredMain(), 1);
    EXPECT_FALSE(none->progressHD());
    runUntilIdle();
    EXPECT_TRUE(friendRequests().empty());
    EXPECT_TRUE(applied().empty());

    // People only: one batch, then the main screen even though it failed.
    server.faults().failNext("batch/run", server::Fault::error(20000, "服务器忙"));
    const auto people = open({}, {person(200000004), person(200000005)});
    people->onClickedNextButton();
    ASSERT_TRUE(settle([&] { return people->enteredMain() == 1; }));
    EXPECT_EQ(calls("batch/run").size(), 1u);
    EXPECT_TRUE(people->nextButton()->isEnabled()) << "the wait view closed";

    // Three groups ticked, the second refused (it wants a request text the record did not ask for): the first
    // is applied, the third never is.
    base::Array three{group(7101, 0, 35, 200), group(7103, 1, 9, 10), group(7102, 0, 18, 100)};
    const auto chain = open(three, {person(200000004)});
    // The two groups of type 0 are ticked from the start; this adds the middle one, which makes
    // the order 7101, 7103, 7102.
    chain->didSelectGroupRow(1);
    chain->onClickedNextButton();
    EXPECT_FALSE(chain->nextButton()->isEnabled()) << "one run at a time";
    ASSERT_TRUE(settle([&] { return chain->enteredMain() == 1; }));
    // The earlier, failed batch counts as a call but left no inner calls, so only the person of
    // this screen is listed.
    EXPECT_EQ(friendRequests(), std::vector<std::string>{"200000004"});
    EXPECT_EQ(applied(), (std::vector<std::string>{"7101:", "7103:"}));
    // A group leaves the list once its application succeeds: 3 - 1 = 2.
    EXPECT_EQ(chain->groupItems().size(), 2u) << "the refused group and the one after it are left";

    // A group that wants a text gets one with the member's name.
    const auto asks = open({group(7103, 2, 9, 10)}, {});
    asks->didSelectGroupRow(0);
    asks->onClickedNextButton();
    ASSERT_TRUE(settle([&] { return asks->enteredMain() == 1; }));
    // The last entry is taken because the applications of the previous screen are still in the
    // list. The id is the one refused above, this time with a type that makes the screen add the
    // text.
    EXPECT_EQ(applied().back(), "7103:我是王小明，申请加入");
    EXPECT_TRUE(asks->groupItems().empty());
}

} // namespace
} // namespace groupstest
