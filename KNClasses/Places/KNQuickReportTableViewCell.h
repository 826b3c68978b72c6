#pragma once
// A row of the quick check-in picker: the place icon (lit for a place seen before or the site), the name, the
// visits line and the own check-in mark. Without a visits line the name and icon are centred in the row.
//
// Main thread only.

#include "KNClasses/Floors/Location/KNPoiListModel.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>

class KNQuickReportTableViewCell : public ui::TableViewCell {
public:
    static std::shared_ptr<KNQuickReportTableViewCell> create(const std::string& reuseIdentifier);
    explicit KNQuickReportTableViewCell(const std::string& reuseIdentifier);

    void setData(const std::optional<KNQuickReportTableItem>& item);
    const std::optional<KNQuickReportTableItem>& itemData() const { return itemData_; }

    const std::shared_ptr<ui::ImageView>& headImageView();
    const std::shared_ptr<ui::Label>& nameLabel();
    const std::shared_ptr<ui::Label>& detailLabel();
    const std::shared_ptr<ui::ImageView>& statusImageView();

    void layoutSubviews() override;
    void setHighlighted(bool highlighted, bool animated) override;
    void setSelected(bool selected, bool animated) override;
    void prepareForReuse() override;

private:
    std::shared_ptr<ui::ImageView> headImageView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> detailLabel_;
    std::shared_ptr<ui::ImageView> statusImageView_;
    std::shared_ptr<ui::ImageView> background_;
    std::optional<KNQuickReportTableItem> itemData_;
};
