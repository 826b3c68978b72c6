/*
 * Shows a set of chat pictures full screen, one page each in a sideways scroll view, under a bar
 * that can forward or save the one on show. The init methods turn addresses into photo items and
 * must run before the view loads, because loadView at once prefetches and lays out from them. The
 * current index is the shared state: scroll reports move it, and the title, page recycling,
 * prefetching, saving and forwarding read it. Pages appear first with whatever picture is cached,
 * and the large one is fetched once scrolling has settled on a new page.
 */
#include "KNClasses/Chat/Dialogue/KSChatMucPhotoViewController.h"

#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Components/Gif/KNGifImage.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCSendQueueNotifyWindow.h"
#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <cmath>

namespace {

// Marks an address as a picture on the phone. The loading, caching and prefetching code tells
// files from web addresses by this prefix alone.
constexpr std::string_view kChatPhotoFileScheme = "file://";

// Status 0 makes displayCurrentLargePhoto show an error instead of loading, and 2 makes
// suitableImageURL choose the large picture. With no send queue the answer is 2, so pictures still
// load.
int KSChatMucPhotoReachability() {
    const auto queue = KCMainSendQueue::sharedMainQueue();
    return queue ? queue->reachabilityStatus() : 2;
}

bool KSChatMucPhotoIsFile(std::string_view url) {
    return url.starts_with(kChatPhotoFileScheme);
}

std::shared_ptr<KNPagePhoto> KSChatMucPhotoPagePhoto(const std::string& url) {
    if (KSChatMucPhotoIsFile(url)) {
        return KNPagePhoto::photoWithFilePath(url.substr(kChatPhotoFileScheme.size()));
    }
    return KNPagePhoto::photoWithURL(url);
}

// The cached bytes of an address, or a phone-stored file's own bytes.
std::optional<base::Bytes> KSChatMucPhotoBytes(const std::string& url) {
    if (KSChatMucPhotoIsFile(url)) {
        return base::optionalOf(base::AtomicFile::read(url.substr(kChatPhotoFileScheme.size())));
    }
    // This never starts a download: an empty address, an absent cache or an uncached picture gives
    // nullopt, and the caller decides whether to fetch.
    const auto cache = TesselURLCache::sharedURLCache();
    return cache && !url.empty() ? cache->getCachedDataByURLString(url) : std::nullopt;
}

} // namespace

// Covers a browser destroyed while the notify strip is still hidden. The strip outlives this
// screen and would otherwise stay hidden.
KSChatMucPhotoViewController::~KSChatMucPhotoViewController() {
    if (windowsHidden_) {
        setNotifyWindowsHidden(false);
    }
}

// Builds one address per element and keeps the elements beside them, so that currentPhotoIndex_
// points at the same picture in items_ and chatPhotoElements_. forwardPhoto depends on that match.
void KSChatMucPhotoViewController::initWithChatPhotoElements(std::vector<std::shared_ptr<KSPhotoElement>> elements,
                                                             size_t initialPageIndex) {
    std::vector<std::string> urls;
    for (const auto& photo : elements) {
        const std::optional<std::string> large = photo ? photo->largeUrl() : std::nullopt;
        // A picture stored on the phone is read from its file, online or not.
        urls.push_back(!large                  ? std::string()
                       : large->starts_with("/") ? std::string(kChatPhotoFileScheme) + *large
                                                 : *large);
    }
    initWithPhotoUrlStrings(std::move(urls), initialPageIndex);
    chatPhotoElements_ = std::move(elements);
}

// Chat pictures come with a single address, so it is stored under all three size keys. Called
// directly, this leaves chatPhotoElements_ alone; with no elements there, forwardPhoto does
// nothing.
void KSChatMucPhotoViewController::initWithPhotoUrlStrings(std::vector<std::string> urls, size_t initialPageIndex) {
    photoUrlStrings_ = std::move(urls);
    items_.clear();
    for (const std::string& url : photoUrlStrings_) {
        const base::Value text(url);
        items_.push_back(std::make_shared<KNPhotoItem>(
            base::Value(base::Dictionary{{"img_large", text}, {"img_main", text}, {"img_head", text}})));
    }
    viewShowStatus_ = false;
    // The index is not checked here; adjustSubviews turns one past the end into 0.
    currentPhotoIndex_ = initialPageIndex;
}

// Null when the list is empty or the index lies past its end, so callers test the result before
// using it.
std::shared_ptr<KNPhotoItem> KSChatMucPhotoViewController::currentPhotoItem() const {
    return currentPhotoIndex_ < items_.size() ? items_[currentPhotoIndex_] : nullptr;
}

// Page width, offsets and indexes are all worked out from this size, so they must agree on it.
// Until the scroll view sits in a parent with some width, as at the start of loadView, the screen
// size stands in.
gfx::Size KSChatMucPhotoViewController::windowSize() const {
    if (photosScrollView_ && photosScrollView_->superview() && photosScrollView_->superview()->bounds().width() > 0) {
        return photosScrollView_->superview()->bounds().size;
    }
    return gfx::Screen::size();
}

double KSChatMucPhotoViewController::statusBarHeight() const {
    const gfx::Rect frame = ui::Application::sharedInstance().statusBarFrame();
    // The shorter side is the bar's thickness even if its frame is reported turned: 20 by 480
    // still gives 20.
    const double height = std::min(frame.width(), frame.height());
    // The bar goes under the status bar; a view that already starts below it needs no room for it.
    const double top = photosScrollView_ && photosScrollView_->superview()
                           ? photosScrollView_->superview()->convertPointTo(gfx::Point(), nullptr).y
                           : 0;
    // With a 20-point status bar, a view starting at 0 leaves 20 points and one starting at 20
    // leaves none. A view starting at 64 would give -44, which is raised to 0.
    return std::max(height - top, 0.0);
}

void KSChatMucPhotoViewController::setNotifyWindowsHidden(bool hidden) {
    // The flag is recorded even when there is no strip at the moment, because the destructor goes
    // by it.
    windowsHidden_ = hidden;
    if (const auto strip = KCSendQueueNotifyWindow::current()) {
        strip->setForceHidden(hidden);
    }
}

// --- Views

void KSChatMucPhotoViewController::loadView() {
    KNBaseViewController::loadView();
    view()->setBackgroundColor(gfx::Color::blackColor());
    gestureEnable_ = true;
    isRotation_ = true;
    if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(navigationController())) {
        navigation->setIsRotate(true);
    }
    const gfx::Size window = windowSize();
    const auto self = std::dynamic_pointer_cast<KSChatMucPhotoViewController>(shared_from_this());
    // The browser owns the buttons, so handlers holding it strongly would form a cycle and keep it
    // alive for good.
    const std::weak_ptr<KSChatMucPhotoViewController> weak = self;

    photosScrollView_ = ui::ScrollView::create(gfx::Rect(gfx::Point(), window));
    photosScrollView_->setPagingEnabled(true);
    photosScrollView_->setShowsHorizontalScrollIndicator(false);
    photosScrollView_->setShowsVerticalScrollIndicator(false);
    photosScrollView_->setBackgroundColor(gfx::Color::blackColor());
    photosScrollView_->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(std::static_pointer_cast<ui::ScrollViewDelegate>(self)));
    photosScrollView_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleHeight);
    view()->addSubview(photosScrollView_);
    // The recycler needs the scroll view before adjustSubviews asks it for the first page below.
    pages_.setPager(photosScrollView_);

    auto skin = KCResManager::sharedInstance();
    navBarView_ = ui::View::create(gfx::Rect(0, statusBarHeight(), window.width, kBarHeight));
    navBarView_->setBackgroundColor(gfx::Color::patternImage(skin->imageForKey("photo_narbar_bg")));
    navBarView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
    // The bar stays hidden until viewDidAppear slides it in. Being added after the scroll view, it
    // lies above the pages.
    navBarView_->setHidden(true);
    view()->addSubview(navBarView_);

    navBarBackBtn_ = ui::Button::create();
    navBarBackBtn_->setBackgroundImage(skin->imageForKey("photo_narbar_back"), ui::ControlStateNormal);
    navBarBackBtn_->sizeToFit();
    navBarBackBtn_->setCenter(gfx::Point(27, kBarHeight / 2));
    navBarBackBtn_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin);
    navBarBackBtn_->addTarget(this, ui::ControlEventTouchUpInside,
                              base::bindWeak(weak, [](KSChatMucPhotoViewController& browser, ui::Control&) {
                                  browser.dismissModalViewController();
                              }));
    navBarView_->addSubview(navBarBackBtn_);

    const double backRight = navBarBackBtn_->frame().maxX();
    // The width keeps the title clear of the buttons on the right. With a 320-point window and a
    // back button 34 wide, the label starts at 44 + 10 = 54, is 320 - 131 - 34 - 15 = 140 wide and
    // ends at 194.
    navBarTitleLabel_ = ui::Label::create(gfx::Rect(
        backRight + 10, 0, window.width - 131 - navBarBackBtn_->frame().width() - 15, kBarHeight));
    navBarTitleLabel_->setTextColor(gfx::Color::whiteColor());
    navBarTitleLabel_->setBackgroundColor(gfx::Color::clearColor());
    navBarTitleLabel_->setFont(gfx::Font::boldSystemFont(20));
    navBarTitleLabel_->setShadowColor(gfx::Color::rgba(0, 0, 0, 0.3));
    navBarTitleLabel_->setShadowOffset(gfx::Size(0, -1));
    navBarTitleLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    navBarTitleLabel_->setTextAlignment(gfx::TextAlignment::Left);
    navBarTitleLabel_->setAutoresizingMask(ui::AutoresizingFlexibleRightMargin);
    navBarView_->addSubview(navBarTitleLabel_);

    navBarForwardBtn_ = ui::Button::create();
    navBarForwardBtn_->setImage(skin->imageForKey("chat_navbar_button_forward"), ui::ControlStateNormal);
    navBarForwardBtn_->setImage(skin->imageForKey("chat_navbar_button_forward_highlighted"),
                                ui::ControlStateHighlighted);
    navBarForwardBtn_->sizeToFit();
    navBarForwardBtn_->setFrame(gfx::Rect(window.width - navBarForwardBtn_->frame().width(),
                                          (kBarHeight - navBarForwardBtn_->frame().height()) / 2,
                                          navBarForwardBtn_->frame().width(), navBarForwardBtn_->frame().height()));
    navBarForwardBtn_->setHidden(true);
    navBarForwardBtn_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    navBarForwardBtn_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(weak, [](KSChatMucPhotoViewController& browser, ui::Control&) { browser.forwardPhoto(); }));
    navBarView_->addSubview(navBarForwardBtn_);

    navBarDownBtn_ = ui::Button::create();
    navBarDownBtn_->setImage(skin->imageForKey("chat_navbar_button_save"), ui::ControlStateNormal);
    navBarDownBtn_->setImage(skin->imageForKey("chat_navbar_button_save_highlighted"), ui::ControlStateHighlighted);
    navBarDownBtn_->sizeToFit();
    // Placed 2 points to the left of the forward button, so that button's frame has to be set
    // first.
    navBarDownBtn_->setFrame(gfx::Rect(navBarForwardBtn_->frame().x() - 2 - navBarDownBtn_->frame().width(),
                                       (kBarHeight - navBarDownBtn_->frame().height()) / 2,
                                       navBarDownBtn_->frame().width(), navBarDownBtn_->frame().height()));
    navBarDownBtn_->setHidden(true);
    navBarDownBtn_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    navBarDownBtn_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(weak, [](KSChatMucPhotoViewController& browser, ui::Control&) { browser.downloadPhoto(); }));
    navBarView_->addSubview(navBarDownBtn_);

    prefetchImages();
    // Tells adjustSubviews to lay the scroll view out around the current index; without it the
    // offset would stay at the first page whatever picture was asked for.
    isKeepIndex_ = true;
    adjustSubviews();
}

void KSChatMucPhotoViewController::kelvorViewDidUnload() {
    for (const auto& part : std::initializer_list<std::shared_ptr<ui::View>>{photosScrollView_, navBarView_}) {
        if (part) {
            part->removeFromSuperview();
        }
    }
    // The views and recycled pages go, but items_ and currentPhotoIndex_ stay, so a later loadView
    // opens on the same picture.
    photosScrollView_.reset();
    navBarView_.reset();
    navBarBackBtn_.reset();
    navBarTitleLabel_.reset();
    navBarForwardBtn_.reset();
    navBarDownBtn_.reset();
    pages_.clear();
    roundPhotoIndex_.reset();
    KNBaseViewController::kelvorViewDidUnload();
}

void KSChatMucPhotoViewController::viewWillAppear(bool animated) {
    KNBaseViewController::viewWillAppear(animated);
    // viewWillDisappear undoes this, with the destructor as the fallback.
    setNotifyWindowsHidden(true);
    ui::Application::sharedInstance().setStatusBarStyle(ui::StatusBarStyle::BlackTranslucent);
}

void KSChatMucPhotoViewController::viewDidAppear(bool animated) {
    KNBaseViewController::viewDidAppear(animated);
    // The views may have been unloaded, and everything below works on the bar.
    if (!navBarView_) {
        return;
    }
    navBarDownBtn_->setHidden(false);
    navBarForwardBtn_->setHidden(false);
    navBarView_->setHidden(false);
    const gfx::Rect bar = navBarView_->frame();
    // The bar is first moved just above the top edge, a 44-point bar to y = -44 for instance, so
    // that the animation slides it down to its place under the status bar.
    navBarView_->setFrame(gfx::Rect(bar.x(), -bar.height(), bar.width(), bar.height()));
    ui::Application::sharedInstance().setStatusBarHidden(false);
    const bool landscape = windowSize().width > windowSize().height;
    ui::View::animate(kBarDuration, [this, bar, landscape] {
        // In landscape the bar slides in fully transparent, leaving the whole height to the
        // picture.
        navBarView_->setAlpha(landscape ? 0 : 1);
        navBarView_->setFrame(gfx::Rect(bar.x(), statusBarHeight(), bar.width(), bar.height()));
    });
    viewShowStatus_ = true;
}

void KSChatMucPhotoViewController::viewWillDisappear(bool animated) {
    AudioManager::sharedInstance()->stopPlay();
    setNotifyWindowsHidden(false);
    ui::Application::sharedInstance().setStatusBarStyle(ui::StatusBarStyle::BlackOpaque);
    // Asking for view() could load it, so the check keeps a browser that is going away from
    // building its views just to clear indicators.
    if (isViewLoaded()) {
        ui::HUD::hideAllHUDsForView(*view(), false);
    }
    KNBaseViewController::viewWillDisappear(animated);
}

// Turning changes the page width, so the same picture needs another offset: page 3 moves from 3 x
// 320 = 960 to 3 x 480 = 1440. Keeping the index makes adjustSubviews compute the new offset from
// it rather than read the index off the old one.
void KSChatMucPhotoViewController::willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation, double) {
    isKeepIndex_ = true;
    adjustSubviews();
}

// Puts the current page in place, and when isKeepIndex_ is set also resizes the scroll view around
// it. Used for the first layout and after each rotation.
void KSChatMucPhotoViewController::adjustSubviews() {
    if (!photosScrollView_) {
        return;
    }
    const gfx::Size window = windowSize();
    // Catches a starting index past the end; an empty list also ends up at 0.
    if (currentPhotoIndex_ >= items_.size()) {
        currentPhotoIndex_ = 0;
    }
    if (isKeepIndex_) {
        photosScrollView_->setFrame(gfx::Rect(gfx::Point(), window));
        // With 5 pictures, index 2 and a width of 320, the offset is 640 and the content 1600
        // wide. An empty list still gets the width of one page.
        photosScrollView_->setContentOffset(gfx::Point(window.width * static_cast<double>(currentPhotoIndex_), 0));
        photosScrollView_->setContentSize(
            gfx::Size(window.width * static_cast<double>(std::max<size_t>(items_.size(), 1)), window.height));
        // Cleared only after the frame, offset and content size are set. The scroll reports these
        // cause must find it still true, or scrollViewDidScroll would replace currentPhotoIndex_
        // with a halfway value.
        isKeepIndex_ = false;
        updateNavBarTitleLabel();
    }
    if (items_.empty()) {
        return;
    }
    auto page = pageView(currentPhotoIndex_);
    if (!page) {
        page = photoImageViewForIndex(currentPhotoIndex_);
        photosScrollView_->addSubview(page);
    }
    // The page must already be in the scroll view, because displayCurrentLargePhoto looks it up
    // there by index.
    displayCurrentLargePhoto();
    // A page that was already attached may still have the frame of the former width.
    page->setFrame(gfx::Rect(window.width * static_cast<double>(currentPhotoIndex_), 0, window.width, window.height));
    page->adjustViews();
    photosScrollView_->bringSubviewToFront(page);
    // The neighbours come again at their new places with the next scroll report.
    for (const size_t index : {currentPhotoIndex_ - 1, currentPhotoIndex_ + 1}) {
        // At index 0 the left neighbour wraps round to the largest size_t, which is recognised
        // here and not looked up.
        if (const auto neighbour = currentPhotoIndex_ == 0 && index == size_t(-1) ? nullptr : pageView(index)) {
            pages_.enqueue(neighbour);
        }
    }
    // Records that this page's large picture has been dealt with, so
    // juadgeToDisplayCurrentLargePhoto acts only after a move to another page.
    roundPhotoIndex_ = currentPhotoIndex_;
}

void KSChatMucPhotoViewController::updateNavBarTitleLabel() {
    if (navBarTitleLabel_) {
        // Counts from 1, so index 0 of 5 reads "1/5". An empty list reads "1/1".
        navBarTitleLabel_->setText(std::to_string(currentPhotoIndex_ + 1) + "/" +
                                   std::to_string(std::max<size_t>(items_.size(), 1)));
    }
}

// --- Pages

std::shared_ptr<KNScrollImageView> KSChatMucPhotoViewController::pageView(size_t index) const {
    return KNPhotoPageViews::pageAt(photosScrollView_.get(), index);
}

// Takes a page from the recycler, places it for the index and fills it from the cache only, so
// building neighbours while scrolling starts no download. The caller attaches it to the scroll
// view.
std::shared_ptr<KNScrollImageView> KSChatMucPhotoViewController::photoImageViewForIndex(size_t index) {
    const auto page = pages_.dequeue(index, std::weak_ptr<KNScrollImageViewDelegate>(
                                                std::dynamic_pointer_cast<KSChatMucPhotoViewController>(shared_from_this())));
    const gfx::Size window = windowSize();
    page->setFrame(gfx::Rect(window.width * static_cast<double>(index), 0, window.width, window.height));
    const auto cached = index < items_.size() ? KNPhotoPageViews::cachedPictureURL(*items_[index]) : std::nullopt;
    if (const auto bytes = cached ? KSChatMucPhotoBytes(*cached) : std::nullopt) {
        if (auto image = gfx::ImageDecoder::decode(*bytes)) {
            page->setImage(std::move(image));
        }
    }
    return page;
}

void KSChatMucPhotoViewController::preparePreNextPhotoImage() {
    if (!photosScrollView_) {
        return;
    }
    const auto add = [this](size_t index) {
        // scrollViewDidScroll comes here on every report, so a page already attached must not be
        // built again.
        if (!pageView(index)) {
            AudioManager::sharedInstance()->stopPlay();
            photosScrollView_->addSubview(photoImageViewForIndex(index));
        }
    };
    // The index is unsigned, so 0 has to be ruled out before subtracting. The test below adds 1
    // instead of subtracting from size(), which would wrap for an empty list.
    if (currentPhotoIndex_ > 0) {
        add(currentPhotoIndex_ - 1);
    }
    if (currentPhotoIndex_ + 1 < items_.size()) {
        add(currentPhotoIndex_ + 1);
    }
}

void KSChatMucPhotoViewController::removePhotoImageOutofVisibleView() {
    if (!photosScrollView_) {
        return;
    }
    const double width = photosScrollView_->frame().width();
    const double index = static_cast<double>(currentPhotoIndex_);
    // The loop walks its own copy of the list, so handing pages to the recycler cannot disturb it.
    const auto subviews = photosScrollView_->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        const auto page = std::dynamic_pointer_cast<KNScrollImageView>(*it);
        if (!page) {
            continue;
        }
        const double x = page->frame().x();
        // Keeps the current page and one on each side. At index 2 with a width of 320, pages at x
        // from 320 to 960 stay and one at 1280 is recycled.
        if (x < width * (index - 1) || x > width * (index + 1)) {
            pages_.enqueue(page);
        } else if (page->imageView()) {
            // Only the shown page plays its animation.
            if (page->tag() == kPageTagBase + static_cast<int>(currentPhotoIndex_)) {
                page->imageView()->startAnimating();
            } else {
                page->imageView()->stopAnimating();
            }
        }
    }
}

// --- Scrolling

void KSChatMucPhotoViewController::showPhotoAtIndex(size_t index) {
    if (!photosScrollView_ || index >= items_.size()) {
        return;
    }
    scrollViewWillBeginDragging(*photosScrollView_);
    photosScrollView_->setContentOffset(gfx::Point(windowSize().width * static_cast<double>(index), 0));
    scrollViewDidEndDecelerating(*photosScrollView_);
}

void KSChatMucPhotoViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (&scrollView != photosScrollView_.get()) {
        return;
    }
    const double width = windowSize().width;
    if (width <= 0) {
        return;
    }
    const double x = scrollView.bounds().x();
    // While the layout is being rebuilt, only the nearest page is noted and currentPhotoIndex_ is
    // left as it was.
    if (isKeepIndex_) {
        roundPhotoIndex_ = static_cast<size_t>(std::max(0.0, std::floor((x + width / 2) / width)));
        return;
    }
    // This is the page at the left edge, not the nearest: at x = 500 with a width of 320 it gives
    // 1, while rounding would give 2. Pulling left past the first page makes x negative, and the
    // lower limit of 0 keeps that out of the unsigned cast.
    currentPhotoIndex_ = static_cast<size_t>(std::max(0.0, std::floor(x / width)));
    preparePreNextPhotoImage();
}

void KSChatMucPhotoViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    if (&scrollView != photosScrollView_.get()) {
        return;
    }
    // Both neighbours are attached before the finger moves, so neither direction opens on an empty
    // space.
    preparePreNextPhotoImage();
    removePhotoImageOutofVisibleView();
    updateNavBarTitleLabel();
}

// Runs once the scroll has come to rest, when currentPhotoIndex_ is final. Prefetching, recycling
// and the title all follow the new index, and the large picture loads only if the page really
// changed.
void KSChatMucPhotoViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    if (&scrollView != photosScrollView_.get()) {
        return;
    }
    prefetchImages();
    removePhotoImageOutofVisibleView();
    updateNavBarTitleLabel();
    juadgeToDisplayCurrentLargePhoto();
}

// A tap switches the status bar and the navigation bar together, with viewShowStatus_ holding
// which way the next one goes.
void KSChatMucPhotoViewController::touchOneCountBegin(KNScrollImageView&) {
    if (!gestureEnable_ || !navBarView_) {
        return;
    }
    const bool show = !viewShowStatus_;
    ui::Application::sharedInstance().setStatusBarHidden(!show);
    const bool landscape = windowSize().width > windowSize().height;
    ui::View::animate(kBarDuration, [this, show, landscape] {
        navBarView_->setAlpha(show ? 1 : 0);
        if (show) {
            // In landscape a tap brings back only the status bar. The frame is set anew because
            // the room under the status bar may have changed since the bar was last shown.
            navBarView_->setHidden(landscape);
            const gfx::Rect bar = navBarView_->frame();
            navBarView_->setFrame(gfx::Rect(bar.x(), statusBarHeight(), bar.width(), bar.height()));
        }
    });
    viewShowStatus_ = show;
}

// --- Pictures

std::string KSChatMucPhotoViewController::suitableImageURL(const KNPhotoItem& item) {
    if (KSChatMucPhotoReachability() == 2) {
        return item.imgLarge().value_or("");
    }
    const auto cache = TesselURLCache::sharedURLCache();
    if (item.imgMain() && cache && cache->hasCacheForURLString(*item.imgMain())) {
        return *item.imgMain();
    }
    return item.imgHead();
}

void KSChatMucPhotoViewController::prefetchImages() {
    // Only downloads start here, on the main thread: nothing else reads the list meanwhile.
    std::erase_if(prefetching_, [](const std::shared_ptr<KNPagePhoto>& photo) {
        return !photo->isPreviewImageLoading();
    });
    const auto cache = TesselURLCache::sharedURLCache();
    // Covers up to two pages on each side: index 0 of 10 gives 0, 1 and 2. The sum is signed, so 0
    // - 2 is -2 and gets skipped instead of wrapping.
    for (int offset = -2; offset <= 2; ++offset) {
        const auto index = static_cast<int64_t>(currentPhotoIndex_) + offset;
        if (index < 0 || static_cast<size_t>(index) >= items_.size()) {
            continue;
        }
        const std::string url = suitableImageURL(*items_[static_cast<size_t>(index)]);
        // Leaves out whatever needs no download: an empty address, a file on the phone, a cached
        // picture or one already being fetched.
        if (url.empty() || KSChatMucPhotoIsFile(url) || (cache && cache->hasCacheForURLString(url)) ||
            std::any_of(prefetching_.begin(), prefetching_.end(),
                        [&url](const auto& photo) { return photo->photoUrl() == url; })) {
            continue;
        }
        auto photo = KNPagePhoto::photoWithURL(url);
        photo->loadPreviewImageAndNotify(false);
        // The list holds a photo only while it loads, which keeps the object alive until then; the
        // next call drops those that have finished.
        if (photo->isPreviewImageLoading()) {
            prefetching_.push_back(std::move(photo));
        }
    }
}

void KSChatMucPhotoViewController::juadgeToDisplayCurrentLargePhoto() {
    if (!photosScrollView_) {
        return;
    }
    const double width = windowSize().width;
    const auto round =
        static_cast<size_t>(std::max(0.0, std::floor((photosScrollView_->bounds().x() + width / 2) / width)));
    // roundPhotoIndex_ has no value after an unload, which differs from any page number, so the
    // picture is then displayed again.
    if (roundPhotoIndex_ != round) {
        roundPhotoIndex_ = round;
        displayCurrentLargePhoto();
    }
}

void KSChatMucPhotoViewController::displayCurrentLargePhoto() {
    if (isViewLoaded()) {
        for (const auto& hud : ui::HUD::allHUDsForView(*view())) {
            // The indicator of a running save belongs to no page and has to survive a change of
            // page.
            if (hud != saveHUD_) {
                hud->hide(false);
            }
        }
    }
    const auto page = pageView(currentPhotoIndex_);
    const auto item = currentPhotoItem();
    if (!page || !item) {
        return;
    }
    const std::string large = item->imgLarge().value_or("");
    const std::optional<std::string> cached = KNPhotoPageViews::cachedPictureURL(*item);
    if (cached) {
        if (const auto bytes = KSChatMucPhotoBytes(*cached)) {
            // The page already got a still picture when it was built, so only an animated one
            // needs setting from the cached bytes.
            if (const auto gif = KNGifImage::imageWithData(*bytes)) {
                page->setGifImage(gif);
            }
        }
    }
    // Stops when the cached picture is the large one itself. A smaller cached picture stays on
    // show while the large one loads.
    if (cached == std::optional<std::string>(large)) {
        return;
    }
    if (KSChatMucPhotoReachability() != 0) {
        setOverlayStatus(KNOverlayView::kStatusNone);
        loadScrollImageView(*page, large);
    } else {
        showSimpleHUD(KCError::errorWithCode(40001, std::nullopt).titleForError());
    }
}

void KSChatMucPhotoViewController::loadScrollImageView(KNScrollImageView& page, const std::string& url) {
    if (url.empty()) {
        return;
    }
    // A photo already held for this address is set again rather than replaced, so what it has
    // loaded so far is not thrown away.
    if (const auto& photo = page.photo(); photo && photo->photoUrl() == url) {
        page.setPhoto(photo);
        return;
    }
    page.setPhoto(KSChatMucPhotoPagePhoto(url));
}

// --- Actions

void KSChatMucPhotoViewController::downloadPhoto() {
    const auto item = currentPhotoItem();
    if (!item || !isViewLoaded()) {
        return;
    }
    navBarDownBtn_->setEnabled(false);
    const std::string url = item->imgLarge().value_or("");
    // saveHUD_ tracks a single indicator, so an earlier one is hidden before its pointer is
    // overwritten.
    if (saveHUD_) {
        saveHUD_->hide(false);
    }
    saveHUD_ = ui::HUD::showHUDAddedTo(view(), true);
    saveHUD_->setLabelText(std::string(KNPhotoPageViews::kSavingText));
    saveHUD_->setMargin(10);
    saveHUD_->setRemoveFromSuperViewOnHide(true);
    if (const auto bytes = KSChatMucPhotoBytes(url)) {
        saveBytes(*bytes);
        return;
    }
    if (url.empty() || KSChatMucPhotoIsFile(url)) {
        // Nothing to fetch: a missing address or a file that is gone.
        endSaving(KNPhotoPageViews::kSaveFailedText);
        return;
    }
    const std::weak_ptr<KSChatMucPhotoViewController> weak =
        std::dynamic_pointer_cast<KSChatMucPhotoViewController>(shared_from_this());
    // The member keeps the download alive after this method returns. Its block holds the browser
    // weakly, since the browser owns the photo and a strong hold would be a cycle.
    savePhoto_ = KNPagePhoto::photoWithURL(url);
    savePhoto_->setCompletedBlock([weak, url](const gfx::ImagePtr& image, const std::optional<net::Error>&) {
        const auto browser = weak.lock();
        if (!browser) {
            return;
        }
        // The decoded image only tells that the download worked. What gets saved is the cached
        // original data, so an animated picture keeps its frames.
        const auto bytes = image ? KSChatMucPhotoBytes(url) : std::nullopt;
        if (!bytes) {
            browser->endSaving(KNPhotoPageViews::kSaveFailedText);
            return;
        }
        browser->saveBytes(*bytes);
    });
    savePhoto_->loadPreviewImageAndNotify();
}

void KSChatMucPhotoViewController::saveBytes(const base::Bytes& bytes) {
    const auto saved = device::PhotoLibrary::saveImageData(bytes);
    // Success is passed on as 0 and a failure as the library's own code, which
    // imageDidFinishSaving sorts out.
    imageDidFinishSaving(saved ? 0 : static_cast<int>(saved.error().code()));
}

// A download can finish after the views were unloaded, hence the check on the button. An empty
// text ends the save without a message.
void KSChatMucPhotoViewController::endSaving(std::string_view text) {
    if (saveHUD_) {
        saveHUD_->hide(true);
    }
    if (navBarDownBtn_) {
        navBarDownBtn_->setEnabled(true);
    }
    if (!text.empty()) {
        showSimpleHUD(std::string(text));
    }
}

void KSChatMucPhotoViewController::imageDidFinishSaving(int error) {
    // Refused access gets an alert to be acknowledged instead of a brief message, and the save
    // button stays disabled until then.
    if (error == device::PhotoLibrary::kAccessRefusedError) {
        if (saveHUD_) {
            saveHUD_->hide(true);
        }
        const std::weak_ptr<KSChatMucPhotoViewController> weak =
            std::dynamic_pointer_cast<KSChatMucPhotoViewController>(shared_from_this());
        saveAlert_ = KVAlertView::alertViewWith(
            std::string(KNPhotoPageViews::kSaveAccessText), std::nullopt,
            [weak] {
                // By the time the alert is answered the browser may be gone or its views unloaded,
                // so both are checked.
                if (const auto browser = weak.lock(); browser && browser->navBarDownBtn_) {
                    browser->navBarDownBtn_->setEnabled(true);
                }
            },
            nullptr);
        saveAlert_->show();
    } else {
        endSaving(KNPhotoPageViews::savedText(error));
    }
}

void KSChatMucPhotoViewController::forwardPhoto() {
    const auto delegate = delegate_.lock();
    // A browser opened with plain addresses has no chat elements, so there is nothing to hand on
    // even though a picture is showing.
    if (!currentPhotoItem() || currentPhotoIndex_ >= chatPhotoElements_.size() || !delegate) {
        return;
    }
    // The delegate gets the element while the browser is still up. The browser then closes without
    // animation, leaving the screen free for what the delegate does next.
    delegate->photoViewControllerForwardItem(*this, chatPhotoElements_[currentPhotoIndex_]);
    const std::shared_ptr<ui::ViewController> shown = navigationController();
    if (const auto presenter = shown ? shown->presentingViewController() : presentingViewController()) {
        presenter->dismissModalViewControllerAnimated(false);
    }
}

void KSChatMucPhotoViewController::dismissModalViewController() {
    const std::shared_ptr<ui::ViewController> shown = navigationController();
    // Inside a navigation controller, that controller is what was presented, so its presenter has
    // to do the dismissing. A browser shown on its own uses its own presenter.
    if (const auto presenter = shown ? shown->presentingViewController() : presentingViewController()) {
        presenter->dismissModalViewControllerAnimated(true);
    }
}
