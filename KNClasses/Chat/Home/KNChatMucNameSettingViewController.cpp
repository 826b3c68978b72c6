/*
 * Takes a new group name from one text field to the server and back. The bar button and the return
 * key both run confirm(), which checks the text, sends it through the room service and starts the
 * wait. The reply comes back as a notification to onSetRoomConfig(), which ends the wait and
 * either shows the error or leaves the screen. The observer token is held only from viewWillAppear
 * to viewWillDisappear. roomName_ is the name the caller passed and serves only to detect an
 * unchanged text, while the field itself is filled from the stored room.
 */
#include "KNClasses/Chat/Home/KNChatMucNameSettingViewController.h"

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucNotification.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Text.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Touch.h"

void KNChatMucNameSettingViewController::registerClass() {
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNChatMucNameSettingViewController>(std::string(kClassName)));
}

std::shared_ptr<KNChatMucNameSettingViewController>
KNChatMucNameSettingViewController::initWithRoomId(std::string roomId, std::optional<std::string> roomName) {
    auto screen = KNBaseViewController::make<KNChatMucNameSettingViewController>();
    screen->roomId_ = std::move(roomId);
    screen->roomName_ = std::move(roomName);
    return screen;
}

// A missing room id becomes an empty string. A missing name leaves roomName_ unset, and confirm()
// then has nothing to compare with and always checks and sends the text.
void KNChatMucNameSettingViewController::initWithParams(const base::Value& params) {
    roomId_ = std::string(params["roomId"].asString().value_or(""));
    if (const auto name = params["roomName"].asString()) {
        roomName_ = std::string(*name);
    }
}

void KNChatMucNameSettingViewController::loadView() {
    KNNavigationViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    auto& skin = *KCResManager::sharedInstance();
    const auto& bar = navBar();
    bar->setRightButtonEnable(true);
    const auto& right = bar->rightButton();
    right->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("setting_btn"));
    right->setTitle(std::string("确定"));
    skin.setButton(right.get(), "3NavigationBarTitleButton", false);
    // The bar's white title would vanish on the light button picture.
    right->setTitleColor(gfx::Color::rgb255(40, 135, 214));
    right->sizeToFit();
    right->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { confirm(); });
    bar->setNeedsLayout();

    view()->setBackgroundColor(skin.colorForKey("_comment_cell_bg_color"));
    setTitle(std::string(kTitle));
    roomNameInputView_ = ui::ImageView::create(gfx::Rect(20, 64, screen.width - 40, 42));
    // Stretched to the field: the picture is a small rounded frame.
    roomNameInputView_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("setting_cell"));
    // Image views ignore touches by default in the UIKit model, and the text field inside would
    // then get no taps.
    roomNameInputView_->setUserInteractionEnabled(true);
    view()->addSubview(roomNameInputView_);

    // Placed in the picture's coordinates: on a 320 point wide screen the picture is 280 wide and
    // the field runs from 17 to 17 + 263 = 280, its right edge.
    roomNameTextField_ = ui::TextField::create(gfx::Rect(17, 2, screen.width - 57, 36));
    roomNameTextField_->setFont(gfx::Font::systemFont(17));
    roomNameTextField_->setPlaceholder("讨论组名称");
    roomNameTextField_->setTextColor(gfx::Color::rgb255(78, 78, 78));
    roomNameTextField_->setReturnKeyType(ui::ReturnKeyType::Done);
    roomNameTextField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    roomNameTextField_->setAutocapitalizationType(ui::AutocapitalizationType::None);
    roomNameTextField_->setAutocorrectionType(ui::AutocorrectionType::No);
    roomNameTextField_->setDelegate(std::static_pointer_cast<KNChatMucNameSettingViewController>(shared_from_this()));
    roomNameInputView_->addSubview(roomNameTextField_);

    // The field starts with the stored name, which a rename elsewhere may have changed.
    if (const auto signedIn = KCUserSession::current()) {
        if (const auto room = signedIn->rooms().loadMucRoom(roomId_, false); room && !room->roomName().empty()) {
            roomNameTextField_->setText(room->roomName());
        }
    }
    progressHD_ = ui::HUD::create(gfx::Rect(screen.width / 2 - 130, (screen.height - 20) / 2 - 60, 260, 120));
    progressHD_->setLabelText(std::string(kWaitText));
    view()->addSubview(progressHD_);
    roomNameTextField_->becomeFirstResponder();
}

void KNChatMucNameSettingViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    // The notification center keeps the closure, so it holds the screen weakly; a strong pointer
    // would keep the screen alive for as long as it is registered.
    const std::weak_ptr<KNChatMucNameSettingViewController> weak =
        std::static_pointer_cast<KNChatMucNameSettingViewController>(shared_from_this());
    configObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        KNChatMucNotification::nameOf(KNChatMucNotification::Kind::DidSetRoomConfig),
        [weak](const base::Notification& notification) {
            if (const auto self = weak.lock()) {
                self->onSetRoomConfig(notification);
            }
        });
}

void KNChatMucNameSettingViewController::viewWillDisappear(bool animated) {
    KNNavigationViewController::viewWillDisappear(animated);
    configObserver_ = {};
}

void KNChatMucNameSettingViewController::confirm() {
    roomNameTextField_->resignFirstResponder();
    const std::string typed = roomNameTextField_->text();
    const auto pop = [this] {
        if (const auto navigation = navigationController()) {
            navigation->popViewControllerAnimated(true);
        }
    };
    // Compares the raw text, before trimming and before the empty check. With "Team" passed in,
    // typing "Team" pops without a request, "Team " goes on and is sent as "Team", and an empty
    // name left empty pops without an alert.
    if (roomName_ && typed == *roomName_) {
        pop();
        return;
    }
    const std::string name = base::text::trim(typed);
    if (name.empty()) {
        showAlert(std::string(kEmptyNameText));
        return;
    }
    // Counted after trimming, so outer blanks cost nothing. Twenty Chinese characters pass; eleven
    // emoji of two units each make 22 and are refused.
    if (base::text::utf16Length(name) > kMaxNameLength) {
        showAlert(std::string(kLongNameText));
        return;
    }
    const auto signedIn = KCUserSession::current();
    // Leaves before the wait starts, so the button stays usable when nobody is signed in.
    if (!signedIn) {
        return;
    }
    navBar()->rightButton()->setEnabled(false);
    waiting_ = true;
    signedIn->rooms().setRoomConfig(roomId_, name, kKeepContactFlag);
    progressHD_->show(true);
}

// Runs for a refusal as well as a success, so the button works again for another try.
void KNChatMucNameSettingViewController::endWait() {
    waiting_ = false;
    navBar()->rightButton()->setEnabled(true);
    progressHD_->hide(true);
}

void KNChatMucNameSettingViewController::onSetRoomConfig(const base::Notification& notification) {
    const auto& result = notification.userInfo()[kMucNotificationKey];
    // Only this group's reply ends the wait; another group's answer belongs to its own screens.
    if (result["roomId"].asString().value_or("") != roomId_) {
        return;
    }
    endWait();
    // A reply without isError counts as success, since an absent value does not equal true.
    if (result["isError"].asBool() == true) {
        showAlert(std::string(result["errorDescription"].asString().value_or("")));
        return;
    }
    // No result is handed back; the group's settings screen rereads the stored room when it
    // appears again.
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

// An empty text shows nothing, so an error reply without a description only ends the wait. Closing
// the alert puts the cursor back in the field, through a weak pointer because the alert may
// outlive the screen.
void KNChatMucNameSettingViewController::showAlert(const std::string& text) {
    if (text.empty()) {
        return;
    }
    const std::weak_ptr<KNChatMucNameSettingViewController> weak =
        std::static_pointer_cast<KNChatMucNameSettingViewController>(shared_from_this());
    KVAlertView::alertViewWith(
        text, std::nullopt,
        [weak] {
            if (const auto self = weak.lock()) {
                self->roomNameTextField_->becomeFirstResponder();
            }
        },
        nullptr)
        ->show();
}

void KNChatMucNameSettingViewController::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    KNNavigationViewController::touchesEnded(touches, event);
    if (touches.empty()) {
        return;
    }
    // The picture covers 64 to 106, and the band around it is wider, so a near miss still opens
    // the keyboard: a touch at 50 focuses the field, one at 200 closes the keyboard.
    const double y = (*touches.begin())->locationInView(view().get()).y;
    if (y >= 20 && y <= 108) {
        roomNameTextField_->becomeFirstResponder();
    } else {
        roomNameTextField_->resignFirstResponder();
    }
}

bool KNChatMucNameSettingViewController::textFieldShouldReturn(ui::TextField&) {
    confirm();
    return true;
}
