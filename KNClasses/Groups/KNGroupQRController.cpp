/*
 * Builds a group's QR card screen and lets the user save or share the code. One of the init
 * methods must run before loadView, because loadView reads the copied group fields while it
 * creates the labels. loadView then asks KNGroupManager for the code, and the answer goes through
 * setImagebyUrl or straight to showLocalCode. Those paths put a picture in QRView_ and enable the
 * two buttons. Saving and sharing both take their picture from QRView_ through takeQRImage.
 */
#include "KNClasses/Groups/KNGroupQRController.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/GroupsShared/KNGroupPersistenceCommon.h"
#include "KNClasses/Floors/GroupsShared/KNGroupUtility.h"
#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Groups/GroupsRoutes.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Text.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/Screen.h"

// The class name is both the factory's key and the URL under which the screen is registered, so
// opening it either way uses the same string.
void KNGroupQRController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNGroupQRController>(std::string(kClassName)));
    KNControllerFactory::registerControllerWithURL(std::string(kClassName), kClassName);
}

// Copies the values it needs instead of keeping the record, so later changes to the group do not
// reach this screen. A null group leaves the fields as they were: id 0 and empty strings on a
// fresh screen.
void KNGroupQRController::init(const KNGroupItemPtr& group) {
    if (!group) {
        return;
    }
    groupId_ = group->groupId;
    groupName_ = group->groupName;
    groupHeadUrl_ = group->groupImageHeadUrl;
    groupNumber_ = group->groupNumber;
}

// Turns a group id into a record and hands it to init. The screen can open with nothing cached,
// but then only the id is filled in by this code.
void KNGroupQRController::initWithParams(const base::Value& params) {
    const int64_t id = GroupsRoutes::QRCard::fromValue(params).groupId;
    KNGroupItemPtr group;
    if (const auto cached = KNGroupPersistenceCommon::KNGroupPersistenceGetGroupProfileInfo(id)) {
        group = KNGroupItem::initWithDictionary(*cached);
    }
    // Covers both a missing cache entry and a dictionary that gives no record. The id alone is
    // enough to request the code in loadView.
    if (!group) {
        group = std::make_shared<KNGroupItem>();
        group->groupId = static_cast<uint32_t>(id);
    }
    init(group);
}

// Creates the views from the back to the front and requests the code last, since the callbacks use
// QRView_ and both buttons.
void KNGroupQRController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    view()->setBackgroundColor(gfx::Color::whiteColor());
    const double width = gfx::Screen::size().width;
    const double barHeight = navBar() ? navBar()->barHeight() : KNNavigationBar::kBarHeight;
    metrixView_ = ui::View::create(gfx::Rect(0, barHeight, width, view()->bounds().height() - barHeight));
    view()->addSubview(metrixView_);
    backgroundView_ = ui::View::create(metrixView_->bounds());
    metrixView_->addSubview(backgroundView_);

    // On a 320 point wide screen the card is 280 wide with a margin of 20 on each side.
    groupCardView_ = ui::View::create(gfx::Rect(20, 20, width - 40, 340));
    groupCardView_->layer()->setCornerRadius(3.0);
    groupCardView_->layer()->setMasksToBounds(true);
    backgroundView_->addSubview(groupCardView_);
    auto& skin = *KCResManager::sharedInstance();
    groupHeadView_ = ui::ImageView::create(gfx::Rect(15, 15, 50, 50));
    UIImageViewWebCache::setImageWithURL(groupHeadView_, groupHeadUrl_, skin.imageForKey("friend-profile_bg"));
    groupCardView_->addSubview(groupHeadView_);
    // The label starts at 75, right of the 50 point head picture. Taking 90 off the card's width
    // leaves 15 free at the right edge: 280 - 90 = 190, and 75 + 190 = 265.
    groupNameLabel_ = ui::Label::create(gfx::Rect(75, 18, groupCardView_->bounds().width() - 90, 22));
    groupNameLabel_->setFont(gfx::Font::boldSystemFont(17));
    groupNameLabel_->setBackgroundColor(gfx::Color::clearColor());
    groupNameLabel_->setText(groupName_);
    groupCardView_->addSubview(groupNameLabel_);
    groupIDLabel_ = ui::Label::create(gfx::Rect(75, 44, groupCardView_->bounds().width() - 90, 16));
    groupIDLabel_->setFont(gfx::Font::systemFont(13));
    groupIDLabel_->setTextColor(gfx::Color::rgb255(120, 120, 120));
    groupIDLabel_->setBackgroundColor(gfx::Color::clearColor());
    // Shows the number parsed from the text, while shareText uses the groupNumber_ string
    // unchanged.
    groupIDLabel_->setText("群号码:" + std::to_string(base::text::longLongValue(groupNumber_)));
    groupCardView_->addSubview(groupIDLabel_);
    // On a 280 point card the code starts at x = (280 - 240) / 2 = 20. It runs from y = 85 to 325,
    // inside the card's height of 340.
    const double side = 240;
    QRView_ = ui::ImageView::create(gfx::Rect((groupCardView_->bounds().width() - side) / 2, 85, side, side));
    QRView_->setBackgroundColor(gfx::Color::clearColor());
    groupCardView_->addSubview(QRView_);

    // The 60 points are the left margin, the gap and the right margin, 20 each. At width 320 each
    // button is 130 wide, the first from 20 to 150 and the second from 170 to 300.
    const double buttonWidth = (width - 60) / 2;
    const double buttonY = groupCardView_->frame().maxY() + 20;
    // Both buttons differ only in position, title and action, so the action comes in as a member
    // pointer. The lambda captures the locals above by reference and must not outlive loadView.
    const auto makeButton = [&](double x, std::string_view title, void (KNGroupQRController::*action)()) {
        auto button = ui::Button::create(gfx::Rect(x, buttonY, buttonWidth, 40));
        const auto background = skin.imageForKey("lbs_qr_button_bg");
        button->setBackgroundImage(background);
        button->setBackgroundImage(skin.imageForKey("lbs_qr_button_bg_hl"), ui::ControlStateHighlighted);
        if (!background) {
            // A skin without the button picture still shows the white title.
            button->setBackgroundColor(gfx::Color::rgb255(42, 130, 228));
            button->layer()->setCornerRadius(4);
        }
        button->setTitleColor(gfx::Color::whiteColor());
        button->titleLabel()->setFont(gfx::Font::systemFont(12));
        button->setTitle(std::string(title));
        button->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [action](KNGroupQRController& screen, ui::Control&) { (screen.*action)(); }));
        backgroundView_->addSubview(button);
        return button;
    };
    shareBtn_ = makeButton(20, "分享", &KNGroupQRController::showAlert);
    saveBtn_ = makeButton(40 + buttonWidth, "保存", &KNGroupQRController::saveQRImage);
    // There is no picture to save or share yet; the answer to the request below enables the
    // buttons.
    setButtonsEnabled(false);
    if (const auto& overlay = overlayView()) {
        overlay->setAlpha(1);
    }
    applyColours();
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }

    // The first callback gets an answer that may carry a picture address, the second handles a
    // failed request. Both receive a locally drawn image to fall back on.
    KNGroupManager::sharedInstance()->getDimensionalCodeByGroupID(
        static_cast<uint32_t>(groupId_),
        base::bindWeak(this,
                       [](KNGroupQRController& screen, const KNGroupManager::DimensionalCode& code) {
                           screen.setImagebyUrl(code.dimensionalCodeUrl, code.dimensionalCodeImage);
                       }),
        base::bindWeak(this, [](KNGroupQRController& screen, const KNGroupManager::DimensionalCode& code) {
            screen.showLocalCode(code.dimensionalCodeImage);
            screen.setButtonsEnabled(true);
        }));
    // Keeps the position fresh for the group screens that follow; the answer is not used here.
    KCLBSCacheManager::sharedInstance()->getLocCache();
}

// Skin type 1 puts the skin's colour on the card over a light grey background. Other types swap
// the roles: a darker grey card over a background in the skin's colour. White stands in when the
// skin lacks the key.
void KNGroupQRController::applyColours() {
    auto& skin = *KCResManager::sharedInstance();
    const auto skinColour = skin.colorForKey("38aFriendListBackgroundColor").value_or(gfx::Color::whiteColor());
    if (skin.skinType() == 1) {
        groupCardView_->setBackgroundColor(skinColour);
        backgroundView_->setBackgroundColor(gfx::Color::white(0.902));
    } else {
        groupCardView_->setBackgroundColor(gfx::Color::white(0.435));
        backgroundView_->setBackgroundColor(skinColour);
    }
}

void KNGroupQRController::changeSkinAction(KCResManager& manager) {
    KNNavigationViewController::changeSkinAction(manager);
    // The card is null until loadView has run, and a skin change may arrive before that.
    if (groupCardView_) {
        groupCardView_->setBackgroundColor(
            manager.colorForKey("38aFriendListBackgroundColor").value_or(gfx::Color::whiteColor()));
    }
}

// Uses both buttons without a null check, so call it only after loadView has created them.
void KNGroupQRController::setButtonsEnabled(bool enabled) {
    shareBtn_->setEnabled(enabled);
    saveBtn_->setEnabled(enabled);
}

// A null image leaves both the view and showsLocalCode_ untouched.
void KNGroupQRController::showLocalCode(const gfx::ImagePtr& image) {
    if (!image) {
        return;
    }
    // A square code fills the square view as it is.
    QRView_->setImage(image);
    showsLocalCode_ = true;
}

// Tries the server's picture first and falls back to the local one. Each of its three endings (no
// address, picture loaded, picture failed) finishes the overlay and enables the buttons.
void KNGroupQRController::setImagebyUrl(const std::string& url, const gfx::ImagePtr& local) {
    setOverlayStatus(2);
    if (url.empty()) {
        // No usable address: the code drawn here serves.
        showLocalCode(local);
        setControllerFinishLoadStatus();
        setButtonsEnabled(true);
        return;
    }
    UIImageViewWebCache::setImageWithURL(
        QRView_, url, nullptr,
        base::bindWeak(this,
                       [](KNGroupQRController& screen, const gfx::ImagePtr&) {
                           // The loader was given QRView_ itself, so only the flag needs
                           // correcting here.
                           screen.showsLocalCode_ = false;
                           screen.setButtonsEnabled(true);
                           screen.setControllerFinishLoadStatus();
                       }),
        base::bindWeak(this, [local](KNGroupQRController& screen, const std::optional<net::Error>&) {
            screen.showLocalCode(local);
            screen.setControllerFinishLoadStatus();
            screen.setButtonsEnabled(true);
        }));
}

// Moves the overlay behind its sibling views after the status change, so that it no longer covers
// the card.
void KNGroupQRController::setControllerFinishLoadStatus() {
    setOverlayStatus(1);
    if (const auto& overlay = overlayView()) {
        view()->sendSubviewToBack(overlay);
    }
}

// Keeps the first picture it finds, so saving and then sharing use the same image. A null result
// is not kept, so a later call looks at QRView_ again.
gfx::ImagePtr KNGroupQRController::takeQRImage() {
    if (!groupQRImage_) {
        groupQRImage_ = QRView_->image();
    }
    return groupQRImage_;
}

// Each step depends on the one before: no picture means no PNG, and no PNG means the album is not
// asked. A failure at any step ends in the same failure message.
void KNGroupQRController::saveQRImage() {
    const auto image = takeQRImage();
    const auto png = image ? gfx::ImageEncoder::png(*image) : std::nullopt;
    const bool saved = png && device::PhotoLibrary::saveToSavedPhotosAlbum(*png);
    KNGroupUtility::showHudMessage(QRView_, std::string(saved ? kSavedText : kSaveFailedText));
}

// Sharing starts only after the user agrees; cancelling runs an empty callback. shareAlert_ holds
// the latest alert and is replaced on the next tap.
void KNGroupQRController::showAlert() {
    shareAlert_ = KVAlertView::alertViewWith(
        std::string(kShareQuestion), std::nullopt,
        base::bindWeak(this, [](KNGroupQRController& screen) { screen.publishQRImage(); }), [] {});
    shareAlert_->show();
}

// The number and the link come from different fields: readers search by groupNumber_, while the
// link is made from groupId_.
std::string KNGroupQRController::shareText() const {
    return "推荐给大家一个有趣的群组#" + groupName_ + "#,使用新版凯沃客户端搜索群号" + groupNumber_ + ",下载地址" +
           KNGroupUtility::groupLink(groupId_);
}

// Does nothing when QRView_ has no picture, so a post is not sent without its code.
void KNGroupQRController::publishQRImage() {
    if (const auto image = takeQRImage()) {
        KNGroupManager::sharedInstance()->sendOnePhotoNewsfeed(image, shareText(), nullptr, nullptr);
    }
}
