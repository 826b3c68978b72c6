#pragma once
// The last row of a feed list: a title button ("点击查看更多" or "无更多内容") that gives way to a spinner while
// the next page loads. showIndicator tells the delegate to start loading.
//
// Main thread only.

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <string_view>

class KNNGetMoreTableViewCellDelegate {
public:
    virtual ~KNNGetMoreTableViewCellDelegate() = default;
    virtual void startLoadingAction() = 0;
};

class KNNGetMoreTableViewCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kIdentifier = "getMoreTableViewCell";
    static constexpr std::string_view kNoMoreIdentifier = "noMoreTableViewCell";
    static constexpr double kHeight = 50;
    static constexpr std::string_view kTitleColorKey = "_newsFeedLookForMore";

    static std::string_view identifier() { return kIdentifier; }
    static std::string_view noMoreIdentifier() { return kNoMoreIdentifier; }
    static double height() { return kHeight; }

    static std::shared_ptr<KNNGetMoreTableViewCell> create(const std::string& identifier, const std::string& title);
    KNNGetMoreTableViewCell(const std::string& identifier, const std::string& title);

    void setGetMoreTableViewCellDelegate(const std::shared_ptr<KNNGetMoreTableViewCellDelegate>& delegate) {
        delegate_ = delegate;
    }
    void showIndicator();
    void hideIndicator();
    bool isLoading() const { return !indicator_->isHidden(); }
    const ui::ButtonPtr& getMoreButton() const { return button_; }
    void changeSkin();

    void layoutSubviews() override;

private:
    ui::ButtonPtr button_;
    std::shared_ptr<ui::ActivityIndicator> indicator_;
    std::weak_ptr<KNNGetMoreTableViewCellDelegate> delegate_;
};
