#pragma once
// The conversation's load-more row: only a grey spinner, centred; the title stays hidden.

#include "KNClasses/Floors/Components/Table/KSTableViewLoadMoreCell.h"

class KVChatMoreTableItemCell : public KSTableViewLoadMoreCell {
public:
    static constexpr std::string_view kClassName = "KVChatMoreTableItemCell";
    static constexpr double kRowHeight = 44;

    static double tableViewRowHeightForObject(ui::TableView& /*tableView*/, const KSObjectPtr& /*object*/) {
        return kRowHeight;
    }

    KVChatMoreTableItemCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    void layoutSubviews() override;
};
