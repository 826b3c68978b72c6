/*
 * Collects a new member's head picture, name, gender, birthday and occupation, and sends them to
 * the server. Two uploads run apart: the picture goes out as soon as it is picked, the other
 * entries when the complete button is pressed, and fillSucceeded finishes only if the picture has
 * arrived by then. Views and pickers report through one listener that holds the form weakly.
 * Keyboard notifications shift the content view, while the pickers slide over it as children of
 * the root view. On success the member is persisted, held guide work is released and a
 * notification is posted last.
 */
#include "KNClasses/Accounts/KNCompleteInfoController.h"

#include "KCCommon/KCUserGetInfoRequest.h"
#include "KCCommon/KCUserInfo.h"
#include "KNClasses/Accounts/KNUserGuideMgr.h"
#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPhotosUpload.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/ImagePicker.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Touch.h"

#include <array>
#include <vector>

namespace {

constexpr double kPickerHeight = 260;
constexpr double kPickerDuration = 0.3;
// "user/getInfo" with every section.
constexpr int32_t kAllSections = 16777215;

} // namespace

// The rows, the pickers, the head picker and the keyboard's tap, handed to the form while it lives.
class KNCompleteInfoListener final : public KNUserInfoCellDelegate,
                                     public KNPickerViewDelegate,
                                     public KNPickPhotoHelperDelegate,
                                     public ui::GestureRecognizerDelegate {
public:
    // Takes the form weakly because the form owns this object; a strong pointer back would keep
    // both alive for good. Each callback locks it and does nothing once the form is gone.
    explicit KNCompleteInfoListener(std::weak_ptr<KNCompleteInfoController> form) : form_(std::move(form)) {}
    void userInfoCellTaped(KNUserInfoCell& cell) override {
        if (const auto form = form_.lock()) {
            form->userInfoCellTaped(cell);
        }
    }
    void confirmPickerView(ui::View& picker, const std::string& content) override {
        if (const auto form = form_.lock()) {
            form->confirmPickerView(picker, content);
        }
    }
    void cancelPickerView(ui::View& picker) override {
        if (const auto form = form_.lock()) {
            form->cancelPickerView(picker);
        }
    }
    void pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic) override {
        if (const auto form = form_.lock()) {
            form->pickPhotoFinished(image, photoInfoDic);
        }
    }
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override {
        const auto form = form_.lock();
        // With the form gone the touch is refused, so the recognizer does not take it.
        return form && form->shouldReceiveTouch(recognizer, touch);
    }

private:
    std::weak_ptr<KNCompleteInfoController> form_;
};

// Builds the whole form in code. It can run again after kelvorViewDidUnload, so the views are made
// anew while the listener is kept. The controller must already be owned by a shared pointer, or
// shared_from_this throws.
void KNCompleteInfoController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    const auto& root = view();
    root->setBackgroundColor(gfx::Color::rgb255(245, 245, 245));
    root->setClipsToBounds(true);
    navBar()->setBackButtonEnable(false);
    navBar()->setRightButtonEnable(true);
    const auto& complete = navBar()->rightButton();
    complete->setBackgroundImage(KCResManager::sharedInstance()->imageForKey("navigationbar_btn_complete"));
    complete->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNCompleteInfoController& self, ui::Control&) { self.completeAction(); }));
    navBar()->layoutIfNeeded();

    const gfx::Rect bounds = root->bounds();
    contentView_ = ui::View::create(bounds);
    // Inserted at the bottom, so that content shifted for the keyboard passes beneath the other
    // children of the root view.
    root->insertSubview(contentView_, 0);
    // The gap is added three times down the column. With 8 the rows start at 263.5, 312.5, 361.5
    // and 410.5; with 3 the last one starts at 395.5, which suits a shorter screen.
    const double gap = UIDeviceIdentifierAddition::isRetina4inch() ? 8 : 3;
    const auto self = std::static_pointer_cast<KNCompleteInfoController>(shared_from_this());
    // The delegates are handed over as weak pointers, so this field is what keeps the listener
    // alive.
    if (!listener_) {
        listener_ = std::make_shared<KNCompleteInfoListener>(self);
    }

    headEditView_ = KNHeadEditView::create({84, 81.5, 152, 152});
    headEditView_->photoButton()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNCompleteInfoController& self, ui::Control&) { self.uploadHeadAction(); }));
    contentView_->addSubview(headEditView_);
    nameCell_ = KNUserInfoCell::create({26, 263.5, 270, 41}, false);
    nameCell_->setTitle("姓名：", "你的真实姓名");
    genderView_ = KNGenderView::create({26, nameCell_->frame().maxY() + gap, 270, 41});
    birthdayCell_ = KNUserInfoCell::create({26, genderView_->frame().maxY() + gap, 270, 41}, true);
    birthdayCell_->setTitle("生日：", "出生日期");
    workCell_ = KNUserInfoCell::create({26, birthdayCell_->frame().maxY() + gap, 270, 41}, true);
    workCell_->setTitle("身份：", "你现在的身份");
    // The gender row is left out: it is a different type and has no picker to open.
    for (const auto& cell : {nameCell_, birthdayCell_, workCell_}) {
        cell->setDelegate(std::weak_ptr<KNUserInfoCellDelegate>(listener_));
    }
    contentView_->addSubview(nameCell_);
    contentView_->addSubview(genderView_);
    contentView_->addSubview(birthdayCell_);
    contentView_->addSubview(workCell_);

    // The pickers start just below the visible area and transparent; showPicker slides them up. As
    // children of the root view they keep their place when the keyboard shifts contentView_.
    const gfx::Rect pickerFrame(0, bounds.height(), bounds.width(), kPickerHeight);
    datePickerView_ = KNView::make<KNDatePickerView>(pickerFrame);
    datePickerView_->setDelegate(std::weak_ptr<KNPickerViewDelegate>(listener_));
    listPickerView_ =
        KNView::make<KNListPickerView>(pickerFrame, std::vector<std::string>{"工作者", "大学生", "中学生", "其他"});
    listPickerView_->setDelegate(std::weak_ptr<KNPickerViewDelegate>(listener_));
    for (const auto& picker :
         {std::static_pointer_cast<ui::View>(datePickerView_), std::static_pointer_cast<ui::View>(listPickerView_)}) {
        picker->setAlpha(0);
        root->addSubview(picker);
    }

    tapGesture_ = ui::TapGestureRecognizer::create(
        base::bindWeak(this, [](KNCompleteInfoController& self, ui::TapGestureRecognizer&) { self.tapAction(); }));
    // The recognizer covers the whole root view, so shouldReceiveTouch has to turn away the
    // touches meant for other controls.
    tapGesture_->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(listener_));
    root->addGestureRecognizer(tapGesture_);
    using Handler = void (KNCompleteInfoController::*)(const base::Notification&);
    const std::pair<std::string_view, Handler> observers[] = {
        {ui::kKeyboardWillShowNotification, &KNCompleteInfoController::KeyboardWillShow},
        {ui::kKeyboardWillHideNotification, &KNCompleteInfoController::keyboardWillHide},
        {ui::kKeyboardDidShowNotification, &KNCompleteInfoController::KeyboardDidShow},
        {ui::kKeyboardDidHideNotification, &KNCompleteInfoController::KeyboardDidHide},
    };
    // Emptied first so that a second loadView does not add to the tokens of the one before.
    keyboardTokens_.clear();
    for (const auto& [name, handler] : observers) {
        // The handler is captured by value because the table is a local array that ends with this
        // method.
        keyboardTokens_.push_back(base::NotificationCenter::defaultCenter().addObserver(
            name, base::bindWeak(this, [handler](KNCompleteInfoController& self, const base::Notification& notice) {
                (self.*handler)(notice);
            })));
    }
}

// Drops the views, the recognizer and the keyboard tokens. The listener and the picked image stay,
// so the photo helper's weak delegate remains valid and the image can still be saved.
void KNCompleteInfoController::kelvorViewDidUnload() {
    keyboardTokens_.clear();
    tapGesture_.reset();
    contentView_.reset();
    headEditView_.reset();
    nameCell_.reset();
    genderView_.reset();
    birthdayCell_.reset();
    workCell_.reset();
    datePickerView_.reset();
    listPickerView_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}

void KNCompleteInfoController::viewWillDisappear(bool animated) {
    KNNavigationViewController::viewWillDisappear(animated);
    // The row is null once the view has been unloaded.
    if (nameCell_) {
        nameCell_->textField()->resignFirstResponder();
    }
}

// Checks the five entries and, if any is missing, leaves the text for completeAction's alert in
// tipText_. With only the head and the birthday missing the tip begins "头像、生日尚未填写哦"; with nothing
// filled it is a fixed sentence. The head counts as soon as it is selected; whether it was
// uploaded is checked in fillSucceeded.
bool KNCompleteInfoController::isCompleteInfo() {
    const std::array<std::pair<bool, const char*>, 5> parts{{
        {headEditView_->isHeadSelected(), "头像"},
        {nameCell_->isFillInfo(), "姓名"},
        {genderView_->isGenderSelected(), "性别"},
        {birthdayCell_->isFillInfo(), "生日"},
        {workCell_->isFillInfo(), "身份"},
    }};
    std::string missing;
    size_t filled = 0;
    for (const auto& [isFilled, name] : parts) {
        if (isFilled) {
            ++filled;
        } else {
            // The separator goes before each name but the first, so the list neither starts nor
            // ends with one.
            missing += (missing.empty() ? "" : "、") + std::string(name);
        }
    }
    if (filled == parts.size()) {
        return true;
    }
    tipText_ = filled == 0 ? std::string(kNothingFilledTip) : missing + "尚未填写哦～完整的资料可以让朋友们快速找到你!";
    return false;
}

void KNCompleteInfoController::showAlert(const std::string& title) {
    KVAlertView::alertViewWith(title, std::nullopt, nullptr, nullptr)->show();
}

// Sends the form only when it is complete. The request is created on the first press and reused,
// which is why its callbacks are set once, while the values are read from the rows on each press.
void KNCompleteInfoController::completeAction() {
    if (!isCompleteInfo()) {
        showAlert(tipText_);
        return;
    }
    if (!fillInfoRequest_) {
        fillInfoRequest_ = KCFillInfoRequest::create();
        fillInfoRequest_->setOnCompletion(
            base::bindWeak(this, [](KNCompleteInfoController& self, const base::Value&) { self.fillSucceeded(); }));
        fillInfoRequest_->setOnError(
            base::bindWeak(this, [](KNCompleteInfoController& self, const KCError& error) { self.fillFailed(error); }));
    }
    fillInfoRequest_->fillInfoWithName(nameCell_->getFillInfo(), genderView_->isMale(), birthdayCell_->getFillInfo(),
                                       workCell_->getFillInfo());
    // Blocks further input, including a second press, until the reply. Both fillSucceeded and
    // fillFailed have to switch it back on, or the form would stay dead.
    view()->setUserInteractionEnabled(false);
}

void KNCompleteInfoController::fillSucceeded() {
    view()->setUserInteractionEnabled(true);
    // The other entries have been accepted at this point, but without an uploaded head the form
    // stays open and nothing below is written. Pressing complete again sends the entries once
    // more.
    if (!isHeadUploaded_) {
        showAlert(std::string(kUploadFailedText));
        return;
    }
    KCMainUser::saveDefultUserDefaultHead(headImg_);
    const auto user = KCMainUser::sharedInstance();
    // The flag and the name are set before persist so that both are part of what is written.
    user->setCheckIsNewUser(false);
    user->setUserName(nameCell_->getFillInfo());
    user->persist();
    // What the guide manager held back is released only now, after the member has been persisted
    // as no longer new.
    KNUserGuideMgr::sharedInstance().dealHoldRequests();
    KNUserGuideMgr::sharedInstance().addHoldFriends();
    KNUserGuideMgr::sharedInstance().focusHoldPages();
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10482");
    // Part of the member's sign-in state, persisted just above: a crash must not split the two.
    auto& defaults = base::UserDefaults::standardUserDefaults();
    defaults.setObject(base::Value("1"), kNewUserFromFillInfoKey);
    (void)defaults.synchronize();
    // Posted last, so an observer finds the member and the defaults key already written.
    base::NotificationCenter::defaultCenter().post(kFeatureIntroNotification);
}

void KNCompleteInfoController::fillFailed(const KCError& error) {
    view()->setUserInteractionEnabled(true);
    showAlert(error.titleForError());
}

void KNCompleteInfoController::uploadHeadAction() {
    auto sheet = KVActionSheet::sheetWithTitle(std::nullopt);
    // Builds the handler for one photo source, so that both buttons share the same code. The weak
    // pointer has the base class's type, hence the cast, which also yields null when the form is
    // gone.
    const auto pick = [weak = weak_from_this()](int32_t source) {
        return [weak, source] {
            if (const auto self = std::dynamic_pointer_cast<KNCompleteInfoController>(weak.lock())) {
                // Created on first use and kept in a field, because it has to outlive this handler
                // to report the picked photo later.
                if (!self->pickPhotoHelper_) {
                    self->pickPhotoHelper_ = std::make_shared<KNPickPhotoHelper>(1);
                    self->pickPhotoHelper_->setDelegate(std::weak_ptr<KNPickPhotoHelperDelegate>(self->listener_));
                }
                self->pickPhotoHelper_->pickPhotoWithSoureType(source);
            }
        };
    };
    // A device without a camera gets the album button only.
    if (device::ImagePicker::isSourceTypeAvailable(device::ImagePickerSource::Camera)) {
        sheet->addButtonWithTitle("立刻拍照", pick(KNPickPhotoHelper::kSourceCamera));
    }
    sheet->addButtonWithTitle("相册选择", pick(KNPickPhotoHelper::kSourceLibrary));
    sheet->setCancelButtonWithTitle("取消", [] {});
    sheet->showInView(view());
}

void KNCompleteInfoController::pickPhotoFinished(const gfx::ImagePtr& image, const base::Value&) {
    // No image means there is nothing to replace, so an earlier picture stays as it is.
    if (!image) {
        return;
    }
    // Must come before the upload, which sends what the head view returns, not the image passed
    // in. The picked image itself is kept for fillSucceeded to save as the default head.
    headEditView_->updateHeadWithImg(image);
    headImg_ = image;
    // Held by the send queue while it uploads, not by the screen.
    auto upload = std::make_shared<KCPhotosUpload>();
    upload->setDidFinishUploadPhoto(
        base::bindWeak(this, [](KNCompleteInfoController& self, const base::Value&) { self.headUploaded(); }));
    upload->setOnError(base::bindWeak(
        this, [](KNCompleteInfoController&, const KCError& error) { showAlert(error.titleForError()); }));
    upload->uploadPhoto(headEditView_->getHeadImage(), {}, "photos/uploadHead");
}

// Marks the head as uploaded, which fillSucceeded requires, then fetches the member's info again,
// because the new picture's addresses come from the server.
void KNCompleteInfoController::headUploaded() {
    isHeadUploaded_ = true;
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10481");
    const auto user = KCMainUser::sharedInstance();
    auto request = std::make_shared<KCUserGetInfoRequest>();
    // Captures nothing from the form and looks the member up again when the reply comes, so the
    // addresses can be stored even after the form has closed. Only the two picture addresses are
    // copied; the rest of the reply is ignored.
    request->setOnGetUserInfoSuccess([](const std::shared_ptr<KCUserInfo>& info) {
        const auto member = KCMainUser::sharedInstance();
        if (!info || !member->userInfo()) {
            return;
        }
        member->userInfo()->setHeadURL(info->headURL());
        member->userInfo()->setMainURL(info->mainURL());
    });
    request->getUserInfoForUid(std::to_string(user->userId().value_or(0)), kAllSections);
}

// --- Rows and pickers

void KNCompleteInfoController::userInfoCellTaped(KNUserInfoCell& cell) {
    // Rows are told apart by address. A tap on the name row matches neither case, since its text
    // is typed in its own field.
    if (&cell == birthdayCell_.get()) {
        showPicker(datePickerView_, true);
    } else if (&cell == workCell_.get()) {
        showPicker(listPickerView_, true);
    }
}

// Slides a picker by changing its top edge and fades it along the way. In a 568-point view the top
// is 308 when shown and 568 when hidden.
void KNCompleteInfoController::showPicker(const std::shared_ptr<ui::View>& picker, bool shown) {
    const double height = view()->bounds().height();
    const double top = shown ? height - kPickerHeight : height;
    // Hiding a picker that is already down would only run an empty animation.
    if (!shown && picker->frame().y() == top) {
        return;
    }
    ui::View::animate(kPickerDuration, [picker, top, shown] {
        picker->setFrame({picker->frame().x(), top, picker->frame().width(), picker->frame().height()});
        picker->setAlpha(shown ? 1 : 0);
    });
}

// Finds out which picker was confirmed by its address, lowers it and puts the chosen text in the
// matching row. Another view is ignored.
void KNCompleteInfoController::confirmPickerView(ui::View& picker, const std::string& content) {
    if (&picker == datePickerView_.get()) {
        showPicker(datePickerView_, false);
        birthdayCell_->setLabelText(content);
    } else if (&picker == listPickerView_.get()) {
        showPicker(listPickerView_, false);
        workCell_->setLabelText(content);
    }
}

void KNCompleteInfoController::cancelPickerView(ui::View& picker) {
    if (&picker == datePickerView_.get()) {
        showPicker(datePickerView_, false);
    } else if (&picker == listPickerView_.get()) {
        showPicker(listPickerView_, false);
    }
}

// --- Keyboard

void KNCompleteInfoController::KeyboardWillShow(const base::Notification& notice) {
    if (!contentView_ || !nameCell_) {
        return;
    }
    const double keyboardHeight = ui::Keyboard::rectForKey(notice.userInfo(), ui::kKeyboardBoundsUserInfoKey).height();
    // Moves the content so that the name row's bottom edge meets the keyboard's top. In a
    // 480-point view with a 216-point keyboard, 480 - 304.5 - 216 gives -40.5, and the row then
    // ends at 264. The row's frame is relative to contentView_, so repeated notifications give the
    // same result instead of adding up.
    animationWithView(contentView_, view()->bounds().height() - nameCell_->frame().maxY() - keyboardHeight);
}

void KNCompleteInfoController::keyboardWillHide(const base::Notification&) {
    if (contentView_) {
        animationWithView(contentView_, 0);
    }
}

void KNCompleteInfoController::KeyboardDidShow(const base::Notification&) {
    // Set when the keyboard has finished appearing, so touches during its animation do not yet
    // count as a tap to dismiss it.
    isKeyBoardShow_ = true;
}

void KNCompleteInfoController::KeyboardDidHide(const base::Notification&) {
    isKeyBoardShow_ = false;
}

void KNCompleteInfoController::animationWithView(const std::shared_ptr<ui::View>& view, double top) {
    // Skips the animation when the view is already in place, for instance when a second
    // notification arrives with the same keyboard height.
    if (view->frame().y() == top) {
        return;
    }
    ui::View::animate(kKeyboardMoveDuration, [view, top] {
        gfx::Rect frame = view->frame();
        frame.origin.y = top;
        view->setFrame(frame);
    });
}

bool KNCompleteInfoController::shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) {
    // Without the keyboard there is nothing to dismiss, and the touch is left to the rows and
    // pickers.
    if (!isKeyBoardShow_ || !nameCell_) {
        return false;
    }
    const gfx::Point point = touch.locationInView(view());
    // The row's frame as laid out, whatever offset the content has now.
    if (nameCell_->frame().contains(point)) {
        return false;
    }
    // Touches on the navigation bar are left to its buttons, so complete can be pressed while the
    // keyboard is up.
    return !(navBar() && navBar()->frame().contains(point));
}

// Giving up focus sends the keyboard away, and keyboardWillHide then moves the content back to the
// top.
void KNCompleteInfoController::tapAction() {
    if (nameCell_) {
        nameCell_->textField()->resignFirstResponder();
    }
}
