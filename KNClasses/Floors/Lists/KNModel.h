#pragma once
// The base of the client's list models: the rows of one API method, loaded page by page through the model's
// own request. It keeps the query (whose session_key follows every sign-in), the rows loaded so far and the
// paging state, and tells its observers (KNModelDelegate) when a load starts, finishes, fails or is
// cancelled. Subclasses turn a reply into rows in didFinishLoad and then call this one.
//
// Rows are whatever a subclass keeps (reply dictionaries, shared records), held as std::any; the base only
// counts and slices them.
//
// Observers are not retained and are told in the order they were added, over a copy of the list, so one may
// remove itself while it is being told.
//
// Not for: lists that do not come from one paged API method.
//
// Main thread only; the request answers on the main thread.

#include "KNClasses/Floors/Lists/KNModelDelegate.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/ObserverList.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A request identifier that a subclass tracks, and whether its request was cancelled.
struct KNNRequestIdenData {
    std::optional<std::string> identifier;
    bool isCanceled = false;
};

class KNModel : public std::enable_shared_from_this<KNModel> {
public:
    using Row = std::any;
    using Rows = std::vector<Row>;

    static constexpr int32_t kDefaultPageSize = 10;

    static std::shared_ptr<KNModel> create() { return std::make_shared<KNModel>(); }
    // Always owned by a std::shared_ptr: the request's answers reach the model through a weak reference.
    KNModel();
    virtual ~KNModel();
    KNModel(const KNModel&) = delete;
    KNModel& operator=(const KNModel&) = delete;

    // Nothing without a method; asks for the first page, or for the page after the rows loaded so far unless
    // the server's total is loaded already.
    virtual void load(bool more);
    // Cancels the request under way and sends the parameters to the method.
    void sendQuery(const base::Dictionary& params, std::string_view method);
    // The rows of the page last requested; may correct total to the rows there are (see the source).
    Rows getCurrentPageAry();

    virtual void didStartLoad();
    virtual void didFinishLoad(const base::Value& reply);
    virtual void didFailLoadWithError(const KCError& error);
    virtual void didCancelLoad();
    // Searching models override it; nothing ends a search.
    virtual void search(const std::optional<std::string>& text);
    // Puts the signed-in member's current session key into the query.
    void sessionKeyChanged();

    // --- Observers (not retained; one entry per observer)
    void addDelegate(const std::shared_ptr<KNModelDelegate>& delegate);
    void removeDelegate(const KNModelDelegate* delegate);
    // The live observers, in order.
    std::vector<std::shared_ptr<KNModelDelegate>> delegates() const;

    // --- State
    base::Dictionary& query() { return query_; }
    const base::Dictionary& query() const { return query_; }
    void setQuery(base::Dictionary query) { query_ = std::move(query); }
    // Empty: no method, no load.
    const std::string& method() const { return method_; }
    void setMethod(std::string method) { method_ = std::move(method); }
    const std::shared_ptr<KCBaseRequest>& request() const { return request_; }
    const base::Value& result() const { return result_; }
    void setResult(base::Value result) { result_ = std::move(result); }
    int32_t currentPageIdx() const { return currentPageIdx_; }
    void setCurrentPageIdx(int32_t index) { currentPageIdx_ = index; }
    int32_t pageSize() const { return pageSize_; }
    void setPageSize(int32_t size) { pageSize_ = size; }
    // Rows the server reports; 0: not reported.
    int32_t total() const { return total_; }
    void setTotal(int32_t total) { total_ = total; }
    Rows& resultAry() { return resultAry_; }
    const Rows& resultAry() const { return resultAry_; }
    bool isLoadding() const { return isLoadding_; }
    void setIsLoadding(bool loading) { isLoadding_ = loading; }
    bool hasMore() const { return hasMore_; }
    void setHasMore(bool more) { hasMore_ = more; }
    int32_t searchPageIdx() const { return searchPageIdx_; }
    void setSearchPageIdx(int32_t index) { searchPageIdx_ = index; }
    bool isSearch() const { return isSearch_; }
    void setIsSearch(bool search) { isSearch_ = search; }
    std::vector<std::shared_ptr<KNNRequestIdenData>>& requestIdetifierArray() { return requestIdetifierArray_; }

protected:
    // Calls `tell` for every live observer, in order, over a copy of the list.
    void tellDelegates(const std::function<void(KNModelDelegate&)>& tell);

private:
    base::Dictionary query_;
    std::string method_;
    base::ObserverList<KNModelDelegate> delegates_;
    std::shared_ptr<KCBaseRequest> request_;
    base::Value result_;
    int32_t currentPageIdx_ = 1;
    int32_t pageSize_ = kDefaultPageSize;
    int32_t total_ = 0;
    Rows resultAry_;
    bool isLoadding_ = false;
    bool hasMore_ = false;
    int32_t searchPageIdx_ = 0;
    bool isSearch_ = false;
    std::vector<std::shared_ptr<KNNRequestIdenData>> requestIdetifierArray_;
    base::ObserverToken loginObservation_;
    base::SequenceChecker sequence_;
};
