/*
 * Runs one API method page by page: load works out the page and sends the query, and the reply
 * comes back through didFinishLoad or didFailLoadWithError, which clear the loading flag and tell
 * the observers. The base never adds to resultAry_ or raises total_; both are filled from outside
 * it, and both paging and slicing are computed from them.
 */
#include "KNClasses/Floors/Lists/KNModel.h"

#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCMainUser.h"
#include "platform/base/WeakCallback.h"

#include <algorithm>

namespace {

std::string currentSessionKey() {
    return KCMainUser::sharedInstance()->sessionKey();
}

} // namespace

KNModel::KNModel() : request_(KCBaseRequest::create()) {
    query_.set("session_key", currentSessionKey());
    resultAry_.reserve(kDefaultPageSize);
    // The model shows nothing itself: its observers decide what a failure looks like.
    request_->setAutoShowError(false);
    // The token is a member: its handler never runs after the model is gone.
    loginObservation_ = base::NotificationCenter::defaultCenter().addObserver(
        kNotificationUserLoginSuccess, [this](const base::Notification&) { sessionKeyChanged(); });
}

KNModel::~KNModel() {
    // The request is shared through request() and may outlive the model, so it is stopped and its
    // handlers are dropped here.
    request_->cancelRequest();
    request_->setOnCompletion(nullptr);
    request_->setOnError(nullptr);
}

void KNModel::sessionKeyChanged() {
    sequence_.check();
    query_.set("session_key", currentSessionKey());
}

void KNModel::load(bool more) {
    sequence_.check();
    if (method_.empty()) {
        return;
    }
    const auto rows = static_cast<int64_t>(resultAry_.size());
    // A complete list has no next page; its first page can still be asked for again (a refresh).
    if (more && total_ != 0 && rows >= total_) {
        return;
    }
    // The next page follows from the rows held, not from the last page asked for: with a page size
    // of 10, 20 rows give 20 / 10 + 1 = 3. A short last page is asked for again, as 25 rows also
    // give 3.
    currentPageIdx_ = more && pageSize_ > 0 ? static_cast<int32_t>(rows / pageSize_) + 1 : 1;
    query_.set("page", currentPageIdx_);
    query_.set("page_size", pageSize_);
    sendQuery(query_, method_);
    didStartLoad();
}

void KNModel::sendQuery(const base::Dictionary& params, std::string_view method) {
    sequence_.check();
    // One request serves every query, so a new one replaces the one under way. The weak reference
    // is empty until a shared_ptr owns the model, so this can't be used from a constructor.
    request_->cancelRequest();
    const std::weak_ptr<KNModel> weak = weak_from_this();
    request_->setOnCompletion(
        base::bindWeak(weak, [](KNModel& model, const base::Value& reply) { model.didFinishLoad(reply); }));
    request_->setOnError(
        base::bindWeak(weak, [](KNModel& model, const KCError& error) { model.didFailLoadWithError(error); }));
    request_->sendQuery(params, method);
}

// Call it once the reply's rows are in resultAry_, since a shortfall lowers total_. On page 3 with
// a size of 10, start is 20; with 25 rows and a total of 40, the 10 expected rows aren't there, so
// 5 are returned and total_ becomes 25, after which load(true) sends nothing.
KNModel::Rows KNModel::getCurrentPageAry() {
    sequence_.check();
    const int64_t rows = static_cast<int64_t>(resultAry_.size());
    const int64_t start = static_cast<int64_t>(pageSize_) * (currentPageIdx_ - 1);
    if (start < 0 || rows < start) {
        return {};
    }
    int64_t length = 0;
    if (total_ == 0) {
        // No total reported: the page is what has arrived of it, and no total is made up (a made-up one would
        // stop load(true) for good).
        length = std::min<int64_t>(rows - start, pageSize_);
    } else {
        length = std::min<int64_t>(total_ - start, pageSize_);
        if (length < 0 || rows < start + length) {
            length = rows - start;
            total_ = static_cast<int32_t>(rows);
        }
    }
    return Rows(resultAry_.begin() + start, resultAry_.begin() + start + length);
}

void KNModel::didStartLoad() {
    sequence_.check();
    // A load that replaces one still under way is not announced a second time.
    if (isLoadding_) {
        return;
    }
    isLoadding_ = true;
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidStartLoad(*this); });
}

void KNModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    // The flag and result are set before the observers hear, so one may read the reply or start
    // the next load from its callback.
    isLoadding_ = false;
    result_ = reply;
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidFinishLoad(*this); });
}

void KNModel::didFailLoadWithError(const KCError& error) {
    sequence_.check();
    isLoadding_ = false;
    tellDelegates([this, &error](KNModelDelegate& delegate) { delegate.modelDidFailLoadWithError(*this, error); });
}

void KNModel::didCancelLoad() {
    sequence_.check();
    isLoadding_ = false;
    // Cancelled before the observers are told, so a load that one of them starts in response is
    // left running.
    request_->cancelRequest();
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidCancelLoad(*this); });
}

void KNModel::search(const std::optional<std::string>&) {
    sequence_.check();
}

void KNModel::addDelegate(const std::shared_ptr<KNModelDelegate>& delegate) {
    sequence_.check();
    delegates_.add(delegate);
}

void KNModel::removeDelegate(const KNModelDelegate* delegate) {
    sequence_.check();
    delegates_.remove(delegate);
}

std::vector<std::shared_ptr<KNModelDelegate>> KNModel::delegates() const {
    sequence_.check();
    return delegates_.observers();
}

void KNModel::tellDelegates(const std::function<void(KNModelDelegate&)>& tell) {
    delegates_.notify(tell);
}
