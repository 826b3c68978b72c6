#pragma once
// A plain row for an empty state of the group lists: a picture, a title and an extra line under it, over the
// chat lists' separator.
//
// Main thread only.

#include "platform/gfx/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class KNLBSGroupEmptyCell : public ui::TableViewCell {
public:
    static std::shared_ptr<KNLBSGroupEmptyCell> create(std::string reuseIdentifier);
    KNLBSGroupEmptyCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    // An image only when given, a title and an extra line only when not empty; the labels are made once and
    // moved on later calls.
    void setEmptyCellImage(gfx::ImagePtr image, const std::string& title, const std::string& extra);

    const std::shared_ptr<ui::Label>& title() const { return title_; }
    const std::shared_ptr<ui::Label>& extra() const { return extra_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> extra_;
    bool hasImage_ = false;
};
