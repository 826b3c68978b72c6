/*
 * Searches people by name and turns each reply into rows for a table. A caller sets the name and
 * starts a load; the base class sends the request and reports back through the four callbacks,
 * which pass the outcome on to the delegates. The raw reply entries and the friend rows are two
 * lists kept in step, both emptied and filled together.
 */
#include "KNClasses/Friends/KNFriendOnlineModel.h"

#include "KNClasses/Floors/Lists/KNModelDelegate.h"

#include "KCCommon/KCBaseRequest.h"

// Only prepares the search; nothing is requested until loadForFindPeople is called.
std::shared_ptr<KNFriendOnlineModel> KNFriendOnlineModel::initWithSearch(std::string searchName) {
    auto model = std::make_shared<KNFriendOnlineModel>();
    model->setSearchName(std::move(searchName));
    return model;
}

KNFriendOnlineModel::KNFriendOnlineModel() {
    // The page size is given twice, to the base class and to the server, and the two must stay
    // equal.
    setPageSize(kSearchPageSize);
    setMethod(std::string(kMethod));
    query().set("pageSize", base::Value(int64_t{kSearchPageSize}));
    query().set("hasNetwork", base::Value(int64_t{1}));
    query().set("hasGender", base::Value(int64_t{1}));
    query().set("hasIsFriend", base::Value(int64_t{1}));
    query().set("hasSharedFriendsCount", base::Value(int64_t{1}));
    query().set("head_url_switch", base::Value(int64_t{31}));
}

void KNFriendOnlineModel::setSearchName(std::string searchName) {
    sequence_.check();
    searchName_ = std::move(searchName);
    // Reads the field, because the argument has been moved from. Rows of the previous search stay
    // until a load without more.
    query().set("name", base::Value(searchName_));
}

void KNFriendOnlineModel::loadForFindPeople(bool more) {
    sequence_.check();
    // Cleared before the request goes out, so a new search that fails shows no rows from the old
    // one.
    if (!more) {
        friendData_.clear();
        resultAry().clear();
    }
    load(more);
}

void KNFriendOnlineModel::didStartLoad() {
    sequence_.check();
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidStartLoad(*this); });
}

void KNFriendOnlineModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    setResult(reply);
    setTotal(static_cast<int32_t>(KCFriendItem::integerOf(reply["total"])));
    for (const base::Value& person : reply["friends"].asArray()) {
        resultAry().emplace_back(person);
        friendData_.push_back(KNFriendsTableItem::itemWithFriendItem(KCFriendItem::itemWithDicInfo(person)));
    }
    // Worked out after the page is added: with a total of 23, it is true at 10 and 20 rows and
    // false at 23. The cast keeps the comparison signed. Delegates are told last, so they see the
    // finished state.
    setHasMore(static_cast<int64_t>(friendData_.size()) < total());
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidFinishLoad(*this); });
}

// Rows already loaded are left as they are.
void KNFriendOnlineModel::didFailLoadWithError(const KCError& error) {
    sequence_.check();
    tellDelegates([this, &error](KNModelDelegate& delegate) { delegate.modelDidFailLoadWithError(*this, error); });
}

void KNFriendOnlineModel::didCancelLoad() {
    sequence_.check();
    request()->cancelRequest();
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidCancelLoad(*this); });
}
