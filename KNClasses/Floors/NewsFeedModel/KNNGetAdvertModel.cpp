/*
 * Takes one advert request through the model's cycle. loadWithParams builds the query, announces
 * the start and sends; a reply empties the rows, lets dealResult add at most one, and only then
 * tells the delegates. Failure and cancellation only notify, so the row of an earlier load stays.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNGetAdvertModel.h"

#include "KCCommon/KCMainUser.h"

KNNGetAdvertModel::KNNGetAdvertModel() {
    setMethod(std::string(kMethod));
}

void KNNGetAdvertModel::loadWithParams(const base::Value& params) {
    sequence_.check();
    if (method().empty() || !params.isDictionary()) {
        return;
    }
    // A fresh query each load: only the member's session stays from one load to the next.
    base::Dictionary q;
    q.set("session_key", KCMainUser::sharedInstance()->sessionKey());
    for (const char* key :
         {"slot_id", "screen_scale", "access_type", "mobile_operator", "ua", "place_data", "user_id"}) {
        if (params.contains(key)) {
            q.set(key, params[key]);
        }
    }
    setQuery(std::move(q));
    // Announced before sending, so delegates hear of the start ahead of any answer.
    didStartLoad();
    sendQuery(query(), method());
}

void KNNGetAdvertModel::dealResult(const base::Value& reply) {
    sequence_.check();
    setResult(reply);
    if (!reply.isDictionary() || KNNNewsFeedItemBase::stringForKey("data", reply).empty()) {
        return;
    }
    // A row needs both: result 1 with empty "data" adds none, and neither does full "data" with
    // result 0.
    if (KNNNewsFeedItemBase::intForKey("result", reply) != 1) {
        return;
    }
    // The row must be stored as exactly this pointer type, or the any_cast in advert() will not
    // find it.
    resultAry().emplace_back(std::make_shared<KNNAdvertFeedItem>(reply));
}

std::shared_ptr<KNNAdvertFeedItem> KNNGetAdvertModel::advert() const {
    if (resultAry().empty()) {
        return nullptr;
    }
    // The pointer form of any_cast gives null for a row of another type instead of throwing.
    const auto* item = std::any_cast<std::shared_ptr<KNNAdvertFeedItem>>(&resultAry().front());
    return item ? *item : nullptr;
}

void KNNGetAdvertModel::didStartLoad() {
    sequence_.check();
    tellDelegates([this](KNModelDelegate& d) { d.modelDidStartLoad(*this); });
}

void KNNGetAdvertModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    // dealResult appends and advert() reads the front, so without this the old advert would keep
    // showing.
    resultAry().clear();
    dealResult(reply);
    tellDelegates([this](KNModelDelegate& d) { d.modelDidFinishLoad(*this); });
}

void KNNGetAdvertModel::didFailLoadWithError(const KCError& error) {
    sequence_.check();
    tellDelegates([this, &error](KNModelDelegate& d) { d.modelDidFailLoadWithError(*this, error); });
}

void KNNGetAdvertModel::didCancelLoad() {
    sequence_.check();
    tellDelegates([this](KNModelDelegate& d) { d.modelDidCancelLoad(*this); });
}
