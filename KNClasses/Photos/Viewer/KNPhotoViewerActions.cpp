/*
 * Builds the more sheet for the shown photo and carries out what it offers: opening the album,
 * saving, tagging, collecting and deleting, with sharing as a separate entry. Each action asks the
 * host's state again for the current photo when it runs, so it works on the photo shown at that
 * moment and stops quietly when there is none. The list model, the current index and the seen
 * range are shared through that state, and deleting has to keep all three in step. Results come
 * back later through weakly bound blocks, which do nothing once this object is gone. The host
 * closes the viewer, locks turning and lays the overlays out again.
 */
#include "KNClasses/Photos/Viewer/KNPhotoViewerActions.h"

#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/PhotosShared/KNPhotoPageViews.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"
#include "KNClasses/Photos/KNPhotoListFollower.h"
#include "KNClasses/Photos/PhotosRoutes.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewerHost.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewerPages.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPublishPost.h"
#include "KCCommon/KCUser.h"
#include "KCCommon/KCUserInfo.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "platform/base/WeakCallback.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

// Needs a loaded list: plain mode, a missing photo or a load still running shows no sheet at all.
// The buttons then depend on the photo and on how the viewer was opened, so two photos of one
// album can get different sheets. The sheet is kept in a member and its blocks hold this object
// weakly, so the two do not keep each other alive.
void KNPhotoViewerActions::showMoreActionSheet() {
    sequence_.check();
    const KNPhotoViewerState& state = host_.state();
    const auto photo = state.currentPhotoItem();
    if (state.plainMode || !photo || !state.loaded()) {
        return;
    }
    const KNPhotoItem& item = *photo;
    moreSheet_ = KVActionSheet::sheetWithTitle(std::nullopt);
    const std::weak_ptr<KNPhotoViewerActions> weak = weak_from_this();
    // A viewer opened from the album screen already lies over that album, so the way back to it is
    // not offered.
    if (state.startSource != KNPhotoViewerState::kStartFromAlbum) {
        moreSheet_->addButtonWithTitle(
            "查看相册", base::bindWeak(weak, [](KNPhotoViewerActions& actions) { actions.lookupAlbum(); }));
    }
    // downloadPhoto refuses GIFs as well, because it can be called without going through this
    // sheet.
    if (!item.imgGif()) {
        moreSheet_->addButtonWithTitle(
            "保存图片", base::bindWeak(weak, [](KNPhotoViewerActions& actions) { actions.downloadPhoto(); }));
    }
    // These three conditions match the ones in tagCount. Change both together, or the sheet would
    // offer tagging where the tag count is held at zero.
    if (!KCUser::isPageUser(item.userId()) && state.password.value_or("").empty() && state.albumnVisible != -1) {
        moreSheet_->addButtonWithTitle(
            "圈人", base::bindWeak(weak, [](KNPhotoViewerActions& actions) { actions.onClickTagButton(); }));
    }
    moreSheet_->addButtonWithTitle("收藏照片",
                                   base::bindWeak(weak, [](KNPhotoViewerActions& actions) { actions.favPhoto(); }));
    const auto main = KCMainUser::sharedInstance();
    const auto& info = main->userInfo();
    // The current head photo cannot be deleted.
    const std::string head = info ? info->headURL().value_or("") : std::string();
    if (main->isMainUserId(item.userId()) && head != item.imgHead()) {
        // The sheet's button only asks the question; deletePhoto runs from the second block, after
        // the confirmation. The question is kept in deleteAlert_, apart from the sheet that led to
        // it.
        moreSheet_->addButtonWithTitle(
            "删除照片", base::bindWeak(weak, [weak](KNPhotoViewerActions& actions) {
                actions.deleteAlert_ = KVAlertView::alertViewWith(
                    "确认删除？", std::nullopt, "确定",
                    base::bindWeak(weak, [](KNPhotoViewerActions& actions) { actions.deletePhoto(); }), "取消", [] {});
                actions.deleteAlert_->show();
            }));
    }
    moreSheet_->setCancelButtonWithTitle("取消", nullptr);
    moreSheet_->showInView(host_.screen().view());
}

void KNPhotoViewerActions::lookupAlbum() {
    sequence_.check();
    const KNPhotoViewerState& state = host_.state();
    const auto photo = state.currentPhotoItem();
    if (!photo) {
        return;
    }
    const KNPhotoItem& item = *photo;
    // The viewer goes first, since the album is pushed on the main screen's active navigation and
    // not on the viewer's own. The local photo pointer keeps the item alive for the ids needed
    // below.
    host_.dismissModalViewController(false);
    const auto container = KNNavigation::mainViewController();
    const auto navigation = container ? container->activeContentViewController() : nullptr;
    if (!state.model || !state.albumInfo || !navigation) {
        // Without the list around the photo, the album loads by its ids.
        PhotosRoutes::kAlbum.push({item.userId(), item.albumId(), std::nullopt, std::nullopt, base::Value()});
        return;
    }
    // The album over the photos seen here, its grid at the photo shown.
    const KNControllerClass* albumClass = KNControllerFactory::classNamed(KNPhotoListFollower::kAlbumClassName);
    // The album screen is made by its class name and reached through the follower interface, so
    // this code does not depend on the screen's own type. It gets the same model, not a copy,
    // which is why deletePhoto has followers to tell. Nothing is pushed if the name gives no class
    // or the screen is not a follower.
    const auto album = albumClass ? albumClass->make() : nullptr;
    if (const auto follower = std::dynamic_pointer_cast<KNPhotoListFollower>(album)) {
        follower->followPhotoList(state.model, state.albumInfo, state.currentPhotoIndex, state.noWhisper);
        navigation->pushViewController(album, true);
    }
}

void KNPhotoViewerActions::downloadPhoto() {
    sequence_.check();
    const auto photo = host_.state().currentPhotoItem();
    if (!photo) {
        return;
    }
    const KNPhotoItem& item = *photo;
    KNBaseViewController& screen = host_.screen();
    if (item.imgGif()) {
        screen.showSimpleHUD(std::string(kGifSaveText));
        return;
    }
    const std::string url = KNPhotoViewerPages::pictureUrl(item);
    // A second save can start while the first still shows its progress; the old box goes at once,
    // before the member is overwritten.
    if (saveHUD_) {
        saveHUD_->hide(false);
    }
    saveHUD_ = ui::HUD::showHUDAddedTo(screen.view(), true);
    saveHUD_->setLabelText(std::string(KNPhotoPageViews::kSavingText));
    saveHUD_->setMargin(10);
    saveHUD_->setRemoveFromSuperViewOnHide(true);
    const std::weak_ptr<KNPhotoViewerActions> weak = weak_from_this();
    // The page cache first, else a download that lands there.
    savePhoto_ = KNPagePhoto::photoWithURL(url);
    // The block belongs to savePhoto_, which this object owns, so it captures only a weak pointer
    // and the address. A strong one would form a cycle. It is set before the load starts, so that
    // a picture already in the cache cannot finish unheard.
    savePhoto_->setCompletedBlock([weak, url](const gfx::ImagePtr& image, const std::optional<net::Error>&) {
        const auto actions = weak.lock();
        if (!actions) {
            return;
        }
        // The page photo stays until the next save: it is still running this block.
        if (!image) {
            actions->saveHUD_->hide(true);
            actions->host_.screen().showSimpleHUD(std::string(KNPhotoPageViews::kSaveFailedText));
            return;
        }
        // The bytes as the server sent them keep the picture's own format and metadata.
        const auto cache = TesselURLCache::sharedURLCache();
        std::optional<base::Bytes> bytes = cache ? cache->getCachedDataByURLString(url) : std::nullopt;
        // Without stored bytes the decoded picture is encoded as PNG, which saves the image but
        // not the server's original format or metadata.
        if (!bytes || bytes->empty()) {
            bytes = gfx::ImageEncoder::png(*image);
        }
        // Starts out as a failure, so when neither the cache nor the encoder gives bytes, the
        // write is skipped and the member still sees an error instead of a success.
        device::PhotoLibrary::SaveResult saved =
            base::fail(device::PhotoLibrary::kDomain, device::PhotoLibrary::kWriteFailedError, "no picture");
        if (bytes) {
            saved = device::PhotoLibrary::saveImageData(*bytes);
        }
        actions->imageDidFinishSaving(saved ? 0 : static_cast<int>(saved.error().code()));
    });
    savePhoto_->loadPreviewImageAndNotify();
}

void KNPhotoViewerActions::imageDidFinishSaving(int error) {
    sequence_.check();
    if (saveHUD_) {
        saveHUD_->hide(true);
    }
    // Refused access gets an alert, unlike other results: success and the remaining errors share
    // one short message, whose text is chosen from the code.
    if (error == device::PhotoLibrary::kAccessRefusedError) {
        saveAlert_ = KVAlertView::alertViewWith(std::string(KNPhotoPageViews::kSaveAccessText), std::nullopt,
                                                std::weak_ptr<KVAlertViewDelegate>(), false);
        saveAlert_->show();
        return;
    }
    host_.screen().showSimpleHUD(KNPhotoPageViews::savedText(error));
}

void KNPhotoViewerActions::favPhoto() {
    sequence_.check();
    const KNPhotoViewerState& state = host_.state();
    const auto photo = state.currentPhotoItem();
    if (!photo) {
        return;
    }
    const auto [id, uid] = state.sharedIdAndOwner(*photo);
    // Tells the photo the viewer was opened at from one reached by paging. Opened at pid 500,
    // collecting 500 sends source_type 22, while paging on to 501 and collecting that sends 2.
    const bool opened = photo->pid() == state.photoId;
    KNPublisherViewController::publishFavorites(base::Dictionary{{"id", base::Value(id)},
                                                                 {"uid", base::Value(uid)},
                                                                 {"source_type", base::Value(int64_t{opened ? 22 : 2})},
                                                                 {"type", base::Value(int64_t{1})}});
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(
        "store",
        base::Array{base::Value(KNPageIdentity::pageIDWithSource(host_.screen())), base::Value("0"), base::Value("0"),
                    base::Value("0")},
        "0", false);
}

// The request is handed over first and its answer is not awaited. The list, the pager, the
// positions and the followers are then updated in that order, so later steps see the shortened
// list. The loaded check matters because before that the current photo may be the opened one, with
// no row at the index.
void KNPhotoViewerActions::deletePhoto() {
    sequence_.check();
    KNPhotoViewerState& state = host_.state();
    const auto photo = state.currentPhotoItem();
    const auto model = state.model;
    if (!photo || !model || !state.loaded()) {
        return;
    }
    const size_t index = state.currentPhotoIndex;
    auto post = std::make_shared<KCPublishPost>();
    post->postState()->setTitle("删除照片");
    post->publishPostWith(nullptr,
                          base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                           {"pid", base::Value(photo->pid())}},
                          kDeleteMethod);

    // The album page below shares the list: it hears of the removal and drops its own row.
    auto& rows = model->resultAry();
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(index));
    model->setTotal(std::max(model->total() - 1, 0));
    // Takes the index the photo had before removal, so it runs before currentPhotoIndex may
    // change.
    host_.pages().removePage(index);
    // In the middle of the list the index stays and now names the following photo. At the end it
    // wraps: with 10 photos and index 9, the count drops to 9 and the viewer goes to 0.
    if (state.currentPhotoIndex >= model->count()) {
        state.currentPhotoIndex = 0;
    }
    // Positions past the removed photo moved down by one.
    for (std::optional<size_t>* end : {&state.startReadOffPhotoIndex, &state.endReadOffPhotoIndex}) {
        // With a seen range of 3 to 7, deleting 5 gives 3 to 6. Only positions above the index are
        // lowered, so none can pass below zero. A range end at the removed last row is caught
        // next: 9 of 10 becomes 8.
        if (*end && **end > index) {
            --**end;
        }
        if (*end && **end >= model->count()) {
            *end = model->count() == 0 ? std::nullopt : std::optional<size_t>(model->count() - 1);
        }
    }
    state.roundPhotoIndex.reset();
    // The album pages over the same list show it without the photo.
    for (const auto& observer : model->delegates()) {
        // The model's delegates can be of other kinds too; the cast picks out the album screens.
        if (const auto album = std::dynamic_pointer_cast<KNPhotoListFollower>(observer)) {
            album->reloadFlowViewData();
        }
    }
    // With no photo left there is nothing to lay out, so the viewer closes before the layout calls
    // below.
    if (model->count() == 0) {
        host_.dismissModalViewController(false);
        return;
    }
    host_.adjustSubviews();
    host_.updateMiniPublishData();
}

void KNPhotoViewerActions::sharePhoto() {
    sequence_.check();
    const KNPhotoViewerState& state = host_.state();
    const auto photo = state.currentPhotoItem();
    if (!photo) {
        return;
    }
    const auto [id, uid] = state.sharedIdAndOwner(*photo);
    base::Dictionary info{{"publishertype", base::Value(int64_t{5})},
                          {"id", base::Value(id)},
                          {"uid", base::Value(uid)},
                          {"source_type", base::Value(int64_t{2})},
                          {"misc", base::Value(KNActionLogManager::sharedInstance()->getMiscWithHtf(
                                       std::nullopt, photo->voiceItem() != nullptr, 0))},
                          {"identifier", base::Value("share")},
                          {"extra1", base::Value(KNPageIdentity::pageIDWithSource(host_.screen()))},
                          {"extra3", base::Value("0")},
                          {"expand", base::Value("0")},
                          {"type", base::Value(int64_t{0})}};
    if (photo->voiceItem()) {
        AudioManager::sharedInstance()->stopPlay();
    }
    // The publisher is written upright: the viewer and its stack stay so until it goes.
    host_.setRotationAllowed(false);
    ui::Application::sharedInstance().setStatusBarHidden(false);
    // The listener turns rotation back on through a weak binding, so a publisher that outlives the
    // viewer's parts does no harm.
    presentSharePublisher(
        std::move(info), state.shareId,
        std::make_shared<KNPhotoViewerPublisherListener>(base::bindWeak(
            weak_from_this(), [](KNPhotoViewerActions& actions) { actions.host_.setRotationAllowed(true); })));
}

// Static, so screens without a viewer can present it too. Both share keys are set together or not
// at all.
void KNPhotoViewerActions::presentSharePublisher(base::Dictionary info, std::optional<int64_t> shareId,
                                                 const std::shared_ptr<KSModelViewDelegate>& delegate) {
    // Reached through a share, the new share quotes that one.
    if (shareId) {
        info.set("shareId", base::Value(*shareId));
        info.set("feedTypeIsShare", base::Value(int64_t{1}));
    }
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(base::Value(std::move(info)));
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->presentModelViewController(publisher, delegate, KNPublisherViewController::kSlideAnimation);
    }
}

int64_t KNPhotoViewerActions::tagCount() const {
    sequence_.check();
    const KNPhotoViewerState& state = host_.state();
    const auto photo = state.currentPhotoItem();
    // Nobody is tagged on a page's photos or in a protected album.
    if (!photo || KCUser::isPageUser(photo->userId()) || !state.password.value_or("").empty() ||
        state.albumnVisible == -1) {
        return 0;
    }
    // A missing or negative count reads as 0.
    return std::max<int64_t>(photo->tagListCount().value_or(0), 0);
}

void KNPhotoViewerActions::onClickTagButton() {
    sequence_.check();
    const KNPhotoViewerState& state = host_.state();
    const auto page = host_.pages().pageView(state.currentPhotoIndex);
    const auto photo = state.currentPhotoItem();
    const auto navigation = host_.screen().navigationController();
    // The editor works on the page's own picture, so a page still without one opens nothing.
    if (!page || !page->image() || !photo || !navigation) {
        return;
    }
    auto editor = KNBaseViewController::make<KNTagViewController>();
    editor->initWithImage(page->image(), *photo, state.albumnVisible);
    editor->setDelegate(weak_from_this());
    navigation->pushViewController(editor, true);
    KNStatistician::sharedStatistican()->addRecordWithIdentifier("circle", base::Array{base::Value("1")}, std::nullopt,
                                                                 false);
}

// The editor is popped before the tags are looked at, so finishing with none still closes it.
void KNPhotoViewerActions::tagViewControllerDidFinishTagFriend(const base::Array& tags) {
    sequence_.check();
    if (const auto navigation = host_.screen().navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
    const auto photo = host_.state().currentPhotoItem();
    if (tags.empty() || !photo || KCUser::isPageUser(photo->userId())) {
        return;
    }
    base::Array all = photo->tagList().asArray().toArray();
    all.insert(all.end(), tags.begin(), tags.end());
    // The count grows by the new tags and is not taken from the list's length, as the two can
    // differ: a count of 3 with one listed tag and two new ones gives 5 and three entries. Both
    // are set before the caption row is laid out again.
    photo->setTagListCount(photo->tagListCount().value_or(0) + static_cast<int64_t>(tags.size()));
    photo->setTagList(base::Value(std::move(all)));
    host_.adjustBottomView(false);
}
