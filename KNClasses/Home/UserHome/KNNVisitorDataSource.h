#pragma once
// The recent visitors of a home ("user/getVisitors"): the first 50, each a KNNVisitorItem with the visitor's
// id, name, head picture and the time of the visit. Every reply replaces the list.
//
// Main thread only.

#include "KNClasses/Home/UserHome/KNGridDataSource.h"

#include "platform/base/Date.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct KNNVisitorItem {
    int64_t userId = 0;
    std::string name;
    std::string headUrl;
    // None when the reply gave no time.
    std::optional<base::Date> time;
};
using KNNVisitorItemPtr = std::shared_ptr<KNNVisitorItem>;

class KNNVisitorDataSource : public KNGridDataSource {
public:
    static constexpr std::string_view kMethod = "user/getVisitors";
    static constexpr int32_t kVisitorPageSize = 50;

    static std::shared_ptr<KNNVisitorDataSource> create() { return std::make_shared<KNNVisitorDataSource>(); }
    KNNVisitorDataSource();

    // The visitors of the member; load() those the server gives without one (a fresh source: the own).
    void loadWithUid(int64_t uid);
    void load();
    void dealResult(const base::Value& reply) override;
    KNNVisitorItemPtr itemAtIndex(size_t index) const;

private:
    void sendVisitorQuery();
    base::SequenceChecker sequence_;
};
