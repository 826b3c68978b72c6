/*
 * Makes a row that shows nothing: its background is clear and a tap does not highlight it.
 */
#include "KNClasses/Floors/Components/Table/KNNNewsFeedBlankCell.h"

KNNNewsFeedBlankCell::KNNNewsFeedBlankCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(gfx::Color::clearColor());
}
