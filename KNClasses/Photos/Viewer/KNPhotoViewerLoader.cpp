/*
 * Turns one photo id into a list that can be paged, as a chain in which a usable reply starts the
 * next step: requestPhotoInfo leads to handlePhotoReply, requestAlbumInfo and handleAlbumReply,
 * which builds the model and starts its first load. From there the model's delegate calls take
 * over, and mergeListReply fits the arriving pages into the state shared through the host.
 * dataLoadStatus in that state records the step reached, and the later steps rely on it being set
 * in order. Photo and model errors meet in showAlertForError, which may ask for a password and run
 * the chain again.
 */
#include "KNClasses/Photos/Viewer/KNPhotoViewerLoader.h"

#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Photos/KNTempPhotoDataCahce.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewerHost.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewerPages.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"

#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/HUD.h"

KNPhotoViewerLoader::~KNPhotoViewerLoader() {
    cancelRequest();
}

// The callbacks go before the cancel, so neither the cancel itself nor a late reply can reach
// them, even if something else still holds the request.
void KNPhotoViewerLoader::cancelRequest() {
    if (infoRequest_) {
        infoRequest_->setOnCompletion(nullptr);
        infoRequest_->setOnError(nullptr);
        infoRequest_->cancelRequest();
    }
}

// Starts the chain from the beginning and drops a request still under way, so it can be called
// again once a password is known.
void KNPhotoViewerLoader::requestPhotoInfo() {
    sequence_.check();
    cancelRequest();
    KNPhotoViewerState& state = host_.state();
    base::Dictionary params{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                            {"pid", base::Value(state.photoId)},
                            {"uid", base::Value(state.userId)},
                            {"with_lbs", base::Value(int64_t{1})}};
    if (state.password) {
        params.set("password", base::Value(*state.password));
    }
    state.dataLoadStatus = KNPhotoViewerState::kPhotoSent;
    // A stored reply is handled inside this call, so offline the whole chain may have advanced
    // before it returns. Without a stored reply the request is sent all the same.
    if (KNPhotoViewerPages::offline() &&
        KNTempPhotoDataCahce::hasCacheDataWithQuery(params, KNTempPhotoDataCahce::kPhoto)) {
        handlePhotoReply(KNTempPhotoDataCahce::getCacheDataWithQuery(params, KNTempPhotoDataCahce::kPhoto));
        return;
    }
    infoRequest_ = KCBaseRequest::create();
    infoRequest_->setAutoShowError(false);
    const std::weak_ptr<KNPhotoViewerLoader> weak = weak_from_this();
    // The reply is stored under the very params it was asked with, password included, because the
    // offline lookup above builds the same query to find it.
    infoRequest_->setOnCompletion([weak, params](const base::Value& reply) {
        KNTempPhotoDataCahce::saveCacheDataWithQuery(params, KNTempPhotoDataCahce::kPhoto, reply);
        if (const auto loader = weak.lock()) {
            loader->handlePhotoReply(reply);
        }
    });
    infoRequest_->setOnError(base::bindWeak(
        weak, [](KNPhotoViewerLoader& loader, const KCError& error) { loader.showAlertForError(error); }));
    infoRequest_->sendQuery(params, kPhotoMethod);
}

void KNPhotoViewerLoader::handlePhotoReply(const base::Value& reply) {
    KNPhotoViewerState& state = host_.state();
    state.dataLoadStatus = KNPhotoViewerState::kPhotoDone;
    // A null reply ends the chain quietly at kPhotoDone: no photo item is made and the album is
    // not asked for.
    if (reply.isNull()) {
        return;
    }
    if (!reply.isDictionary() || NSDictionaryKNAdditions::longLongForKey(reply, "id", 0) == 0) {
        // A reply that names no photo is a broken one, not an empty one: say so.
        showAlertForError(KCError::brokenReplyError());
        return;
    }
    state.firstPhotoItem = std::make_shared<KNPhotoItem>(reply);
    host_.adjustSubviews();
    requestAlbumInfo();
}

// Needs the photo item from handlePhotoReply, since the album id comes from it; without one
// nothing is sent and the status stays as it was.
void KNPhotoViewerLoader::requestAlbumInfo() {
    KNPhotoViewerState& state = host_.state();
    if (!state.firstPhotoItem) {
        return;
    }
    base::Dictionary params{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                            {"aid", base::Value(state.firstPhotoItem->albumId())},
                            {"uid", base::Value(state.userId)}};
    if (state.password) {
        params.set("password", base::Value(*state.password));
    }
    state.dataLoadStatus = KNPhotoViewerState::kAlbumSent;
    if (KNPhotoViewerPages::offline() &&
        KNTempPhotoDataCahce::hasCacheDataWithQuery(params, KNTempPhotoDataCahce::kAlbum)) {
        handleAlbumReply(KNTempPhotoDataCahce::getCacheDataWithQuery(params, KNTempPhotoDataCahce::kAlbum));
        return;
    }
    infoRequest_ = KCBaseRequest::create();
    infoRequest_->setAutoShowError(false);
    const std::weak_ptr<KNPhotoViewerLoader> weak = weak_from_this();
    const auto hideHUDs = [](KNPhotoViewerLoader& loader) {
        KNBaseViewController& screen = loader.host_.screen();
        // The view is asked for only once it is loaded, as a reply may come before the screen has
        // one.
        if (screen.isViewLoaded()) {
            ui::HUD::hideAllHUDsForView(*screen.view(), false);
        }
    };
    infoRequest_->setOnCompletion([weak, params, hideHUDs](const base::Value& reply) {
        if (const auto loader = weak.lock()) {
            hideHUDs(*loader);
            loader->handleAlbumReply(reply);
        }
        KNTempPhotoDataCahce::saveCacheDataWithQuery(params, KNTempPhotoDataCahce::kAlbum, reply);
    });
    // The opened photo stays on its own.
    infoRequest_->setOnError(
        base::bindWeak(weak, [hideHUDs](KNPhotoViewerLoader& loader, const KCError&) { hideHUDs(loader); }));
    infoRequest_->sendQuery(params, kAlbumMethod);
}

// Builds a fresh list model seeded with the opened photo alone. Until the status reaches kLoaded,
// photoAt still answers with firstPhotoItem, so the layout done here keeps showing that photo.
void KNPhotoViewerLoader::handleAlbumReply(const base::Value& reply) {
    KNPhotoViewerState& state = host_.state();
    state.dataLoadStatus = KNPhotoViewerState::kAlbumDone;
    if (!reply.isDictionary() || !state.firstPhotoItem) {
        return;
    }
    state.albumInfo = KNAlbumItem::initWithDictionary(reply);
    // On a second run with a password there may be a model from the first; it must stop reporting
    // here, or its late pages would be merged as if they were the new list's.
    if (state.model) {
        state.model->removeDelegate(this);
    }
    state.model = KNPhotoListModel::createWithUid(state.userId);
    const auto& model = state.model;
    if (state.password) {
        model->query().set("password", *state.password);
    }
    state.albumnVisible = NSDictionaryKNAdditions::intForKey(reply, "visible", 0);
    // The delegate has to be in place before the load below: modelDidStartLoad moves kAlbumDone on
    // to kFirstPageSent, and without that step mergeListReply would not recognise the first page.
    model->addDelegate(shared_from_this());
    model->resultAry().push_back(state.firstPhotoItem);
    model->setTotal(1);
    host_.pages().forgetPagePhotos();
    host_.adjustSubviews();
    // The page around the opened photo first; later pages go by the album.
    model->setMethod(std::string(kAroundMethod));
    model->query().set("pid", state.photoId);
    model->loadMoreAndForceCleanWithDir(KNPhotoListModel::kNext);
    model->setMethod(std::string(kPhotoMethod));
    model->setAlbumId(state.firstPhotoItem->albumId());
    host_.checkHeadAlbum();
}

void KNPhotoViewerLoader::modelDidStartLoad(KNModel&) {
    sequence_.check();
    KNPhotoViewerState& state = host_.state();
    // Only the first load after the album reply moves the status; loads of later pages find
    // kLoaded and leave it alone.
    if (state.dataLoadStatus == KNPhotoViewerState::kAlbumDone) {
        state.dataLoadStatus = KNPhotoViewerState::kFirstPageSent;
    }
}

void KNPhotoViewerLoader::modelDidFinishLoad(KNModel&) {
    sequence_.check();
    mergeListReply(true);
}

void KNPhotoViewerLoader::modelDidHitCache(KNModel&) {
    sequence_.check();
    mergeListReply(false);
}

// Fits a page that the model has already taken in to the viewer's positions. The first page
// locates the opened photo, a page in front shifts the positions, and a page behind needs only the
// new layout.
void KNPhotoViewerLoader::mergeListReply(bool fromNetwork) {
    KNPhotoViewerState& state = host_.state();
    const auto& model = state.model;
    if (!model || model->currentLoadPhotoItems().empty()) {
        if (model && model->count() == 0) {
            emptyAlert_ = KVAlertView::alertViewWith(std::string(kEmptyAlbumText), std::nullopt,
                                                     std::weak_ptr<KVAlertViewDelegate>(), false);
            emptyAlert_->show();
        }
        return;
    }
    KNPhotoViewerPages& pages = host_.pages();
    // Whichever comes first, cached or fetched, takes this branch, as it sets kLoaded at once; a
    // later reply for the same page then leaves the position alone.
    if (state.dataLoadStatus == KNPhotoViewerState::kFirstPageSent) {
        state.dataLoadStatus = KNPhotoViewerState::kLoaded;
        pages.forgetPagePhotos();
        for (size_t i = 0; i < model->count(); ++i) {
            // The opened photo was page 0 while it stood alone. Found at index 7, say, its view is
            // moved to page 7 and the read range starts as 7 to 7. If the id is not in the list,
            // the position stays unchanged.
            if (model->photoItemForIndex(i)->pid() == state.photoId) {
                state.currentPhotoIndex = i;
                state.startReadOffPhotoIndex = i;
                state.endReadOffPhotoIndex = i;
                pages.moveOpenedPage(i);
                state.roundPhotoIndex = i;
                break;
            }
        }
        host_.enableLongPress(true);
    } else if (state.loaded() && model->loadDir() == KNPhotoListModel::kPrevious) {
        // A page went in front: every position moved by its size.
        const size_t added = model->currentLoadPhotoItems().size();
        // With 20 photos put in front, a member at index 3 is now at 23, and a read range of 2 to
        // 5 becomes 22 to 25. The same photo stays current.
        state.currentPhotoIndex += added;
        state.roundPhotoIndex = state.currentPhotoIndex;
        for (std::optional<size_t>* end : {&state.startReadOffPhotoIndex, &state.endReadOffPhotoIndex}) {
            if (*end) {
                **end += added;
            }
        }
        if (const auto& pager = host_.pager()) {
            // While the pager is dragged or slowing down, the pages get only their new tags;
            // moving their frames is left for when it stands still.
            pages.shiftPages(added, pager->isDragging() || pager->isDecelerating());
        }
    }
    host_.layoutChangedList();
    // A cached page does not set off further loading; that waits for the reply from the network.
    if (fromNetwork) {
        juadgeToPreloadingModel();
        pages.prefetchImages();
    }
}

void KNPhotoViewerLoader::modelDidFailLoadWithError(KNModel&, const KCError& error) {
    sequence_.check();
    showAlertForError(error);
}

// Loads ahead within five photos of either end. With 30 photos, index 25 and above asks for the
// next page and index 4 and below for the previous one.
void KNPhotoViewerLoader::juadgeToPreloadingModel() {
    sequence_.check();
    const KNPhotoViewerState& state = host_.state();
    const auto& model = state.model;
    if (!model || state.plainMode || model->method().empty()) {
        return;
    }
    const size_t n = model->count();
    const size_t c = state.currentPhotoIndex;
    const auto next = [&model] {
        if (model->hasNextMore() && !model->isLoadding()) {
            model->loadMoreWithDir(KNPhotoListModel::kNext);
        }
    };
    const auto previous = [&model] {
        if (model->hasPreviousMore() && !model->isLoadding()) {
            model->loadMoreWithDir(KNPhotoListModel::kPrevious);
        }
    };
    // A short list is near both ends at once. This return also keeps n - 5 below from wrapping
    // round, as n is unsigned.
    if (n < 6) {
        next();
        previous();
        return;
    }
    if (c >= n - 5) {
        next();
    }
    // With 6 to 9 photos both tests can hold, as at index 3 of 7. The loading state is read again
    // inside previous, so a load just begun by next holds it back.
    if (c <= 4) {
        previous();
    }
}

// Offline with no picture to look at, the error fills the screen's overlay; otherwise it is a
// passing message, or the password prompt for the two codes below.
void KNPhotoViewerLoader::showAlertForError(const KCError& error) {
    sequence_.check();
    if (!KNPhotoViewerPages::offline() || host_.showsPicture()) {
        if (error.code() == 20003 || error.code() == 20105) {
            showPasswordPrompt(error);
            return;
        }
        // Over the application's window, margin 10, for 1.5 s.
        error.showHUD();
        return;
    }
    host_.screen().setOverlayStatus(KNOverlayView::kStatusError);
}

void KNPhotoViewerLoader::showPasswordPrompt(const KCError& error) {
    sequence_.check();
    // Held weakly because the loader owns the prompt: a strong capture in its callbacks would keep
    // both alive.
    const std::weak_ptr<KNPhotoViewerLoader> weak = weak_from_this();
    passwordPrompt_ = KVPromptView::passwordWithTitle(
        std::nullopt, error.titleForError(),
        [weak](KVPromptView&, const std::string& text) {
            const auto loader = weak.lock();
            if (!loader) {
                return;
            }
            // Trimming serves only this test. A blank entry brings the prompt up again, while " ab
            // " is kept and sent with its spaces.
            if (base::text::trim(text).empty()) {
                loader->showPasswordPrompt(KCError::errorWithCode(20003, std::nullopt));
                return;
            }
            KNPhotoViewerState& state = loader->host_.state();
            state.password = text;
            // Everything asked again, now with the password.
            if (state.model) {
                state.model->query().set("password", text);
            }
            // A loaded list keeps its photos and position and only resumes paging with the new
            // password; otherwise the chain starts over from the photo.
            if (state.loaded() && state.model) {
                loader->juadgeToPreloadingModel();
            } else {
                loader->requestPhotoInfo();
            }
        },
        [weak] {
            // Over an album page the viewer goes at once, the page showing again under it.
            if (const auto loader = weak.lock()) {
                loader->host_.dismissModalViewController(loader->host_.state().startSource !=
                                                         KNPhotoViewerState::kStartFromAlbum);
            }
        });
    passwordPrompt_->textField()->setPlaceholder("请输入密码");
    passwordPrompt_->setMaxLength(16);
    passwordPrompt_->show();
}
