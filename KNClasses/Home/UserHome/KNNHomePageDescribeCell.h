#pragma once
// The title row on top of a home's timeline: "<owner>的<page>" on the home's title stripe. The stripe follows
// the skin; a row made without a title has no stripe.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>

// The stripe inside the title row: the label on the skin's title pattern.
class DescribeCellView : public KNView {
public:
    explicit DescribeCellView(const gfx::Rect& frame) : KNView(frame) {}

    const std::shared_ptr<ui::Label>& label() const { return label_; }
    void setLabel(std::shared_ptr<ui::Label> label);
    void changeSkinAction(KCResManager& manager) override;

private:
    std::shared_ptr<ui::Label> label_;
};

class KNNHomePageDescribeCell : public ui::TableViewCell {
public:
    static constexpr double kHeight = 27;
    static double getHeight() { return kHeight; }

    // initWithIdentifier:andTitle:
    static std::shared_ptr<KNNHomePageDescribeCell> create(const std::string& identifier,
                                                           const std::optional<std::string>& title);
    explicit KNNHomePageDescribeCell(const std::string& identifier);

    // Null for a row made without a title.
    const std::shared_ptr<DescribeCellView>& titleLabel() const { return title_; }

private:
    std::shared_ptr<DescribeCellView> title_;
};
