/*
 * Shows one picture that may change while the screen is up, with the views built as early as the
 * init call. A user id goes through getHeadLargeUrl, whose reply supplies the address; a given
 * address goes straight to download. PicwellManager hands the result to
 * webImageManagerDidFinishWithImage, which keeps it in shownImage_ as well as in the view. That
 * field lets kelvorViewDidUnload drop the views and loadView build them again without another
 * download. The init methods take weak pointers to the object, so a shared pointer must own it
 * before they run.
 */
#include "KNClasses/Photos/Viewer/KNUserHomeHeadViewController.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserGetInfoRequest.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"

void KNUserHomeHeadViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNUserHomeHeadViewController>(std::string(kClassName)));
}

// The handlers are taken off before cancelRequest, so nothing the cancelling sets off can call
// back into a page that is being destroyed. Either member may be empty here: the views go in
// kelvorViewDidUnload, and a page opened by address has no request.
KNUserHomeHeadViewController::~KNUserHomeHeadViewController() {
    if (imageview_) {
        imageview_->setDelegate({});
    }
    if (headRequest_) {
        headRequest_->setOnCompletion(nullptr);
        headRequest_->setOnError(nullptr);
        headRequest_->cancelRequest();
    }
}

// The cast goes down from the base pointer to this class and then converts to the delegate
// interface. The result shares ownership with the screen, so it names the same delegate in
// download and in cancelDownload.
std::shared_ptr<PicwellManagerDelegate> KNUserHomeHeadViewController::asDelegate() {
    return std::dynamic_pointer_cast<KNUserHomeHeadViewController>(shared_from_this());
}

void KNUserHomeHeadViewController::initWithUserId(int64_t userId, gfx::ImagePtr defaultImage) {
    defaultImage_ = std::move(defaultImage);
    buildViews();
    getHeadLargeUrl(userId);
}

// The cancel comes before the address is looked at, so a call without an address also stops a
// download begun earlier. A missing and an empty address are treated alike.
void KNUserHomeHeadViewController::initWithURL(const std::optional<std::string>& url, gfx::ImagePtr defaultImage) {
    defaultImage_ = std::move(defaultImage);
    buildViews();
    cancelDownload();
    if (url && !url->empty()) {
        download(*url);
    }
}

// Runs from the init methods and again from loadView, so it must not touch view(): the views are
// only made here, and viewDidLoad puts them on the screen.
void KNUserHomeHeadViewController::buildViews() {
    const gfx::Size screen = gfx::Screen::size();
    const std::weak_ptr<KNUserHomeHeadViewController> weak =
        std::dynamic_pointer_cast<KNUserHomeHeadViewController>(shared_from_this());
    imageview_ = KNScrollImageView::create();
    imageview_->setDelegate(std::weak_ptr<KNScrollImageViewDelegate>(
        std::static_pointer_cast<KNScrollImageViewDelegate>(weak.lock())));
    imageview_->setFrame(gfx::Rect(0, 0, screen.width, screen.height - 20));
    // A picture that has already arrived wins over the caller's, so views built again after an
    // unload do not fall back to the default.
    imageview_->setImage(shownImage_ ? shownImage_ : defaultImage_);

    auto skin = KCResManager::sharedInstance();
    narBarView_ = ui::View::create(gfx::Rect(0, 0, screen.width, kBarHeight));
    if (const auto bar = skin->imageForKey("photo_narbar_bg")) {
        narBarView_->setBackgroundColor(gfx::Color::patternImage(bar));
    }
    auto back = ui::Button::create(gfx::Rect(5, 0, 45, kBarHeight));
    back->setImage(skin->imageForKey("photo_narbar_back"), ui::ControlStateNormal);
    back->addTarget(this, ui::ControlEventTouchUpInside,
                    base::bindWeak(weak, [](KNUserHomeHeadViewController& page, ui::Control&) { page.backAction(); }));
    narBarView_->addSubview(back);
    // The title starts 5 points after the button's right edge and another 5 for the button's own
    // inset: 5 + 5 + 45 + 5 = 60.
    titleLabel_ = ui::Label::create(gfx::Rect(back->frame().x() + 5 + back->frame().width() + 5, 0, 150, kBarHeight));
    titleLabel_->setTextColor(gfx::Color::whiteColor());
    titleLabel_->setBackgroundColor(gfx::Color::clearColor());
    titleLabel_->setFont(gfx::Font::boldSystemFont(20));
    titleLabel_->setShadowColor(gfx::Color::rgba(0, 0, 0, 0.3));
    titleLabel_->setShadowOffset(gfx::Size(0, -1));
    titleLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    titleLabel_->setTextAlignment(gfx::TextAlignment::Left);
    titleLabel_->setText(std::string(kTitle));
    narBarView_->addSubview(titleLabel_);
}

void KNUserHomeHeadViewController::loadView() {
    KNBaseViewController::loadView();
    view()->setBackgroundColor(gfx::Color::blackColor());
    // Made again after a memory warning took them.
    if (!imageview_ || !narBarView_) {
        buildViews();
    }
}

void KNUserHomeHeadViewController::viewDidLoad() {
    KNBaseViewController::viewDidLoad();
    // The bar is added after the picture, which fills the width from the top, so that it lies
    // above it and its button can be tapped.
    view()->addSubview(imageview_);
    view()->addSubview(narBarView_);
}

// The pictures, the request and loadingURL_ stay. A download still running can finish while there
// are no views, which is why the arrival handler tests imageview_.
void KNUserHomeHeadViewController::kelvorViewDidUnload() {
    if (imageview_) {
        imageview_->setDelegate({});
        imageview_->removeFromSuperview();
    }
    if (narBarView_) {
        narBarView_->removeFromSuperview();
    }
    imageview_.reset();
    narBarView_.reset();
    titleLabel_.reset();
    KNBaseViewController::kelvorViewDidUnload();
}

void KNUserHomeHeadViewController::getHeadLargeUrl(int64_t userId) {
    headRequest_ = KCBaseRequest::create();
    const std::weak_ptr<KNUserHomeHeadViewController> weak =
        std::dynamic_pointer_cast<KNUserHomeHeadViewController>(shared_from_this());
    // The page owns the request and the request holds this handler, so a strong pointer here would
    // keep both alive in a circle.
    headRequest_->setOnCompletion([weak](const base::Value& reply) {
        const auto page = weak.lock();
        if (!page) {
            return;
        }
        // Stops what an earlier call may still be loading, so that its picture cannot arrive after
        // the one named in this reply.
        page->cancelDownload();
        std::string url(reply.find("large_url").asString().value_or(""));
        // An absent large_url reads as empty and falls through to head_url. If that is empty too,
        // nothing is downloaded and the picture on show stays.
        if (url.empty()) {
            url = std::string(reply.find("head_url").asString().value_or(""));
        }
        if (!url.empty()) {
            page->download(url);
        }
    });
    headRequest_->setOnError([weak](const KCError& error) {
        const auto page = weak.lock();
        // Only this code raises an alert; after any other error the screen silently keeps the
        // picture it has.
        if (page && error.code() == 20003) {
            page->errorAlert_ = KVAlertView::alertViewWith(error.titleForError(), std::nullopt,
                                                           std::weak_ptr<KVAlertViewDelegate>(), false);
            page->errorAlert_->show();
        }
    });
    headRequest_->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                             {"uid", base::Value(userId)},
                                             {"type", base::Value(int64_t{KCUserGetInfoRequest::kLargeHeadType})}},
                            KCUserGetInfoRequest::kMethod);
}

void KNUserHomeHeadViewController::download(const std::string& url) {
    loadingURL_ = url;
    if (const auto manager = PicwellManager::sharedManager()) {
        manager->downloadWithURL(url, asDelegate());
    }
}

void KNUserHomeHeadViewController::cancelDownload() {
    if (const auto manager = PicwellManager::sharedManager()) {
        manager->cancelForDelegate(asDelegate());
    }
}

void KNUserHomeHeadViewController::webImageManagerDidFinishWithImage(PicwellManager&, const gfx::ImagePtr& image) {
    if (!image) {
        return;
    }
    // Stored before the view is tested, so a picture that comes between an unload and the next
    // loadView is not lost.
    shownImage_ = image;
    if (imageview_) {
        imageview_->setImage(image);
    }
}

void KNUserHomeHeadViewController::touchOneCountBegin(KNScrollImageView&) {
    if (!narBarView_) {
        return;
    }
    // The bar's own hidden flag is the only record of its state, so it is read once before the
    // animation. The closure holds the bar by shared pointer and does not need the page.
    const bool hide = !narBarView_->isHidden();
    ui::View::animate(kBarDuration, [bar = narBarView_, hide] { bar->setHidden(hide); });
}

void KNUserHomeHeadViewController::backAction() {
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->dismissModelViewController(KNHeadPhotoViewing::kFadeAnimation);
    }
}

std::shared_ptr<ui::ViewController> KNUserHomeHeadViewing::headViewerForUser(int64_t userId,
                                                                            gfx::ImagePtr defaultImage) {
    // Made first and filled in afterwards, because initWithUserId calls shared_from_this, which
    // does not work inside a constructor.
    auto viewer = KNBaseViewController::make<KNUserHomeHeadViewController>();
    viewer->initWithUserId(userId, std::move(defaultImage));
    return viewer;
}

std::shared_ptr<ui::ViewController> KNUserHomeHeadViewing::headViewerForURL(const std::optional<std::string>& url,
                                                                           gfx::ImagePtr defaultImage) {
    auto viewer = KNBaseViewController::make<KNUserHomeHeadViewController>();
    viewer->initWithURL(url, std::move(defaultImage));
    return viewer;
}
