#pragma once
// The title row on top of a home's timeline: "<owner>的<page>" on the home's title stripe.
//
// Main thread only.

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class KNNHomePageDescribeCell : public ui::TableViewCell {
public:
    static constexpr double kHeight = 27;
    static double getHeight() { return kHeight; }

    static std::shared_ptr<KNNHomePageDescribeCell> create(const std::string& identifier, const std::string& title);
    explicit KNNHomePageDescribeCell(const std::string& identifier);

    const std::shared_ptr<ui::Label>& titleLabel() const { return title_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> title_;
};
