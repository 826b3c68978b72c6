#pragma once
// Asks the server for the member's statistics sampling value ("phoneclient/getstatisticPara") and keeps it in
// KCMainUser::sample: while it is 0 or less no usage record is taken. A reply without "sample", or an error,
// keeps the stored value; the delegate hears the end either way. No error is shown.
//
// Main thread.

#include "KCCommon/KCBaseRequest.h"
#include "platform/base/SequenceChecker.h"

#include <memory>

class StatisticParaDelegate {
public:
    virtual ~StatisticParaDelegate() = default;
    virtual void statisticParaRequestFinished() {}
};

class KCStatisticParaRequest : public KCBaseRequest {
public:
    KCStatisticParaRequest();
    static std::shared_ptr<KCStatisticParaRequest> create() { return std::make_shared<KCStatisticParaRequest>(); }

    // The name is spelled so.
    void sendStatisticPraraRequest();

    void setDelegate(std::weak_ptr<StatisticParaDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    void finished() const;

    std::weak_ptr<StatisticParaDelegate> delegate_;
    base::SequenceChecker sequence_;
};
