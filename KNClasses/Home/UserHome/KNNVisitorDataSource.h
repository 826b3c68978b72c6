#pragma once
// The visitors of a member's home ("user/getVisitors"): one page of up to 50, each a KNNVisitorItem with the
// visitor's id, name, head picture and the time of the visit.
//
// Main thread only.

#include "KNClasses/Shell/Lists/KNModel.h"

#include "platform/base/Date.h"

#include <cstdint>
#include <memory>
#include <string>

struct KNNVisitorItem {
    int64_t userId = 0;
    std::string name;
    std::string headUrl;
    base::Date time;
};
using KNNVisitorItemPtr = std::shared_ptr<KNNVisitorItem>;

class KNNVisitorDataSource : public KNModel {
public:
    static constexpr std::string_view kMethod = "user/getVisitors";
    static constexpr int32_t kVisitorPageSize = 50;

    static std::shared_ptr<KNNVisitorDataSource> create() { return std::make_shared<KNNVisitorDataSource>(); }
    KNNVisitorDataSource();

    void loadWithUid(int64_t uid);
    void didFinishLoad(const base::Value& reply) override;
    KNNVisitorItemPtr itemAtIndex(size_t index) const;
};
