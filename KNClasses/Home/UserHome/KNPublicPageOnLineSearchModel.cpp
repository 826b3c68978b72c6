/*
 * Runs a keyword search as a list that grows page by page. The factory adds the keyword to the
 * query the constructor has set up; each successful reply then appends its rows and settles the
 * total and whether more can be asked for. Delegates are told last, so they read a model that is
 * already up to date.
 */
#include "KNClasses/Home/UserHome/KNPublicPageOnLineSearchModel.h"

#include "KNClasses/Floors/Lists/KNModelDelegate.h"

#include "KCCommon/KCBaseRequest.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

std::shared_ptr<KNPublicPageOnLineSearchModel>
KNPublicPageOnLineSearchModel::initWithKeyWord(const std::optional<std::string>& keyWord) {
    auto model = std::make_shared<KNPublicPageOnLineSearchModel>();
    if (keyWord) {
        model->query().set("keyword", base::Value(*keyWord));
        model->keyWord_ = *keyWord;
    }
    return model;
}

KNPublicPageOnLineSearchModel::KNPublicPageOnLineSearchModel() {
    query().set("pageSize", base::Value(int64_t{pageSize()}));
    query().set("page", base::Value(int64_t{1}));
    query().set("head_url_switch", base::Value(int64_t{31}));
    setMethod(std::string(kMethod));
}

void KNPublicPageOnLineSearchModel::didStartLoad() {
    sequence_.check();
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidStartLoad(*this); });
}

void KNPublicPageOnLineSearchModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    setResult(reply);
    const base::Value& count = reply["count"];
    int64_t total = count.asInt64().value_or(0);
    // The count is taken as a number or as decimal text: "42" gives 42, while a missing count or
    // text without leading digits gives 0.
    if (const auto text = count.asString()) {
        total = std::strtoll(std::string(*text).c_str(), nullptr, 10);
    }
    // The clamp comes before the narrowing cast: -1 is stored as 0.
    setTotal(static_cast<int32_t>(std::clamp<int64_t>(total, 0, INT32_MAX)));
    for (const base::Value& page : reply["page_list"].asArray()) {
        if (page.isDictionary()) {
            resultAry().emplace_back(page);
        }
    }
    // With a count of 12, ten rows leave more to load and twelve end the list.
    setHasMore(static_cast<int64_t>(resultAry().size()) < total);
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidFinishLoad(*this); });
}

void KNPublicPageOnLineSearchModel::didFailLoadWithError(const KCError& error) {
    sequence_.check();
    tellDelegates([this, &error](KNModelDelegate& delegate) { delegate.modelDidFailLoadWithError(*this, error); });
}

void KNPublicPageOnLineSearchModel::didCancelLoad() {
    sequence_.check();
    if (request()) {
        request()->cancelRequest();
    }
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidCancelLoad(*this); });
}
