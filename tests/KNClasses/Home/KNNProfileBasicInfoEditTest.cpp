// The own profile's basic and contact forms against the stand-in: opened from the profile page's edit control, it saves
// the parts that are known or picked with "user/updateInfo" (the type bits and JSON texts), reports the rows to the
// profile page and closes on a result of 1, keeps the form on anything else, keeps a confirmed birthday or area
// whatever the wheels do afterwards, and asks before leaving a changed form.

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Home/UserHome/KNNEditContactInfoViewController.h"
#include "KNClasses/Home/UserHome/KNNProfileBasicInfoEditViewController.h"
#include "KNClasses/Home/UserHome/KNNProfileView.h"
#include "tests/KNClasses/Home/HomeScreenFixture.h"

#include "server/api/HomeApi.h"

#include "platform/base/Json.h"
#include "platform/ui/HUD.h"

#include <gtest/gtest.h>

namespace {

using hometest::HomeScreenTest;
using Home = KNNUserHomeViewController;
using Editor = KNNProfileBasicInfoEditViewController;

class KNNProfileBasicInfoEditTest : public HomeScreenTest {
protected:
    // The result code is static and outlives the fixture. One test sets it to 0, so it is put back
    // to 1 here for those that follow.
    ~KNNProfileBasicInfoEditTest() override { server::HomeApi::setUpdateInfoResult(1); }

    void showProfile() {
        const int32_t index = home->extendItemIndexForID(Home::kProfilePage);
        // A failed assertion leaves just this helper, not the test that called it. Callers
        // therefore check profileView() before they go on.
        ASSERT_GE(index, 0);
        home->selectExtendIndex(static_cast<uint32_t>(index));
        answered();
        shownPage(*home);
    }

    // The own home on its profile page, then the basic form from the section's edit control.
    std::shared_ptr<Editor> openEditor() {
        home = showHome(std::nullopt);
        showProfile();
        if (!home->profileView()) {
            return nullptr;
        }
        for (const auto& button : home->profileView()->editButtons()) {
            // The edit buttons are told apart by their tag, and 1 belongs to the basic section. If
            // no button carries it, the home stays on top and the cast to the editor gives null.
            if (button->tag() == 1) {
                tap(*button);
            }
        }
        return topScreen<Editor>();
    }

    std::optional<base::Value> sentJson(const std::string& key) const {
        return HomeScreenTest::sentJson("user/updateInfo", key);
    }

    static std::string rowOf(const KNNProfileModel& model, std::string_view name) {
        // A model without basic info is read as an empty list. The conditional yields a temporary,
        // which the range loop keeps alive until it ends.
        for (const KNNProfileItem& row : model.basicInfo() ? *model.basicInfo() : KNNProfileItems()) {
            if (row.name == name) {
                return row.value;
            }
        }
        // A missing row and a row with an empty value give the same answer, so comparing with a
        // text that is not empty also proves that the row exists.
        return {};
    }
    static std::string rowOf(const std::shared_ptr<KNNProfileModel>& model, std::string_view name) {
        return rowOf(*model, name);
    }

    static void answer(KVAlertView& alert, std::string_view title) {
        // The buttons are walked until buttonAtIndex gives nothing, and the first with the wanted
        // title dismisses the alert. A title that is not found fails the test instead of leaving
        // the alert open unnoticed.
        for (int i = 0; alert.buttonAtIndex(i); ++i) {
            if (alert.buttonAtIndex(i)->currentTitle() == title) {
                alert.dismissWithClickedButtonIndex(i, false);
                return;
            }
        }
        ADD_FAILURE() << "no button " << title;
    }

    static std::string message(KNBaseViewController& editor) { return hudText(editor); }

    void look(const std::string& name) { writePicture(*KSAppDelegate::sharedInstance()->window(), name); }

    std::shared_ptr<Home> home;
};

// Follows one change all the way: the picker, the request, the row on the profile page and the
// value kept by the server.
TEST_F(KNNProfileBasicInfoEditTest, AChosenGenderIsSavedAndShownOnTheProfile) {
    const auto editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->nameField()->text(), "王小明");
    EXPECT_EQ(editor->genderPicker()->selectedNumber(), 0) << "王小明 is 男生";
    EXPECT_EQ(editor->homeField()->text(), "北京 海淀");
    look("profile_basic_editor");

    tap(*editor->genderPicker()->rightButton());
    editor->onSave();
    answered();
    EXPECT_EQ(sent("user/updateInfo", "type"), "16") << "only the gender was known or changed";
    EXPECT_EQ(sent("user/updateInfo", "update_gender"), "1");
    // The birthday was not touched, so its key must be missing altogether; its bit is missing from
    // the type as well.
    EXPECT_EQ(sent("user/updateInfo", "update_birthday"), std::nullopt);
    settle();
    EXPECT_EQ(root->topViewController(), home) << "a saved form closes";
    // This is the model the profile page already holds. It has to show the new gender from the
    // form's report, before anything is loaded again.
    const auto& shown = *home->profileView()->source();
    EXPECT_EQ(rowOf(shown, "性别"), "女生");
    EXPECT_EQ(rowOf(shown, "凯沃ID"), "200000001") << "rows the form does not edit stay";
    look("profile_basic_saved");

    // The stand-in keeps what was saved: the profile loaded again says the same.
    const auto again = KNNProfileModel::create();
    again->loadWithUid(hometest::kXiaoming);
    answered();
    EXPECT_EQ(rowOf(again, "性别"), "女生");
}

TEST_F(KNNProfileBasicInfoEditTest, ConfirmedPicksSurviveLaterWheelsAndGoAsJson) {
    const auto editor = openEditor();
    ASSERT_TRUE(editor);
    // A birthday confirmed, then the wheel opened again and cancelled: the first date is saved.
    EXPECT_FALSE(editor->textFieldShouldBeginEditing(*editor->birthField()));
    editor->confirmPickerView(*editor->birthPicker(), "1991-03-04");
    editor->textFieldShouldBeginEditing(*editor->birthField());
    editor->cancelPickerView(*editor->birthPicker());

    // A hometown confirmed, then the wheel turned to another province and cancelled.
    editor->textFieldShouldBeginEditing(*editor->homeField());
    settle();
    look("profile_basic_editor_area");
    const auto& wheel = editor->homePicker()->locatePicker();
    wheel->selectRow(3, 0, false);
    // The wheel is turned and the change then reported by hand, as row 3 of the first component.
    // The picker must rebuild its cities from this report, which is why the city row is back at 0.
    editor->homePicker()->didSelectRow(*wheel, 3, 0);
    const KNLocation first = editor->homePicker()->locate();
    EXPECT_EQ(first.province, "重庆");
    EXPECT_EQ(wheel->selectedRowInComponent(1), 0) << "another province starts at its first city";
    editor->homePicker()->done();
    editor->textFieldShouldBeginEditing(*editor->homeField());
    // Moves the picker on to another province without confirming. The form must hold its own copy
    // of the first choice, or this would change it even though the picker is cancelled.
    editor->homePicker()->didSelectRow(*wheel, 5, 0);
    editor->homePicker()->cancel();
    settle();
    EXPECT_EQ(editor->homeLocation(), first);
    EXPECT_EQ(editor->homeField()->text(), first.province + " " + first.cityName);
    EXPECT_TRUE(editor->isBasicInfoChanged());

    editor->onSave();
    answered();
    // The type is a sum of bits, here 56. The 16 is the gender, as in the test that saves it
    // alone, and it is sent although the picker was not touched; 8 and 32 come with the birthday
    // and the hometown.
    EXPECT_EQ(sent("user/updateInfo", "type"), std::to_string(8 + 16 + 32));
    const auto birthday = sentJson("update_birthday");
    ASSERT_TRUE(birthday);
    EXPECT_EQ((*birthday)["year"].asInt64(), 1991);
    // The parts are compared as numbers: "03" and "04" of the confirmed text go out as 3 and 4.
    EXPECT_EQ((*birthday)["month"].asInt64(), 3);
    EXPECT_EQ((*birthday)["day"].asInt64(), 4);
    const auto hometown = sentJson("update_home_city");
    ASSERT_TRUE(hometown);
    EXPECT_EQ((*hometown)["province"].asString(), "重庆");
    EXPECT_EQ((*hometown)["city"].asString(), first.cityName);
    EXPECT_EQ((*hometown)["cityCode"].asString(), first.cityID);
    // The region was neither known nor picked, so its key stays out instead of being sent empty.
    EXPECT_EQ(sent("user/updateInfo", "update_region"), std::nullopt);
}

TEST_F(KNNProfileBasicInfoEditTest, AFailedSaveKeepsTheFormAndLeavingAChangeAsks) {
    const auto editor = openEditor();
    ASSERT_TRUE(editor);
    // The request itself still succeeds; the answer merely carries 0 in place of 1, and the form
    // has to treat that as a failure.
    server::HomeApi::setUpdateInfoResult(0);
    editor->confirmPickerView(*editor->birthPicker(), "1991-03-04");
    editor->onSave();
    ASSERT_TRUE(runUntil([&] { return message(*editor) == "添加失败"; }));
    answered();
    EXPECT_EQ(root->topViewController(), editor);
    EXPECT_EQ(editor->birthField()->text(), "1991-03-04");
    // The rows go to the profile page after a result of 1. The page therefore keeps the old date
    // while the form still holds the new one.
    EXPECT_EQ(rowOf(home->profileView()->source(), "生日"), "1990-05-07") << "nothing reported";

    // The second kind of failure, a reply with no body, hits the next call. The same changed form
    // is saved again, which works because the first failure left it open.
    server.failNext("user/updateInfo", server::Fault::EmptyBody);
    editor->onSave();
    ASSERT_TRUE(runUntil([&] { return !message(*editor).empty(); })) << "an empty reply is a failure too";
    answered();
    EXPECT_EQ(root->topViewController(), editor);

    // The birthday differs from its first value: leaving asks; "否" stays, "是" leaves.
    editor->backAction();
    ASSERT_TRUE(editor->leaveAlert());
    answer(*editor->leaveAlert(), "否");
    settle();
    EXPECT_EQ(root->topViewController(), editor);
    // Answering "否" dismissed the first alert, so leaving has to be asked for again. The change is
    // still unsaved, and a new alert comes up.
    editor->backAction();
    answer(*editor->leaveAlert(), "是");
    settle();
    EXPECT_EQ(root->topViewController(), home);
}

TEST_F(KNNProfileBasicInfoEditTest, AGenderChangeAloneAsksBeforeLeaving) {
    const auto editor = openEditor();
    ASSERT_TRUE(editor);
    // Filling the form with the stored values must not count as a change, or leaving an untouched
    // form would ask.
    EXPECT_FALSE(editor->isBasicInfoChanged());
    tap(*editor->genderPicker()->rightButton());
    EXPECT_TRUE(editor->isBasicInfoChanged());
    tap(*editor->genderPicker()->leftButton());
    EXPECT_FALSE(editor->isBasicInfoChanged()) << "back to the first value";
    // With the first gender back in place no alert needs an answer, and the form closes straight
    // away.
    editor->backAction();
    settle();
    EXPECT_EQ(root->topViewController(), home);
}

TEST_F(KNNProfileBasicInfoEditTest, ContactDetailsSaveAsTypedAndAClearedOneGoesEmpty) {
    home = showHome(std::nullopt);
    showProfile();
    ASSERT_TRUE(home->profileView());
    // Calls the page's callback with the section number 4 instead of tapping the button; this
    // section opens the contact form.
    home->nativeProfileViewUpdate(*home->profileView(), 4);
    settle();
    const auto contact = std::dynamic_pointer_cast<KNNEditContactInfoViewController>(root->topViewController());
    ASSERT_TRUE(contact);
    // The order is fixed: mobile first, then qq, then homepage, as the keys of the saved JSON show
    // further down.
    const auto& fields = contact->fields();
    EXPECT_EQ(fields[0]->text(), "13800000001");
    EXPECT_EQ(fields[1]->text(), "10001");
    look("profile_contact_editor");

    fields[1]->setText("");
    fields[2]->setText("http://xiaoming.example");
    contact->onClickSave();
    ASSERT_TRUE(runUntil([&] { return message(*contact) == "添加成功"; }));
    EXPECT_EQ(sent("user/updateInfo", "type"), "4");
    const auto details = sentJson("save_contactinfo");
    ASSERT_TRUE(details);
    // The mobile number was not edited and is sent all the same: the contact details go out as one
    // whole under the single type bit 4.
    EXPECT_EQ((*details)["mobile"].asString(), "13800000001");
    EXPECT_EQ((*details)["qq"].asString(), "") << "a cleared detail is sent empty, not left out";
    EXPECT_EQ((*details)["homepage"].asString(), "http://xiaoming.example");
    answered();
    EXPECT_EQ(root->topViewController(), contact) << "the form stays open";
    const auto again = KNNProfileModel::create();
    again->loadWithUid(hometest::kXiaoming);
    answered();
    ASSERT_TRUE(again->contactWays());
    // The empty text that was sent removes the entry on the server, so after a reload the key is
    // gone and not merely blank.
    EXPECT_FALSE(again->contactWays()->contains("qq"));
    EXPECT_EQ(again->contactWays()->at("homepage"), "http://xiaoming.example");

    // A form that is empty and was empty sends nothing.
    const size_t calls = callsOf("user/updateInfo");
    // Built apart from the profile page, on a model that was never loaded. The source is set
    // before the push, so the form starts out with nothing in it.
    const auto empty = KNBaseViewController::make<KNNEditContactInfoViewController>();
    empty->setSourceData(KNNProfileModel::create());
    root->pushViewController(empty, false);
    settle();
    empty->onClickSave();
    // A request that was sent by mistake would get through here, so the unchanged count afterwards
    // means that none was made.
    answered();
    EXPECT_EQ(callsOf("user/updateInfo"), calls);
}

} // namespace
