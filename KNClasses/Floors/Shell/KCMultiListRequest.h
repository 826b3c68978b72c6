#pragma once
// The server's choice of apps and pages for the main menu ("uapp/getMultiList"). Shows no error by itself.
//
// Main thread only.

#include "KCCommon/KCBaseRequest.h"
#include "platform/base/SequenceChecker.h"

#include <memory>

class KCMultiListRequest : public KCBaseRequest {
public:
    static constexpr std::string_view kMethod = "uapp/getMultiList";

    KCMultiListRequest();
    static std::shared_ptr<KCMultiListRequest> create() { return std::make_shared<KCMultiListRequest>(); }

    // Sends the member's session_key only.
    virtual void load();

private:
    base::SequenceChecker sequence_;
};
