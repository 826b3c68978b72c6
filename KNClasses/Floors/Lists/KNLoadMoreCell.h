#pragma once
// The last row of a paged list: "点击查看更多" (or, made with kNoMoreIdentifier, "无更多内容") until a page
// load starts, then a spinner in its place until the screen reloads its table. It never highlights.
//
// Main thread only.

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <string_view>

class KNLoadMoreCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kNoMoreIdentifier = "gossipNoMoreCell";
    static constexpr std::string_view kLoadMoreText = "点击查看更多";
    static constexpr std::string_view kNoMoreText = "无更多内容";
    static constexpr std::string_view kLoadMoreColorKey = "_newsFeedLookForMore";
    static constexpr double kIndicatorSide = 30;
    static constexpr double kLabelWidth = 120;
    static constexpr double kLabelHeight = 30;
    static constexpr double kFontSize = 15;

    static std::shared_ptr<KNLoadMoreCell> create(ui::TableViewCellStyle style, std::string reuseIdentifier) {
        return std::make_shared<KNLoadMoreCell>(style, std::move(reuseIdentifier));
    }
    KNLoadMoreCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    static double heightLoadMoreCell() { return 50; }

    // True: the spinner turns in the label's place; false: the label is back.
    virtual void setActive(bool active);
    void setHighlighted(bool highlighted, bool animated) override;

    const std::shared_ptr<ui::ActivityIndicator>& indicatorView() const { return indicatorView_; }
    const std::shared_ptr<ui::Label>& label() const { return label_; }

private:
    std::shared_ptr<ui::ActivityIndicator> indicatorView_;
    std::shared_ptr<ui::Label> label_;
};
