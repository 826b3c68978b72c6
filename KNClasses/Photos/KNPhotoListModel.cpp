/*
 * Asks for one page of photos at a time and joins what comes back to the front or the end of the
 * rows. The load methods choose a page number from the pages held, sendQueryToLoading adds the
 * other parameters, and dealResult merges the reply, whether it came from the network or from the
 * stored ones. The last page held is not kept but worked out from minPageIndex_ and the number of
 * rows, so these two have to change together.
 */
#include "KNClasses/Photos/KNPhotoListModel.h"

#include "KNClasses/Photos/KNTempPhotoDataCahce.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"

#include <cmath>

namespace {

// Rounds up, so a part-filled page counts: 31 photos at 15 a page make 3 pages. A page size of
// zero or less gives 0 instead of a division by zero.
int32_t pagesFor(int32_t total, int32_t pageSize) {
    return pageSize > 0 ? int32_t(std::ceil(double(total) / pageSize)) : 0;
}

} // namespace

std::shared_ptr<KNPhotoListModel> KNPhotoListModel::createWithAid(int64_t albumId, int64_t userId) {
    auto model = create();
    model->setAlbumId(albumId);
    model->setUserId(userId);
    return model;
}

std::shared_ptr<KNPhotoListModel> KNPhotoListModel::createWithUid(int64_t userId) {
    auto model = create();
    model->setUserId(userId);
    return model;
}

KNPhotoListModel::KNPhotoListModel() {
    setMethod("photos/get");
    setPageSize(kPhotoPageSize);
}

// Takes one off the row count so that a full page does not count as the start of the next: from
// page 2, 15 rows end on page 2 + 14 / 15 = 2, and 31 rows on page 2 + 30 / 15 = 4. With no rows
// the answer is minPageIndex_ itself.
uint32_t KNPhotoListModel::maxPageIndex() const {
    if (resultAry().empty() || pageSize() <= 0) {
        return minPageIndex_;
    }
    return minPageIndex_ + uint32_t((resultAry().size() - 1) / size_t(pageSize()));
}

std::shared_ptr<KNPhotoItem> KNPhotoListModel::photoItemForIndex(size_t index) const {
    if (index >= resultAry().size()) {
        return nullptr;
    }
    // The pointer form of any_cast gives null for a row of another type, where the value form
    // would throw.
    const auto* item = std::any_cast<std::shared_ptr<KNPhotoItem>>(&resultAry()[index]);
    return item ? *item : nullptr;
}

void KNPhotoListModel::load(bool more) {
    sequence_.check();
    if (method().empty()) {
        return;
    }
    setLoadMore(more);
    if (!more) {
        setCurrentPageIdx(1);
        setTotal(0);
    } else if (loadDir_ != kNext) {
        // With page 1 held this asks for page 1 again; callers ask only while hasPreviousMore holds.
        setCurrentPageIdx(int32_t(minPageIndex_ > 1 ? minPageIndex_ - 1 : minPageIndex_));
    } else {
        setCurrentPageIdx(int32_t(maxPageIndex() + 1));
    }
    query().set("page", currentPageIdx());
    sendQueryToLoading();
}

void KNPhotoListModel::loadMoreWithDir(int direction) {
    sequence_.check();
    loadDir_ = direction;
    load(true);
}

void KNPhotoListModel::loadMoreAndForceCleanWithDir(int direction) {
    sequence_.check();
    if (method().empty()) {
        return;
    }
    loadDir_ = direction;
    setCurrentPageIdx(1);
    minPageIndex_ = 1;
    currentLoadPhotoItems_.clear();
    resultAry().clear();
    setTotal(0);
    setTotalPage(0);
    query().set("page", int32_t{1});
    sendQueryToLoading();
}

void KNPhotoListModel::announceStart() {
    sequence_.check();
    // Told on every send, also while a load runs: the viewer counts its spinners by it.
    setIsLoadding(true);
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidStartLoad(*this); });
}

void KNPhotoListModel::sendQueryToLoading() {
    sequence_.check();
    announceStart();
    base::Dictionary& params = query();
    params.set("ne_like", int32_t{1});
    params.set("page_size", pageSize());
    params.set("with_lbs", int32_t{1});
    params.set("with_photo_tags", int32_t{1});
    if (userId_) {
        params.set("uid", *userId_);
    }
    if (albumId_) {
        params.set("aid", *albumId_);
        params.erase("pid");
    }
    const auto queue = KCMainSendQueue::sharedMainQueue();
    const bool offline = queue && queue->reachabilityStatus() == 0;
    // The parameters are the key of the stored reply, so they all have to be set before this
    // point.
    if (offline && KNTempPhotoDataCahce::hasCacheDataWithQuery(params, KNTempPhotoDataCahce::kPhotoPage)) {
        const base::Value stored =
            KNTempPhotoDataCahce::getCacheDataWithQuery(params, KNTempPhotoDataCahce::kPhotoPage);
        // A stored reply does not pass through didFinishLoad, so a refresh has to empty the list
        // here or the page would be added to the old rows.
        if (!loadMore()) {
            resultAry().clear();
        }
        dealResult(stored);
        tellDelegates([this](KNModelDelegate& delegate) {
            if (auto* photos = dynamic_cast<KNPhotoListModelDelegate*>(&delegate)) {
                photos->modelDidHitCache(*this);
            }
        });
        setIsLoadding(false);
        return;
    }
    sendQuery(params, method());
}

void KNPhotoListModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    setIsLoadding(false);
    const base::Value& list = reply["photo_list"];
    if (!reply.isDictionary() || (!list.isNull() && !list.isArray())) {
        // Neither kept nor stored: the page held stays and the failure shows.
        didFailLoadWithError(KCError::brokenReplyError());
        return;
    }
    // Stored under the parameters it answered: an observer may ask for the next page before this returns.
    const base::Dictionary asked = query();
    KNPageModel::didFinishLoad(reply); // a refresh empties the list
    dealResult(reply);
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidFinishLoad(*this); });
    KNTempPhotoDataCahce::saveCacheDataWithQuery(asked, KNTempPhotoDataCahce::kPhotoPage, reply);
}

void KNPhotoListModel::didFailLoadWithError(const KCError& error) {
    sequence_.check();
    KNModel::didFailLoadWithError(error);
}

void KNPhotoListModel::didCancelLoad() {
    sequence_.check();
    // The running request is left alone: only the observers hear of it.
    setIsLoadding(false);
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidCancelLoad(*this); });
}

void KNPhotoListModel::dealResult(const base::Value& reply) {
    sequence_.check();
    using D = NSDictionaryKNAdditions;
    setResult(reply);
    setTotal(D::intForKey(reply, "count", 0));
    title_ = D::stringForKey(reply, "album_name", "");
    setTotalPage(pagesFor(total(), pageSize()));
    if (reply.contains("index") && pageSize() > 0) {
        // The index counts photos from 1 within the whole list: 31 at 15 a page lies on page 3. An
        // index of 0 is raised to page 1.
        const int32_t index = D::intForKey(reply, "index", 0);
        minPageIndex_ = uint32_t(std::max(1, pagesFor(index, pageSize())));
    }
    if (totalPage() == 1) {
        minPageIndex_ = 1;
    }
    std::vector<std::shared_ptr<KNPhotoItem>> fresh;
    const base::Value& list = reply["photo_list"];
    if (list.isArray()) {
        for (const base::Value& photo : list.asArray()) {
            if (photo.isDictionary()) {
                fresh.push_back(std::make_shared<KNPhotoItem>(photo));
            }
        }
    }
    currentLoadPhotoItems_ = fresh;
    // An empty page still updates the total and the title, but the rows and minPageIndex_ stay,
    // because no page was added.
    if (fresh.empty()) {
        return;
    }
    Rows& rows = resultAry();
    Rows added(fresh.begin(), fresh.end());
    // A previous page goes in front in its own order, and the window then starts one page earlier,
    // though not before page 1.
    if (loadDir_ == kPrevious) {
        rows.insert(rows.begin(), added.begin(), added.end());
        if (minPageIndex_ >= 2) {
            --minPageIndex_;
        }
    } else {
        rows.insert(rows.end(), added.begin(), added.end());
    }
}
