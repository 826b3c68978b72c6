#pragma once
// A row of a menu table: icon, title and a badge (a count on built-in rows, an app mark on app rows).
//
// Main thread only.

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class KNCatalogCell : public ui::TableViewCell {
public:
    static constexpr double kTipX = 220.0;
    static constexpr double kTipMinimumWidth = 40.0;
    // Badge widening per character beyond the first: cells made with a count, and counts that change while
    // the menu shows.
    static constexpr double kNewCellTipStep = 4.0;
    static constexpr double kChangedTipStep = 5.2;

    static std::shared_ptr<KNCatalogCell> create(const std::string& identifier);
    explicit KNCatalogCell(const std::string& identifier);

    // Shows the badge with the text, centred on the badge column, w = 40 + step x (characters - 1) wide.
    void showTip(const std::string& text, double step);
    void hideTip();

    const ui::ImageViewPtr& imageViewIcon() const { return imageViewIcon_; }
    const std::shared_ptr<ui::Label>& lblTitle() const { return lblTitle_; }
    const ui::ImageViewPtr& imageViewTip() const { return imageViewTip_; }
    const std::shared_ptr<ui::Label>& lblTip() const { return lblTip_; }

private:
    ui::ImageViewPtr imageViewIcon_;
    std::shared_ptr<ui::Label> lblTitle_;
    ui::ImageViewPtr imageViewTip_;
    std::shared_ptr<ui::Label> lblTip_;
};
