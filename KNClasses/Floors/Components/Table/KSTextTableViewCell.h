#pragma once
// The cell of a KSTextTableViewItem: the item's text in the detail label, bold, in the skin's navigation
// button colour; no selection look and no accessory.

#include "KNClasses/Floors/Components/Table/KSTableViewCell.h"

class KSTextTableViewCell : public KSTableViewCell {
public:
    static constexpr std::string_view kClassName = "KSTextTableViewCell";
    static constexpr double kRowHeight = 50.0;
    static constexpr double kTextFontSize = 18;

    static std::shared_ptr<KSTextTableViewCell> create(ui::TableViewCellStyle style,
                                                       const std::string& reuseIdentifier) {
        return make<KSTextTableViewCell>(style, reuseIdentifier);
    }
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);

    using KSTableViewCell::KSTableViewCell;

    // An empty text leaves the detail label as it was.
    void setObject(const KSObjectPtr& object) override;
    void layoutSubviews() override;
};
