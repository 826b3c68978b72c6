#pragma once
// A queued post sent as a signed form: the caller's fields with the common ones, the session key and a fresh
// call_id, signed with the member's secret when the body is built, posted to the API method and queued on the
// send queue's line. Subclasses choose the fields and whether the send-queue screen lists the post.
//
// Main thread; the queue sends from its own worker.

#include "KCCommon/KCBasePost.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <string>
#include <string_view>

class KCFormPost : public KCBasePost {
public:
    const base::Dictionary& pair() const { return pair_; }

    // Completes the parameters (common ones, session key, a fresh call_id), binds the post to the method and
    // queues it.
    void sendQuery(base::Dictionary params, std::string_view method);
    NetvaneOperation::EncodingHandler postDataEncodingHandler() const override;

protected:
    // Item type 0 keeps the post off the send-queue screen, 1 lists it; the send time names it.
    void markSendTime(int32_t itemType);
    void copyFormInto(KCFormPost& target) const;

    base::Dictionary pair_;
    bool hasPair_ = false;

private:
    std::string secret_;
    base::SequenceChecker sequence_;
};
