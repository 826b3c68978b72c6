#pragma once
// Fetches one shared item or forwarded status with its source, for the blog and share reader of the hybrid
// pages, and reports to a delegate. The request's callbacks do not hold it.

#include "KCCommon/KCBaseRequest.h"

#include <memory>

class GetShareRequestDelegate {
public:
    virtual ~GetShareRequestDelegate() = default;
    virtual void onGetShareSuccess(const base::Value& reply) = 0;
    virtual void onGetShareFailed(const KCError& error) = 0;
};

class KCGetShareRequest : public KCBaseRequest {
public:
    KCGetShareRequest();

    // From a feed or page item: a forwarded status (source_type 12) through "status/get" with
    // forward_doing_id and forward_owner_id, anything else through "share/get" with share_id and owner_id.
    // Without an id or owner the call still goes out, with no parameters.
    void sendGetShareResuest(const base::Value& item);

    std::shared_ptr<GetShareRequestDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<GetShareRequestDelegate>& delegate) { delegate_ = delegate; }

private:
    std::weak_ptr<GetShareRequestDelegate> delegate_;
};
