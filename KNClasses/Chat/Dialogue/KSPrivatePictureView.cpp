/*
 * Shows one private picture full screen on the application's window, with a seconds label in the
 * top right corner, until a tap removes it. A finished download is not handed to the viewer
 * directly: it is cached and posted as a notification, and a viewer takes it only if the message
 * id matches its own. It then shows the picture, hides the progress display and tells its delegate
 * that viewing has begun. Callers set the seconds through setSeconds; nothing here counts them
 * down. Instances must come from create, which finishes the setup the constructor cannot do.
 */
#include "KNClasses/Chat/Dialogue/KSPrivatePictureView.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/KCError.h"
#include "core/Picwell/PWImageCache.h"
#include "core/Picwell/PicwellManager.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

// The viewer's own downloads, cancelled with it.
class KSPrivatePictureLoader final : public PicwellManagerDelegate {};

} // namespace

std::shared_ptr<KSPrivatePictureView> KSPrivatePictureView::create(KSChatMessagePtr chatItem) {
    // build calls self, and shared_from_this works only once a shared pointer owns the object, so
    // this cannot move into the constructor.
    auto view = std::make_shared<KSPrivatePictureView>(std::move(chatItem));
    view->build();
    return view;
}

KSPrivatePictureView::KSPrivatePictureView(KSChatMessagePtr chatItem)
    : ui::ImageView(gfx::Rect{}), chatItem_(std::move(chatItem)) {}

KSPrivatePictureView::~KSPrivatePictureView() {
    // The recogniser was added to the window, not to this view, so it would stay there after the
    // viewer is gone. The window is held weakly and may have gone first.
    if (const auto window = tapWindow_.lock(); window && tap_) {
        window->removeGestureRecognizer(tap_);
    }
    if (loader_) {
        PicwellManager::sharedManager()->cancelForDelegate(loader_);
    }
}

std::shared_ptr<KSPrivatePictureView> KSPrivatePictureView::self() {
    return std::static_pointer_cast<KSPrivatePictureView>(shared_from_this());
}

std::shared_ptr<ui::Window> KSPrivatePictureView::applicationWindow() {
    // The app delegate's window comes first; the key window is only the fallback, since another
    // window can be key at the time.
    if (const auto delegate = KSAppDelegate::sharedInstance(); delegate && delegate->window()) {
        return delegate->window();
    }
    return ui::Application::sharedInstance().keyWindow();
}

std::shared_ptr<KSPrivatePictureView> KSPrivatePictureView::findOnWindow(const std::shared_ptr<ui::Window>& window) {
    if (!window) {
        return nullptr;
    }
    // Looks only at the window's direct subviews, which is where showFullScreen puts the viewer,
    // and returns the first one found.
    for (const auto& subview : window->subviews()) {
        if (auto viewer = std::dynamic_pointer_cast<KSPrivatePictureView>(subview)) {
            return viewer;
        }
    }
    return nullptr;
}

void KSPrivatePictureView::build() {
    setBackgroundColor(gfx::Color::blackColor());
    setContentMode(ui::ContentMode::ScaleAspectFit);
    setUserInteractionEnabled(true);
    const auto background = KCResManager::sharedInstance()->imageForKey("picture_edit_time_button_bg");
    // The size is kept because layoutSubviews places both label views with it. Without the skin
    // picture it is 44 by 30.
    labelSize_ = background ? background->size() : gfx::Size{44, 30};
    labelBg_ = ui::ImageView::create();
    labelBg_->setImage(background);
    labelBg_->setBackgroundColor(gfx::Color::clearColor());
    labelBg_->setAlpha(0.7);
    labelBg_->setHidden(true);
    secondsLabel_ = ui::Label::create();
    secondsLabel_->setTextColor(gfx::Color::whiteColor());
    secondsLabel_->setTextAlignment(gfx::TextAlignment::Center);
    secondsLabel_->setBackgroundColor(gfx::Color::clearColor());
    secondsLabel_->setAlpha(0.7);
    secondsLabel_->setHidden(true);
    addSubview(labelBg_);
    addSubview(secondsLabel_);

    // The tap and both observers hold the viewer weakly. Strong references would form a cycle, as
    // the viewer itself owns the recogniser and the tokens, and the destructor would never run.
    std::weak_ptr<KSPrivatePictureView> weak = self();
    tap_ = ui::TapGestureRecognizer::create(
        base::bindWeak(weak, [](KSPrivatePictureView& view, ui::TapGestureRecognizer&) { view.deleteFromScreen(); }));
    auto& center = base::NotificationCenter::defaultCenter();
    tokens_.push_back(center.addObserver(kDownloadedFinish, [weak](const base::Notification& notification) {
        const auto download = notification.objectAs<KSPrivatePictureDownload>();
        if (const auto view = weak.lock(); view && download) {
            view->downloaded(*download);
        }
    }));
    tokens_.push_back(center.addObserver(kDownloadedInfoFailed, [weak](const base::Notification& notification) {
        const auto error = notification.objectAs<KCError>();
        if (const auto view = weak.lock()) {
            // A notice without an error object still gives the user the general failure text.
            view->failed(error ? error->titleForError() : std::string(kLoadFailed));
        }
    }));
}

void KSPrivatePictureView::layoutSubviews() {
    ui::ImageView::layoutSubviews();
    // Follows the current width: at 320 points a 44 point label starts at x 276.
    const gfx::Rect corner{{bounds().width() - labelSize_.width, 0}, labelSize_};
    labelBg_->setFrame(corner);
    secondsLabel_->setFrame(corner);
}

void KSPrivatePictureView::setSeconds(int seconds) {
    // A negative number means no countdown to show, so the label and its background go. Zero still
    // counts as a time and shows "0".
    if (seconds < 0) {
        secondsLabel_->setHidden(true);
        labelBg_->setHidden(true);
        secondsLabel_->setText("");
        return;
    }
    secondsLabel_->setHidden(false);
    labelBg_->setHidden(false);
    secondsLabel_->setText(std::to_string(seconds) + "  ");
}

void KSPrivatePictureView::downloadImage(const std::string& url, const KSChatMessagePtr& item) {
    // One loader serves all downloads of this viewer, so the destructor can cancel them with a
    // single call.
    if (!loader_) {
        loader_ = std::make_shared<KSPrivatePictureLoader>();
    }
    std::weak_ptr<KSPrivatePictureView> weak = self();
    PicwellManager::sharedManager()->downloadWithURL(
        url, loader_, PicwellRetryFailed,
        [url, item](const gfx::ImagePtr& image) {
            // This block holds the address and the message but not the viewer. The picture is
            // stored before the notice goes out, so an observer that looks in the cache finds it
            // there.
            if (const auto cache = PWImageCache::sharedImageCache()) {
                cache->storeImage(image, url);
            }
            base::NotificationCenter::defaultCenter().post(
                kDownloadedFinish, std::make_shared<KSPrivatePictureDownload>(KSPrivatePictureDownload{image, item}));
        },
        base::bindWeak(weak, [](KSPrivatePictureView& view, const std::optional<net::Error>&) {
            // Failure goes straight to this viewer, if it still exists, and not through a
            // notification.
            view.failed(std::string(kLoadFailed));
        }));
}

void KSPrivatePictureView::showFullScreen() {
    const auto window = applicationWindow();
    // Leaves before the status bar is touched, so a missing window changes nothing.
    if (!window) {
        return;
    }
    ui::Application::sharedInstance().setStatusBarHidden(true);
    setFrame(gfx::Screen::bounds());
    window->addSubview(self());
    window->addGestureRecognizer(tap_);
    // Remembers the window that got the recogniser, as applicationWindow might return a different
    // one by the time the viewer closes.
    tapWindow_ = window;
    // A picture set beforehand shows at once without a progress display. Otherwise it stays until
    // downloaded or failed hides it.
    if (!image()) {
        progress_ = ui::HUD::showHUDAddedTo(self(), true);
        progress_->setMode(ui::HUD::Mode::Indeterminate);
        progress_->setLabelText(std::string(kLoading));
        progress_->setMargin(10);
        progress_->setRemoveFromSuperViewOnHide(true);
    }
}

void KSPrivatePictureView::deleteFromScreen() {
    // Must be asked before the view is removed. A call for a viewer that is not on screen leaves
    // the status bar as it is.
    if (superview()) {
        ui::Application::sharedInstance().setStatusBarHidden(false);
    }
    if (const auto window = tapWindow_.lock()) {
        window->removeGestureRecognizer(tap_);
    }
    tapWindow_.reset();
    // Comes last because the window may hold the last strong reference, so no member should be
    // used after it.
    removeFromSuperview();
}

void KSPrivatePictureView::downloaded(const KSPrivatePictureDownload& download) {
    // Downloads of other pictures arrive here too: only this viewer's own picture shows.
    if (!download.image || !download.item || !chatItem_ || download.item->objectId() != chatItem_->objectId()) {
        return;
    }
    // The picture is in place before the delegate hears of it, so time counted from that call does
    // not include loading.
    setImage(download.image);
    hideProgress();
    if (const auto delegate = delegate_.lock()) {
        delegate->privatePictureViewDidStartToShowPicture(*this, download.item);
    }
}

void KSPrivatePictureView::hideProgress() {
    if (progress_) {
        progress_->hide(true);
        // Dropping the reference makes a further call do nothing.
        progress_.reset();
    }
}

void KSPrivatePictureView::failed(const std::string& message) {
    // The progress display goes first so that the two do not overlap. The message hides itself
    // after a delay of 1.5 and is not kept in progress_; the viewer stays up until it is tapped.
    hideProgress();
    const auto hud = ui::HUD::showHUDAddedTo(self(), true);
    hud->setMode(ui::HUD::Mode::Text);
    hud->setLabelText(message);
    hud->setMargin(10);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(true, 1.5);
}
