/*
 * Fetches nearby users page by page and turns each reply into typed rows for a delegate. loadMore
 * sends one request at a time, and its answer comes back through requestDidSucceed or
 * requestDidError, which update the rows and paging state before the delegate is told. The gender
 * filter is sent with the query and applied again to the rows that arrive. The two helpers at the
 * top absorb replies that carry a number as text or a text as a number.
 */
#include "KNClasses/Floors/Location/KNNearbyUsersModel.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/NumberCast.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"

#include <charconv>

namespace {

// A long integer as the dictionary helpers read it: a number, or the leading digits of a text; 0 otherwise.
int64_t KNNearbyLongOf(const base::Value& value) {
    // A text is parsed by hand because std::from_chars accepts no leading spaces: "  42abc" gives
    // 42. With no digits, or with a number too large for 64 bits, `parsed` keeps its 0.
    if (const auto number = base::integerOf(value)) {
        return *number;
    }
    if (const auto text = value.asString()) {
        int64_t parsed = 0;
        const char* begin = text->data();
        while (begin != text->data() + text->size() && *begin == ' ') {
            ++begin;
        }
        std::from_chars(begin, text->data() + text->size(), parsed);
        return parsed;
    }
    return 0;
}

// A value's text form: a number in decimal; empty when absent.
std::string KNNearbyTextOf(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (const auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    // %g keeps six significant digits, so 0.5 becomes "0.5" and 1234567.0 becomes "1.23457e+06".
    if (const auto real = value.asDouble()) {
        return base::text::format("%g", *real);
    }
    return {};
}

} // namespace

KNNearbyUserItem KNNearbyUserItem::initWithDictionary(const base::Value& entry) {
    KNNearbyUserItem item;
    item.userId = KNNearbyLongOf(entry.find("id"));
    item.userName = KNNearbyTextOf(entry.find("name"));
    item.headUrl = KNNearbyTextOf(entry.find("headUrl"));
    item.gender = KNNearbyLongOf(entry.find("gender"));
    item.age = KNNearbyLongOf(entry.find("age"));
    item.university = KNNearbyTextOf(entry.find("school"));
    item.explanations = KNNearbyTextOf(entry.find("distance"));
    item.photoUrls = entry.find("photo_list");
    return item;
}

KNNearbyUserNewPhotoItem KNNearbyUserNewPhotoItem::initWithDictionary(const base::Value& photo) {
    return {KNNearbyLongOf(photo.find("id")), KNNearbyTextOf(photo.find("main_url")),
            KNNearbyTextOf(photo.find("tiny_url")), KNNearbyTextOf(photo.find("large_url"))};
}

// The delegate is let go before the cancel, so nothing that runs during the cancel can hand it a
// model that is being destroyed.
KNNearbyUsersModel::~KNNearbyUsersModel() {
    delegate_.reset();
    if (request_) {
        request_->cancelRequest();
    }
}

// hasMore_ must go back to true along with the page index: after a list read to its end, loadMore
// would otherwise return early and never ask for the new filter's first page.
void KNNearbyUsersModel::setUsersGender(int32_t gender) {
    sequence_.check();
    usersGender_ = gender;
    userItems_.clear();
    hasMore_ = true;
    currentPageIndex_ = 0;
}

void KNNearbyUsersModel::loadMore() {
    sequence_.check();
    // The delegate is called from inside loadMore here, before it returns, so a caller must be
    // ready for the answer at once.
    if (!hasMore_) {
        if (const auto delegate = delegate_.lock()) {
            delegate->nearbyUsersModelDidFinishLoad(*this);
        }
        return;
    }
    // A call during a running request is dropped silently; the delegate hears just the answer to
    // the first.
    if (isRequesting_) {
        return;
    }
    isRequesting_ = true;
    if (request_) {
        request_->cancelRequest();
    }
    request_ = KCBaseRequest::create();
    // The model owns the request and the request owns these callbacks, so they hold the model
    // weakly; a strong hold would be a cycle.
    request_->setOnCompletion(base::bindWeak(
        this, [](KNNearbyUsersModel& model, const base::Value& reply) { model.requestDidSucceed(reply); }));
    request_->setOnError(
        base::bindWeak(this, [](KNNearbyUsersModel& model, const KCError& error) { model.requestDidError(error); }));
    base::Dictionary params;
    if (longitude_) {
        params.set("lon", base::Value(*longitude_));
    }
    if (latitude_) {
        params.set("lat", base::Value(*latitude_));
    }
    params.set("page", base::Value(int64_t{currentPageIndex_}));
    params.set("condition", base::Value(int64_t{usersGender_}));
    params.set("page_size", base::Value(int64_t{pageSize_}));
    params.set("session_key", base::Value(KCMainUser::sharedInstance()->sessionKey()));
    request_->sendQuery(params, kMethod);
}

void KNNearbyUsersModel::requestDidSucceed(const base::Value& reply) {
    sequence_.check();
    for (const base::Value& entry : reply.find("user_list").asArray()) {
        if (!entry.isDictionary()) {
            continue;
        }
        KNNearbyUserItem item = KNNearbyUserItem::initWithDictionary(entry);
        // The filter and the rows number genders differently: kWomen is 2 but keeps rows with
        // gender 0, while kMen is 1 and keeps gender 1. Any other filter value keeps every row.
        const bool wanted = usersGender_ == kMen ? item.gender == 1 : usersGender_ == kWomen ? item.gender == 0 : true;
        if (wanted) {
            userItems_.push_back(std::move(item));
        }
    }
    const base::Value& more = reply.find("has_more");
    // A boolean is taken as it is; otherwise a number or text counts as true when it reads as
    // non-zero, so 1 and "1" mean more pages and "0" means none.
    hasMore_ = more.asBool().value_or(KNNearbyLongOf(more) != 0);
    // The index names the page to ask for next: page 0 answered with more to come makes it 1. On
    // the last page it stays put.
    if (hasMore_) {
        ++currentPageIndex_;
    }
    // Cleared before the delegate is told, so that a loadMore from within its callback is not
    // turned away as a second request.
    isRequesting_ = false;
    if (const auto delegate = delegate_.lock()) {
        delegate->nearbyUsersModelDidFinishLoad(*this);
    }
}

// The page index and hasMore_ are left alone, so the next loadMore asks for the failed page again.
void KNNearbyUsersModel::requestDidError(const KCError& error) {
    sequence_.check();
    userItems_.clear();
    isRequesting_ = false;
    if (const auto delegate = delegate_.lock()) {
        delegate->nearbyUsersModelDidFailLoad(*this, error);
    }
}

// Needs no model. Both callbacks hold their own copy of `done`, which may be empty; a completed
// request counts as removed without its reply being read.
std::shared_ptr<KCBaseRequest> KNNearbyUsersModel::removeLocateInfo(std::function<void(bool removed)> done) {
    auto request = KCBaseRequest::create();
    request->setOnCompletion([done](const base::Value&) {
        if (done) {
            done(true);
        }
    });
    request->setOnError([done](const KCError&) {
        if (done) {
            done(false);
        }
    });
    request->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}},
                       kRemoveMethod);
    return request;
}
