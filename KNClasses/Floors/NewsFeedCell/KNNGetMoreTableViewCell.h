#pragma once
// The last row of a paged list. Active ("getMoreTableViewCell"): a title button that gives way to a spinner
// while the next page loads; showIndicator tells the delegate to start loading, once until hideIndicator.
// Passive (any other identifier): a grey line of text that takes no touches.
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

    static constexpr double kIndicatorSize = 32;

    static std::shared_ptr<KNNGetMoreTableViewCell> create(const std::string& identifier, const std::string& title);
    KNNGetMoreTableViewCell(const std::string& identifier, const std::string& title);

    void setGetMoreTableViewCellDelegate(const std::shared_ptr<KNNGetMoreTableViewCellDelegate>& delegate) {
        delegate_ = delegate;
    }
    void showIndicator();
    void hideIndicator();
    // The button's action.
    void getMoreButtonClicked() { showIndicator(); }
    bool isActive() const { return indicator_ != nullptr; }
    bool isLoading() const { return indicator_ && !indicator_->isHidden(); }
    const std::shared_ptr<ui::ActivityIndicator>& indicator() const { return indicator_; }
    const ui::ButtonPtr& getMoreButton() const { return button_; }
    void changeSkin();

    void layoutSubviews() override;

private:
    ui::ButtonPtr button_;
    std::shared_ptr<ui::ActivityIndicator> indicator_;
    std::weak_ptr<KNNGetMoreTableViewCellDelegate> delegate_;
};
