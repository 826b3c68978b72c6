#pragma once
// The table cell of the style-driven feed engine. It has no behaviour of its own yet: how a style's
// components become views is not settled.

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class MGFeedCell : public ui::TableViewCell {
public:
    MGFeedCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
        : ui::TableViewCell(style, std::move(reuseIdentifier)) {}
};
