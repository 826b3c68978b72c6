#pragma once
// The public accounts the signed-in member follows, as the friends list shows them: one page of
// "user/getPublicAccounts", stored for the chat side like the account manager's own list. A reply without a
// list leaves the accounts as they were; a failure reaches the observers.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNModel.h"

#include "KCCommon/SocketCenter/KSChatPublicAccountManager.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <string_view>
#include <vector>

class KNChatPublicAccountModel : public KNModel {
public:
    static constexpr std::string_view kMethod = "user/getPublicAccounts";

    static std::shared_ptr<KNChatPublicAccountModel> create() { return std::make_shared<KNChatPublicAccountModel>(); }

    void loadAllPublicAccounts();
    void didFinishLoad(const base::Value& reply) override;

    const std::vector<KNAccountItem>& accountArray() const { return accountArray_; }

private:
    std::vector<KNAccountItem> accountArray_;
    base::SequenceChecker sequence_;
};
