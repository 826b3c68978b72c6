#pragma once
// "完善资料", the guide's last step: a new member gives a head photo, a name, a gender, a birthday and an
// identity. The photo is uploaded as soon as it is picked ("photos/uploadHead"); the rest goes in one
// "user/fillInfo" when the member taps complete. Success ends the member's newness, sends the answers the guide
// held and moves on to the feature introduction; a fill that succeeds before the photo reached the server
// says so and keeps the member new.
//
// While the keyboard is up the form moves so that the name row sits on it; a tap beside the name row and the
// bar, or leaving the screen, puts the keyboard away.
//
// Main thread only.

#include "KNClasses/Accounts/KNCompleteInfoViews.h"
#include "KNClasses/Floors/Components/Widgets/KNDatePickerView.h"
#include "KNClasses/Floors/Components/Widgets/KNListPickerView.h"
#include "KNClasses/Floors/Components/Widgets/KNPickerViewDelegate.h"
#include "KNClasses/Floors/PhotosShared/KNPickPhotoHelper.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCFillInfoRequest.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNCompleteInfoListener;

// The rows, the pickers, the head picker and the keyboard's tap reach the form through a listener it keeps.
class KNCompleteInfoController : public KNNavigationViewController {
public:
    static constexpr std::string_view kTitle = "完善资料";
    static constexpr std::string_view kNothingFilledTip = "完善资料后，朋友就可以快速找到你啦~";
    static constexpr std::string_view kUploadFailedText = "很抱歉头像上传失败，请重试！";
    static constexpr std::string_view kNewUserFromFillInfoKey = "newUserFromFillInfo";
    static constexpr double kKeyboardMoveDuration = 0.2;

    static std::shared_ptr<KNCompleteInfoController> create() { return make<KNCompleteInfoController>(); }

    void loadView() override;
    void kelvorViewDidUnload() override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotate() const override { return false; }
    unsigned supportedInterfaceOrientations() const override { return ui::InterfaceOrientationMaskPortrait; }

    // Whether all five parts are filled; otherwise tipText says what is missing.
    bool isCompleteInfo();
    void completeAction();
    // The photo button: camera (when the device has one) or photo library.
    void uploadHeadAction();
    // A photo from the picker: shown, kept and uploaded.
    void pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic);

    // --- Rows and pickers
    void userInfoCellTaped(KNUserInfoCell& cell);
    void confirmPickerView(ui::View& picker, const std::string& content);
    void cancelPickerView(ui::View& picker);

    // --- Keyboard
    void KeyboardWillShow(const base::Notification& notice);
    void keyboardWillHide(const base::Notification& notice);
    void KeyboardDidShow(const base::Notification& notice);
    void KeyboardDidHide(const base::Notification& notice);
    // Moves the view's top there in 0.2 s, unless it is there already.
    static void animationWithView(const std::shared_ptr<ui::View>& view, double top);
    // Ends the name field's editing.
    void tapAction();
    // Only while the keyboard is up, and only beside the name row and the bar.
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch);
    bool isKeyBoardShow() const { return isKeyBoardShow_; }
    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }

    const std::string& tipText() const { return tipText_; }
    bool isHeadUploaded() const { return isHeadUploaded_; }
    const std::shared_ptr<KNHeadEditView>& headEditView() const { return headEditView_; }
    const std::shared_ptr<KNUserInfoCell>& nameCell() const { return nameCell_; }
    const std::shared_ptr<KNGenderView>& genderView() const { return genderView_; }
    const std::shared_ptr<KNUserInfoCell>& birthdayCell() const { return birthdayCell_; }
    const std::shared_ptr<KNUserInfoCell>& workCell() const { return workCell_; }
    const std::shared_ptr<KNDatePickerView>& datePickerView() const { return datePickerView_; }
    const std::shared_ptr<KNListPickerView>& listPickerView() const { return listPickerView_; }

private:
    void fillSucceeded();
    void fillFailed(const KCError& error);
    void headUploaded();
    void showPicker(const std::shared_ptr<ui::View>& picker, bool shown);
    static void showAlert(const std::string& title);

    std::shared_ptr<ui::View> contentView_;
    std::shared_ptr<KNHeadEditView> headEditView_;
    std::shared_ptr<KNUserInfoCell> nameCell_;
    std::shared_ptr<KNGenderView> genderView_;
    std::shared_ptr<KNUserInfoCell> birthdayCell_;
    std::shared_ptr<KNUserInfoCell> workCell_;
    std::shared_ptr<KNDatePickerView> datePickerView_;
    std::shared_ptr<KNListPickerView> listPickerView_;
    std::string tipText_;
    std::shared_ptr<KCFillInfoRequest> fillInfoRequest_;
    bool isHeadUploaded_ = false;
    gfx::ImagePtr headImg_;
    std::shared_ptr<KNPickPhotoHelper> pickPhotoHelper_;
    bool isKeyBoardShow_ = false;
    std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
    std::vector<base::ObserverToken> keyboardTokens_;
    std::shared_ptr<KNCompleteInfoListener> listener_;
};
