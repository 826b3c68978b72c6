// The creation guide against the stand-in: what each qualification lets the member do, the phone bound on the
// account-security page and asked again, and the personal information step that saves name, gender and school
// before the guide's first row turns done.

#include "tests/KNClasses/Floors/GroupsShared/GroupsFixture.h"

#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Groups/KNBlockTesWebViewController.h"
#include "KNClasses/Groups/KNGroupCompletePersonalInformationViewController.h"
#include "KNClasses/Groups/KNGroupCreationGuide0ViewController.h"
#include "KNClasses/Groups/KNGroupCreationViewController.h"
#include "KNClasses/Groups/KNGroupPlaceList.h"
#include "KNClasses/Groups/KNGroupUserGuidViewController.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserInfo.h"
#include "core/KCConfig.h"
#include "server/WebHost.h"

#include "platform/base/Json.h"
#include "platform/ui/HUD.h"

namespace groupstest {
namespace {

// Shows the creation guide in a real navigation controller, presses its rows and buttons, and
// compares the screen, the requests the local server received and the guide's record. A test
// usually takes the record from complete(), clears the flags it is about and hands it to
// openGuide, which sets the guide and navigation that the other helpers read. Requests are
// answered asynchronously, so the tests wait for a visible result before checking what followed
// from it. The record is the shared state: the screens opened from the guide work on it, and the
// rows are drawn from it.
class GroupCreationGuideTest : public GroupsServerTest {
protected:
    // This body runs before the base fixture is destroyed, so the screens are released first. The
    // variable belongs to the whole process and would otherwise reach later tests.
    ~GroupCreationGuideTest() override {
        navigation.reset();
        unsetenv("KELVOR_ACCOUNT_SECURITY_HOST");
    }
    // The item is copied into a new shared record, so the caller's own item stays as it was;
    // changes have to be read through the guide. Calling this again replaces both the guide and
    // its navigation controller. Layout is forced here because rowDone needs the cells to exist.
    std::shared_ptr<KNGroupCreationGuide0ViewController> openGuide(KNGroupCreationGuideItem item) {
        guide = KNBaseViewController::make<KNGroupCreationGuide0ViewController>();
        guide->initWithGroupCreationGuideItem(std::make_shared<KNGroupCreationGuideItem>(item));
        navigation = KNNavigationController::create(guide);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        return guide;
    }
    // A row's state as shown: done rows take no touches and show no "未完成".
    bool rowDone(int row) {
        // A row without a cell counts as not done, so this means something only after layout.
        const auto cell = guide->conditionTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
        return cell && !cell->isUserInteractionEnabled();
    }
    // "-" means no message is showing on that view, which differs from a message with empty text.
    static std::string message(const ui::ViewPtr& view) {
        const auto hud = ui::HUD::HUDForView(*view);
        return hud ? hud->labelText() : std::string("-");
    }
    // hasCompany and hasBirthday are not set here, so a case that depends on either sets it
    // itself.
    static KNGroupCreationGuideItem complete() {
        KNGroupCreationGuideItem item;
        item.canCreatedCount = 2;
        item.hasTrueHead = item.hasTrueName = item.hasSchool = item.hasGender = item.hasBandMobile = true;
        return item;
    }
    std::shared_ptr<KNGroupCreationGuide0ViewController> guide;
    std::shared_ptr<KNNavigationController> navigation;
};

TEST_F(GroupCreationGuideTest, EachQualificationShowsItsRowsAndWhatTheCreateButtonAnswers) {
    struct Case {
        std::string name;
        std::function<void(KNGroupCreationGuideItem&)> change;
        bool infoDone, phoneDone;
        std::string_view answer; // empty: the place sheet
    };
    // Row 0 is the personal information and row 1 the phone. Clearing only the gender gives false
    // and true with kNoInfoText; clearing the phone too gives false and false with kNeitherText, a
    // text of its own and not one of the single ones.
    const Case cases[] = {
        {"a company in place of a school completes the information",
         [](KNGroupCreationGuideItem& i) {
             i.hasSchool = false;
             i.hasCompany = true;
         },
         true, true, ""},
        {"no gender", [](KNGroupCreationGuideItem& i) { i.hasGender = false; }, false, true,
         KNGroupCreationGuide0ViewController::kNoInfoText},
        {"no gender and no phone",
         [](KNGroupCreationGuideItem& i) {
             i.hasGender = false;
             i.hasBandMobile = false;
         },
         false, false, KNGroupCreationGuide0ViewController::kNeitherText},
        {"no phone", [](KNGroupCreationGuideItem& i) { i.hasBandMobile = false; }, true, false,
         KNGroupCreationGuide0ViewController::kNoPhoneText},
        {"a birthday plays no part", [](KNGroupCreationGuideItem& i) { i.hasBirthday = false; }, true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KNGroupCreationGuideItem item = complete();
        c.change(item);
        // A new guide for each case, so a message or sheet on the previous one can't be taken for
        // this one's answer.
        openGuide(item);
        EXPECT_EQ(rowDone(0), c.infoDone);
        EXPECT_EQ(rowDone(1), c.phoneDone);
        guide->onClickedCreationButton();
        if (c.answer.empty()) {
            ASSERT_TRUE(guide->placeSheet());
            std::vector<std::string> titles;
            for (const auto& entry : guide->placeSheet()->blocks()) {
                titles.push_back(entry.title);
            }
            // The sheet counts its cancel entry among the blocks, so three places make four
            // titles.
            EXPECT_EQ(titles, (std::vector<std::string>{"我在学校里", "我在小区里", "我在商用楼里", "取消"}));
            guide->placeSheet()->dismissWithAnimated(false);
        } else {
            EXPECT_EQ(message(guide->view()), c.answer);
            EXPECT_FALSE(guide->placeSheet());
        }
        // Lets the message or the closing sheet of this case run out before the next one opens.
        advanceBy(2);
    }
    writePicture(*window, "group_creation_guide_done");

    // The residence and office building open their place lists with their codes and the same record.
    for (const int32_t type : {3, 2}) {
        openGuide(complete());
        guide->openPlaceList(type);
        runUntilIdle();
        const auto list = KNPlaceListViewController::kindOf<KNGroupPlaceList>(navigation->topViewController());
        ASSERT_TRUE(list);
        EXPECT_EQ(list->groupPoiCategoryType(), type);
        // Compares pointers, not contents: the list has to hold the guide's own record, since a
        // copy with equal values would drift apart from it.
        EXPECT_EQ(list->groupCreationGuideItem(), guide->groupCreationGuideItem());
    }
}

TEST_F(GroupCreationGuideTest, ThePhoneBoundOnTheSecurityPageTurnsTheRowDoneOnReturn) {
    setenv("KELVOR_ACCOUNT_SECURITY_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Web))).c_str(),
           1);
    // Made after the variable is set so that the new configuration can take up the local server's
    // address. The url checked below starts with that host and port.
    KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
    KNGroupCreationGuideItem item = complete();
    item.hasBandMobile = false;
    openGuide(item);
    writePicture(*window, "group_creation_guide_no_phone");
    EXPECT_FALSE(rowDone(1));

    // The page does not load and the member leaves it: asked again, still not bound, and the row still leads to
    // the page.
    server.webHost().dropNext(server::WebHost::kBindMobilePath);
    guide->didSelectRowAtIndexPath(*guide->conditionTableView(), ui::IndexPath::forRow(1, 0));
    runUntilIdle();
    auto page = std::dynamic_pointer_cast<KNBlockTesWebViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->url(), "http://127.0.0.1:" + std::to_string(server.port(server::Endpoint::Web)) +
                               "/redirect/3g/bindmobile?id=" + std::to_string(kMe));
    // Both halves are needed: a web view that has not started yet is also not loading, so the
    // request count shows that the load really took place.
    ASSERT_TRUE(runUntil([&] {
        return server.webHost().requestCount(server::WebHost::kBindMobilePath) == 1 && !page->webView()->isLoading();
    }));
    page->backButtonClicked();
    // Leaving the page is what triggers the question to the server, whether or not anything was
    // bound there.
    ASSERT_TRUE(settle([&] { return calls("lbsgroup/isQualifiedToCreateGroup").size() == 1; }));
    // The call is counted when the server receives it. Running on until idle lets the answer reach
    // the guide, so the flag checked next is the answered one and not merely the old one.
    runUntilIdle();
    EXPECT_FALSE(guide->groupCreationGuideItem()->hasBandMobile);
    EXPECT_FALSE(rowDone(1));

    // The member sends a number through the page's form; back on the guide the row is done and creating offers
    // the places.
    guide->didSelectRowAtIndexPath(*guide->conditionTableView(), ui::IndexPath::forRow(1, 0));
    runUntilIdle();
    page = std::dynamic_pointer_cast<KNBlockTesWebViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    ASSERT_TRUE(runUntil([&] {
        return server.webHost().requestCount(server::WebHost::kBindMobilePath) == 2 && !page->webView()->isLoading();
    }));
    // Fills in and submits the page's own form, so the number travels the way a member's would and
    // not through a shortcut in the test.
    page->webView()->stringByEvaluatingJavaScriptFromString(
        "document.getElementById('mobile').value = '13800138000'; document.forms[0].submit();");
    // The confirmation text shows that the server has taken the number. Going back sooner could
    // ask about the qualification before the phone is bound.
    ASSERT_TRUE(runUntil([&] {
        return page->webView()->pageText().find("已绑定手机号 13800138000") != std::string::npos &&
               !page->webView()->isLoading();
    })) << page->webView()->pageText();
    page->backButtonClicked();
    // The second call shows that the question was asked, the flag that the answer was applied. The
    // phone row can be relied on only after both.
    ASSERT_TRUE(settle([&] {
        return calls("lbsgroup/isQualifiedToCreateGroup").size() == 2 && guide->groupCreationGuideItem()->hasBandMobile;
    }));
    // It must be the same guide object; a new guide pushed on top would also show a finished row.
    EXPECT_EQ(navigation->topViewController(), guide);
    EXPECT_TRUE(rowDone(1));
    guide->onClickedCreationButton();
    EXPECT_TRUE(guide->placeSheet());
}

TEST_F(GroupCreationGuideTest, PersonalInformationSavesNameGenderAndSchoolThenTheGuideRowIsDone) {
    KNGroupCreationGuideItem item = complete();
    // hasTrueHead stays set, which is what locks the picture button checked below.
    item.hasTrueName = item.hasGender = item.hasSchool = false;
    openGuide(item);
    EXPECT_FALSE(rowDone(0));
    guide->didSelectRowAtIndexPath(*guide->conditionTableView(), ui::IndexPath::forRow(0, 0));
    runUntilIdle();
    const auto info =
        std::dynamic_pointer_cast<KNGroupCompletePersonalInformationViewController>(navigation->topViewController());
    ASSERT_TRUE(info);
    window->layoutIfNeeded();
    // The name is filled in from the member's record even though hasTrueName is false, so the
    // member need not type it before saving.
    EXPECT_EQ(info->nameTextfield()->text(), "王小明");
    EXPECT_FALSE(info->headerImageButton()->isUserInteractionEnabled()) << "the head is real already";

    // A school typed but not chosen is none; nothing is sent. What was typed while a search ran is searched
    // once it answers.
    const size_t searchesBefore = calls("user/searchInfo").size();
    info->schoolTextfield()->setText("北");
    info->onInputSchoolNameContentChanged();
    // No event loop runs between the two inputs, so the first search is still unanswered here. 北京
    // has to wait its turn, and that makes two requests, in the order typed.
    info->schoolTextfield()->setText("北京");
    info->onInputSchoolNameContentChanged();
    // Pressed while the field holds text but no school has been chosen, so what is refused is the
    // missing choice and not an empty field.
    info->commitCompletePersonalInfomationButtonClicked();
    EXPECT_EQ(message(info->view()), KNGroupCompletePersonalInformationViewController::kNoSchoolText);
    ASSERT_TRUE(settle([&] {
        return calls("user/searchInfo").size() == searchesBefore + 2 && !info->foundSchools().empty();
    }));
    std::vector<std::string> searched;
    for (size_t i = searchesBefore; i < calls("user/searchInfo").size(); ++i) {
        // The parameter is itself JSON text with the name inside. A parse failure gives an empty
        // name, which then fails the comparison below.
        const base::Value school =
            base::Json::read(calls("user/searchInfo")[i].params.value("school")).value_or(base::Value());
        searched.emplace_back(school["school_name"].asString().value_or(""));
    }
    EXPECT_EQ(searched, (std::vector<std::string>{"北", "北京"}));
    advanceBy(2);
    window->layoutIfNeeded();
    writePicture(*window, "group_personal_information_search");
    // A copy, because it is compared with the sent request after the screen and its list of
    // schools have gone.
    const auto school = info->foundSchools().front();
    info->chooseSchool(school);
    // The gender already shown still counts when pressed.
    info->genterSelectedGroup()->buttonsArray()[0]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(info->genderEdited());
    advanceBy(2);
    info->commitCompletePersonalInfomationButtonClicked();
    // The screen closes once the saving is through, so the guide on top is the sign that the
    // requests can be inspected.
    ASSERT_TRUE(settle([&] { return navigation->topViewController() == guide; }));

    EXPECT_EQ(sentFields("user/simpleFillInfo").at("name"), "王小明") << "the name is saved with the school";
    const auto sent = sentFields("user/updateInfo");
    // The two edits are added up: 16 for the gender and 4096 for the school make 4112.
    EXPECT_EQ(sent.at("type"), "4112");
    // The first button was pressed, and its position 0 is what is sent.
    EXPECT_EQ(sent.at("update_gender"), "0");
    // The school goes out as a JSON object inside one form field, so it has to be parsed before
    // its id and name can be compared.
    const auto general = base::Json::read(sent.at("update_school_general"));
    ASSERT_TRUE(general);
    EXPECT_EQ((*general)["school_id"].asInt64(), int64_t{school.schoolId});
    EXPECT_EQ((*general)["school_name"].asString(), school.schoolName);
    const auto& record = *guide->groupCreationGuideItem();
    EXPECT_TRUE(record.hasTrueName && record.hasGender && record.hasSchool);
    // The record is already right at this point; running on gives the table the chance to redraw
    // before its cell is read.
    runUntilIdle();
    EXPECT_TRUE(rowDone(0));
}

// The update's type names what was edited: 16 the gender, 4096 the school (both, 4112, above).
TEST_F(GroupCreationGuideTest, TheUpdateTypeNamesTheGenderOrTheSchoolAlone) {
    struct Case {
        bool gender;
        std::string type;
    };
    for (const Case& c : {Case{true, "16"}, Case{false, "4096"}}) {
        SCOPED_TRACE(c.type);
        // The conditional on the next line picks which flag is cleared: gender true clears
        // hasGender and leaves hasSchool, so the school row stays locked and only the gender can
        // be edited. The other case is the reverse.
        KNGroupCreationGuideItem item = complete();
        (c.gender ? item.hasGender : item.hasSchool) = false;
        const auto user = KCMainUser::sharedInstance();
        // The main user is shared by the whole process, so the record replaced below is kept and
        // put back at the end of each pass.
        const auto kept = user->userInfo();
        // A school on the member's record fills the locked school row.
        user->setUserInfo(std::make_shared<KCUserInfo>(
            base::Json::read(
                R"({"user_name":"王小明","university_list":[{"university_id":1001,"university_name":"北京大学"}]})")
                .value_or(base::Value())));
        openGuide(item);
        guide->didSelectRowAtIndexPath(*guide->conditionTableView(), ui::IndexPath::forRow(0, 0));
        runUntilIdle();
        const auto info = std::dynamic_pointer_cast<KNGroupCompletePersonalInformationViewController>(
            navigation->topViewController());
        ASSERT_TRUE(info);
        window->layoutIfNeeded();
        if (c.gender) {
            info->genterSelectedGroup()->buttonsArray()[1]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        } else {
            info->schoolTextfield()->setText("北京");
            info->onInputSchoolNameContentChanged();
            ASSERT_TRUE(settle([&] { return !info->foundSchools().empty(); }));
            info->chooseSchool(info->foundSchools().front());
        }
        // Calls pile up over the loop: the first pass goes from 0 to 1 and the second from 1 to 2.
        // Counting from here shows that each save sends exactly one update.
        const size_t updates = calls("user/updateInfo").size();
        info->commitCompletePersonalInfomationButtonClicked();
        ASSERT_TRUE(settle([&] { return navigation->topViewController() == guide; }));
        ASSERT_EQ(calls("user/updateInfo").size(), updates + 1);
        const auto sent = sentFields("user/updateInfo");
        EXPECT_EQ(sent.at("type"), c.type);
        // The part that was not edited must be missing altogether. An empty field would not do,
        // since it could be taken for a new value.
        EXPECT_EQ(sent.contains("update_gender"), c.gender);
        EXPECT_EQ(sent.contains("update_school_general"), !c.gender);
        user->setUserInfo(kept);
    }
}

TEST_F(GroupCreationGuideTest, ALockedEmptySchoolIsRefusedAndAnUneditedCompleteRecordJustCloses) {
    KNGroupCreationGuideItem item = complete();
    // hasSchool stays true, and that locks the school row, while the member's own record names no
    // school to fill it with. The row is thus empty and can't be typed in.
    item.hasGender = false;
    openGuide(item);
    guide->completePersonInfomation();
    runUntilIdle();
    auto info =
        std::dynamic_pointer_cast<KNGroupCompletePersonalInformationViewController>(navigation->topViewController());
    ASSERT_TRUE(info);
    window->layoutIfNeeded();
    // The school row is locked and empty without a school on the member's record.
    EXPECT_FALSE(info->schoolTextfield()->isUserInteractionEnabled());
    // The gender has not been pressed either, yet the school is what the message names.
    info->commitCompletePersonalInfomationButtonClicked();
    EXPECT_EQ(message(info->view()), KNGroupCompletePersonalInformationViewController::kNoSchoolText);
    EXPECT_TRUE(calls("user/updateInfo").empty());

    // Nothing edited on a complete record: the screen closes and the guide is not told.
    KNGroupCreationGuideItem whole = complete();
    openGuide(whole);
    // The test builds and pushes this screen itself instead of going through a row of the guide,
    // so the guide has no part in opening it.
    auto screen = KNBaseViewController::make<KNGroupCompletePersonalInformationViewController>();
    screen->initWithGuideItem(guide->groupCreationGuideItem());
    navigation->pushViewController(screen, false);
    window->layoutIfNeeded();
    // Gives the school row a value, so that the press below is not refused for a missing school as
    // in the first half.
    screen->chooseSchool(KNGroupSchoolDepartmentItem{1001, "北京大学", 0, ""});
    // chooseSchool alone is no edit: the school row was never typed in.
    EXPECT_FALSE(screen->schoolEdited());
    screen->commitCompletePersonalInfomationButtonClicked();
    ASSERT_TRUE(settle([&] { return navigation->topViewController() == guide; }));
    // No type would apply: neither the gender nor the school counts as edited, so there is nothing
    // to send.
    EXPECT_TRUE(calls("user/updateInfo").empty());
    EXPECT_TRUE(calls("user/simpleFillInfo").empty());
}

TEST_F(GroupCreationGuideTest, TheIntroductionPagesTogetherAndItsSkipLeadsOnOrStopsAtTheLimit) {
    auto introduction = KNBaseViewController::make<KNGroupUserGuidViewController>();
    // A plain screen lies underneath, so the introduction is the second in the stack. The count of
    // 2 checked after skipping rests on this.
    navigation = KNNavigationController::create(KNBaseViewController::make<KNBaseViewController>());
    window->setRootViewController(navigation);
    navigation->pushViewController(introduction, false);
    window->layoutIfNeeded();
    runUntilIdle();
    writePicture(*window, "group_introduction");
    const auto& text = *introduction->scrollViewText();
    const double width = text.frame().width();
    // Three pages side by side, so the page offsets are 0, width and twice the width.
    EXPECT_EQ(text.contentSize().width, width * 3);
    EXPECT_EQ(introduction->navBar()->rightButton()->titleForState(ui::ControlStateNormal), "跳过");

    // The text layer leads; the picture layer follows, and the last page says "完成" and stops the paging.
    introduction->scrollViewText()->setContentOffset(gfx::Point(width, 0), false);
    EXPECT_EQ(introduction->scrollViewPicture()->contentOffset().x, width);
    EXPECT_TRUE(introduction->scrollViewText()->isScrollEnabled());
    // The link works in both directions: moving the pictures takes the text along. Twice the width
    // is the third and last page, where the button changes and scrolling is switched off.
    introduction->scrollViewPicture()->setContentOffset(gfx::Point(width * 2, 0), false);
    EXPECT_EQ(introduction->scrollViewText()->contentOffset().x, width * 2);
    EXPECT_FALSE(introduction->scrollViewText()->isScrollEnabled());
    EXPECT_EQ(introduction->navBar()->rightButton()->titleForState(ui::ControlStateNormal), "完成");

    // The cloud drifts to the right edge and keeps drifting while the screen shows.
    const auto& cloud = *introduction->cloudView();
    // Read now and again after thirty seconds: the frame must still end at the right edge, so the
    // repeated drift may not carry the cloud's resting place away.
    EXPECT_EQ(cloud.frame().maxX(), width);
    advanceBy(30);
    EXPECT_EQ(cloud.frame().maxX(), width);

    // 王小明 may create: skipping records that the introduction was seen and puts the creation guide in its place.
    ASSERT_TRUE(KNSettingManager::needShowCreateGroupGuide());
    introduction->skinUserGuide();
    EXPECT_FALSE(KNSettingManager::needShowCreateGroupGuide());
    // The guide appears only after the server has said that the member may create, so the change
    // of screens is waited for.
    ASSERT_TRUE(settle([&] {
        return std::dynamic_pointer_cast<KNGroupCreationGuide0ViewController>(navigation->topViewController()) !=
               nullptr;
    }));
    // The plain root and the creation guide make 2. Pushing the guide on top of the introduction
    // would make 3 and lead back to pages already seen.
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "in the introduction's place";
    const auto creation =
        std::dynamic_pointer_cast<KNGroupCreationGuide0ViewController>(navigation->topViewController());
    // Nothing in this test sets the record, so the missing phone has to come from the answer to
    // the skip.
    EXPECT_FALSE(creation->groupCreationGuideItem()->hasBandMobile) << "the server's record";
    window->layoutIfNeeded();
    EXPECT_FALSE(creation->navBar()->backButton()->isHidden()) << "a way back";

    // 李娜 is at her limit: the introduction stays and says so.
    signInAs(200000002);
    auto again = KNBaseViewController::make<KNGroupUserGuidViewController>();
    navigation->pushViewController(again, false);
    window->layoutIfNeeded();
    again->skinUserGuide();
    // The server has the question before the client has its answer: wait for the answer's alert.
    ASSERT_TRUE(settle([&] {
        // The first member's skip made one call already, so hers is the second.
        return calls("lbsgroup/isQualifiedToCreateGroup").size() == 2 && !BlockBackground::sharedInstance()->isHidden();
    }));
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), again);
    // The button must be usable again after the refusal, or the member would be left with no way
    // to try once more.
    EXPECT_TRUE(again->navBar()->rightButton()->isEnabled());
    EXPECT_FALSE(BlockBackground::sharedInstance()->isHidden()) << "the limit alert";
}

} // namespace
} // namespace groupstest
