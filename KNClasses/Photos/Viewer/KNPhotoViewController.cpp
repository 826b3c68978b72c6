/*
 * Runs a full-screen photo viewer that pages sideways through a list, a single photo or plain
 * picture addresses. One of the init methods fills state_ first, then loadView builds the views,
 * and adjustSubviews lays them out from state_ whenever the list, the size or the orientation
 * changes. The pager's scroll callbacks turn its offset back into state_.currentPhotoIndex and
 * pass the new page on to the label, caption, comment bar and picture loading.
 * state_.dataLoadStatus decides how much works: requests start from kNothing, while paging by
 * finger and the long press wait for the loaded list. Pages, loading, caption, comments and
 * actions sit in helper objects that hold on to this controller.
 */
#include "KNClasses/Photos/Viewer/KNPhotoViewController.h"

#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Photos/KNPhotoListFollower.h"

#include "KCCommon/KCAllPhotoVoiceRequest.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCSendQueueNotifyWindow.h"
#include "KCCommon/KCVoiceCommentIncPlayCount.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Tessel/TesselURLAction.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Application.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::string_view kPhotoViewerPopShow = "kKNNotifyMessagePopShow";

// A missing key reads as 0, which the callers take as "no id given".
int64_t photoViewerId(const base::Value& record, std::string_view key) {
    return NSDictionaryKNAdditions::longLongForKey(record, key, 0);
}

// Tells "not given" apart from an id: a missing key, 0 and a negative number all come back empty.
// A shareId of 0 therefore opens the photo as an ordinary one and not as a share.
std::optional<int64_t> photoViewerOptionalId(const base::Value& params, std::string_view key) {
    const base::Value& value = params.find(key);
    if (value.isNull()) {
        return std::nullopt;
    }
    const int64_t id = NSDictionaryKNAdditions::longLongForKey(params, key, 0);
    return id > 0 ? std::optional<int64_t>(id) : std::nullopt;
}

std::string photoViewerText(const base::Value& record, std::string_view key) {
    return std::string(record.find(key).asString().value_or(""));
}

// The one address goes under all three size keys, so whichever size a page asks for, it finds the
// same picture.
std::shared_ptr<KNPhotoItem> photoViewerItem(std::string_view url) {
    const base::Value text{std::string(url)};
    return std::make_shared<KNPhotoItem>(
        base::Value(base::Dictionary{{"img_large", text}, {"img_main", text}, {"img_head", text}}));
}

} // namespace

// Makes the viewer reachable by class name in two ways: through the controller factory with a
// positional argument list, and through a URL action with named values. Both create it first and
// fill it afterwards, because the init methods are ordinary calls on a finished object.
void KNPhotoViewController::registerClass() {
    KNControllerClass screenClass = KNControllerClass::of<KNPhotoViewController>(std::string(kClassName));
    screenClass.initialisers.emplace(
        std::string(kUrlListInitialiser), [](const base::Array& arguments) -> KNControllerClass::ScreenPtr {
            auto viewer = KNBaseViewController::make<KNPhotoViewController>();
            const base::Value urls = arguments.empty() ? base::Value() : arguments[0];
            // The start index is optional: a missing second argument, or one that is not a number,
            // opens the first picture.
            const int64_t index = arguments.size() > 1 ? arguments[1].asInt64().value_or(0) : 0;
            viewer->initWithPhotoUrlStrings(urls.asArray(), index);
            return viewer;
        });
    KNControllerFactory::registerClass(std::move(screenClass));
    TesselURLAction::registerControllerClass(
        std::string(kClassName),
        [](const std::shared_ptr<TesselURLAction>& action) -> std::shared_ptr<ui::ViewController> {
            auto viewer = KNBaseViewController::make<KNPhotoViewController>();
            // A URL without parsed path values passes an empty dictionary; initWithURLAction then
            // finds none of its keys and leaves the state untouched.
            viewer->initWithURLAction(action->pathParseResult().value_or(base::Dictionary()),
                                      action->query().value_or(base::Dictionary()));
            return viewer;
        });
}

// The helpers get a plain reference because weakSelf() cannot work yet: shared_from_this needs an
// owning shared_ptr, and none exists while the constructor runs.
KNPhotoViewController::KNPhotoViewController()
    : pages_(std::make_shared<KNPhotoViewerPages>(*this, [this] { touchOneCountBegin(); })),
      loader_(std::make_shared<KNPhotoViewerLoader>(*this)), caption_(std::make_shared<KNPhotoViewerCaption>(*this)),
      comments_(std::make_shared<KNPhotoViewerComments>(*this)),
      actions_(std::make_shared<KNPhotoViewerActions>(*this)) {}

// Undoes what may outlast the viewer. Message windows still hidden by viewDidAppear are released
// here, and the loader leaves the model's delegates because an album may share that model and keep
// it alive.
KNPhotoViewController::~KNPhotoViewController() {
    if (windowsHidden_) {
        setNotifyWindowsHidden(false);
    }
    if (state_.model) {
        state_.model->removeDelegate(loader_.get());
    }
}

// shared_from_this returns a base type, hence the cast. Callbacks bound to the weak pointer do not
// keep the viewer alive through its own buttons and recognisers.
std::weak_ptr<KNPhotoViewController> KNPhotoViewController::weakSelf() {
    return std::dynamic_pointer_cast<KNPhotoViewController>(shared_from_this());
}

// Records what to open without asking for it: dataLoadStatus is not touched, so viewWillAppear
// sends the request. photoImage, when given, fills the page until the photo's own picture is
// there.
void KNPhotoViewController::initWithUid(int64_t uid, int64_t pid, std::optional<int64_t> shareId,
                                        std::optional<int64_t> shareUid, base::Value shareLikeInfo,
                                        gfx::ImagePtr photoImage) {
    state_.userId = uid;
    state_.photoId = pid;
    state_.shareId = shareId;
    state_.shareUid = shareUid;
    // A share counts as opened from an action; without one the start source keeps the value it
    // had.
    if (state_.shareId) {
        state_.startSource = kStartByAction;
    }
    state_.shareLikeInfo = std::move(shareLikeInfo);
    photoImage_ = std::move(photoImage);
}

// Anything but a dictionary leaves the state as it was. With both uid and pid missing the ids
// become 0, and viewWillAppear then requests nothing.
void KNPhotoViewController::initWithParams(const base::Value& params) {
    if (!params.isDictionary()) {
        return;
    }
    initWithUid(photoViewerId(params, "uid"), photoViewerId(params, "pid"), photoViewerOptionalId(params, "shareId"),
                photoViewerOptionalId(params, "shareUid"), params.find("shareLikeInfo"), nullptr);
    state_.noWhisper = photoViewerText(params, "noWhisper");
}

void KNPhotoViewController::initWithURLAction(const base::Dictionary& pathValues, const base::Dictionary& query) {
    const base::Value values(pathValues);
    size_t given = 0;
    for (std::string_view key : {"ownerId", "photoId", "sourceId", "shareId", "sourceUserId"}) {
        given += values.contains(key) ? 1 : 0;
    }
    // Naming a photo takes an owner and an id, so fewer than two known keys is no usable address.
    // The count goes by presence, not by value.
    if (given < 2) {
        return;
    }
    const auto read = [&values](std::string_view key) { return photoViewerId(values, key); };
    // For a share the path's owner is the sharer, and the photo belongs to the source user. With
    // ownerId 5, shareId 9, sourceUserId 3 and sourceId 7 the viewer opens photo 7 of user 3, with
    // share id 9 and share uid 5.
    if (read("shareId") > 0) {
        initWithUid(read("sourceUserId"), read("sourceId"), read("shareId"), read("ownerId"), base::Value(), nullptr);
    } else {
        initWithUid(read("ownerId"), read("photoId"), std::nullopt, std::nullopt, base::Value(), nullptr);
    }
    // Has to come after initWithUid, which sets the start source itself for a share; the path's
    // first section has the last word.
    state_.startSource =
        photoViewerText(values, "firstSection") == "collection" ? kStartFromCollection : kStartByAction;
    state_.noWhisper = photoViewerText(base::Value(query), "no_whisper");
}

// Plain mode builds its list on the spot from the addresses and marks it loaded, so no photo
// request follows. The other methods leave out the long press, the caption, the play-count
// observer and the view count in this mode.
void KNPhotoViewController::initWithPhotoUrlStrings(base::ArrayView urls, int64_t initialPageIndex) {
    state_.plainMode = true;
    state_.model = KNPhotoListModel::create();
    state_.model->setMethod("");
    for (const base::Value& url : urls) {
        state_.model->resultAry().push_back(photoViewerItem(url.asString().value_or("")));
    }
    state_.model->setTotal(static_cast<int32_t>(urls.size()));
    state_.dataLoadStatus = kLoaded;
    overlaysShown_ = false;
    // An index outside the list falls back to the first picture: with four addresses, 3 stays 3,
    // while 7 and -2 both become 0. Clamping before the cast keeps a negative number from turning
    // into a huge unsigned one.
    const auto index = static_cast<size_t>(std::max<int64_t>(initialPageIndex, 0));
    state_.currentPhotoIndex = index < urls.size() ? index : 0;
}

// Takes over an album's list as it stands, sharing the model with the caller, and so starts out
// loaded. The index counts within the model's loaded items, not within the whole album.
void KNPhotoViewController::initWithPhotoesData(std::shared_ptr<KNPhotoListModel> model,
                                                std::optional<KNAlbumItem> album, size_t index) {
    state_.startSource = kStartFromAlbum;
    state_.model = std::move(model);
    state_.albumInfo = std::move(album);
    state_.currentPhotoIndex = index;
    // The range of photos seen begins and ends at the opened one; increaseViewCount reads both
    // ends when the viewer closes.
    state_.startReadOffPhotoIndex = index;
    state_.endReadOffPhotoIndex = index;
    state_.dataLoadStatus = kLoaded;
    // A password takes precedence over the album's own visibility and is stored as -1.
    if (state_.albumInfo) {
        state_.albumnVisible = state_.albumInfo->hasPassword ? -1 : state_.albumInfo->visible;
    }
    // The ids come from the photo itself; if the model has nothing at this index they keep their
    // earlier values.
    if (const auto photo = state_.model ? state_.model->photoItemForIndex(index) : nullptr) {
        state_.userId = photo->userId();
        state_.photoId = photo->pid();
    }
}

void KNPhotoViewController::setNotifyWindowsHidden(bool hidden) {
    // Remembered so that the destructor knows whether there is anything to show again.
    windowsHidden_ = hidden;
    if (const auto strip = KCSendQueueNotifyWindow::current()) {
        strip->setForceHidden(hidden);
    }
    // 13 keeps the message pop-ups away while the viewer covers the screen, 12 lets them show again.
    base::NotificationCenter::defaultCenter().post(kPhotoViewerPopShow,
                                                   std::make_shared<const base::Value>(int64_t{hidden ? 13 : 12}));
}

// --- Views

void KNPhotoViewController::loadView() {
    KNBaseViewController::loadView();
    view()->setBackgroundColor(gfx::Color::blackColor());
    gestureEnable_ = true;
    const std::weak_ptr<KNPhotoViewController> weak = weakSelf();

    pager_ = ui::ScrollView::create();
    pager_->setPagingEnabled(true);
    pager_->setShowsHorizontalScrollIndicator(false);
    pager_->setShowsVerticalScrollIndicator(false);
    pager_->setBackgroundColor(gfx::Color::blackColor());
    pager_->setDelegate(
        std::weak_ptr<ui::ScrollViewDelegate>(std::static_pointer_cast<ui::ScrollViewDelegate>(weak.lock())));
    view()->addSubview(pager_);
    pages_->setPager(pager_);
    if (!state_.plainMode) {
        longPress_ = ui::LongPressGestureRecognizer::create(
            base::bindWeak(weak, [](KNPhotoViewController& viewer, ui::LongPressGestureRecognizer& gesture) {
                viewer.longPressAction(gesture);
            }));
        // Before the list is loaded the recogniser exists but stays off; viewDidAppear,
        // enableLongPress or setGesturesEnabled can switch it on later.
        longPress_->setEnabled(state_.dataLoadStatus == kLoaded);
        pager_->addGestureRecognizer(longPress_);
    }

    auto skin = KCResManager::sharedInstance();
    const gfx::ImagePtr backGround = skin->imageForKey("photoview_back_button_bg");
    // Without the skin picture a 30 by 30 disc is assumed. The button is then 50 by 62, and the
    // disc at (10, 16) leaves 10 points on each side and 16 above and below.
    const gfx::Size backSize = backGround ? backGround->size() : gfx::Size(30, 30);
    backButton_ = ui::Button::create(gfx::Rect(0, 0, backSize.width + 20, backSize.height + 32));
    // The disc sits centred under the glyph, not stretched over the whole touch area.
    auto disc = ui::ImageView::create(gfx::Rect(10, 16, backSize.width, backSize.height));
    disc->setImage(backGround);
    // Touches on the disc have to fall through to the button beneath it.
    disc->setUserInteractionEnabled(false);
    backButton_->insertSubview(disc, 0);
    backButton_->setImage(skin->imageForKey("photoview_back_button"), ui::ControlStateNormal);
    backButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(weak, [](KNPhotoViewController& viewer, ui::Control&) { viewer.backAction(); }));
    view()->addSubview(backButton_);

    pageLabel_ = ui::Label::create(gfx::Rect(0, 16, 90, 30));
    pageLabel_->setFont(gfx::Font::boldSystemFont(17));
    pageLabel_->setTextColor(gfx::Color::whiteColor());
    pageLabel_->setTextAlignment(gfx::TextAlignment::Center);
    pageLabel_->setShadowColor(gfx::Color::blackColor());
    pageLabel_->setShadowOffset(gfx::Size(1, 1));
    pageLabel_->setBackgroundColor(gfx::Color::clearColor());
    view()->addSubview(pageLabel_);

    if (!state_.plainMode) {
        caption_->build(view());
    }
    pages_->setViewWidth(view()->bounds().width());
    adjustSubviews();
}

void KNPhotoViewController::kelvorViewDidUnload() {
    // The photos, the list and the share stay; the views are built again when the viewer shows.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{pager_, backButton_, pageLabel_}) {
        if (view) {
            view->removeFromSuperview();
        }
    }
    pager_.reset();
    longPress_.reset();
    backButton_.reset();
    pageLabel_.reset();
    caption_->unload();
    comments_->unload();
    pages_->clear();
    // Forgetting the last settled page makes the next adjustSubviews load the large picture again
    // for the rebuilt page.
    state_.roundPhotoIndex.reset();
    KNBaseViewController::kelvorViewDidUnload();
}

void KNPhotoViewController::viewWillAppear(bool animated) {
    KNBaseViewController::viewWillAppear(animated);
    ui::Application::sharedInstance().setStatusBarHidden(true);
    // viewWillDisappear empties the handle, so each showing registers once; the check keeps a
    // repeated call from counting a play twice.
    if (!state_.plainMode && !playObserver_) {
        playObserver_ = base::NotificationCenter::defaultCenter().addObserver(
            "ugcAudioFileBeginDownLoadingNotification",
            base::bindWeak(weakSelf(), [](KNPhotoViewController& viewer, const base::Notification& notice) {
                const auto info = std::static_pointer_cast<const base::Value>(notice.object());
                viewer.increasePlayCount(info ? *info : base::Value());
            }));
    }
    // Coming back from another screen finds a later status and does not request the photo again.
    if (!state_.plainMode && state_.dataLoadStatus == kNothing && (state_.userId != 0 || state_.photoId != 0)) {
        loader_->requestPhotoInfo();
    }
    // The phone may have turned while another screen showed.
    const ui::InterfaceOrientation orientation = ui::Application::sharedInstance().statusBarOrientation();
    landscape_ = orientation == ui::InterfaceOrientation::LandscapeLeft ||
                 orientation == ui::InterfaceOrientation::LandscapeRight;
    adjustSubviews();
}

void KNPhotoViewController::viewDidAppear(bool animated) {
    KNBaseViewController::viewDidAppear(animated);
    ui::Application::sharedInstance().setStatusBarHidden(true);
    setNotifyWindowsHidden(true);
    if (state_.dataLoadStatus == kLoaded) {
        checkHeadAlbum();
        if (longPress_) {
            longPress_->setEnabled(true);
        }
    }
    // Outside plain mode the overlays come back with each appearance, even if a tap had hidden
    // them; plain mode keeps its current setting.
    overlaysShown_ = !state_.plainMode || overlaysShown_;
    adjustSubviews();
}

void KNPhotoViewController::viewWillDisappear(bool animated) {
    KNBaseViewController::viewWillDisappear(animated);
    playObserver_ = {};
    AudioManager::sharedInstance()->stopPlay();
    ui::Application::sharedInstance().setStatusBarHidden(false);
    if (isViewLoaded()) {
        ui::HUD::hideAllHUDsForView(*view(), false);
    }
    // The comment bar's keyboard goes with the viewer.
    if (const auto& bar = miniPublisherView(); bar && bar->growingTextView()) {
        bar->growingTextView()->resignFirstResponder();
    }
}

void KNPhotoViewController::checkHeadAlbum() {
    // A head album of the member's own: the member's record is read again, its head may have changed.
    const auto main = KCMainUser::sharedInstance();
    const auto& album = state_.albumInfo;
    // An album record without an owner falls back to the owner of the opened photo.
    if (album && album->albumType == 3 && main->isMainUserId(album->uid != 0 ? album->uid : state_.userId)) {
        main->loadInfo();
    }
}

// Brings all geometry in line with state_ and can be called repeatedly: it does nothing before the
// views exist, and it loads a large picture just when the current page differs from the last
// settled one.
void KNPhotoViewController::adjustSubviews() {
    if (!isViewLoaded() || !pager_) {
        return;
    }
    const gfx::Rect bounds = view()->bounds();
    pages_->setViewWidth(bounds.width());
    if (const auto& bar = miniPublisherView(); landscape_ && bar && bar->isMiniPublishShow()) {
        bar->pullViewDown();
    }
    const double w = pages_->pageWidth();
    // While opening, the single photo is known but its list is not, so the pager gets one page and
    // the index goes to 0.
    const bool opening = state_.dataLoadStatus >= kPhotoDone && state_.dataLoadStatus <= kFirstPageSent;
    if (opening || state_.loaded() || photoImage_) {
        const size_t count = opening ? 1 : state_.photoCount();
        size_t& current = state_.currentPhotoIndex;
        // Also catches an index left beyond the end of a list that became shorter.
        if (opening || current >= std::max<size_t>(count, 1)) {
            current = 0;
        }
        // Changing the pager's frame, size and offset can call scrollViewDidScroll, which would
        // work out a page from half-changed geometry. The flag makes it ignore these steps.
        isKeepIndex_ = true;
        pager_->setFrame(gfx::Rect(-kPageGap / 2, 0, w, bounds.height()));
        pager_->setContentSize(gfx::Size(w * static_cast<double>(std::max<size_t>(count, 1)), bounds.height()));
        pager_->setContentOffset(gfx::Point(w * static_cast<double>(current), 0));
        isKeepIndex_ = false;
        auto page = pages_->photoImageViewForIndex(current);
        // The picture handed in belongs to the photo the viewer was opened with. It must not fill
        // another photo's empty page, hence the comparison of ids; before any photo record exists
        // it is used as it is.
        if (page && !page->image() && photoImage_) {
            const auto photo = currentPhotoItem();
            if (!photo || photo->pid() == state_.photoId) {
                page->setImage(photoImage_);
            }
        }
        if (page) {
            page->setFrame(pages_->pageFrame(current));
            page->adjustViews();
            pager_->bringSubviewToFront(page);
        }
        tilePreNextVisiblePageView();
        // roundPhotoIndex holds the page whose large picture was last asked for, so a rotation or
        // repeated layout does not ask again.
        if (state_.roundPhotoIndex != current) {
            state_.roundPhotoIndex = current;
            pages_->loadLargePhotoAtIndex(current);
        }
        if (state_.loaded() && current < state_.photoCount()) {
            state_.noteRead(current);
        }
    } else {
        pager_->setFrame(gfx::Rect(-kPageGap / 2, 0, w, bounds.height()));
    }
    updatePageLabelText();
    adjustNavElement();
    comments_->buildIfNeeded();
    adjustBottomView(false);
}

void KNPhotoViewController::tilePreNextVisiblePageView() {
    if (const auto& voice = caption_->audioStateView()) {
        voice->setResponseTimeChangeNotification(false);
    }
    pages_->tilePreNextVisiblePageView();
}

// The picture handed in counts as well, even before the current page shows an image of its own.
bool KNPhotoViewController::showsPicture() const {
    const auto page = pageView(state_.currentPhotoIndex);
    return (page && page->image()) || photoImage_;
}

void KNPhotoViewController::layoutChangedList() {
    // While a finger or a swing moves the pager, the layout waits for its end.
    if (pager_ && (pager_->isDragging() || pager_->isDecelerating())) {
        // scrollViewDidEndDecelerating picks this up, clears it and runs adjustSubviews; setting
        // the offset now would break into the movement.
        needAdjustSubviewsEndDecelerate_ = true;
    } else {
        adjustSubviews();
        updateMiniPublishData();
    }
}

void KNPhotoViewController::enableLongPress(bool enabled) {
    if (longPress_) {
        longPress_->setEnabled(enabled);
    }
}

void KNPhotoViewController::updatePageLabelText() {
    if (!pageLabel_) {
        return;
    }
    const int64_t total = std::max<int64_t>(state_.model ? state_.model->total() : 1, 1);
    const auto& model = state_.model;
    // The list may begin in the middle of the album, so photos on the pages before it are added.
    // With 20 a page, first loaded page 3 and index 4, that is 40 before and the label reads 45.
    // Without a model it reads "1/1".
    const int64_t before =
        model && state_.loaded() ? int64_t{model->pageSize()} * (int64_t{model->minPageIndex()} - 1) : 0;
    const int64_t shown = std::min<int64_t>(static_cast<int64_t>(state_.currentPhotoIndex) + before + 1, total);
    pageLabel_->setText(std::to_string(shown) + "/" + std::to_string(total));
}

void KNPhotoViewController::adjustNavElement() {
    if (!backButton_ || !pageLabel_) {
        return;
    }
    // Hiding moves both views above the top edge instead of removing them. Plain mode keeps them
    // in place, since they are its way out.
    const bool shown = overlaysShown_ || state_.plainMode;
    const gfx::Rect back = backButton_->frame();
    backButton_->setFrame(gfx::Rect(0, shown ? 0 : -back.height(), back.width(), back.height()));
    pageLabel_->setFrame(gfx::Rect(pages_->viewWidth() / 2 - 45, shown ? 16 : -30, 90, 30));
}

void KNPhotoViewController::willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation orientation,
                                                                      double duration) {
    // Set from the coming orientation before adjustSubviews, which reads it to put the comment bar
    // away in landscape.
    landscape_ = orientation == ui::InterfaceOrientation::LandscapeLeft ||
                 orientation == ui::InterfaceOrientation::LandscapeRight;
    if (const auto& bar = miniPublisherView(); landscape_ && bar && bar->isMiniPublishShow()) {
        bar->pullViewDown();
    }
    adjustSubviews();
    pages_->asycLoadPreNextCachedImage();
    (void)duration;
}

// --- Paging and taps

size_t KNPhotoViewController::computeCurrentPageIndex() const {
    const double w = pages_->pageWidth();
    // Rounds to the nearest page, so the index changes at the halfway point. With a page width of
    // 340, an offset of 500 gives page 1 and 520 gives page 2.
    double page = std::floor((pager_->contentOffset().x - w / 2) / w) + 1;
    const size_t count = state_.photoCount();
    // A page put in front while the pager moved is not laid out yet: the offset still counts without it.
    const double laidOut = std::round(pager_->contentSize().width / w);
    const auto& model = state_.model;
    // With 40 photos in the list but 20 pages laid out, 20 new ones went in front, so page 2 by
    // offset is photo 22.
    if (model && model->loadDir() == KNPhotoListModel::kPrevious && laidOut < static_cast<double>(count)) {
        page += static_cast<double>(count) - laidOut;
    }
    // Pulling past either end stays on the first or last photo, and an empty list gives 0.
    return page <= 0 ? 0 : std::min(static_cast<size_t>(page), count == 0 ? 0 : count - 1);
}

// Runs through the same two callbacks as a finger's swipe, so preloading, label, caption and
// comment bar follow in the usual order. An index beyond the list is ignored.
void KNPhotoViewController::showPhotoAtIndex(size_t index) {
    if (index >= state_.photoCount() || !pager_) {
        return;
    }
    scrollViewWillBeginDragging(*pager_);
    pager_->setContentOffset(gfx::Point(pages_->pageWidth() * static_cast<double>(index), 0));
    scrollViewDidEndDecelerating(*pager_);
}

// Runs during the movement, as soon as another page is nearest, so it keeps to the label, the
// bottom view and cached pictures. The full load and the comment bar's new target wait for
// scrollViewDidEndDecelerating.
void KNPhotoViewController::currentPageChanged() {
    caption_->setExpanded(false);
    updatePageLabelText();
    adjustBottomView(false);
    pages_->tilePhotoViewAtIndex(state_.currentPhotoIndex);
    pages_->asycLoadLargeCachedImageAtIndex(state_.currentPhotoIndex, false);
    pages_->removePhotoImageOutofVisibleView();
}

void KNPhotoViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // Skips offsets that adjustSubviews sets itself and movement before the list is loaded, when
    // an offset says nothing about a photo's index.
    if (&scrollView != pager_.get() || isKeepIndex_ || state_.dataLoadStatus != kLoaded) {
        return;
    }
    const size_t page = computeCurrentPageIndex();
    if (page != state_.currentPhotoIndex) {
        state_.currentPhotoIndex = page;
        currentPageChanged();
    }
    state_.noteRead(state_.currentPhotoIndex);
    pages_->removePhotoImageOutofVisibleView();
}

void KNPhotoViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    if (&scrollView != pager_.get()) {
        return;
    }
    if (const auto& bar = miniPublisherView(); bar && bar->isMiniPublishShow()) {
        bar->pullViewDown();
    }
    tilePreNextVisiblePageView();
    pages_->asycLoadPreNextCachedImage();
    // The album behind follows at the start of each drag and once more on closing, so it is near
    // the right photo when it shows again.
    scrollAlbumPagesToCurrentPhoto();
    if (state_.loaded()) {
        loader_->juadgeToPreloadingModel();
    }
}

void KNPhotoViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    if (&scrollView != pager_.get()) {
        return;
    }
    // The index must match the resting offset before the prefetching and tiling below use it.
    scrollViewDidScroll(scrollView);
    pages_->prefetchImages();
    pages_->removePhotoImageOutofVisibleView();
    tilePreNextVisiblePageView();
    pages_->asycLoadPreNextCachedImage();
    if (needAdjustSubviewsEndDecelerate_) {
        needAdjustSubviewsEndDecelerate_ = false;
        adjustSubviews();
    }
    // An empty roundPhotoIndex differs from any page, so the first settling counts as a new photo.
    // Swinging back to the same photo takes the other branch and loads nothing again.
    if (state_.dataLoadStatus == kLoaded && state_.roundPhotoIndex != computeCurrentPageIndex()) {
        state_.roundPhotoIndex = computeCurrentPageIndex();
        // Another photo came up: the bar comments on it now, and its large picture loads.
        updateMiniPublishData();
        pages_->loadLargePhotoAtIndex(*state_.roundPhotoIndex);
    } else {
        adjustBottomView(false);
    }
}

void KNPhotoViewController::toggleCaption() {
    caption_->setExpanded(!caption_->expanded());
    adjustBottomView(true);
}

void KNPhotoViewController::touchOneCountBegin() {
    if (!gestureEnable_ || state_.dataLoadStatus < kAlbumDone) {
        return;
    }
    // With the comment bar open, a tap just closes it and leaves the overlays on; the next tap can
    // hide them.
    if (const auto& bar = miniPublisherView(); bar && bar->isMiniPublishShow()) {
        bar->pullViewDown();
        overlaysShown_ = true;
        return;
    }
    overlaysShown_ = !overlaysShown_;
    adjustBottomView(true);
    if (!overlaysShown_ && caption_->expanded()) {
        // Hidden, the caption closes again for the next showing.
        caption_->setExpanded(false);
        adjustBottomView(false);
    }
}

void KNPhotoViewController::backAction() {
    dismissModalViewController();
}

void KNPhotoViewController::dismissModalViewController(bool animated) {
    AudioManager::sharedInstance()->stopPlay();
    const auto navigation = navigationController();
    const auto delegate = KSAppDelegate::sharedInstance();
    // Inside a navigation controller it is that controller, not the viewer, that was put on
    // screen, so the comparison uses it.
    const auto shown = navigation ? std::static_pointer_cast<ui::ViewController>(navigation) : sharedFromThis();
    // Tries the ways the viewer may have been shown, from the app delegate's modal stack through
    // the presenting controllers to a pushed screen. Closing by another way would leave the
    // delegate's record of its modal screen behind.
    if (delegate && delegate->currentModelViewContrller() == shown) {
        delegate->dismissModelViewController(animated ? KSModalViewStack::kSlideUp : KSModalViewStack::kNone);
    } else if (navigation && navigation->presentingViewController()) {
        navigation->presentingViewController()->dismissModalViewControllerAnimated(animated);
    } else if (const auto presenting = presentingViewController()) {
        presenting->dismissModalViewControllerAnimated(animated);
    } else if (navigation) {
        navigation->popViewControllerAnimated(true);
    }
    scrollAlbumPagesToCurrentPhoto();
    increaseViewCount();
}

void KNPhotoViewController::longPressAction(ui::GestureRecognizer& gesture) {
    // A recogniser reports several states during one press; acting on Began opens the sheet once.
    if (gesture.state() == ui::GestureRecognizerState::Began && gestureEnable_) {
        showMoreActionSheet();
    }
}

void KNPhotoViewController::scrollAlbumPagesToCurrentPhoto() {
    if (!state_.model) {
        return;
    }
    for (const auto& observer : state_.model->delegates()) {
        // The model's delegates also include observers that are not albums, so those failing the
        // cast are passed over.
        if (const auto album = std::dynamic_pointer_cast<KNPhotoListFollower>(observer)) {
            album->scrollToFlowViewAtIndex(state_.currentPhotoIndex);
        }
    }
}

// Switches taps, long press and rotation together. Turning them on again brings the long press
// back just for a loaded list, while taps keep their own status check.
void KNPhotoViewController::setGesturesEnabled(bool enabled) {
    gestureEnable_ = enabled;
    if (longPress_) {
        longPress_->setEnabled(enabled && state_.loaded());
    }
    setRotationAllowed(enabled);
}

void KNPhotoViewController::setRotationAllowed(bool allowed) {
    isRotation_ = allowed;
    if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(navigationController())) {
        navigation->setIsRotate(allowed);
    }
}

// Reports the photos seen as a range within one album, from the first seen to the last. If the
// owner, the album or either end is unknown, nothing is sent.
void KNPhotoViewController::increaseViewCount() {
    if (state_.plainMode) {
        return;
    }
    int64_t uid = 0;
    int64_t aid = 0;
    int64_t startPid = 0;
    int64_t endPid = 0;
    const auto& model = state_.model;
    const auto first =
        state_.startReadOffPhotoIndex && model ? model->photoItemForIndex(*state_.startReadOffPhotoIndex) : nullptr;
    const auto last =
        state_.endReadOffPhotoIndex && model ? model->photoItemForIndex(*state_.endReadOffPhotoIndex) : nullptr;
    // The stored ends are positions in the list, so they can be turned into photo ids just when
    // the list is loaded and both lookups succeed.
    if (first && last && state_.loaded()) {
        uid = first->userId();
        aid = first->albumId();
        startPid = first->pid();
        endPid = last->pid();
    } else if (state_.albumInfo) {
        // Closed before the first page of its album: the opened photo alone.
        uid = state_.albumInfo->uid != 0 ? state_.albumInfo->uid : state_.userId;
        aid = state_.albumInfo->aid;
        startPid = state_.photoId;
        endPid = state_.photoId;
    }
    if (uid == 0 || aid == 0 || startPid == 0 || endPid == 0) {
        return;
    }
    auto request = KCBaseRequest::create();
    // The member is leaving the viewer, so a failed count should not put an error on the screen.
    request->setAutoShowError(false);
    request->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                        {"uid", base::Value(uid)},
                                        {"aid", base::Value(aid)},
                                        {"start_pid", base::Value(startPid)},
                                        {"end_pid", base::Value(endPid)}},
                       kViewCountMethod);
}

// Counts a started voice on the current photo right away and shows the new number without waiting
// for the server. Notices without positive owner and audio ids, or arriving when the photo has no
// voice, change nothing.
void KNPhotoViewController::increasePlayCount(const base::Value& info) {
    const auto photo = currentPhotoItem();
    if (!info.isDictionary() || !photo || !photo->voiceItem()) {
        return;
    }
    const int64_t ownerId = photoViewerId(info, "ownerId");
    const int64_t audioId = photoViewerId(info, "audioId");
    if (ownerId <= 0 || audioId <= 0) {
        return;
    }
    const auto& voice = photo->voiceItem();
    voice->setVoicePlayCnt(voice->voicePlayCnt() + 1);
    caption_->showPlayCount(voice->voicePlayCnt());
    const int64_t userId = photoViewerId(info, "userId");
    const int64_t kind = photoViewerId(info, "sourcetype");
    // The source type picks the request: 2 is sent as 3 and 3 as 4 to the photo voice call, while
    // 5 to 8 go to the comment voice call as 1 to 4. Other values send nothing.
    if (kind == 2 || kind == 3) {
        KCAllPhotoVoiceRequest::create()->incVoicePhotoPlayCntWithID(audioId, userId, 1, kind == 2 ? 3 : 4);
    } else if (kind >= 5 && kind <= 8) {
        // The owner's whole id: its low half alone names somebody else.
        KCVoiceCommentIncPlayCount::create()->incVoiceCommentPlayCount(userId, 0, audioId, 1,
                                                                       static_cast<int32_t>(kind - 4));
    }
}
