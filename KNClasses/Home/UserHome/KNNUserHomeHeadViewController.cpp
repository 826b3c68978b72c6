/*
 * Shows one picture on a black full-screen page and swaps in a larger one when its address is
 * known. The address comes either directly through the parameters or from a server request made
 * for a user id. Both paths store it in largeURL_ and call showURL, which waits until the view
 * exists; loadView calls it again, so address and view may arrive in either order. Taps and the
 * back button both end in backAction.
 */
#include "KNClasses/Home/UserHome/KNNUserHomeHeadViewController.h"

#include "KCCommon/KCUserGetInfoRequest.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Home/HomeRoutes.h"

#include "KCCommon/KCMainUser.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

KNNUserHomeHeadViewController::~KNNUserHomeHeadViewController() {
    // A page closed before the reply arrives withdraws its request.
    if (headRequest_) {
        headRequest_->cancelRequest();
    }
}

void KNNUserHomeHeadViewController::initWithUserId(int64_t userId, gfx::ImagePtr defaultImage) {
    // Set before the request starts, since loadView and showURL both fall back on this picture.
    // The page must already be held by a shared_ptr here, because getHeadLargeUrl calls
    // shared_from_this.
    defaultImage_ = std::move(defaultImage);
    getHeadLargeUrl(userId);
}

void KNNUserHomeHeadViewController::initWithURL(const std::optional<std::string>& url, gfx::ImagePtr defaultImage) {
    defaultImage_ = std::move(defaultImage);
    largeURL_ = url;
    showURL();
}

void KNNUserHomeHeadViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNNUserHomeHeadViewController>(std::string(kClassName)));
    // Opened by its class name, which the launch list does not hold.
    KNControllerFactory::registerControllerWithURL(std::string(kClassName), kClassName);
}

void KNNUserHomeHeadViewController::initWithParams(const base::Value& params) {
    const auto picture = HomeRoutes::HeadPicture::fromValue(params);
    // Empty strings mean absent: without an address no download starts, and without a key there is
    // no default picture.
    initWithURL(picture.url.empty() ? std::nullopt : std::optional<std::string>(picture.url),
                picture.defaultImageKey.empty() ? nullptr
                                                : KCResManager::sharedInstance()->imageForKey(picture.defaultImageKey));
}

void KNNUserHomeHeadViewController::loadView() {
    KNBaseViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    view()->setBackgroundColor(gfx::Color::blackColor());
    imageview_ = ui::ImageView::create(gfx::Rect(0, 0, screen.width, screen.height - 20));
    imageview_->setContentMode(ui::ContentMode::ScaleAspectFit);
    imageview_->setImage(defaultImage_);
    imageview_->setUserInteractionEnabled(true);
    // The page owns the views that hold these handlers, so a strong pointer in them would form a
    // cycle and the page would never be released.
    std::weak_ptr<KNNUserHomeHeadViewController> weak =
        std::dynamic_pointer_cast<KNNUserHomeHeadViewController>(shared_from_this());
    imageview_->addGestureRecognizer(ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer&) {
        if (const auto page = weak.lock()) {
            page->backAction();
        }
    }));
    view()->addSubview(imageview_);

    narBarView_ = std::make_shared<ui::View>(gfx::Rect(0, 0, screen.width, 44));
    if (const auto bar = KCResManager::sharedInstance()->imageForKey("photo_narbar_bg")) {
        narBarView_->setBackgroundColor(gfx::Color::patternImage(bar));
    }
    auto back = ui::Button::create(gfx::Rect(0, 0, 45, 44));
    back->setImage(KCResManager::sharedInstance()->imageForKey("photo_narbar_back"), ui::ControlStateNormal);
    back->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto page = weak.lock()) {
            page->backAction();
        }
    });
    narBarView_->addSubview(back);
    view()->addSubview(narBarView_);
    showURL();
}

void KNNUserHomeHeadViewController::getHeadLargeUrl(int64_t userId) {
    headRequest_ = KCBaseRequest::create();
    // Errors stay silent, here and in the empty error handler below: when the request fails, the
    // page simply goes on showing the default picture.
    headRequest_->setAutoShowError(false);
    std::weak_ptr<KNNUserHomeHeadViewController> weak =
        std::dynamic_pointer_cast<KNNUserHomeHeadViewController>(shared_from_this());
    headRequest_->setOnCompletion([weak](const base::Value& reply) {
        if (const auto page = weak.lock()) {
            // A missing or empty address leaves largeURL_ unset, so the picture on screen is not
            // replaced.
            if (const auto url = reply.find("large_url").asString(); url && !url->empty()) {
                page->largeURL_ = std::string(*url);
                page->showURL();
            }
        }
    });
    headRequest_->setOnError([](const KCError&) {});
    headRequest_->sendQuery(
        base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                         {"uid", base::Value(std::to_string(userId))},
                         {"type", base::Value(std::to_string(KCUserGetInfoRequest::kLargeHeadType))},
                         {"head_url_switch", base::Value(int64_t{31})}},
        KCUserGetInfoRequest::kMethod);
}

// Does nothing until both the view and the address are there. If the address is known first, the
// call from loadView starts the download; if the reply comes later, its own call does.
void KNNUserHomeHeadViewController::showURL() {
    if (imageview_ && largeURL_) {
        UIImageViewWebCache::setImageWithURL(imageview_, *largeURL_,
                                             imageview_->image() ? imageview_->image() : defaultImage_);
    }
}

void KNNUserHomeHeadViewController::backAction() {
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->dismissModelViewController(5);
    }
}
