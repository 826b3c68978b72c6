#pragma once
// The location-based groups that match a keyword ("lbsgroup/getGroupsByKeyword"), page after page: rows are
// the reply's group dictionaries as they come. A new search starts again from page 0 and empties the rows; a
// search without a keyword fails at once, without an error (KCError with code 0).
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNModel.h"
#include "platform/base/SequenceChecker.h"

#include <optional>
#include <string>

class KNLBSGroupSearchModel : public KNModel {
public:
    static constexpr std::string_view kMethod = "lbsgroup/getGroupsByKeyword";

    static std::shared_ptr<KNLBSGroupSearchModel> create() { return std::make_shared<KNLBSGroupSearchModel>(); }

    // Positions are decimal degrees as text; a missing one is sent as "0".
    void searchLBSGroupWithKeyword(const std::string& keyword, const std::optional<std::string>& latitude,
                                   const std::optional<std::string>& longitude, bool more);
    void didFinishLoad(const base::Value& reply) override;

    int32_t offset() const { return offset_; }
    // The result dictionary of a row.
    const base::Value& resultAt(size_t row) const;

private:
    int32_t offset_ = 0;
    base::SequenceChecker sequence_;
};
