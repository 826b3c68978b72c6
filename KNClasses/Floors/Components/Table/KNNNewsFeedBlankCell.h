#pragma once
// An empty spacer row: lists return one for a row that has no item.
//
// Main thread only.

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class KNNNewsFeedBlankCell : public ui::TableViewCell {
public:
    static std::shared_ptr<KNNNewsFeedBlankCell> create(ui::TableViewCellStyle style, std::string reuseIdentifier) {
        return std::make_shared<KNNNewsFeedBlankCell>(style, std::move(reuseIdentifier));
    }
    KNNNewsFeedBlankCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
};
