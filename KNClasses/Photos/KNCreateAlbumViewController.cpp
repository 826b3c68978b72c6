/*
 * Takes an album name, a visibility chosen in a picker and, for one choice, a password, then sends
 * one request and hands the result to a weak delegate. albumTypeSelectedIndex_ ties it together:
 * the picker sets it, the password row's alpha follows it, and both the request and the album
 * reported back derive their visibility from it. The picker and the keyboard take turns at the
 * bottom of the screen, each putting the other away. isCreatingAlbum_ is set just before sending
 * and cleared by either reply, so the button starts one request at a time.
 */
#include "KNClasses/Photos/KNCreateAlbumViewController.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>

namespace {

constexpr double kAnimation = 0.5;
constexpr int64_t kNameTooLongCode = 40102;
constexpr int64_t kPasswordTooLongCode = 40103;
constexpr int64_t kCreateFailedCode = 40106;

gfx::Font heiti(double size) {
    return gfx::Font::fontWithName("STHeitiSC-Medium", size).value_or(gfx::Font::systemFont(size));
}

// Drops every ASCII space, inside the text too: " a b " becomes "ab". Tabs and full-width spaces
// stay.
std::string withoutSpaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

} // namespace

// Gives the picker's y for two layouts. A 568-point screen less 20 is 548, so it counts as tall:
// 332 shown, 588 hidden. A 480-point screen gets 244 and 500, as does every height other than 568.
// Hidden lies 256 below shown in both cases.
double KNCreateAlbumViewController::pickerTop(bool shown) const {
    // The application area: the screen less the status bar.
    const bool tall = gfx::Screen::size().height - 20 == 548;
    return shown ? (tall ? 332 : 244) : (tall ? 588 : 500);
}

// mainBackView_ must exist already, as the row is added to it. The label spans 18 to 107, exactly
// where the box begins, and sits 11 points down the 41-point box so that it looks centred; an
// empty labelText leaves it out. The caller gets only the field, so the box has to be reached
// through its superview().
std::shared_ptr<ui::TextField> KNCreateAlbumViewController::makeRow(double y, std::string_view labelText,
                                                                    double fieldWidth) {
    auto box = ui::ImageView::create(gfx::Rect(107, y, 200, 41));
    box->setImage(UIImageKNAdditions::middleStretchableImageWithKey("login_v_input_bg"));
    box->setUserInteractionEnabled(true);
    auto field = ui::TextField::create(gfx::Rect(5, 0, fieldWidth, 41));
    field->setFont(heiti(16));
    field->setTextColor(gfx::Color::white(0.2));
    field->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    field->setTextAlignment(gfx::TextAlignment::Left);
    field->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this()));
    box->addSubview(field);
    mainBackView_->addSubview(box);
    if (!labelText.empty()) {
        auto label = ui::Label::create(gfx::Rect(18, y + 11, 89, 18));
        label->setText(std::string(labelText));
        label->setFont(heiti(19));
        label->setTextColor(gfx::Color::white(0.2));
        label->setBackgroundColor(gfx::Color::clearColor());
        mainBackView_->addSubview(label);
    }
    return field;
}

void KNCreateAlbumViewController::loadView() {
    KNPublishBaseViewController::loadView();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    const auto skin = KCResManager::sharedInstance();
    accessoryBar()->setTitle(std::string(kTitle));
    accessoryBar()->rightButton()->setImage(skin->imageForKey("navigationbar_btn_complete"), ui::ControlStateNormal);
    accessoryBar()->rightButton()->setImage(skin->imageForKey("navigationbar_btn_complete_disable"),
                                            ui::ControlStateDisabled);

    mainBackView_ = ui::View::create(gfx::Rect(0, 44, 320, 250));
    mainBackView_->setBackgroundColor(gfx::Color::clearColor());
    view()->addSubview(mainBackView_);

    albumNameField_ = makeRow(18, "相册名称:", 191);
    albumNameField_->setPlaceholder("请输入相册名");
    ui::TextInputTraits nameTraits = albumNameField_->textInputTraits();
    nameTraits.returnKeyType = ui::ReturnKeyType::Done;
    albumNameField_->setTextInputTraits(nameTraits);

    albumTypeField_ = makeRow(63, "谁能浏览:", 195);
    albumTypeField_->setText(std::string(kTypes[0]));
    // Touch-down and the tap recogniser both open the picker. When both fire for one touch, the
    // second call finds it shown and does not move it again.
    albumTypeField_->addTarget(
        this, ui::ControlEventTouchDown,
        base::bindWeak(this, [](KNCreateAlbumViewController& form, ui::Control&) { form.tapAlbumTypeField(); }));
    albumTypeField_->addGestureRecognizer(ui::TapGestureRecognizer::create(base::bindWeak(
        this, [](KNCreateAlbumViewController& form, ui::TapGestureRecognizer&) { form.tapAlbumTypeField(); })));
    auto arrow = ui::ImageView::create(skin->imageForKey("textfield_arrow"));
    arrow->setFrame(gfx::Rect(160, 6, arrow->frame().width(), arrow->frame().height()));
    albumTypeField_->addSubview(arrow);

    passwordField_ = makeRow(107, "", 190);
    passwordField_->setPlaceholder("请输入密码");
    ui::TextInputTraits passwordTraits = passwordField_->textInputTraits();
    passwordTraits.returnKeyType = ui::ReturnKeyType::Done;
    passwordTraits.secureTextEntry = true;
    passwordField_->setTextInputTraits(passwordTraits);
    passwordBox_ = passwordField_->superview();
    setPasswordAlpha(albumTypeSelectedIndex_ == kPasswordRow ? 1 : 0);

    const double width = 320;
    // Built at the hidden position, so the form opens with the picker out of sight. The toolbar
    // takes its place from the picker's frame and must be made after it.
    pickTypeView_ = ui::PickerView::create(gfx::Rect(0, pickerTop(false), width, kPickerHeight));
    const auto self = std::dynamic_pointer_cast<KNCreateAlbumViewController>(shared_from_this());
    pickTypeView_->setDataSource(std::static_pointer_cast<ui::PickerViewDataSource>(self));
    pickTypeView_->setDelegate(std::static_pointer_cast<ui::PickerViewDelegate>(self));
    pickTypeView_->setShowsSelectionIndicator(true);
    toolBar_ = ui::Toolbar::create(gfx::Rect(0, pickTypeView_->frame().y() - kToolbarHeight, width, kToolbarHeight));
    toolBar_->setBarStyle(ui::BarStyle::Black);
    toolBar_->setItems(
        {ui::Toolbar::flexibleSpaceItem(),
         std::make_shared<ui::BarButtonItem>(ui::BarButtonItem::SystemItem::Done,
                                             base::bindWeak(this, [](KNCreateAlbumViewController& form,
                                                                     ui::BarButtonItem&) { form.toolbarAction(); }))});
    // These go on the screen's own view: mainBackView_ ends at 294, and on the tall screen the
    // picker comes to rest at 332, outside it.
    view()->addSubview(pickTypeView_);
    view()->addSubview(toolBar_);
}

void KNCreateAlbumViewController::viewWillAppear(bool animated) {
    KNPublishBaseViewController::viewWillAppear(animated);
    if (const auto navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, animated);
    }
}

void KNCreateAlbumViewController::viewDidAppear(bool animated) {
    KNPublishBaseViewController::viewDidAppear(animated);
    // In a window now, so the keyboard can come up.
    if (albumNameField_ && !albumNameField_->isFirstResponder() && !passwordField_->isFirstResponder()) {
        albumNameField_->becomeFirstResponder();
    }
}

// The views are let go, but the selected row and a running request outlive them, which is why
// requestDidSucceed and setPasswordAlpha test their pointers before use.
void KNCreateAlbumViewController::kelvorViewDidUnload() {
    albumNameField_.reset();
    albumTypeField_.reset();
    passwordField_.reset();
    passwordBox_.reset();
    pickTypeView_.reset();
    toolBar_.reset();
    mainBackView_.reset();
    KNPublishBaseViewController::kelvorViewDidUnload();
}

// --- Visibility

bool KNCreateAlbumViewController::isPickerShown() const {
    // Reads the state off the picker's frame instead of a flag. The limit is 300 on the short
    // screen, between 244 and 500, and 300 + (332 - 244) = 388 on the tall one, between 332 and
    // 588. Before loadView or after an unload the answer is false.
    return pickTypeView_ && pickTypeView_->frame().y() < 300 + (pickerTop(true) - 244);
}

// Sets frames only; a caller that wants the move animated wraps it, as tapAlbumTypeField does.
void KNCreateAlbumViewController::showPickTypeView() {
    pickTypeView_->setFrame(gfx::Rect(0, pickerTop(true), 320, kPickerHeight));
    toolBar_->setFrame(gfx::Rect(0, pickerTop(true) - kToolbarHeight, 320, kToolbarHeight));
}

void KNCreateAlbumViewController::hiddenPickTypeView() {
    pickTypeView_->setFrame(gfx::Rect(0, pickerTop(false), 320, kPickerHeight));
    toolBar_->setFrame(gfx::Rect(0, pickerTop(false) - kToolbarHeight, 320, kToolbarHeight));
}

void KNCreateAlbumViewController::setPasswordAlpha(double alpha) {
    if (passwordBox_) {
        passwordBox_->setAlpha(alpha);
    }
    if (passwordField_) {
        passwordField_->setAlpha(alpha);
    }
}

void KNCreateAlbumViewController::passWordFieldShowOrNot() {
    const double alpha = albumTypeSelectedIndex_ == kPasswordRow ? 1 : 0;
    ui::View::animate(
        kAnimation, base::bindWeak(this, [alpha](KNCreateAlbumViewController& form) { form.setPasswordAlpha(alpha); }));
}

// The keyboard is sent away before the picker moves up, as both use the bottom of the screen. A
// tap while the picker is up moves nothing.
void KNCreateAlbumViewController::tapAlbumTypeField() {
    ui::View::animate(kAnimation, base::bindWeak(this, [](KNCreateAlbumViewController& form) {
                          if (!form.isPickerShown()) {
                              form.albumNameField_->resignFirstResponder();
                              form.passwordField_->resignFirstResponder();
                              form.showPickTypeView();
                          }
                          if (form.albumTypeSelectedIndex_ == kPasswordRow) {
                              form.setPasswordAlpha(1);
                          }
                      }));
}

// Confirms the current row even if the picker was never turned. The password field asks for the
// keyboard only in the completion, once the picker is away; row and field are tested again there,
// since either may have changed during the half second.
void KNCreateAlbumViewController::toolbarAction() {
    if (albumTypeSelectedIndex_ >= 0 && static_cast<size_t>(albumTypeSelectedIndex_) < kTypes.size()) {
        albumTypeField_->setText(std::string(kTypes[static_cast<size_t>(albumTypeSelectedIndex_)]));
    }
    const bool password = albumTypeSelectedIndex_ == kPasswordRow;
    ui::View::animate(kAnimation,
                      base::bindWeak(this,
                                     [password](KNCreateAlbumViewController& form) {
                                         form.hiddenPickTypeView();
                                         form.setPasswordAlpha(password ? 1 : 0);
                                     }),
                      base::bindWeak(this, [](KNCreateAlbumViewController& form, bool) {
                          if (form.albumTypeSelectedIndex_ == kPasswordRow && form.passwordField_) {
                              form.passwordField_->becomeFirstResponder();
                          }
                      }));
}

// --- Fields

bool KNCreateAlbumViewController::textFieldShouldBeginEditing(ui::TextField& textField) {
    // The type field shows text but is not typed into, so it never brings up the keyboard; touches
    // on it open the picker instead.
    return &textField != albumTypeField_.get();
}

void KNCreateAlbumViewController::textFieldDidBeginEditing(ui::TextField& textField) {
    if (&textField == passwordField_.get()) {
        ui::View::animate(kAnimation,
                          base::bindWeak(this, [](KNCreateAlbumViewController& form) { form.setPasswordAlpha(1); }));
    }
    // The keyboard covers the picker.
    if (pickTypeView_) {
        hiddenPickTypeView();
    }
}

bool KNCreateAlbumViewController::textFieldShouldReturn(ui::TextField& textField) {
    textField.resignFirstResponder();
    return true;
}

bool KNCreateAlbumViewController::shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range,
                                                                std::string_view replacement) {
    // Refuses a single typed space in the password. Pasted text such as "a b" gets through and
    // loses its space in onClickConfirmButton.
    return !(&textField == passwordField_.get() && replacement == " ");
}

int KNCreateAlbumViewController::numberOfComponentsInPickerView(ui::PickerView&) {
    return 1;
}

int KNCreateAlbumViewController::numberOfRowsInComponent(ui::PickerView&, int) {
    return static_cast<int>(kTypes.size());
}

std::optional<double> KNCreateAlbumViewController::rowHeightForComponent(ui::PickerView&, int) {
    return 60;
}

std::optional<std::string> KNCreateAlbumViewController::titleForRow(ui::PickerView&, int row, int) {
    if (row < 0 || static_cast<size_t>(row) >= kTypes.size()) {
        return std::nullopt;
    }
    return std::string(kTypes[static_cast<size_t>(row)]);
}

void KNCreateAlbumViewController::didSelectRow(ui::PickerView&, int row, int) {
    // Stored first, because passWordFieldShowOrNot below reads it to decide the fade.
    albumTypeSelectedIndex_ = row;
    if (const auto title = titleForRow(*pickTypeView_, row, 0)) {
        albumTypeField_->setText(*title);
    }
    passWordFieldShowOrNot();
}

// --- Sending

void KNCreateAlbumViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar&) {
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

void KNCreateAlbumViewController::publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar&, const base::Value*) {
    // One request at a time: a second tap while it runs does nothing.
    if (!isCreatingAlbum_) {
        onClickConfirmButton();
    }
}

void KNCreateAlbumViewController::alert(const std::string& text) {
    alertView_ = KVAlertView::alertViewWith(text, std::nullopt, std::weak_ptr<KVAlertViewDelegate>(), false);
    alertView_->show();
}

// The checks run in order: the name, the password when that row is chosen, then the session. A
// failure ends the call with isCreatingAlbum_ still false, so the button works again after a
// correction.
void KNCreateAlbumViewController::onClickConfirmButton() {
    if (!albumNameField_) {
        return;
    }
    const std::string name = withoutSpaces(albumNameField_->text());
    const std::string password = withoutSpaces(passwordField_->text());
    if (name.empty()) {
        alert(std::string(kNoNameText));
        return;
    }
    // Length is counted in UTF-16 units: a common Chinese character is 1, most emoji are 2. A name
    // of exactly kMaxNameLength passes.
    if (base::text::utf16Length(name) > kMaxNameLength) {
        alert(KCError::errorWithCode(kNameTooLongCode, "相册名应少于30字哦~").titleForError());
        return;
    }
    base::Dictionary params{{"name", base::Value(albumNameField_->text())}};
    // Row 1 sends visible "1", row 3 "-1", the password row a password and no visible, and the
    // rest "99". requestDidSucceed maps the rows again for the album it reports, so the two must
    // be changed together.
    switch (albumTypeSelectedIndex_) {
    case 1:
        params.set("visible", base::Value("1"));
        break;
    case 3:
        params.set("visible", base::Value("-1"));
        break;
    case kPasswordRow:
        if (password.empty()) {
            alert(std::string(kNoPasswordText));
            albumNameField_->becomeFirstResponder();
            return;
        }
        if (base::text::utf16Length(password) > kMaxPasswordLength) {
            alert(KCError::errorWithCode(kPasswordTooLongCode, "密码不可以超过13个字符哦~").titleForError());
            return;
        }
        params.set("password", base::Value(password));
        break;
    default:
        params.set("visible", base::Value("99"));
        break;
    }
    const std::string& sessionKey = KCMainUser::sharedInstance()->sessionKey();
    if (sessionKey.empty()) {
        return;
    }
    params.set("session_key", base::Value(sessionKey));
    params.set("misc", base::Value(KNActionLogManager::sharedInstance()->getMiscWithHtf("10327")));
    // One request object is made on first use and kept for later tries. Its own error display is
    // off because requestDidError shows the alert, and the weak handlers do nothing once the form
    // has gone.
    if (!requestAssistant_) {
        requestAssistant_ = KCBaseRequest::create();
        requestAssistant_->setAutoShowError(false);
        requestAssistant_->setOnCompletion(base::bindWeak(
            this, [](KNCreateAlbumViewController& form, const base::Value& reply) { form.requestDidSucceed(reply); }));
        requestAssistant_->setOnError(base::bindWeak(
            this, [](KNCreateAlbumViewController& form, const KCError& error) { form.requestDidError(error); }));
    }
    // Raised before sending, so that a reply handler run from within sendQuery could still clear
    // it and not be overwritten.
    isCreatingAlbum_ = true;
    requestAssistant_->sendQuery(params, kMethod);
}

void KNCreateAlbumViewController::requestDidSucceed(const base::Value& reply) {
    // Cleared before the test that can return early, so that a failed creation can be tried again.
    isCreatingAlbum_ = false;
    if (!reply.contains("album_id")) {
        alert(KCError::errorWithCode(kCreateFailedCode, "创建相册失败，请稍后重试").titleForError());
        return;
    }
    const int32_t row = albumTypeSelectedIndex_;
    // The password row is reported as -1 like row 3, and has_password tells the two apart: row 3
    // gives -1 with 0, the password row -1 with 1.
    const int64_t visible = row == 1 ? 1 : (row == kPasswordRow || row == 3) ? -1 : 99;
    base::Dictionary album{{"id", reply.find("album_id")},
                           {"title", base::Value(albumNameField_ ? albumNameField_->text() : std::string())},
                           {"has_password", base::Value(int64_t{row == kPasswordRow ? 1 : 0})},
                           {"visible", base::Value(visible)}};
    if (const auto delegate = delegate_.lock()) {
        delegate->finishCreateAlbum(album);
    }
}

void KNCreateAlbumViewController::requestDidError(const KCError& error) {
    isCreatingAlbum_ = false;
    alert(error.titleForError());
}
