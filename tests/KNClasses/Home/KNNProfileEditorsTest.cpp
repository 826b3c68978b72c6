// The own profile's school, work-place and interest forms and their pickers: the month and year wheel, the school
// result list and the department wheel on their own, then each form against the stand-in from the profile page's
// edit controls: what "user/updateInfo" carries (type bits, JSON lists), what the profile shows after a save, and
// that a refused save or leaving changes nothing.

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Home/UserHome/KNNProfileEditViewControllers.h"
#include "KNClasses/Home/UserHome/KNNProfileView.h"
#include "tests/KNClasses/Home/HomeScreenFixture.h"

#include "server/api/HomeApi.h"

#include "platform/base/Json.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/HUD.h"

#include "platform/ui/Keyboard.h"

#include <gtest/gtest.h>

namespace {

using hometest::HomeScreenTest;
using Home = KNNUserHomeViewController;

// Fixture for the tests below. openSection walks from a home to an editor, the test drives that
// editor through its handlers, and the outcome is then read in three places: the request that was
// sent, the profile the home still shows, and a model loaded afresh.
class KNNProfileEditorsTest : public HomeScreenTest {
protected:
    // The update result is set through a static call and outlives one test. Putting 1 back in the
    // destructor also covers a test that sets 0 and then leaves early on a failed ASSERT, so a
    // later test does not meet a refusal it did not ask for.
    ~KNNProfileEditorsTest() override { server::HomeApi::setUpdateInfoResult(1); }

    // The own home's profile page, then the editor a section's edit control opens.
    template <class Editor> std::shared_ptr<Editor> openSection(int32_t tag) {
        home = showHome(std::nullopt);
        // A home without a profile page gives a negative index. It has to be caught before the
        // cast below, where -1 would become 4294967295. Callers see a null editor and stop at
        // their ASSERT_TRUE.
        const int32_t index = home->extendItemIndexForID(Home::kProfilePage);
        if (index < 0) {
            return nullptr;
        }
        home->selectExtendIndex(static_cast<uint32_t>(index));
        answered();
        shownPage(*home);
        if (!home->profileView()) {
            return nullptr;
        }
        // The edit control's report is made directly, with the tag of its section. The tests here
        // use 2 for schools, 3 for work places and 5 for interests.
        home->nativeProfileViewUpdate(*home->profileView(), tag);
        return top<Editor>();
    }

    template <class Editor> std::shared_ptr<Editor> top() { return topScreen<Editor>(); }
    // This one-argument form hides the base class's function of the same name, so the call inside
    // has to be qualified.
    std::optional<base::Value> sentJson(const std::string& key) const {
        return HomeScreenTest::sentJson("user/updateInfo", key);
    }
    static std::string message(KNBaseViewController& editor) { return hudText(editor); }

    // A profile without any school container and one without this kind both come back as an empty
    // list. The result is a copy, so it stays as it was when the profile changes, and a caller
    // indexing it must know the kind is there.
    std::vector<KNNSchoolItem> schoolsOf(const KNNProfileModel& model, std::string_view key) const {
        if (!model.schoolInfo()) {
            return {};
        }
        const auto it = model.schoolInfo()->find(key);
        return it == model.schoolInfo()->end() ? std::vector<KNNSchoolItem>() : it->second;
    }

    // A new model shares nothing with the one on screen. What it holds after loading came from the
    // server, so it shows that a save was stored and not merely patched into the visible profile.
    std::shared_ptr<KNNProfileModel> reloadedProfile() {
        auto again = KNNProfileModel::create();
        again->loadWithUid(hometest::kXiaoming);
        answered();
        return again;
    }

    // Types into a school field as the keyboard would: the text, then the change event.
    static void type(KNNEditSchoolInfoViewController& editor, ui::TextField& field, const std::string& text) {
        field.setText(text);
        editor.onInputSchoolNameContentChanged(field);
    }

    void look(const std::string& name) { writePicture(*KSAppDelegate::sharedInstance()->window(), name); }

    // Set by openSection, and replaced by each further call to it. Null until the first call, so
    // checks on the shown profile are valid only after an editor was opened.
    std::shared_ptr<Home> home;
};

// --- The pickers on their own

TEST_F(KNNProfileEditorsTest, TheMonthAndYearWheelReportsYearsMonthsAndSoFar) {
    auto host = ui::View::create(gfx::Screen::bounds());
    const auto years = KNMonthYearPickerView::create(KNMonthYearPickerView::kYears, std::nullopt, {});
    // The bounds are set before the date because a date outside them is moved to the nearest year.
    // They belong to all the wheels together, so the two wheels created later in this test also
    // start at 1900 without setting it.
    years->setMinimumDate(*base::Date::parse("1900", "yyyy"));
    years->setMaximumDate(base::Date::now());
    years->setDate(*base::Date::parse("2010", "yyyy"));
    EXPECT_EQ(years->years().front(), "1900");
    EXPECT_EQ(years->years().back(), std::to_string(base::Date::now().components().year));
    EXPECT_EQ(years->dateStr(), "2010");
    years->setDate(*base::Date::parse("1850", "yyyy"));
    EXPECT_EQ(years->dateStr(), "1900") << "a date below the bounds takes the first year";

    const auto months = KNMonthYearPickerView::create(KNMonthYearPickerView::kMonthsAndYears, "开始时间", {});
    ASSERT_EQ(months->months().size(), 12u);
    EXPECT_EQ(months->months()[2], "三月") << "the device's language names the months";
    months->setDate(*base::Date::parse("2010-01", "yyyy-MM"));
    EXPECT_EQ(months->dateStr(), "2010-1");
    const auto& wheel = months->datePickView();
    // Rows count from zero: 2008 - 1900 is row 108 of the years, and row 2 of the months is March.
    // dateStr reads the rows as they stand, so no selection callback is needed here.
    wheel->selectRow(2008 - 1900, months->yearComponent(), false);
    wheel->selectRow(2, months->monthComponent(), false);
    EXPECT_EQ(months->dateStr(), "2008-3") << "the month as a number without a leading zero";

    const auto soFar = KNMonthYearPickerView::create(KNMonthYearPickerView::kMonthsAndYearsSoFar, std::nullopt, {});
    EXPECT_EQ(soFar->years().back(), "至今");
    // 至今 is one extra row after the real years, hence the last index.
    const int last = static_cast<int>(soFar->years().size()) - 1;
    soFar->datePickView()->selectRow(last, soFar->yearComponent(), false);
    // selectRow only moves the wheel. The selection callback is made by hand, because it is what
    // makes the view work out its months again: none for 至今, twelve once a real year is back.
    soFar->didSelectRow(*soFar->datePickView(), last, soFar->yearComponent());
    EXPECT_TRUE(soFar->months().empty());
    EXPECT_EQ(soFar->dateStr(), "至今");
    soFar->datePickView()->selectRow(0, soFar->yearComponent(), false);
    soFar->didSelectRow(*soFar->datePickView(), 0, soFar->yearComponent());
    EXPECT_EQ(soFar->months().size(), 12u);

    // The bounds are shared: a minimum above the maximum raises the maximum to it.
    soFar->setMinimumDate(*base::Date::parse("2040", "yyyy"));
    // The maximum was the current year, so a minimum of 2040 pulls it up and both ends become
    // 2040. That leaves one year on the wheel, followed by 至今.
    EXPECT_EQ(KNMonthYearPickerView::yearBounds(), std::make_pair(2040, 2040));
    EXPECT_EQ(soFar->years(), (std::vector<std::string>{"2040", "至今"}));
}

TEST_F(KNNProfileEditorsTest, SchoolResultsAndDepartmentsKeepOnlyUsableEntries) {
    const auto list = KNNSearchSchoolResultView::create({0, 0, 304, 120});
    // Each text is an id, a comma and a name. Of the five, 0,无名 falls out for its id, 没有逗号 for
    // lacking a comma and 1002, for its empty name, which leaves 1001 and 1003.
    const base::Array texts{base::Value("1001,北京大学"), base::Value("0,无名"), base::Value("没有逗号"),
                            base::Value("1002,"), base::Value("1003,清华,大学")};
    list->resetSourceData(texts, {});
    ASSERT_EQ(list->sourceItems().size(), 2u);
    EXPECT_EQ(list->itemAt(0)->schoolId, 1001);
    EXPECT_EQ(list->itemAt(1)->schoolName, "清华") << "a name ends at a further comma";
    list->resetSourceData({}, {});
    EXPECT_TRUE(list->sourceItems().empty());

    // A department list as the server may send it, and the names the wheel should then offer.
    struct Case {
        base::Array departments;
        std::vector<std::string> names;
    };
    // An id may arrive as text or as a number, as 7 and 9 do in the last case. An entry with id 0
    // or an empty name is dropped. When nothing is left, whether the list was empty or all of it
    // was dropped, 其它院系 stands in so that the wheel still has a row to report.
    const std::vector<Case> cases{
        {base::Array{}, {"其它院系"}},
        {base::Array{
             base::Value(
                 base::Dictionary{{"departmentId", base::Value("0")}, {"departmentName", base::Value("法学院")}}),
             base::Value(base::Dictionary{{"departmentId", base::Value("7")}, {"departmentName", base::Value("")}})},
         {"其它院系"}},
        {base::Array{base::Value(base::Dictionary{{"departmentId", base::Value("7")},
                                                  {"departmentName", base::Value("法学院")}}),
                     base::Value(base::Dictionary{{"departmentId", base::Value(int64_t{9})},
                                                  {"departmentName", base::Value("医学部")}})},
         {"法学院", "医学部"}},
    };
    for (const Case& c : cases) {
        // A fresh picker for each case, so no list carries over from the one before.
        const auto picker = KNDepartmentPickView::create({});
        picker->setDepartmentArray(c.departments);
        std::vector<std::string> names;
        for (const auto& item : picker->departmentArray()) {
            names.push_back(item.departmentName);
        }
        EXPECT_EQ(names, c.names);
    }

    // "完成" without turning reports the first entry; a second show while up keeps the first list.
    struct Recorder : KNDepartmentPickViewDelegate {
        std::vector<std::string> picked;
        void departmentPickViewDidFinishSelect(KNDepartmentPickView&,
                                               const KNNSearchDepartmentResultItem& item) override {
            picked.push_back(item.departmentName);
        }
    };
    const auto recorder = std::make_shared<Recorder>();
    const auto picker = KNDepartmentPickView::create(recorder);
    auto host = ui::View::create(gfx::Screen::bounds());
    picker->showInView(host, {});
    const base::Array two{
        base::Value(base::Dictionary{{"departmentId", base::Value("7")}, {"departmentName", base::Value("法学院")}})};
    picker->showInView(host, two);
    EXPECT_EQ(picker->departmentArray().front().departmentName, "其它院系");
    picker->btnDoneClick();
    EXPECT_EQ(recorder->picked, std::vector<std::string>{"其它院系"});
    EXPECT_EQ(picker->selectedItem().departmentId.asInt64(), 0);
}

// --- Schools

TEST_F(KNNProfileEditorsTest, AUniversityAddedFromTheChooserGoesAfterTheOldOnesWithItsDepartmentAndYear) {
    const auto list = openSection<KNNProfileSchoolInfoEditViewController>(2);
    ASSERT_TRUE(list);
    // Row numbers in the later tests rest on this order: row 1 opens the high schools and row 2
    // the technical schools.
    EXPECT_EQ(list->rowKinds(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    look("profile_school_list_editor");
    list->onAddSchoolInfo();
    const auto chooser = top<KNNAddSchoolInfoViewController>();
    ASSERT_TRUE(chooser);
    ASSERT_EQ(chooser->buttons().size(), 5u);
    EXPECT_EQ(chooser->buttons()[2]->currentTitle(), "中专技校");
    tap(*chooser->buttons()[0]);
    const auto editor = top<KNNEditSchoolInfoViewController>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), "大学信息");
    // The profile already has a university, yet the form opened from the chooser holds just the
    // one blank entry. The old school has to be joined on again when saving, which the list of two
    // below checks.
    ASSERT_EQ(editor->viewAndData().size(), 1u);
    // A reference into the form's own entry, so the texts that the result list and the wheels
    // write later are read through it.
    const KNNViewAndData& entry = editor->viewAndData()[0];
    ASSERT_TRUE(entry.departmentField) << "universities have a department row";
    EXPECT_FALSE(editor->completionEnabled());

    // The department before a school: a message, no wheel.
    EXPECT_FALSE(editor->textFieldShouldBeginEditing(*entry.departmentField));
    EXPECT_EQ(message(*editor), "请先输入学校");

    EXPECT_TRUE(editor->textFieldShouldBeginEditing(*entry.schoolField));
    // Two characters start a search. Its results arrive with the server's answer, so the list can
    // be checked only after answered().
    type(*editor, *entry.schoolField, "清华");
    answered();
    const auto& results = editor->searchSchoolResultView();
    ASSERT_TRUE(results->superview()) << "the list lies under the field";
    ASSERT_EQ(results->sourceItems().size(), 1u);
    look("profile_school_editor_results");
    // Choosing a row replaces the typed 清华 with the full name and takes over the school's id,
    // which is sent as 1003 further down. It also satisfies the form, so completion becomes
    // possible.
    results->didSelectRowAtIndexPath(*results->tableView(), ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(entry.schoolField->text(), "清华大学");
    EXPECT_TRUE(editor->completionEnabled());

    // 清华大学 has no departments on the server: the wheel offers "其它院系".
    editor->textFieldShouldBeginEditing(*entry.departmentField);
    // The departments are asked from the server first, so the wheel is up only once the answer is
    // in.
    answered();
    ASSERT_TRUE(editor->departmentPickview()->isDisplay());
    editor->departmentPickview()->btnDoneClick();
    settle();
    EXPECT_EQ(entry.departmentField->text(), "其它院系");

    // The year wheel runs 1900 to now and starts at 2010.
    EXPECT_FALSE(editor->textFieldShouldBeginEditing(*entry.enrollField));
    EXPECT_EQ(editor->datePicker()->dateStr(), "2010");
    EXPECT_EQ(editor->datePicker()->years().front(), "1900");
    // Done without turning takes the year the wheel opened on. The field then shows 2010 as text,
    // and the save sends it as the number 2010.
    editor->datePicker()->btnDoneClick();
    settle();
    EXPECT_EQ(entry.enrollField->text(), "2010");

    editor->onClickCompletion();
    answered();
    // The type tells the server which part of the profile is being saved. The tests here see a
    // different power of two for each: 1 for universities, 2 for work places, 64 for interests,
    // 128 for technical schools and 256 for high schools.
    EXPECT_EQ(sent("user/updateInfo", "type"), "1");
    const auto saved = sentJson("save_university_info");
    // Stops the test when no such parameter was sent, since the lines below dereference it.
    ASSERT_TRUE(saved);
    const base::ArrayView schools = (*saved)["university_list"].asArray();
    ASSERT_EQ(schools.size(), 2u) << "the old one first, then the new one";
    EXPECT_EQ(schools[0]["university_name"].asString(), "北京大学");
    EXPECT_EQ(schools[1]["university_name"].asString(), "清华大学");
    EXPECT_EQ(schools[1]["university_id"].asInt64(), 1003);
    EXPECT_EQ(schools[1]["department"].asString(), "其它院系");
    EXPECT_EQ(schools[1]["enroll_year"].asInt64(), 2010);
    settle();
    EXPECT_EQ(root->topViewController(), chooser) << "back on the chooser";
    // The first check reads the model behind the visible page, the second a newly loaded one. A
    // save that updated only one side would fail one of them.
    EXPECT_EQ(schoolsOf(*home->profileView()->source(), "university_list").size(), 2u) << "the profile shows both";
    EXPECT_EQ(schoolsOf(*reloadedProfile(), "university_list").size(), 2u) << "the stand-in kept them";
}

TEST_F(KNNProfileEditorsTest, EditingAKindSearchesTheLatestTextAndARefusedSaveChangesNothing) {
    const auto list = openSection<KNNProfileSchoolInfoEditViewController>(2);
    ASSERT_TRUE(list);
    list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(1, 0));
    const auto editor = top<KNNEditSchoolInfoViewController>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), "高中信息");
    ASSERT_EQ(editor->viewAndData().size(), 1u);
    const KNNViewAndData& entry = editor->viewAndData()[0];
    // High schools have no department row, so the entry's field is null and must be tested before
    // use on this form.
    EXPECT_FALSE(entry.departmentField);
    EXPECT_EQ(entry.enrollField->text(), "2005");

    // Text typed while a search runs is searched when it answers.
    entry.schoolField->becomeFirstResponder();
    type(*editor, *entry.schoolField, "北京");
    // The first text has started a request. The second one, typed while it runs, must not be lost:
    // the answer to 北京 has to set off another search for 复旦.
    EXPECT_TRUE(editor->isRequest());
    type(*editor, *entry.schoolField, "复旦");
    answered();
    // The last search sent must contain the later text. A parameter that was not sent becomes an
    // empty string, so the check fails cleanly instead of dereferencing nothing.
    EXPECT_NE(sent("user/searchInfo", "school").value_or("").find("复旦"), std::string::npos);
    ASSERT_EQ(editor->searchSchoolResultView()->sourceItems().size(), 1u);
    // The list's report is delivered directly here. The test above goes through the table row
    // instead.
    editor->searchResultViewSelected(*editor->searchSchoolResultView(),
                                     editor->searchSchoolResultView()->sourceItems()[0]);
    EXPECT_EQ(entry.schoolField->text(), "复旦大学附属中学");

    // From here the server refuses updates. The fixture's destructor puts acceptance back.
    server::HomeApi::setUpdateInfoResult(0);
    editor->onClickCompletion();
    // Waits for the message itself, then lets the rest of the answer run, so that the later checks
    // see the form after the refusal was fully handled.
    ASSERT_TRUE(runUntil([&] { return message(*editor) == "添加失败"; }));
    answered();
    EXPECT_EQ(sent("user/updateInfo", "type"), "256");
    // The list is called high_school_list in the request but highschool_list in the profile. The
    // two spellings must not be made alike on one side alone.
    EXPECT_NE(sent("user/updateInfo", "save_high_school_info").value_or("").find("high_school_list"),
              std::string::npos);
    EXPECT_EQ(root->topViewController(), editor) << "the form stays";
    // The form already shows 复旦大学附属中学, but the profile must keep 北京四中. Had the form edited the
    // profile's own list, the refused change would be visible here.
    EXPECT_EQ(schoolsOf(*home->profileView()->source(), "highschool_list")[0].schoolName, "北京四中")
        << "the form edited a copy";
    editor->backAction();
    ASSERT_TRUE(editor->leaveAlert()) << "a chosen result is a change";
}

TEST_F(KNNProfileEditorsTest, ClearingTheOnlySchoolOfAKindSendsTheEmptyList) {
    const auto list = openSection<KNNProfileSchoolInfoEditViewController>(2);
    ASSERT_TRUE(list);
    list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(2, 0));
    const auto editor = top<KNNEditSchoolInfoViewController>();
    ASSERT_TRUE(editor);
    const KNNViewAndData& entry = editor->viewAndData()[0];
    // Stands for the field's clear button. With its only school gone the form turns completion
    // off.
    editor->textFieldShouldClear(*entry.schoolField);
    EXPECT_FALSE(editor->completionEnabled());
    // The handler is called directly, so the state of the button plays no part. It sends the kind
    // with no schools in it.
    editor->onClickCompletion();
    answered();
    EXPECT_EQ(sent("user/updateInfo", "type"), "128");
    const auto saved = sentJson("save_technical_school");
    ASSERT_TRUE(saved);
    // Checked before the emptiness, so that a missing key cannot pass for an empty list. Removing
    // the last school has to be sent as an explicit empty array.
    EXPECT_TRUE((*saved)["technical_school_list"].isArray());
    EXPECT_TRUE((*saved)["technical_school_list"].asArray().empty());
    settle();
    // Saving goes back one screen. This form was opened from the list, so it returns there, while
    // a form opened from the chooser returns to the chooser.
    EXPECT_EQ(root->topViewController(), list);
    EXPECT_EQ(list->rowKinds(), (std::vector<int32_t>{0, 1, 2, 3, 4})) << "an empty kind keeps its row";
    // Technical schools are sent as technical_school_list but read back from the profile as
    // college_list.
    EXPECT_TRUE(schoolsOf(*home->profileView()->source(), "college_list").empty());
    EXPECT_TRUE(schoolsOf(*reloadedProfile(), "college_list").empty());
}

// --- Work places

TEST_F(KNNProfileEditorsTest, TheWorkListAndItsRowsShowThePeriods) {
    // A place is written as name, join year, join month, quit year, quit month and type, where
    // type 1 marks a present job. Zero means not given.
    struct Case {
        KNNWorkPlaceItem place;
        std::vector<std::string> lines;
    };
    // A month of 0 is left out of the text. Without a join year there is no period line at all, as
    // for 无期. A start without an end reads as lasting until now even when the type is 0, as for
    // 未止.
    const std::vector<Case> cases{
        {{"凯沃", 2008, 3, 0, 0, 1}, {"凯沃", "2008年3月--至今"}},
        {{"星辰", 2005, 0, 2008, 0, 0}, {"星辰", "2005年--2008年"}},
        {{"无期", 0, 0, 0, 0, 0}, {"无期"}},
        {{"未止", 2008, 0, 0, 0, 0}, {"未止", "2008年--至今"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KNNProfileWorkInfoEditViewController::rowTexts(c.place), c.lines);
    }
    const auto two = KNNInformationView::create({0, 0, 304, 44}, KNNInformationView::kVertical);
    two->updateRightLabel({"一", "二"});
    const double line = two->rightViewArray()[0]->frame().height();
    // The height is 15 at the top, then each label with 10 below it, then 5. With labels 20 high
    // that is 15 + 20 + 10 + 20 + 10 + 5 = 80.
    EXPECT_DOUBLE_EQ(two->frame().height(), 15 + line + 10 + line + 10 + 5);
    two->updateRightLabel({});
    // With no labels the view falls back to a fixed 43. The sum above would give 20, and the view
    // was created with 44.
    EXPECT_DOUBLE_EQ(two->frame().height(), 43);
    EXPECT_TRUE(two->rightViewArray().empty());
}

TEST_F(KNNProfileEditorsTest, TheWorkFormChecksThePeriodAndSavesTheWholeList) {
    const auto list = openSection<KNNProfileWorkInfoEditViewController>(3);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->places().size(), 2u);
    list->onAddWorkInfo();
    const auto editor = top<KNNEditWorkInfoViewController>();
    ASSERT_TRUE(editor);
    look("profile_work_editor");
    // Each wheel opens on the month its field shows, January 2010 while the field is empty.
    const auto pick = [&](const std::shared_ptr<ui::TextField>& field, const std::string& date,
                          const std::string& opensOn) {
        // The date fields refuse the keyboard, because their text comes from the wheel that opens
        // in its place.
        EXPECT_FALSE(editor->textFieldShouldBeginEditing(*field));
        ASSERT_TRUE(editor->picker());
        EXPECT_EQ(editor->picker()->dateStr(), opensOn) << field->text();
        // The chosen date is reported directly, without turning the wheel. The opening date is
        // therefore checked before this call.
        editor->pickerViewDateDidFinish(*editor->picker()->datePickView(), date);
    };

    editor->onClickCompletion();
    EXPECT_EQ(message(*editor), "请填写公司名称");
    // A name typed and "完成" while the field still edits: the typed name counts.
    EXPECT_TRUE(editor->textFieldShouldBeginEditing(*editor->workPlaceField()));
    editor->workPlaceField()->becomeFirstResponder();
    editor->workPlaceField()->setText("新公司");
    pick(editor->joinField(), "2013-5", "2010-1");
    // The same month is picked again just to see the wheel open on the field's value instead of on
    // January 2010.
    pick(editor->joinField(), "2013-5", "2013-5");
    // The end is now equal to the start, May 2013 for both. That is refused as well: the start
    // must be strictly earlier.
    pick(editor->quiteField(), "2013-5", "2010-1");
    editor->onClickCompletion();
    EXPECT_EQ(message(*editor), "开始时间应早于结束时间");
    pick(editor->quiteField(), "至今", "2013-5");
    // Switching from 至今 to a month and back checks that the type follows the field both ways. If
    // it stayed 1 after 2014-2, a finished job would be saved as a present one.
    pick(editor->quiteField(), "2014-2", "至今");
    EXPECT_EQ(editor->updateData().type, 0) << "an end month after 至今 ends the job again";
    pick(editor->quiteField(), "至今", "2014-2");
    EXPECT_EQ(editor->quiteField()->text(), "至今");

    // The field is still being edited when completion is clicked, and no end of editing is
    // reported first. The save has to read the text from the field itself.
    editor->workPlaceField()->becomeFirstResponder();
    editor->workPlaceField()->setText("凯沃新公司");
    editor->onClickCompletion();
    answered();
    EXPECT_EQ(sent("user/updateInfo", "type"), "2");
    const auto saved = sentJson("save_workplace_info");
    ASSERT_TRUE(saved);
    const base::ArrayView places = (*saved)["workplace_list"].asArray();
    // The request carries the whole list, not just the addition: the two old places come first and
    // the new one is last.
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0]["workplace_name"].asString(), "凯沃科技");
    EXPECT_EQ(places[2]["workplace_name"].asString(), "凯沃新公司") << "the name typed before 完成";
    EXPECT_EQ(places[2]["type"].asInt64(), 1);
    EXPECT_EQ(places[2]["join_year"].asInt64(), 2013);
    EXPECT_EQ(places[2]["join_month"].asInt64(), 5);
    // The end is left out, not sent as zero. The type of 1 is what says the job goes on.
    EXPECT_FALSE(places[2].contains("quit_year")) << "a present job sends no end";
    settle();
    EXPECT_EQ(root->topViewController(), list);
    EXPECT_EQ(list->places().size(), 3u);
    ASSERT_TRUE(home->profileView()->source()->workplaceInfo());
    EXPECT_EQ(home->profileView()->source()->workplaceInfo()->size(), 3u);
    EXPECT_EQ(reloadedProfile()->workplaceInfo()->size(), 3u);
}

TEST_F(KNNProfileEditorsTest, AnIncompletePeriodIsRefusedAndNoPeriodSavesNameAndType) {
    const auto list = openSection<KNNProfileWorkInfoEditViewController>(3);
    ASSERT_TRUE(list);
    list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(1, 0));
    const auto editor = top<KNNEditWorkInfoViewController>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->workPlaceField()->text(), "星辰网络");
    EXPECT_EQ(editor->joinField()->text(), "2010年3月");
    EXPECT_EQ(editor->quiteField()->text(), "2012年6月");
    // The wheels open on those months.
    for (const auto& [field, month] : {std::pair{editor->joinField(), "2010-3"}, {editor->quiteField(), "2012-6"}}) {
        // Each field is asked in turn, and the wheel must follow the one just touched, not keep
        // the month of the field before.
        EXPECT_FALSE(editor->textFieldShouldBeginEditing(*field));
        ASSERT_TRUE(editor->picker());
        EXPECT_EQ(editor->picker()->dateStr(), month);
    }

    // The second of two edited without a start: refused; then a copy of the list with the entry replaced.
    KNNWorkPlaces places = *home->profileView()->source()->workplaceInfo();
    // places is a copy, so the shown profile keeps its dates. With the start gone and June 2012
    // still there as the end, the period is half filled.
    places[1].joinYear = 0;
    places[1].joinMonth = 0;
    // Built by hand instead of through the list, so that a half filled period can be handed to the
    // form. Index 1 selects the place that was just altered.
    const auto edited = KNBaseViewController::make<KNNEditWorkInfoViewController>();
    edited->setSelectedIndex(1);
    edited->setWorkList(places);
    root->pushViewController(edited, false);
    settle();
    edited->onClickCompletion();
    EXPECT_EQ(message(*edited), "填写时间不完整");
    // With the end removed too there is no period at all, which is a valid entry, unlike a period
    // with one end.
    places[1].quitYear = 0;
    places[1].quitMonth = 0;
    places[1].type = 0;
    // The conversion is a static function, so the altered list can be checked without another form
    // or a save.
    const base::Array objects = KNNEditWorkInfoViewController::objectsToSave(places);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1].asDictionary().size(), 2u) << "name and type only: " << base::Json::write(objects[1]);
}

// --- Interests

TEST_F(KNNProfileEditorsTest, InterestsStopAt200UnitsAndSaveAllSevenTexts) {
    const auto editor = openSection<KNNProfileInterestEditViewController>(5);
    ASSERT_TRUE(editor);
    // The fields are addressed by row. The save below shows that row 1 is the book text and row 3
    // the game text.
    const auto& fields = editor->fields();
    EXPECT_EQ(fields[5]->text(), "民谣");
    EXPECT_EQ(fields[2]->text(), "大话西游,功夫") << "items joined by commas";
    look("profile_interest_editor");
    editor->backAction();
    settle();
    EXPECT_EQ(root->topViewController(), home) << "nothing changed: no question";

    // Opens a second home and a second editor. home now points to the new one, and the checks
    // after the save refer to it.
    const auto again = openSection<KNNProfileInterestEditViewController>(5);
    ASSERT_TRUE(again);
    ui::TextField& game = *again->fields()[3];
    game.setText(std::string(200, 'a'));
    // The range is a start and a length. The field holds 200 characters, so adding one at the end
    // would make 201.
    EXPECT_FALSE(again->shouldChangeCharactersInRange(game, {200, 0}, "b"));
    EXPECT_EQ(message(*again), "亲，只能输入200个字符哦");
    EXPECT_TRUE(again->shouldChangeCharactersInRange(game, {199, 1}, ""));
    // Replacing one character by two gives 200 - 1 + 2 = 201, which is refused. Replacing two
    // gives exactly 200 and passes. Counted in UTF-8 bytes, 好的 would be 6 and even the second
    // would fail.
    EXPECT_FALSE(again->shouldChangeCharactersInRange(game, {0, 1}, "好的"));
    EXPECT_TRUE(again->shouldChangeCharactersInRange(game, {0, 2}, "好的")) << "UTF-16 units, not bytes";

    // "完成" is off while a row is edited; Return on an unchanged row keeps the question away, a row with no first
    // text finished with Return asks even when empty.
    again->textFieldDidBeginEditing(*again->fields()[5]);
    EXPECT_FALSE(again->completionEnabled());
    // Setting the text from code does not count as a change by itself. The form judges a row when
    // it is finished with Return, so the flag is still false after row 5 returns.
    game.setText("");
    again->textFieldShouldReturn(*again->fields()[5]);
    EXPECT_TRUE(again->completionEnabled());
    EXPECT_FALSE(again->isInterestContentChanged());
    // This row had no text when the form opened, so finishing it marks a change even though it is
    // empty again.
    again->textFieldShouldReturn(game);
    EXPECT_TRUE(again->isInterestContentChanged());
    // An earlier row changed still counts after a later unchanged Return.
    again->fields()[1]->setText("三体,球状闪电");
    again->textFieldShouldReturn(*again->fields()[1]);
    again->textFieldShouldReturn(*again->fields()[5]);
    // The flag stays set once a row has changed. If each Return worked it out anew, the unchanged
    // row 5 would hide the edit in row 1 and leaving would lose it without a question.
    EXPECT_TRUE(again->isInterestContentChanged());

    again->onClickCompletion();
    answered();
    EXPECT_EQ(sent("user/updateInfo", "type"), "64");
    const auto saved = sentJson("update_personal_info");
    ASSERT_TRUE(saved);
    // All seven texts are sent, whether they changed or not.
    EXPECT_EQ(saved->asDictionary().size(), 7u);
    EXPECT_EQ((*saved)["book"].asString(), "三体,球状闪电");
    // An empty text is sent as such. In the profile the same row then has no key at all, as the
    // check for game below shows.
    EXPECT_EQ((*saved)["game"].asString(), "");
    settle();
    EXPECT_EQ(root->topViewController(), home);
    const auto& shown = *home->profileView()->source()->interestInfo();
    // The comma in the field separates items, so one text comes back as two.
    EXPECT_EQ(shown.at("book"), (std::vector<std::string>{"三体", "球状闪电"}));
    EXPECT_FALSE(shown.contains("game"));
    EXPECT_EQ(reloadedProfile()->interestInfo()->at("book").size(), 2u);
}

TEST_F(KNNProfileEditorsTest, TheKeyboardLiftsTheInterestsOnlyOverTheRowBeingEdited) {
    const auto editor = openSection<KNNProfileInterestEditViewController>(5);
    ASSERT_TRUE(editor);
    // The first row stays clear of the keyboard: the table does not move.
    editor->fields()[0]->becomeFirstResponder();
    // Gives the keyboard time to finish sliding in before anything is measured.
    advanceBy(0.5);
    ASSERT_TRUE(ui::Keyboard::sharedInstance().isVisible());
    ui::ScrollView* scroll = nullptr;
    // The table is found by walking up from a field. A view of another type sets scroll back to
    // null, so it is non-null only when the loop stopped at a table.
    for (ui::View* up = editor->fields()[0].get(); up; up = up->superview().get()) {
        if ((scroll = dynamic_cast<ui::TableView*>(up))) {
            break;
        }
    }
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->contentOffset().y, 0);
    editor->fields()[0]->resignFirstResponder();
    advanceBy(0.5);

    // The last row lies under it: lifted until it clears the keyboard's top by 30 points, and down again after.
    editor->fields()[6]->becomeFirstResponder();
    // Both rectangles are read before time moves on, so the expected lift is worked out from where
    // the row lay at the start.
    const gfx::Rect row = editor->currentEditTextFieldRect();
    const gfx::Rect keyboard = ui::Keyboard::sharedInstance().frame();
    // Without this the lift check would prove nothing, since a row clear of the keyboard does not
    // move the table.
    ASSERT_GT(row.maxY(), keyboard.y()) << "the row is covered";
    advanceBy(0.5);
    // The lift is the covered height plus the gap. A row ending at 400 with the keyboard's top at
    // 352 would give 48 + 30 = 78.
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, row.maxY() - keyboard.y() + 30);
    look("profile_interest_editor_keyboard");
    editor->fields()[6]->resignFirstResponder();
    advanceBy(0.5);
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

} // namespace
