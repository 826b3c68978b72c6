#pragma once
// The table cell of the style-driven feed engine: a plain table cell with its reuse identifier and no
// behaviour of its own.

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class MGFeedCell : public ui::TableViewCell {
public:
    MGFeedCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
        : ui::TableViewCell(style, std::move(reuseIdentifier)) {}
};
